#include "config/frmConnect.h"

#include "app/ApplicationState.h"
#include "app/DialogProtocol.h"
#include "app/Twips.h"
#include "app/WindowSlot.h"
#include "app/WindowsOnTop.h"
#include "app/frmMain.h"
#include "config/MudListFile.h"
#include "config/MudSelector.h"
#include "config/frmAddMud.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

frmConnect &frmConnect::Instance()
{
    return WindowInstance<frmConnect>();
}

frmConnect *frmConnect::Existing()
{
    return WindowSlot<frmConnect>();
}

frmConnect::frmConnect() : QWidget(frmMain::Existing(), Qt::Dialog)
{
    WindowSlot<frmConnect>() = this;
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
        if (i >= 0)
            cboMud_Click();
    });
    connect(cboMud, &QComboBox::activated, this, [this](int) { cboMud_Click(); });
    connect(cmdNew, &QPushButton::clicked, this, &frmConnect::cmdNew_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmConnect::cmdDel_Click);
    connect(cmdDone, &QPushButton::clicked, this, &frmConnect::cmdDone_Click);
}

frmConnect::~frmConnect()
{
    if (WindowSlot<frmConnect>() == this)
        WindowSlot<frmConnect>() = nullptr;
}

void frmConnect::Open()
{
    if (!m_loaded)
        Form_Load();
    if (!m_placed) {  // over the main window the first time; later where the user left it
        m_placed = true;
        WindowsOnTop::PlaceOverOwner(this);
    }
    show();
    WindowsOnTop::RaiseWindow(this);
}

void frmConnect::ShowAgain()
{
    if (!m_loaded) {
        Open();
        return;
    }
    show();
    WindowsOnTop::RaiseWindow(this);
}

void frmConnect::Form_Load()
{
    m_loaded = true;
    Globals::DisableMainWindow();
    WindowsOnTop::RaiseWindow(this);
    const QSignalBlocker block(cboMud);
    cboMud->clear();
    for (const MudEntry &e : App().MudList)
        cboMud->addItem(e.Name);
    cboMud->setCurrentIndex(App().CurrentMud);
    cboMud_Click();
}

void frmConnect::SelectMud(int index)
{
    if (cboMud->currentIndex() == index)
        cboMud_Click();
    else
        cboMud->setCurrentIndex(index);
}

void frmConnect::cboMud_Click()
{
    MudSelector{cboMud, cmdNew, cmdDel, lbllName, lblLport, lblAddress, lblPort}.Click();
    if (frmMain *m = frmMain::Existing())
        m->ShowModernChoice();
}

void frmConnect::cmdNew_Click()
{
    frmAddMud::Instance().Open();
    hide();
}

void frmConnect::cmdDel_Click()
{
    // Deletes on the selector in use: this one while the Mud menu stands in for the toolbar.
    if (App().ToolbarEnabled) {
        frmMain::Instance().cmdDel_Click();
        return;
    }
    const int i = frmMain::SelectedIndex(cboMud);
    if (!MudListFile::DeleteMud(i))
        return;
    const QSignalBlocker block(cboMud);
    cboMud->removeItem(i);
    cboMud->setCurrentIndex(0);
    cboMud_Click();
}

void frmConnect::cmdDone_Click()
{
    close();
}

void frmConnect::closeEvent(QCloseEvent *event)
{
    if (m_loaded)
        Form_Unload();
    event->accept();
}

void frmConnect::Form_Unload()
{
    m_loaded = false;
    Globals::EnableMainWindow();
    WindowsOnTop::RaiseWindow(this);
}
