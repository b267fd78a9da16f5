/*
 * Edits the timers of the current macro set and shows how long each running one still has to go.
 * Line i of the list is entry i of the set's timer list, so the selected row indexes the entries
 * directly. Adding, saving and deleting change that list, restart the timers and then refresh the
 * lines, in this order. While the window is open, a one-second tick runs the same refresh, which
 * leaves the boxes alone so that typing is not disturbed.
 */
#include "automation/frmTimer.h"
#include "net/Session.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "app/Twips.h"
#include "automation/Timers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Looked up anew at each call, so it follows the current set; a reference to an entry must not be
// held across an add or a removal.
QList<TimerEntry> &timers()
{
    return App().CurrentSet().Timers;
}
}

frmTimer &frmTimer::Instance()
{
    return WindowInstance<frmTimer>();
}

frmTimer *frmTimer::Existing()
{
    return WindowSlot<frmTimer>();
}

frmTimer::frmTimer() : QWidget(DialogFrame::Owner(), Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Timers"));
    resize(Twips::ToPixels(7755), Twips::ToPixels(4800));

    lstTimer = new QListWidget(this);
    cboKind = new QComboBox(this);
    // The order counts: index 0 stands for Repeat in both fromBoxes and loadBoxes.
    cboKind->addItems({QStringLiteral("Every"), QStringLiteral("Once after")});
    txtSeconds = new QSpinBox(this);
    // From 1 second to 24 hours. A stored time outside that is shown, and then saved, at the
    // nearest end: 0 becomes 1.
    txtSeconds->setRange(1, 86400);
    txtSeconds->setValue(60);
    txtSeconds->setSuffix(QStringLiteral(" s"));
    txtAction = new QLineEdit(this);
    OneLineBox::Keep(txtAction);
    txtGroup = new QLineEdit(this);
    OneLineBox::Keep(txtGroup);
    chkEnabled = new QCheckBox(QStringLiteral("&Enabled"), this);
    chkEnabled->setChecked(true);
    cmdAdd = new QPushButton(QStringLiteral("Add Timer"), this);
    cmdSave = new QPushButton(QStringLiteral("Save Timer"), this);
    cmdDelete = new QPushButton(QStringLiteral("Delete Timer"), this);
    cmdDone = new QPushButton(QStringLiteral("Done"), this);

    auto *col = new QVBoxLayout(this);
    auto labelled = [this](QLayout *in, const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        w->setAccessibleName(QString(caption).remove(u'&'));
        in->addWidget(l);
        in->addWidget(w);
    };
    labelled(col, QStringLiteral("Timer &List"), lstTimer);
    auto *when = new QHBoxLayout;
    labelled(when, QStringLiteral("&When"), cboKind);
    labelled(when, QStringLiteral("&Seconds"), txtSeconds);
    labelled(when, QStringLiteral("&Group"), txtGroup);
    when->addWidget(chkEnabled);
    col->addLayout(when);
    labelled(col, QStringLiteral("&Action"), txtAction);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {cmdAdd, cmdSave, cmdDelete, cmdDone})
        row->addWidget(b);
    col->addLayout(row);

    connect(cmdAdd, &QPushButton::clicked, this, &frmTimer::cmdAdd_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmTimer::cmdSave_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmTimer::cmdDelete_Click);
    connect(lstTimer, &QListWidget::currentRowChanged, this, &frmTimer::loadBoxes);
    connect(cmdDone, &QPushButton::clicked, this, &QWidget::close);
    // The time left is read again every second while the window is open.
    m_refresh = new QTimer(this);
    m_refresh->setInterval(1000);
    connect(m_refresh, &QTimer::timeout, this, &frmTimer::fillList);
}

void frmTimer::Form_Load()
{
    txtAction->clear();
    fillList();
    if (lstTimer->count() > 0) {
        // Blocked because loadBoxes is called below in either case: for an empty list, and when
        // row 0 is already current and the list would emit nothing.
        const QSignalBlocker block(lstTimer);
        lstTimer->setCurrentRow(0);
    }
    loadBoxes();
    m_refresh->start();
}

void frmTimer::Form_Unload()
{
    m_refresh->stop();
}

void frmTimer::fillList()
{
    // Read before lines are taken away, since removing the current line moves the selection.
    const int row = lstTimer->currentRow();
    QStringList lines;
    for (qsizetype i = 0; i < timers().size(); ++i) {
        const TimerEntry &t = timers()[i];
        // The action is put in last, so a "%1" typed in it stays as it is. A repeating timer of 60
        // seconds with the action look reads "Every 60 s: look".
        QString line = QStringLiteral("%1 %2 s: %3").arg(t.Repeat ? QStringLiteral("Every") : QStringLiteral("Once after"))
                           .arg(t.Seconds)
                           .arg(t.Action);
        if (!t.Group.isEmpty())
            line += QStringLiteral(" [%1]").arg(t.Group);
        if (!t.Enabled)
            line += QStringLiteral(" (off)");
        // A negative answer means there is no time to show.
        const int left = Macros::TimerSecondsLeft(Sessions::Current(), int(i));
        if (left >= 0)
            line += QStringLiteral(" (%1 s left)").arg(left);
        lines << line;
    }
    // Only what changed is set again, so a screen reader is not told the whole list every second.
    while (lstTimer->count() > lines.size())
        delete lstTimer->takeItem(lstTimer->count() - 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < lstTimer->count()) {
            if (lstTimer->item(int(i))->text() != lines[i])
                lstTimer->item(int(i))->setText(lines[i]);
        } else {
            lstTimer->addItem(lines[i]);
        }
    }
    // Choosing the line that is already current emits nothing, so the refresh each second does not
    // run loadBoxes over what is being typed.
    if (row >= 0 && row < lstTimer->count())
        lstTimer->setCurrentRow(row);
    cmdDelete->setEnabled(lstTimer->count() > 0);
    cmdSave->setEnabled(lstTimer->currentRow() >= 0);
}

void frmTimer::loadBoxes()
{
    const int row = lstTimer->currentRow();
    cmdSave->setEnabled(row >= 0);
    if (row < 0 || row >= timers().size())
        return;
    const TimerEntry &t = timers()[row];
    cboKind->setCurrentIndex(t.Repeat ? 0 : 1);
    txtSeconds->setValue(t.Seconds);
    txtAction->setText(t.Action);
    txtGroup->setText(t.Group);
    chkEnabled->setChecked(t.Enabled);
}

QString frmTimer::checkBoxes() const
{
    // The spin box keeps the seconds in range and the group may be empty, so the action is all
    // that can be missing.
    return txtAction->text().isEmpty() ? QStringLiteral("No action entered") : QString();
}

TimerEntry frmTimer::fromBoxes() const
{
    // Filled by position, so the values must keep the order in which TimerEntry declares its
    // fields.
    return TimerEntry{txtAction->text(), txtSeconds->value(), cboKind->currentIndex() == 0, txtGroup->text().trimmed(),
                      chkEnabled->isChecked()};
}

void frmTimer::cmdAdd_Click()
{
    if (const QString refusal = checkBoxes(); !refusal.isEmpty()) {
        Globals::ShowMessage(refusal);
        return;
    }
    timers() << fromBoxes();
    Macros::RestartTimers();
    fillList();
    {
        const QSignalBlocker block(lstTimer);
        lstTimer->setCurrentRow(lstTimer->count() - 1);
    }
    // Set by hand, as the blocked signal does not run loadBoxes.
    cmdSave->setEnabled(true);
    txtAction->clear();
}

// The selected timer takes the boxes; the timers start afresh, the changed one with its new time.
void frmTimer::cmdSave_Click()
{
    const int row = lstTimer->currentRow();
    if (row < 0 || row >= timers().size())
        return;
    if (const QString refusal = checkBoxes(); !refusal.isEmpty()) {
        Globals::ShowMessage(refusal);
        return;
    }
    timers()[row] = fromBoxes();
    Macros::RestartTimers();
    fillList();
}

void frmTimer::cmdDelete_Click()
{
    const int row = lstTimer->currentRow();
    if (row < 0 || row >= timers().size())
        return;
    timers().removeAt(row);
    // The entries after the removed one have moved down by one, so the timers are set up again
    // before fillList asks for their times by index.
    Macros::RestartTimers();
    fillList();
}
