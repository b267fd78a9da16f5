/*
 * Shows the MUD selector in a window of its own. A choice in the box goes to MudListModel::Select,
 * and the model's CurrentChanged signal brings back updateControls, which shows the current MUD
 * from the application state. Adding is left to frmAddMud, which returns here through ShowAgain.
 */
#include "config/frmConnect.h"

#include "app/ApplicationState.h"
#include "app/Twips.h"
#include "config/MudListModel.h"
#include "config/MudSelector.h"
#include "config/frmAddMud.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

frmConnect &frmConnect::Instance()
{
    return WindowInstance<frmConnect>();
}

frmConnect *frmConnect::Existing()
{
    return WindowSlot<frmConnect>();
}

frmConnect::frmConnect() : QWidget(DialogFrame::Owner(), Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Muds"));
    resize(Twips::ToPixels(7020), Twips::ToPixels(2175));

    const MudSelector selector = MudSelector::Build(this);
    cboMud = selector.cboMud;
    cmdNew = selector.cmdNew;
    cmdDel = selector.cmdDel;
    lbllName = selector.lbllName;
    lblLport = selector.lblLport;
    lblAddress = selector.lblAddress;
    lblPort = selector.lblPort;
    cmdDone = new QPushButton(QStringLiteral("Done"), this);
    Twips::Place(cmdDone, 5760, 1200, 1095, 375);

    connect(cboMud, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 means that nothing is selected, and changes the model makes to its own list are
        // not choices of the player.
        if (i >= 0 && !MudListModel::Instance().Changing())
            cboMud_Click();
    });
    connect(&MudListModel::Instance(), &MudListModel::CurrentChanged, this, &frmConnect::updateControls);
    // Picking the item that is already current changes no index, so only this signal reports it.
    connect(cboMud, &QComboBox::activated, this, [this](int) { cboMud_Click(); });
    connect(cmdNew, &QPushButton::clicked, this, &frmConnect::cmdNew_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmConnect::cmdDel_Click);
    connect(cmdDone, &QPushButton::clicked, this, &frmConnect::cmdDone_Click);
}

void frmConnect::Form_Load()
{
    // The list is filled first, since the two steps after it work on its selection.
    MudListModel::Instance().Refill();
    updateControls();
    cboMud_Click();
}

// The selector shows the current MUD, its address and port beside it.
void frmConnect::updateControls()
{
    MudSelector{cboMud, cmdNew, cmdDel, lbllName, lblLport, lblAddress, lblPort}.Show(App().CurrentMud);
}

void frmConnect::SelectMud(int index)
{
    // setCurrentIndex sends no signal for an unchanged index, so the handler is called directly.
    if (cboMud->currentIndex() == index)
        cboMud_Click();
    else
        cboMud->setCurrentIndex(index);
}

void frmConnect::cboMud_Click()
{
    MudListModel::Instance().Select(cboMud->currentIndex());
}

void frmConnect::cmdNew_Click()
{
    frmAddMud::Instance().Open([] { frmConnect::Instance().ShowAgain(); });
    // Hidden, not closed, so that ShowAgain can bring it back without a new load.
    hide();
}

void frmConnect::cmdDel_Click()
{
    MudListModel::Instance().Delete(MudSelector::SelectedIndex(cboMud));
}

void frmConnect::cmdDone_Click()
{
    close();
}

