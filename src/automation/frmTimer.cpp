#include "automation/frmTimer.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "app/Twips.h"
#include "automation/Timers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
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
    cboKind->addItems({QStringLiteral("Every"), QStringLiteral("Once after")});
    txtSeconds = new QSpinBox(this);
    txtSeconds->setRange(1, 86400);
    txtSeconds->setValue(60);
    txtSeconds->setSuffix(QStringLiteral(" s"));
    txtAction = new QLineEdit(this);
    OneLineBox::Keep(txtAction);
    txtGroup = new QLineEdit(this);
    OneLineBox::Keep(txtGroup);
    cmdAdd = new QPushButton(QStringLiteral("Add Timer"), this);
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
    col->addLayout(when);
    labelled(col, QStringLiteral("&Action"), txtAction);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {cmdAdd, cmdDelete, cmdDone})
        row->addWidget(b);
    col->addLayout(row);

    connect(cmdAdd, &QPushButton::clicked, this, &frmTimer::cmdAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmTimer::cmdDelete_Click);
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
    if (lstTimer->count() > 0)
        lstTimer->setCurrentRow(0);
    m_refresh->start();
}

void frmTimer::Form_Unload()
{
    m_refresh->stop();
}

void frmTimer::fillList()
{
    const int row = lstTimer->currentRow();
    QStringList lines;
    for (qsizetype i = 0; i < timers().size(); ++i) {
        const TimerEntry &t = timers()[i];
        QString line = QStringLiteral("%1 %2 s: %3").arg(t.Repeat ? QStringLiteral("Every") : QStringLiteral("Once after"))
                           .arg(t.Seconds)
                           .arg(t.Action);
        if (!t.Group.isEmpty())
            line += QStringLiteral(" [%1]").arg(t.Group);
        const int left = Macros::TimerSecondsLeft(int(i));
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
    if (row >= 0 && row < lstTimer->count())
        lstTimer->setCurrentRow(row);
    cmdDelete->setEnabled(lstTimer->count() > 0);
}

void frmTimer::cmdAdd_Click()
{
    if (txtAction->text().isEmpty()) {
        Globals::ShowMessage(QStringLiteral("No action entered"));
        return;
    }
    timers() << TimerEntry{txtAction->text(), txtSeconds->value(), cboKind->currentIndex() == 0, txtGroup->text().trimmed()};
    Macros::RestartTimers();
    fillList();
    lstTimer->setCurrentRow(lstTimer->count() - 1);
    txtAction->clear();
}

void frmTimer::cmdDelete_Click()
{
    const int row = lstTimer->currentRow();
    if (row < 0 || row >= timers().size())
        return;
    timers().removeAt(row);
    Macros::RestartTimers();
    fillList();
}
