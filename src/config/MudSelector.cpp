/*
 * Builds the controls for choosing a MUD and keeps the labels and App().CurrentMud in step with
 * the combo box. Build connects no signals, so its caller has to route a selection to Click. Show
 * goes the other way, from an index to the controls, and ends in Click as well.
 */
#include "config/MudSelector.h"

#include "app/ApplicationState.h"
#include "app/Twips.h"
#include "config/MudListModel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

MudSelector MudSelector::Build(QWidget *parent)
{
    MudSelector m;
    m.cboMud = new QComboBox(parent);
    m.cboMud->setEditable(true);
    m.cboMud->setAccessibleName(QStringLiteral("Mud"));
    // Text typed into the box and confirmed must not become a row, because the rows belong to the
    // model both selectors share.
    m.cboMud->setInsertPolicy(QComboBox::NoInsert);
    m.cboMud->setModel(&MudListModel::Instance());
    Twips::Place(m.cboMud, 120, 120, 2655, 315);
    m.cmdNew = new QPushButton(QStringLiteral("&New Mud"), parent);
    Twips::Place(m.cmdNew, 120, 600, 1095, 375);
    m.cmdDel = new QPushButton(QStringLiteral("&Delete Mud"), parent);
    Twips::Place(m.cmdDel, 1680, 600, 1095, 375);
    m.lbllName = new QLabel(QStringLiteral("Address"), parent);
    Twips::Place(m.lbllName, 3000, 240);
    m.lblLport = new QLabel(QStringLiteral("Port"), parent);
    Twips::Place(m.lblLport, 3000, 720);
    const QString yellowOnBlack =
        QStringLiteral("QLabel { color: rgb(255, 255, 0); background: black; padding-left: 3px; }");
    m.lblAddress = new QLabel(parent);
    m.lblAddress->setTextFormat(Qt::PlainText);  // as written in the MUD list, markup included
    m.lblAddress->setStyleSheet(yellowOnBlack);
    Twips::Place(m.lblAddress, 3960, 120, 2895, 375);
    m.lblPort = new QLabel(parent);
    m.lblPort->setTextFormat(Qt::PlainText);
    m.lblPort->setStyleSheet(yellowOnBlack);
    Twips::Place(m.lblPort, 3960, 600, 2895, 375);
    return m;
}

void MudSelector::Click() const
{
    ApplicationState &s = App();
    const int i = cboMud->currentIndex();
    // With nothing selected, or a row that has no entry, the labels and the current MUD stay as
    // they are.
    if (i < 0 || i >= s.MudList.size())
        return;
    lblAddress->setText(s.MudList[i].Address);
    lblPort->setText(QString::number(s.MudList[i].Port));
    s.CurrentMud = qint16(i);
}

void MudSelector::Show(int index) const
{
    {
        // Keeps setCurrentIndex from reaching a connected handler. Click then runs once by direct
        // call, even when the index is unchanged, so the labels are refreshed too.
        const QSignalBlocker block(cboMud);
        if (cboMud->currentIndex() != index)
            cboMud->setCurrentIndex(index);
    }
    Click();
}

int MudSelector::SelectedIndex(const QComboBox *selector)
{
    const int i = selector->currentIndex();
    if (i < 0)
        return -1;
    // Typing in an editable box leaves currentIndex where it was: with row 2 selected and other
    // text typed, the index still says 2, and only this comparison shows that no row is meant.
    if (selector->isEditable() && selector->currentText() != selector->itemText(i))
        return -1;
    return i;
}
