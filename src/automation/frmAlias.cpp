#include "automation/frmAlias.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "app/Twips.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QList<AliasEntry> &aliases()
{
    return App().CurrentSet().Aliases;
}
}

frmAlias &frmAlias::Instance()
{
    return WindowInstance<frmAlias>();
}

frmAlias *frmAlias::Existing()
{
    return WindowSlot<frmAlias>();
}

frmAlias::frmAlias() : QWidget(DialogFrame::Owner(), Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Alias"));
    resize(Twips::ToPixels(7890), Twips::ToPixels(5700));

    lstAlias = new QListWidget(this);
    txtAlias = new QLineEdit(this);
    txtAction = new QLineEdit(this);
    chkDisable = new QCheckBox(QStringLiteral("Disable this Alias"), this);
    cmdAdd = new QPushButton(QStringLiteral("Add Alias"), this);
    cmdNew = new QPushButton(QStringLiteral("New Alias"), this);
    cmdEdit = new QPushButton(QStringLiteral("Edit Alias"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdDelete = new QPushButton(QStringLiteral("Delete Alias"), this);
    cmdDone = new QPushButton(QStringLiteral("Done"), this);
    OneLineBox::Keep(txtAlias);
    OneLineBox::Keep(txtAction);

    auto *col = new QVBoxLayout(this);
    auto labelled = [this, col](const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        col->addWidget(l);
        col->addWidget(w);
    };
    labelled(QStringLiteral("Alias List"), lstAlias);
    labelled(QStringLiteral("Alias"), txtAlias);
    labelled(QStringLiteral("Action"), txtAction);
    col->addWidget(chkDisable);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {cmdAdd, cmdNew, cmdEdit, cmdCancel, cmdDelete, cmdDone})
        row->addWidget(b);
    col->addLayout(row);

    connect(lstAlias, &QListWidget::currentRowChanged, this, [this](int) { lstAlias_Click(); });
    connect(chkDisable, &QCheckBox::toggled, this, [this](bool) { chkDisable_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, &frmAlias::cmdAdd_Click);
    connect(cmdNew, &QPushButton::clicked, this, &frmAlias::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmAlias::cmdEdit_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAlias::cmdCancel_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmAlias::cmdDelete_Click);
    connect(cmdDone, &QPushButton::clicked, this, &frmAlias::cmdDone_Click);
}

void frmAlias::Form_Load()
{
    NewAliasPending = false;
    EditorMode = Browse;
    txtAlias->clear();
    txtAction->clear();
    fillList();
    cmdAdd->setEnabled(false);
    cmdCancel->setEnabled(false);
    cmdNew->setEnabled(true);
    cmdDone->setEnabled(true);
    lstAlias->setEnabled(true);
    setBoxesEnabled(false);
    if (lstAlias->count() > 0)
        selectLine(0);
    setCheckFromEntry(selectedEntry());
    setBrowseButtons();
}

// An empty first entry means the set has no aliases. Entries with an empty alias (only a file can
// hold them) get no line, so every line stands for a real alias.
void frmAlias::fillList()
{
    const QSignalBlocker block(lstAlias);
    lstAlias->clear();
    m_entryOfLine.clear();
    const QList<AliasEntry> &list = aliases();
    if (list.isEmpty() || list[0].Alias.isEmpty())
        return;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].Alias.isEmpty())
            continue;
        lstAlias->addItem(list[i].Alias);
        m_entryOfLine.append(i);
    }
}

void frmAlias::selectLine(int row)
{
    {
        const QSignalBlocker block(lstAlias);
        lstAlias->setCurrentRow(row);
    }
    lstAlias_Click();
}

int frmAlias::selectedEntry() const
{
    const int row = lstAlias->currentRow();
    return row >= 0 && row < m_entryOfLine.size() ? m_entryOfLine[row] : -1;
}

void frmAlias::setBoxesEnabled(bool enabled)
{
    txtAlias->setEnabled(enabled);
    txtAction->setEnabled(enabled);
}

// The check box shows the selected alias; with no alias it is cleared and unusable.
void frmAlias::setCheckFromEntry(int entry)
{
    const bool has = entry >= 0 && entry < aliases().size();
    m_muteCheck = true;
    chkDisable->setChecked(has && !aliases()[entry].IsEnabled);
    m_muteCheck = false;
    chkDisable->setEnabled(has && EditorMode != New);
}

void frmAlias::setBrowseButtons()
{
    const bool any = lstAlias->count() > 0;
    cmdDelete->setEnabled(any);
    cmdEdit->setEnabled(any && selectedEntry() >= 0);
}

void frmAlias::lstAlias_Click()
{
    if (NewAliasPending)
        return;
    const int e = selectedEntry();
    if (e >= 0) {
        txtAlias->setText(aliases()[e].Alias);
        txtAction->setText(aliases()[e].Replace);
    }
    setCheckFromEntry(e);
    if (EditorMode == Browse)
        setBrowseButtons();
}

void frmAlias::chkDisable_Click()
{
    if (m_muteCheck)
        return;
    const int e = selectedEntry();
    if (e >= 0)
        aliases()[e].IsEnabled = !chkDisable->isChecked();
}

void frmAlias::cmdNew_Click()
{
    NewAliasPending = true;
    lstAlias->setEnabled(false);
    txtAlias->clear();
    txtAction->clear();
    setBoxesEnabled(true);
    cmdNew->setEnabled(false);
    cmdEdit->setEnabled(false);
    cmdDelete->setEnabled(false);
    cmdDone->setEnabled(false);
    cmdCancel->setEnabled(true);
    cmdAdd->setEnabled(true);
    EditorMode = New;
    setCheckFromEntry(-1);  // the alias being typed is not the selected one
    txtAlias->setFocus();
}

void frmAlias::cmdAdd_Click()
{
    if (txtAlias->text().isEmpty()) {
        Globals::ShowMessage(QStringLiteral("There is no alias"));
        return;
    }
    // The first empty entry is filled before the list grows: an empty first entry would hide the
    // whole list.
    QList<AliasEntry> &list = aliases();
    int n = 0;
    while (n < list.size() && !list[n].Alias.isEmpty())
        ++n;
    if (n == list.size())
        list.append(AliasEntry{});
    list[n] = AliasEntry{txtAlias->text(), txtAction->text(), true};
    // Filling an empty first entry also brings in the aliases it hid, so the list is built anew.
    fillList();
    {
        // Still pending: selecting the new line loads nothing into the boxes.
        const QSignalBlocker block(lstAlias);
        lstAlias->setCurrentRow(int(m_entryOfLine.indexOf(n)));
    }
    lstAlias->setEnabled(true);
    setBoxesEnabled(false);
    txtAlias->clear();
    txtAction->clear();
    cmdAdd->setEnabled(false);
    cmdCancel->setEnabled(false);
    cmdNew->setEnabled(true);
    cmdDelete->setEnabled(true);
    cmdDone->setEnabled(true);
    cmdEdit->setEnabled(true);
    EditorMode = Browse;
    NewAliasPending = false;
    setCheckFromEntry(n);
}

void frmAlias::cmdEdit_Click()
{
    if (selectedEntry() < 0)
        return;
    EditorMode = Edit;
    setBoxesEnabled(true);
    cmdNew->setEnabled(false);
    cmdAdd->setEnabled(false);
    cmdEdit->setEnabled(false);
    cmdDelete->setEnabled(false);
    cmdCancel->setEnabled(true);
    cmdDone->setEnabled(true);
    txtAlias->setFocus();
}

void frmAlias::cmdCancel_Click()
{
    EditorMode = Browse;
    NewAliasPending = false;
    lstAlias->setEnabled(true);
    cmdAdd->setEnabled(false);
    cmdNew->setEnabled(true);
    cmdCancel->setEnabled(false);
    cmdDone->setEnabled(true);
    setBoxesEnabled(false);
    const int e = selectedEntry();
    if (lstAlias->count() > 0 && e >= 0) {
        txtAlias->setText(aliases()[e].Alias);
        txtAction->setText(aliases()[e].Replace);
    }
    setCheckFromEntry(e);
    setBrowseButtons();
}

void frmAlias::cmdDone_Click()
{
    if (EditorMode == Browse) {
        close();
        return;
    }
    if (EditorMode != Edit)
        return;
    const int e = selectedEntry();
    if (e < 0)
        return;
    // An empty alias would match every line, so it is refused as "Add Alias" refuses it.
    if (txtAlias->text().isEmpty()) {
        Globals::ShowMessage(QStringLiteral("There is no alias"));
        return;
    }
    AliasEntry &entry = aliases()[e];
    entry.Alias = txtAlias->text();
    entry.Replace = txtAction->text();
    lstAlias->currentItem()->setText(entry.Alias);
    setBoxesEnabled(false);
    cmdNew->setEnabled(true);
    cmdCancel->setEnabled(false);
    EditorMode = Browse;
    setBrowseButtons();
}

void frmAlias::cmdDelete_Click()
{
    const int e = selectedEntry();
    if (e < 0)
        return;
    QList<AliasEntry> &list = aliases();
    if (lstAlias->count() >= 2)
        list.removeAt(e);
    else
        list = {AliasEntry{}};
    if (list.isEmpty())
        list = {AliasEntry{}};
    fillList();
    if (lstAlias->count() > 0) {
        selectLine(0);
    } else {
        txtAlias->clear();
        txtAction->clear();
        setCheckFromEntry(-1);
    }
    setBrowseButtons();
}

void frmAlias::Form_Unload()
{
    NewAliasPending = false;
}
