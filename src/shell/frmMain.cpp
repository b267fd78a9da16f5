#include "shell/frmMain.h"

#include "app/ApplicationState.h"
#include "app/DialogProtocol.h"
#include "app/EventPump.h"
#include "app/Globals.h"
#include "shell/HelpViewer.h"
#include "shell/StartUp.h"
#include "app/Twips.h"
#include "app/WindowSlot.h"
#include "automation/MacroSetFile.h"
#include "automation/frmAlias.h"
#include "automation/frmMacros.h"
#include "automation/frmTrigger.h"
#include "config/ClientConfig.h"
#include "config/Convert.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "config/MudListFile.h"
#include "config/MudSelector.h"
#include "config/ServerSettings.h"
#include "config/frmAddMud.h"
#include "config/frmConnect.h"
#include "config/frmSetup.h"
#include "extras/frmAbout.h"
#include "extras/WebBrowser.h"
#include "net/Connection.h"
#include "sound/frmSndSetup.h"
#include "sound/frmSound.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"
#include "term/SessionLog.h"
#include "term/frmScrollBack.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

const QString kApp = QStringLiteral("TWClient");


}

frmMain &frmMain::Instance()
{
    if (!WindowSlot<frmMain>()) {
        auto *w = new frmMain;
        w->Form_Load();
    }
    return *WindowSlot<frmMain>();
}

frmMain *frmMain::Existing()
{
    return WindowSlot<frmMain>();
}

QString frmMain::CaptionFor(int major, int minor, int revision)
{
    return QStringLiteral("Tarnwyck Mud Client V%1.%2%3").arg(major).arg(minor).arg(revision);
}

frmMain::frmMain()
{
    WindowSlot<frmMain>() = this;
    setAttribute(Qt::WA_DeleteOnClose, false);
    mdiArea = new QMdiArea(this);
    mdiArea->setFrameShape(QFrame::NoFrame);
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(mdiArea);
    buildMenus();
    buildToolbar();
    buildStatusBar();
    // Text selected in the game output is copied wherever the focus went, as the view hands it on.
    auto *copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, [] {
        if (frmOutput *out = frmOutput::Existing())
            out->CopySelection();
    });
    resize(Twips::ToPixels(13500), Twips::ToPixels(9600));
}

frmMain::~frmMain()
{
    // The child windows go with the frame; their unload handling has run or does not apply.
    if (WindowSlot<frmMain>() == this)
        WindowSlot<frmMain>() = nullptr;
}

void frmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    auto item = [this](QMenu *menu, const QString &caption, void (frmMain::*handler)()) {
        QAction *a = menu->addAction(caption);
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };

    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuExit = item(mnuFile, QStringLiteral("&Exit"), &frmMain::mnuExit_Click);
    mnuAutoLog = item(mnuFile, QStringLiteral("Autolog Each Session"), &frmMain::mnuAutoLog_Click);
    mnuAutoLog->setCheckable(true);
    mnuLogFolder = item(mnuFile, QStringLiteral("Open Log Folder"), &frmMain::mnuLogFolder_Click);

    Windows = bar->addMenu(QStringLiteral("&Windows"));
    GameW = item(Windows, QStringLiteral("&Game Window"), &frmMain::GameW_Click);
    mnuTwWite = item(Windows, QStringLiteral("&Tarnwyck Website"), &frmMain::mnuTwWite_Click);

    Conf = bar->addMenu(QStringLiteral("&Configuration"));
    mnuMacros = item(Conf, QStringLiteral("&Macros"), &frmMain::mnuMacros_Click);
    mnuTriggers = item(Conf, QStringLiteral("&Triggers"), &frmMain::mnuTriggers_Click);
    mnuAlias = item(Conf, QStringLiteral("&Alias's"), &frmMain::mnuAlias_Click);
    mnuEcho = item(Conf, QStringLiteral("&Echo"), &frmMain::mnuEcho_Click);
    mnuEcho->setCheckable(true);
    mnuSetUp = item(Conf, QStringLiteral("&Fonts and Colours"), &frmMain::mnuSetUp_Click);
    mnuInput = item(Conf, QStringLiteral("&Keep Sent Text"), &frmMain::mnuInput_Click);
    mnuInput->setCheckable(true);
    mnuSound = item(Conf, QStringLiteral("&Sound"), nullptr);
    connect(mnuSound, &QAction::triggered, this, [] { frmSndSetup::Instance().Open(); });
    mnutoolbar = item(Conf, QStringLiteral("&Enable Toolbar"), &frmMain::mnutoolbar_Click);
    mnutoolbar->setCheckable(true);
    mnuModern = item(Conf, QStringLiteral("Modern Server"), &frmMain::mnuModern_Click);
    mnuModern->setCheckable(true);
    mnuScrollBack = item(Conf, QStringLiteral("Scroll-back Length..."), nullptr);
    connect(mnuScrollBack, &QAction::triggered, this, [] { frmScrollBack::Instance().Open(); });
    connect(Conf, &QMenu::aboutToShow, this, &frmMain::ShowModernChoice);

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuGHlp = item(mnuHelp, QStringLiteral("&General Help"), &frmMain::mnuGHlp_Click);
    mnuAbout = item(mnuHelp, QStringLiteral("About"), &frmMain::mnuAbout_Click);

    mnuMud = bar->addMenu(QStringLiteral("&Mud"));
    mnuConnect = item(mnuMud, QStringLiteral("&Connect"), &frmMain::mnuConnect_Click);
    mnuDisconnect = item(mnuMud, QStringLiteral("&Disconnect"), &frmMain::mnuDisconnect_Click);
    mnuDisconnect->setEnabled(false);
    mnuADCmud = item(mnuMud, QStringLiteral("&Add/Delete/Change Mud"), &frmMain::mnuADCmud_Click);
}

void frmMain::buildToolbar()
{
    tbrStrip = new QToolBar(this);
    tbrStrip->setObjectName(QStringLiteral("tbrStrip"));
    tbrStrip->setMovable(false);
    tbrStrip->setFloatable(false);
    tbrStrip->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, tbrStrip);

    picTool = new QWidget;
    picTool->setObjectName(QStringLiteral("picTool"));
    picTool->setFixedSize(Twips::ToPixels(8400), Twips::ToPixels(1095));

    const MudSelector selector = MudSelector::Build(picTool);
    cboMud = selector.cboMud;
    cmdNew = selector.cmdNew;
    cmdDel = selector.cmdDel;
    lbllName = selector.lbllName;
    lblLport = selector.lblLport;
    lblAddress = selector.lblAddress;
    lblPort = selector.lblPort;
    cmdConn = new QPushButton(QStringLiteral("Connect"), picTool);
    Twips::Place(cmdConn, 7080, 150, 1095, 375);
    cmdDisco = new QPushButton(QStringLiteral("Disconnect"), picTool);
    Twips::Place(cmdDisco, 7080, 600, 1095, 375);
    tbrStrip->addWidget(picTool);

    connect(cboMud, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            cboMud_Click();
    });
    connect(cboMud, &QComboBox::activated, this, [this](int) { cboMud_Click(); });
    connect(cmdNew, &QPushButton::clicked, this, &frmMain::cmdNew_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmMain::cmdDel_Click);
    connect(cmdConn, &QPushButton::clicked, this, &frmMain::cmdConn_Click);
    connect(cmdDisco, &QPushButton::clicked, this, &frmMain::cmdDisco_Click);
}

void frmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("stsBar"));
    bar->setSizeGripEnabled(true);
    // The panels share the room beside the size grip in 5, 3, 2 and 2 parts, whatever their texts.
    const int shares[4] = {5, 3, 2, 2};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_panels[i]->setMinimumWidth(1);
        bar->addWidget(m_panels[i], shares[i]);
    }
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &frmMain::updateClock);
    m_clock->start();
    updateClock();
}

void frmMain::updateClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    m_panels[2]->setText(locale.toString(now.date(), QLocale::ShortFormat));
    m_panels[3]->setText(locale.toString(now.time(), QLocale::ShortFormat));
}

QLabel *frmMain::Panel(int panel) const
{
    return panel >= 1 && panel <= 4 ? m_panels[panel - 1] : nullptr;
}

void frmMain::SetPanelText(int panel, const QString &text)
{
    if (QLabel *l = Panel(panel))
        l->setText(text);
}

QString frmMain::PanelText(int panel) const
{
    const QLabel *l = Panel(panel);
    return l ? l->text() : QString();
}

// The area's own size: its viewport is resized only when the area's pending resize event arrives.
int frmMain::ScaleWidth() const
{
    return mdiArea->contentsRect().width();
}

int frmMain::ScaleHeight() const
{
    return mdiArea->contentsRect().height();
}

int frmMain::SelectedIndex(const QComboBox *selector)
{
    const int i = selector->currentIndex();
    if (i < 0)
        return -1;
    if (selector->isEditable() && selector->currentText() != selector->itemText(i))
        return -1;
    return i;
}

void frmMain::SelectMud(int index)
{
    if (cboMud->currentIndex() == index)
        cboMud_Click();
    else
        cboMud->setCurrentIndex(index);
}

void frmMain::fillMudSelector()
{
    const QSignalBlocker block(cboMud);
    cboMud->clear();
    for (const MudEntry &e : App().MudList) {
        cboMud->addItem(e.Name);
        EventPump::Yield();
    }
    cboMud->setCurrentIndex(-1);
}

void frmMain::showToolStrip(bool shown)
{
    picTool->setEnabled(shown);
    tbrStrip->setVisible(shown);
    mnutoolbar->setChecked(shown);
}

void frmMain::showMudMenu(bool shown)
{
    mnuMud->menuAction()->setEnabled(shown);
    mnuMud->menuAction()->setVisible(shown);
}

void frmMain::Form_Load()
{
    frmSound::Instance();  // hidden; it holds the players from now on
    ApplicationState &s = App();
    s.LayoutReady = false;
    setWindowTitle(CaptionFor(TW_VERSION_MAJOR, TW_VERSION_MINOR, TW_VERSION_REVISION));
    m_loading = true;
    fillMudSelector();

    s.ToolbarEnabled = true;
    s.IsConnected = false;
    s.RedrawEnabled = true;
    s.ScrolledBack = false;
    s.SwallowKeyPress = false;
    s.CurrentColour = RGB(255, 255, 255);
    mdiArea->setBackground(Colours::ToQColor(s.ColourTable[Black]));

    showMudMenu(false);

    s.OutputFontName = MRegistry::GetSetting(kApp, QStringLiteral("Settings"), QStringLiteral("Name"), QStringLiteral("Courier"));
    s.OutputFontSize = MRegistry::GetSetting(kApp, QStringLiteral("Settings"), QStringLiteral("Font"), QStringLiteral("10"));

    ShowConnectionState();
    SelectMud(0);

    const auto tbar = Convert::ToNumber(MRegistry::GetSetting(kApp, QStringLiteral("Windows"), QStringLiteral("tbar"), QStringLiteral("0")));
    if (tbar && *tbar == 1) {
        showToolStrip(false);
        showMudMenu(true);
        s.ToolbarEnabled = false;
    } else {
        showToolStrip(true);
        showMudMenu(false);
    }

    const auto keep = Convert::ToBool(MRegistry::GetSetting(kApp, QStringLiteral("Menu"), QStringLiteral("Input"), QStringLiteral("False")));
    s.KeepSentText = keep.value_or(false);
    mnuInput->setChecked(s.KeepSentText);
    mnuAutoLog->setChecked(SessionLogging::Enabled());

    // The child windows are placed against the frame's client area as it will be shown.
    if (QLayout *l = layout())
        l->activate();
    ArrangeWindows();
    m_loading = false;
}

void frmMain::ArrangeWindows()
{
    ApplicationState &s = App();
    if (isMinimized() && !m_loading)
        return;
    s.LayoutReady = true;
    if (m_loading) {
        frmOutput &out = frmOutput::Instance();
        frmInput &in = frmInput::Instance();
        const auto state = Convert::ToNumber(MRegistry::GetSetting(kApp, QStringLiteral("Windows"), QStringLiteral("gWinState"), QStringLiteral("0")));
        if (state)
            out.SetWindowState(int(*state));
        if (out.WindowState() == 0) {
            const double innerW = Twips::FromPixels(ScaleWidth());
            const double innerH = Twips::FromPixels(ScaleHeight() - in.HeightPx());
            auto read = [](const char *key, double fallback) -> std::optional<double> {
                const auto v = Convert::ToNumber(MRegistry::GetSetting(kApp, QStringLiteral("Windows"), QString::fromLatin1(key),
                                                                       QString::number(fallback, 'g', 9)));
                if (!v)
                    return std::nullopt;
                return double(float(*v));
            };
            if (auto v = read("gTop", 0)) out.SetTop(*v);
            if (auto v = read("gLeft", 0)) out.SetLeft(*v);
            if (auto v = read("gWidth", innerW)) out.SetWidth(*v);
            if (auto v = read("gHeight", innerH)) out.SetHeight(*v);
        }
        return;
    }
    if (frmOutput *out = frmOutput::Existing())
        out->SetOutPutForm();
    if (frmInput *in = frmInput::Existing())
        in->SetInputForm();
    // The status panels follow the frame's width through the status bar's own layout.
    if (!isMinimized()) {
        if (frmInput *in = frmInput::Existing())
            in->FocusInput();
    }
    s.LayoutReady = false;
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    ArrangeWindows();
}

void frmMain::cboMud_Click()
{
    MudSelector{cboMud, cmdNew, cmdDel, lbllName, lblLport, lblAddress, lblPort}.Click();
    ShowModernChoice();
}

void frmMain::ShowConnectionState()
{
    const bool idle = !Connection::InUse();
    cmdConn->setEnabled(idle);
    cmdDisco->setEnabled(!idle);
    cmdNew->setEnabled(idle);
    cmdDel->setEnabled(idle);
    cboMud->setEnabled(idle);
    mnuConnect->setEnabled(idle);
    mnuDisconnect->setEnabled(!idle);
    mnuADCmud->setEnabled(idle);
}

namespace {
QString currentMudName()
{
    const ApplicationState &s = App();
    return s.CurrentMud >= 0 && s.CurrentMud < s.MudList.size() ? s.MudList[s.CurrentMud].Name : QString();
}
}

void frmMain::ShowModernChoice()
{
    const QString name = currentMudName();
    mnuModern->setEnabled(!name.isEmpty());
    mnuModern->setChecked(ModernServer::IsModern(name));
}

void frmMain::mnuModern_Click()
{
    const QString name = currentMudName();
    if (!m_loading && !name.isEmpty())
        ModernServer::SetModern(name, !ModernServer::IsModern(name));
    ShowModernChoice();
}

void frmMain::cmdNew_Click()
{
    Globals::DisableMainWindow();
    frmAddMud::Instance().Open();
}

void frmMain::cmdDel_Click()
{
    const int i = SelectedIndex(cboMud);
    if (!MudListFile::DeleteMud(i))
        return;
    const QSignalBlocker block(cboMud);
    cboMud->removeItem(i);
    cboMud->setCurrentIndex(0);
    cboMud_Click();
}

void frmMain::cmdConn_Click()
{
    Globals::ConnectToMud();
}

void frmMain::cmdDisco_Click()
{
    Globals::DisconnectFromMud();
}

void frmMain::mnuConnect_Click()
{
    Globals::ConnectToMud();
}

void frmMain::mnuDisconnect_Click()
{
    Globals::DisconnectFromMud();
}

void frmMain::mnuADCmud_Click()
{
    frmConnect::Instance().Open();
}

// The macro editor only raises itself; the frame is disabled here, after it is shown.
void frmMain::mnuMacros_Click()
{
    frmMacros::Instance().Open();
    Globals::DisableMainWindow();
}

void frmMain::mnuTriggers_Click()
{
    frmTrigger::Instance().Open();
}

void frmMain::mnuAlias_Click()
{
    frmAlias::Instance().Open();
}

void frmMain::mnuSetUp_Click()
{
    frmSetup::Instance().Open();
}

void frmMain::mnuTwWite_Click()
{
    WebBrowser::Open();
}

void frmMain::mnuAbout_Click()
{
    frmAbout::Instance().Open();
}

void frmMain::mnuExit_Click()
{
    Globals::EndProcess(0);
}

void frmMain::mnuAutoLog_Click()
{
    // Takes effect with the next connection.
    SessionLogging::SetEnabled(mnuAutoLog->isChecked());
}

void frmMain::mnuLogFolder_Click()
{
    const ApplicationState &s = App();
    const QString name = s.CurrentMud >= 0 && s.CurrentMud < s.MudList.size() ? s.MudList[s.CurrentMud].Name : QString();
    const QString folder = SessionLogging::Folder(name);
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void frmMain::GameW_Click()
{
    frmOutput &out = frmOutput::Instance();
    const int inputHeight = frmInput::Instance().HeightPx();
    out.SetTop(0);
    out.SetLeft(0);
    out.SetHeight(Twips::FromPixels(ScaleHeight() - inputHeight));
    out.SetWidth(Twips::FromPixels(ScaleWidth()));
    out.WriteDirect(QStringLiteral("You will have to Reconnect to a Mud"));
}

void frmMain::mnuEcho_Click()
{
    ApplicationState &s = App();
    if (m_loading) {
        mnuEcho->setChecked(s.LocalEcho);
        return;
    }
    s.LocalEcho = !s.LocalEcho;
    mnuEcho->setChecked(s.LocalEcho);
    MRegistry::SaveSetting(kApp, QStringLiteral("Menu"), QStringLiteral("Echo"), Convert::BoolText(s.LocalEcho));
}

void frmMain::mnuInput_Click()
{
    ApplicationState &s = App();
    if (m_loading) {
        mnuInput->setChecked(s.KeepSentText);
        return;
    }
    s.KeepSentText = !s.KeepSentText;
    mnuInput->setChecked(s.KeepSentText);
    MRegistry::SaveSetting(kApp, QStringLiteral("Menu"), QStringLiteral("Input"), Convert::BoolText(s.KeepSentText));
}

void frmMain::mnutoolbar_Click()
{
    ApplicationState &s = App();
    // The action has flipped its own check already; the toolbar's state tells what it was.
    if (s.ToolbarEnabled) {
        showToolStrip(false);
        showMudMenu(true);
        s.ToolbarEnabled = false;
    } else {
        showToolStrip(true);
        showMudMenu(false);
        s.ToolbarEnabled = true;
        fillMudSelector();
    }
    ShowConnectionState();
    if (QLayout *l = layout())
        l->activate();
    frmInput &in = frmInput::Instance();
    in.SetTopPx(ScaleHeight() - in.HeightPx());
    frmOutput::Instance().SetHeight(Twips::FromPixels(ScaleHeight() - in.HeightPx()));
    SelectMud(s.CurrentMud);
}

void frmMain::mnuGHlp_Click()
{
    HelpViewer::ShowHelp(FileHandler::AppPath(QStringLiteral("twclient.hlp"), QString()), 3);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    // The child windows unload first, so the output window stores its placement before the frame saves.
    if (frmOutput *out = frmOutput::Existing())
        out->SubWindow()->close();
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload()
{
    m_unloaded = true;
    HelpViewer::CloseHelp();
    WebBrowser::Close();
    App().ShuttingDown = true;
    MRegistry::SaveSetting(kApp, QStringLiteral("Windows"), QStringLiteral("tbar"),
                           mnuMud->menuAction()->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
    StartUp::Show();  // the splash saves everything and ends the process
}
