#include "automation/frmTrigger.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "app/Twips.h"
#include "app/WindowOwner.h"
#include "term/frmInput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QList<TriggerEntry> &triggers()
{
    return App().CurrentSet().Triggers;
}

const QString kCrLf = QStringLiteral("\r\n");
}

frmTrigger &frmTrigger::Instance()
{
    return WindowInstance<frmTrigger>();
}

frmTrigger *frmTrigger::Existing()
{
    return WindowSlot<frmTrigger>();
}

frmTrigger::frmTrigger() : QWidget(DialogFrame::Owner(), Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Triggers"));
    resize(Twips::ToPixels(7755), Twips::ToPixels(5790));

    lstTrigger = new QListWidget(this);
    txtTrigger = new QLineEdit(this);
    OneLineBox::Keep(txtTrigger);
    txtAction = new QPlainTextEdit(this);
    txtAction->setTabChangesFocus(true);
    cmdAdd = new QPushButton(QStringLiteral("Add Trigger"), this);
    cmdEdit = new QPushButton(QStringLiteral("Edit Trigger"), this);
    cmdNew = new QPushButton(QStringLiteral("New Trigger"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdDelete = new QPushButton(QStringLiteral("Delete Trigger"), this);
    cmdDone = new QPushButton(QStringLiteral("Done"), this);

    auto *col = new QVBoxLayout(this);
    auto labelled = [this, col](const QString &caption, QWidget *w, int stretch) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        w->setAccessibleName(caption);
        col->addWidget(l);
        col->addWidget(w, stretch);
    };
    labelled(QStringLiteral("Trigger List"), lstTrigger, 3);
    labelled(QStringLiteral("Trigger"), txtTrigger, 0);
    labelled(QStringLiteral("Action"), txtAction, 2);
    // "Cancel" sits where "New Trigger" is; only one of the two is shown.
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {cmdAdd, cmdEdit, cmdNew, cmdCancel, cmdDelete, cmdDone})
        row->addWidget(b);
    col->addLayout(row);

    connect(lstTrigger, &QListWidget::currentRowChanged, this, [this](int) { lstTrigger_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, &frmTrigger::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmTrigger::cmdEdit_Click);
    connect(cmdNew, &QPushButton::clicked, this, &frmTrigger::cmdNew_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmTrigger::cmdCancel_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmTrigger::cmdDelete_Click);
    connect(cmdDone, &QPushButton::clicked, this, &frmTrigger::cmdDone_Click);

    // Browse: the list, new and done, delete while there is a line, edit for the selected one. New:
    // the boxes, add, cancel and done, delete as in browse. Edit: the boxes, cancel and done.
    using F = ListEditorFrame;
    m_list.emplace(F::Controls{lstTrigger, {txtTrigger, txtAction}, cmdAdd, cmdNew, cmdEdit, cmdCancel, cmdDelete, cmdDone},
                   F::Rules{.browse = {F::List | F::New | F::Done, F::Delete, F::Edit},
                            .adding = {F::Boxes | F::Add | F::Cancel | F::Done, F::Delete},
                            .editing = {F::Boxes | F::Cancel | F::Done},
                            .cancelInPlaceOfNew = true});
}

QString frmTrigger::StoredAction(const QString &typed)
{
    QString s = typed;
    s.replace(kCrLf, QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    s.replace(QStringLiteral("\n"), kCrLf);
    s.replace(u'~', u'-');
    return s;
}

void frmTrigger::Form_Load()
{
    txtTrigger->clear();
    txtAction->clear();
    fillList();
    if (lstTrigger->count() > 0)
        selectLine(0);
    enterBrowse();
}

// Every entry with a trigger text gets a line; only a file can hold entries without one.
void frmTrigger::fillList()
{
    QStringList texts;
    for (const TriggerEntry &t : triggers())
        texts << t.Trigger;
    m_list->Fill(texts, false);
}

int frmTrigger::selectedEntry() const
{
    return m_list->SelectedEntry();
}

void frmTrigger::updateControls()
{
    using M = ListEditorFrame::Mode;
    m_list->UpdateControls(EditorMode == New ? M::New : EditorMode == Edit ? M::Edit : M::Browse);
}

void frmTrigger::selectLine(int row)
{
    {
        const QSignalBlocker block(lstTrigger);
        lstTrigger->setCurrentRow(row);
    }
    lstTrigger_Click();
}

void frmTrigger::loadBoxes(int entry)
{
    if (entry < 0 || entry >= triggers().size() || triggers()[entry].Trigger.isEmpty())
        return;
    txtTrigger->setText(triggers()[entry].Trigger);
    txtAction->setPlainText(QString(triggers()[entry].React).replace(kCrLf, QStringLiteral("\n")));
}

void frmTrigger::enterBrowse()
{
    EditorMode = Browse;
    updateControls();
}

QString frmTrigger::checkBoxes() const
{
    if (txtTrigger->text().isEmpty())
        return QStringLiteral("No trigger entered");
    if (txtAction->toPlainText().isEmpty())
        return QStringLiteral("No action entered");
    return QString();
}

void frmTrigger::lstTrigger_Click()
{
    loadBoxes(selectedEntry());
    updateControls();
}

void frmTrigger::cmdNew_Click()
{
    EditorMode = New;
    updateControls();
    txtTrigger->clear();
    txtAction->clear();
    txtTrigger->setFocus();
}

void frmTrigger::cmdAdd_Click()
{
    const QString refusal = checkBoxes();
    if (!refusal.isEmpty()) {
        Globals::ShowMessage(refusal);
        return;
    }
    QList<TriggerEntry> &list = triggers();
    // Entries without a trigger (a file can leave them between its blocks) go first: while entry 0
    // is empty no trigger fires, and once it is filled each of them would fire on every line.
    // They have no line in the list, so the lines stay as they are.
    list.removeIf([](const TriggerEntry &t) { return t.Trigger.isEmpty(); });
    list.append(TriggerEntry{txtTrigger->text(), StoredAction(txtAction->toPlainText())});
    {
        const QSignalBlocker block(lstTrigger);
        const int row = lstTrigger->currentRow();
        fillList();
        lstTrigger->setCurrentRow(row);
    }
    enterBrowse();
}

void frmTrigger::cmdEdit_Click()
{
    if (selectedEntry() < 0)
        return;
    EditorMode = Edit;
    // After a cancelled "New Trigger" the boxes still hold what was typed there; edit the entry itself.
    loadBoxes(selectedEntry());
    updateControls();
    txtTrigger->setFocus();
}

void frmTrigger::cmdCancel_Click()
{
    // From new the boxes keep what was typed; from edit they show the entry again.
    if (EditorMode == Edit)
        loadBoxes(selectedEntry());
    enterBrowse();
}

void frmTrigger::cmdDone_Click()
{
    if (EditorMode != Edit) {
        close();
        return;
    }
    const int e = selectedEntry();
    if (e < 0)
        return;
    // Refused and stored as "Add Trigger" does, so no entry that the file cannot read back is kept.
    const QString refusal = checkBoxes();
    if (!refusal.isEmpty()) {
        Globals::ShowMessage(refusal);
        return;
    }
    TriggerEntry &entry = triggers()[e];
    entry.Trigger = txtTrigger->text();
    entry.React = StoredAction(txtAction->toPlainText());
    lstTrigger->currentItem()->setText(entry.Trigger);
    loadBoxes(e);
    enterBrowse();
}

void frmTrigger::cmdDelete_Click()
{
    const int e = selectedEntry();
    if (e < 0)
        return;
    QList<TriggerEntry> &list = triggers();
    list.removeAt(e);
    if (list.isEmpty())
        list = {TriggerEntry{}};
    fillList();
    if (lstTrigger->count() > 0) {
        selectLine(0);
    } else {
        txtTrigger->clear();
        txtAction->clear();
    }
    enterBrowse();
}

void frmTrigger::focusMainWindow()
{
    if (QWidget *m = WindowOwner::Frame()) {
        m->setEnabled(true);
        m->activateWindow();
        if (frmInput *in = frmInput::Existing())
            in->FocusInput();
    }
}
