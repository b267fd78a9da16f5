/*
 * Builds the program's frame, with its menus, toolbar, status panels and the area holding the
 * output and input windows, and turns clicks and keys into calls on the rest of the program.
 * Instance() constructs the frame and then runs Form_Load(), which reads the settings and places
 * the child windows while m_loading is set. Handlers mostly change the shared state in App() or a
 * per-MUD choice and then call updateControls(), which derives what is enabled, visible and
 * checked. A MUD choice goes to MudListModel and comes back as CurrentChanged, which fills the
 * labels. Closing unloads the output window first, then saves the layout and starts the splash,
 * which does the remaining saving.
 */
#include "shell/frmMain.h"

#include "app/ApplicationState.h"
#include "app/DialogProtocol.h"
#include "app/Globals.h"
#include "shell/HelpViewer.h"
#include "shell/StartUp.h"
#include "app/Twips.h"
#include "app/WindowOwner.h"
#include "app/WindowSlot.h"
#include "automation/MacroSetFile.h"
#include "automation/Triggers.h"
#include "automation/frmAlias.h"
#include "automation/frmMacros.h"
#include "automation/frmTimer.h"
#include "automation/frmTrigger.h"
#include "config/ClientConfig.h"
#include "config/Convert.h"
#include "config/FileHandler.h"
#include "config/FileLayout.h"
#include "config/MRegistry.h"
#include "config/MudListModel.h"
#include "config/MudSelector.h"
#include "config/ServerSettings.h"
#include "config/frmAddMud.h"
#include "config/frmConnect.h"
#include "config/frmSetup.h"
#include "extras/frmAbout.h"
#include "extras/WebBrowser.h"
#include "net/Connection.h"
#include "net/Session.h"
#include "term/DisplayText.h"
#include "sound/DownLoad.h"
#include "sound/frmSndSetup.h"
#include "sound/frmSound.h"
#include "term/Announcer.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"
#include "term/SessionLog.h"
#include "term/VirtualKey.h"
#include "term/Speech.h"
#include "term/frmScrollBack.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QUrl>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

const QString kApp = QStringLiteral("TWClient");


}

// The constructor puts the window into its slot before Form_Load() runs, so code reached from the
// loading that asks for the frame finds this one and does not build a second.
frmMain &frmMain::Instance()
{
    if (!WindowSlot<frmMain>()) {
        auto *w = new frmMain;
        w->Form_Load();
    }
    return *WindowSlot<frmMain>();
}

// Null until Instance() has made the frame. The connection's events go through here, so one that
// arrives early is dropped and does not create the window.
frmMain *frmMain::Existing()
{
    return WindowSlot<frmMain>();
}

// No dot stands between the last two numbers: 1, 2 and 3 give "V1.23", while the command line
// prints "1.2.3".
QString frmMain::CaptionFor(int major, int minor, int revision)
{
    return QStringLiteral("Tarnwyck Mud Client V%1.%2%3").arg(major).arg(minor).arg(revision);
}

frmMain::frmMain()
{
    WindowSlot<frmMain>() = this;
    // Closing only hides the frame. The object and the pointer in its slot stay valid while the
    // splash saves.
    setAttribute(Qt::WA_DeleteOnClose, false);
    mdiArea = new QMdiArea(this);
    mdiArea->setFrameShape(QFrame::NoFrame);
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(mdiArea);
    buildMenus();
    buildToolbar();
    buildStatusBar();
    // The controls exist by now, which the handlers below need, since each signal that reaches
    // updateControls() touches menus and toolbar alike.
    WindowOwner::SetFrame(this, mdiArea);
    connect(&WindowOwner::Instance(), &WindowOwner::FrameEnabled, this, [this](bool enabled) {
        m_frameEnabled = enabled;
        // The end of a dialog also lifts m_stripOff, so picTool counts as enabled again. Whether
        // the strip is seen still depends on ToolbarEnabled alone.
        if (enabled)
            m_stripOff = false;
        updateControls();
    });
    connect(&WindowOwner::Instance(), &WindowOwner::GameWindowOpen, this, [this](bool open) {
        m_gameWindowOpen = open;
        updateControls();
    });
    connect(&WindowOwner::Instance(), &WindowOwner::InputFocusWanted, this, [this](QWidget *closing) {
        frmInput *in = frmInput::Existing();
        // updateControls() disables the line while a dialog holds the frame; a request that comes
        // in then is dropped, not kept for later.
        if (!in || !in->isEnabled())
            return;
        // The frame makes the line its focus child even while another window is active.
        in->FocusInput();
        // The frame comes to the front only when no window of the program is active, or when the
        // active one is the frame itself or the window just closing. Another open window keeps its
        // place.
        if (QWidget *active = QApplication::activeWindow(); !active || active == this || active == closing)
            activateWindow();
    });
    // Text selected in the game output is copied wherever the focus went, as the view hands it on.
    auto *copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, &frmMain::copyOutput);
    // Keys for the keyboard alone: none of them is a menu access key or a key the input line uses.
    auto *silence = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
    connect(silence, &QShortcut::activated, this, [] { Speech::Stop(); });
    auto *reading = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(reading, &QShortcut::activated, this, &frmMain::switchReadingFocus);
    auto *panels = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), this);
    connect(panels, &QShortcut::activated, this, &frmMain::readPanels);
    // These controls share eventFilter() with the input line, which joins them in ArrangeWindows()
    // because it does not exist yet here.
    for (QWidget *w : {static_cast<QWidget *>(cboMud), static_cast<QWidget *>(cmdConn), static_cast<QWidget *>(cmdNew),
                       static_cast<QWidget *>(cmdDel), static_cast<QWidget *>(cmdDisco)})
        w->installEventFilter(this);
    resize(Twips::ToPixels(13500), Twips::ToPixels(9600));
}

// Slot and owner are cleared only if they still name this frame, so destroying an old one cannot
// unregister its successor.
frmMain::~frmMain()
{
    // The child windows go with the frame; their unload handling has run or does not apply.
    if (WindowSlot<frmMain>() == this)
        WindowSlot<frmMain>() = nullptr;
    if (WindowOwner::Frame() == this)
        WindowOwner::SetFrame(nullptr, nullptr);
}

void frmMain::copyOutput()
{
    if (frmOutput *out = frmOutput::Existing())
        out->CopySelection();
}

// Paging goes through the scroll bar's own action, so the step is the bar's page step and stops at
// either end of its range.
void frmMain::pageOutput(bool up)
{
    if (frmOutput *out = frmOutput::Existing()) {
        out->FlushView();
        out->vslRTF->triggerAction(up ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
    }
}

namespace {
QString currentMudName()
{
    // Empty when CurrentMud lies outside the list, for example -1 or an index past a shortened
    // list. updateControls() takes the empty name to mean that there is no MUD to set choices for.
    const ApplicationState &s = App();
    return s.CurrentMud >= 0 && s.CurrentMud < s.MudList.size() ? s.MudList[s.CurrentMud].Name : QString();
}
}

// Every control whose state follows the frame's mode: the layout (toolbar or Mud menu), an open
// dialog (the frame takes no input), the connection (Connect, New, Delete and the selector while
// there is none, Disconnect while one is being made or is open), the output window being open, and
// the current MUD's choices.
void frmMain::updateControls()
{
    const ApplicationState &s = App();
    const bool toolbar = s.ToolbarEnabled;
    const bool input = m_frameEnabled;
    const bool idle = !Connection::InUse(Sessions::Current());

    // The game window's title bar too: its close button would disconnect under an open dialog.
    if (frmOutput *out = frmOutput::Existing())
        (out->SubWindow() ? static_cast<QWidget *>(out->SubWindow()) : out)->setEnabled(input);
    // The disabled line is also what makes the InputFocusWanted handler give up while a dialog is
    // open.
    if (frmInput *in = frmInput::Existing())
        in->setEnabled(input);
    tbrStrip->setVisible(toolbar);
    // Two separate reasons can block the strip: an open dialog, or m_stripOff, set when the
    // toolbar is switched off.
    picTool->setEnabled(input && !m_stripOff);
    for (QMenu *m : {mnuFile, Windows, Conf, mnuHelp})
        m->menuAction()->setEnabled(input);
    // Toolbar and Mud menu replace each other, so one way to connect remains in either layout.
    // Form_Unload() reads the layout back from the enabled state set here.
    mnuMud->menuAction()->setVisible(!toolbar);
    mnuMud->menuAction()->setEnabled(input && !toolbar);

    cmdConn->setEnabled(idle);
    cmdDisco->setEnabled(!idle);
    cmdNew->setEnabled(idle);
    cmdDel->setEnabled(idle);
    cboMud->setEnabled(idle);
    // The shortcut belongs to the frame, not the strip, so hiding the toolbar would not silence
    // it. It needs the same conditions as the selector it moves the focus to.
    m_mudKey->setEnabled(toolbar && input && !m_stripOff && idle);
    mnuConnect->setEnabled(idle);
    mnuDisconnect->setEnabled(!idle);
    mnuADCmud->setEnabled(idle);

    GameW->setEnabled(!m_gameWindowOpen);
    // setChecked() does not emit triggered, the signal the click handlers listen to, so refreshing
    // the checks here does not toggle the settings again.
    mnutoolbar->setChecked(toolbar);
    mnuEcho->setChecked(s.LocalEcho);
    mnuInput->setChecked(s.KeepSentText);
    mnuAutoLog->setChecked(SessionLogging::Enabled());
    // With no current MUD the name is empty, and both per-MUD choices below are disabled.
    const QString name = currentMudName();
    mnuModern->setEnabled(!name.isEmpty());
    mnuModern->setChecked(ModernServer::IsModern(name));
    mnuSecure->setEnabled(!name.isEmpty());
    mnuSecure->setChecked(SecureServer::IsSecure(name));
    // Available only while a fingerprint is stored for this MUD, so it goes grey as soon as that
    // has been forgotten.
    mnuForgetCertificate->setEnabled(!SecureServer::TrustedFingerprint(name).isEmpty());
}

void frmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    // Adds one entry and connects its handler. With nullptr the action is left unconnected, and
    // the caller attaches a lambda or another signal itself.
    auto item = [this](QMenu *menu, const QString &caption, void (frmMain::*handler)()) {
        QAction *a = menu->addAction(caption);
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };

    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuExit = item(mnuFile, QStringLiteral("&Exit"), &frmMain::mnuExit_Click);
    mnuAutoLog = item(mnuFile, QStringLiteral("&Autolog Each Session"), &frmMain::mnuAutoLog_Click);
    mnuAutoLog->setCheckable(true);
    mnuLogFolder = item(mnuFile, QStringLiteral("Open &Log Folder"), &frmMain::mnuLogFolder_Click);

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
    mnuModern = item(Conf, QStringLiteral("M&odern Server"), &frmMain::mnuModern_Click);
    mnuModern->setCheckable(true);
    mnuSecure = item(Conf, QStringLiteral("Sec&ure Connection (TLS)"), &frmMain::mnuSecure_Click);
    mnuSecure->setCheckable(true);
    mnuForgetCertificate = item(Conf, QStringLiteral("For&get Trusted Certificate"), &frmMain::mnuForgetCertificate_Click);
    mnuScrollBack = item(Conf, QStringLiteral("Scroll-&back Length..."), nullptr);
    connect(mnuScrollBack, &QAction::triggered, this, [] { frmScrollBack::Instance().Open(); });
    Conf->addSeparator();
    mnuAnnounce = item(Conf, QStringLiteral("Announce &Incoming Text"), &frmMain::mnuAnnounce_Click);
    mnuAnnounce->setCheckable(true);
    mnuSpeak = item(Conf, QStringLiteral("Speak Incoming Te&xt"), &frmMain::mnuSpeak_Click);
    mnuSpeak->setCheckable(true);
    // The reason is given as a tool tip too, and a menu shows those only after
    // setToolTipsVisible(). mnuSpeak_Click() repeats the check, since the engine may turn out
    // unusable only when it is made.
    if (!Speech::Available()) {
        mnuSpeak->setEnabled(false);
        mnuSpeak->setToolTip(Speech::UnavailableReason());
        mnuSpeak->setStatusTip(Speech::UnavailableReason());
        Conf->setToolTipsVisible(true);
    }
    mnuContrast = item(Conf, QStringLiteral("&High Contrast"), &frmMain::mnuContrast_Click);
    mnuContrast->setCheckable(true);
    // For checking triggers: the lines they gag are shown all the same.
    mnuGagged = item(Conf, QStringLiteral("Show Gagged &Lines"), nullptr);
    mnuGagged->setCheckable(true);
    // Set before the connection below, so taking over the present value does not call
    // SetShowGaggedLines(). This item listens to toggled, which setChecked() does emit.
    mnuGagged->setChecked(Macros::ShowGaggedLines());
    connect(mnuGagged, &QAction::toggled, this, [](bool on) { Macros::SetShowGaggedLines(on); });
    mnuTimers = item(Conf, QStringLiteral("Time&rs"), nullptr);
    connect(mnuTimers, &QAction::triggered, this, [] { frmTimer::Instance().Open(); });
    // Refreshed at each opening, so a choice changed elsewhere since the last update is shown as
    // it now stands.
    connect(Conf, &QMenu::aboutToShow, this, &frmMain::updateControls);

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuGHlp = item(mnuHelp, QStringLiteral("&General Help"), &frmMain::mnuGHlp_Click);
    mnuAbout = item(mnuHelp, QStringLiteral("&About"), &frmMain::mnuAbout_Click);

    mnuMud = bar->addMenu(QStringLiteral("&Mud"));
    mnuConnect = item(mnuMud, QStringLiteral("&Connect"), &frmMain::mnuConnect_Click);
    mnuDisconnect = item(mnuMud, QStringLiteral("&Disconnect"), &frmMain::mnuDisconnect_Click);
    mnuADCmud = item(mnuMud, QStringLiteral("&Add/Delete/Change Mud"), &frmMain::mnuADCmud_Click);
}

void frmMain::buildToolbar()
{
    tbrStrip = new QToolBar(this);
    tbrStrip->setObjectName(QStringLiteral("tbrStrip"));
    tbrStrip->setMovable(false);
    tbrStrip->setFloatable(false);
    // Qt would otherwise offer its own ways to hide the strip, through this action and the frame's
    // context menu. Either would bypass ToolbarEnabled, from which the Mud menu's visibility is
    // derived.
    tbrStrip->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, tbrStrip);

    // Created without a parent; addWidget() below hands it to the toolbar. Its children are placed
    // by hand inside a fixed size, not by a layout.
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
    cmdConn = new QPushButton(QStringLiteral("C&onnect"), picTool);
    // The two buttons stand one above the other: the first ends at 150 + 375 = 525, the second
    // runs from 600 to 975, inside the strip's height of 1095. Their right edge, 7080 + 1095 =
    // 8175, stays within 8400.
    Twips::Place(cmdConn, 7080, 150, 1095, 375);
    cmdDisco = new QPushButton(QStringLiteral("Di&sconnect"), picTool);
    Twips::Place(cmdDisco, 7080, 600, 1095, 375);
    tbrStrip->addWidget(picTool);
    // The selector has no caption to carry an access key. Alt+M would be the hidden Mud menu's too,
    // whose mnemonic the menu bar keeps; U is free at the top of the frame.
    m_mudKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_U), this);
    cboMud->setToolTip(QStringLiteral("Mud (Alt+U)"));
    cboMud->setAccessibleDescription(QStringLiteral("Alt+U"));
    connect(m_mudKey, &QShortcut::activated, this, [this] {
        // The name is selected whole so that typing replaces it; lineEdit() is null if the
        // selector is not editable.
        cboMud->setFocus(Qt::ShortcutFocusReason);
        if (QLineEdit *e = cboMud->lineEdit())
            e->selectAll();
    });

    // Index -1 means that nothing is chosen, and changes made while the model is rebuilding its
    // list are not the player's choices. Both are ignored.
    connect(cboMud, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && !MudListModel::Instance().Changing())
            cboMud_Click();
    });
    // Choosing the entry already shown emits activated but not currentIndexChanged. A different
    // entry picked by hand emits both, so cboMud_Click() must bear being called twice with one
    // index.
    connect(cboMud, &QComboBox::activated, this, [this](int) { cboMud_Click(); });
    connect(cmdNew, &QPushButton::clicked, this, &frmMain::cmdNew_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmMain::cmdDel_Click);
    connect(cmdConn, &QPushButton::clicked, this, &frmMain::cmdConn_Click);
    connect(cmdDisco, &QPushButton::clicked, this, &frmMain::cmdDisco_Click);
    // The way back from the model, whoever changed the selection. MudSelector is filled by
    // position here, so the order must match its fields. updateControls() follows because the
    // Modern and Secure marks belong to the current MUD.
    connect(&MudListModel::Instance(), &MudListModel::CurrentChanged, this, [this](int i) {
        MudSelector{cboMud, cmdNew, cmdDel, lbllName, lblLport, lblAddress, lblPort}.Show(i);
        updateControls();
    });
}

void frmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("stsBar"));
    bar->setSizeGripEnabled(true);
    // The panels share the room beside the size grip in 5, 3, 2 and 2 parts, whatever their texts.
    const int shares[4] = {5, 3, 2, 2};
    // The shares are stretch factors adding up to 12: of 1200 free pixels the panels get about
    // 500, 300, 200 and 200.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setAccessibleName(panelName(i + 1, QString()));
        m_panels[i]->setTextFormat(Qt::PlainText);  // a server's error text is shown as it is
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        // Ignored keeps a label's text out of the width calculation; a long error message would
        // otherwise push the other panels aside or widen the frame.
        m_panels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_panels[i]->setMinimumWidth(1);
        bar->addWidget(m_panels[i], shares[i]);
    }
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &frmMain::updateClock);
    m_clock->start();
    // Fills date and time at once; the timer's first tick comes a second later.
    updateClock();
}

// Runs once a second, but SetPanelText() compares first, so a tick that yields the same short date
// and time changes nothing.
void frmMain::updateClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    SetPanelText(3, locale.toString(now.date(), QLocale::ShortFormat));
    SetPanelText(4, locale.toString(now.time(), QLocale::ShortFormat));
}

namespace {
const char *const kPanelTitles[4] = {"Connection status", "Time connected", "Date", "Time"};

// The connected time without the word the panel shows before it.
QString connectedTime(const QString &text)
{
    // "Connected 0:05:10" becomes "0:05:10"; a text without that word in front is returned
    // unchanged.
    static const QString word = QStringLiteral("Connected ");
    return text.startsWith(word) ? text.mid(word.size()) : text;
}
}

// A panel is read as its title and its value, which a title alone would hide.
QString frmMain::panelName(int panel, const QString &text)
{
    // Panels count from 1 and titles from 0, so panel 3 reads "Date". The number is not checked
    // here: callers pass 1 to 4, as buildStatusBar() does, or ask Panel() first.
    const QString title = QLatin1String(kPanelTitles[panel - 1]);
    const QString value = panel == 2 ? connectedTime(text) : text;
    return value.isEmpty() ? title : title + QStringLiteral(": ") + value;
}

// Gives null for a number outside 1 to 4. SetPanelText() then does nothing and PanelText() returns
// an empty string, so an odd number from an event does no harm.
QLabel *frmMain::Panel(int panel) const
{
    return panel >= 1 && panel <= 4 ? m_panels[panel - 1] : nullptr;
}

void frmMain::SetPanelText(int panel, const QString &text)
{
    // An unchanged text is skipped so that a screen reader is not told of a new name at every
    // clock tick.
    if (QLabel *l = Panel(panel); l && l->text() != text) {
        l->setText(text);
        l->setAccessibleName(panelName(panel, text));
    }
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
    return MudSelector::SelectedIndex(selector);
}

void frmMain::SelectMud(int index)
{
    // setCurrentIndex() emits nothing when the index stays the same, so the handler is called
    // directly then. Otherwise the selector's signal leads to it.
    if (cboMud->currentIndex() == index)
        cboMud_Click();
    else
        cboMud->setCurrentIndex(index);
}

void frmMain::fillMudSelector()
{
    MudListModel::Instance().Refill(true);
    // Clears the choice silently after the refill. Callers follow with SelectMud(), whose step
    // from -1 to a real entry then counts as a change and reaches the model.
    const QSignalBlocker block(cboMud);
    cboMud->setCurrentIndex(-1);
}

void frmMain::Form_Load()
{
    frmSound::Instance();  // hidden; it holds the players from now on
    ApplicationState &s = App();
    s.LayoutReady = false;
    setWindowTitle(CaptionFor(TW_VERSION_MAJOR, TW_VERSION_MINOR, TW_VERSION_REVISION) +
                   (s.SecondCopy ? QStringLiteral(" - second copy, nothing is saved") : QString()));
    // Set until the end of loading: it sends ArrangeWindows() down its first-time path and keeps
    // the toggle handlers from changing a setting.
    m_loading = true;
    fillMudSelector();

    // A starting value only: the list is filled and the first MUD selected with the toolbar on,
    // before the stored layout is read below.
    s.ToolbarEnabled = true;
    Sessions::Current().IsConnected = false;
    s.RedrawEnabled = true;
    s.ScrolledBack = false;
    s.SwallowKeyPress = false;
    Output::PenOf(Sessions::Current()).Colour = RGB(255, 255, 255);
    mdiArea->setBackground(Colours::ToQColor(s.ColourTable[Black]));

    updateControls();

    s.OutputFontName = MRegistry::GetSetting(kApp, QStringLiteral("Settings"), QStringLiteral("Name"), QStringLiteral("Courier"));
    s.OutputFontSize = MRegistry::GetSetting(kApp, QStringLiteral("Settings"), QStringLiteral("Font"), QStringLiteral("10"));

    SelectMud(0);

    // The stored number tells that the toolbar is hidden: 1 hides it, while 0, a missing value or
    // text that is no number shows it.
    const auto tbar = Convert::ToNumber(MRegistry::GetSetting(kApp, QStringLiteral("Windows"), QStringLiteral("tbar"), QStringLiteral("0")));
    s.ToolbarEnabled = !(tbar && *tbar == 1);
    m_stripOff = !s.ToolbarEnabled;

    const auto keep = Convert::ToBool(MRegistry::GetSetting(kApp, QStringLiteral("Menu"), QStringLiteral("Input"), QStringLiteral("False")));
    // A stored text that cannot be read as a yes or no counts as no.
    s.KeepSentText = keep.value_or(false);

    // Announcing is on by default while a screen reader runs; speech is never switched on at the
    // start, since making the engine can wait on the speech service.
    const QString announceDefault = Convert::BoolText(Announcer::ScreenReaderRunning());
    Announcer::SetEnabled(Convert::ToBool(MRegistry::GetSetting(kApp, QStringLiteral("Settings"), QStringLiteral("AnnounceText"),
                                                                announceDefault)).value_or(false));
    mnuAnnounce->setChecked(Announcer::Enabled());
    frmOutput::SetHighContrast(Convert::ToBool(MRegistry::GetSetting(kApp, QStringLiteral("Settings"), QStringLiteral("HighContrast"),
                                                                     QStringLiteral("False"))).value_or(false));
    mnuContrast->setChecked(frmOutput::HighContrast());
    // Repeated because the toolbar choice and the kept-text setting were read after the first
    // call.
    updateControls();

    // The child windows are placed against the frame's client area as it will be shown.
    if (QLayout *l = layout())
        l->activate();
    // The layout was activated just before because showing or hiding the strip changes the room
    // left, and ScaleHeight() would otherwise still measure the old one.
    ArrangeWindows();
    m_loading = false;
}

// Has two paths. During loading it creates the child windows, connects them and restores the
// stored placement; later, on a resize, it only lets the existing windows fit themselves again.
// LayoutReady stays true after the first path and is dropped at the end of the second.
void frmMain::ArrangeWindows()
{
    ApplicationState &s = App();
    // A minimized frame has no useful size to fit windows into. Loading goes on regardless, since
    // the children must be created once.
    if (isMinimized() && !m_loading)
        return;
    s.LayoutReady = true;
    if (m_loading) {
        frmOutput &out = frmOutput::Instance();
        frmInput &in = frmInput::Instance();
        connect(&in, &frmInput::PageOutput, this, &frmMain::pageOutput, Qt::UniqueConnection);
        connect(&in, &frmInput::CopyOutput, this, &frmMain::copyOutput, Qt::UniqueConnection);
        // Lets Tab leave the input line for the toolbar, and sends Tab back to it, through
        // eventFilter().
        in.cboInput->installEventFilter(this);
        const auto state = Convert::ToNumber(MRegistry::GetSetting(kApp, QStringLiteral("Windows"), QStringLiteral("gWinState"), QStringLiteral("0")));
        if (state)
            out.SetWindowState(int(*state));
        // Only state 0 takes a stored position and size; in another state the window keeps what
        // SetWindowState() gave it.
        if (out.WindowState() == 0) {
            // The room above the input line, used as default width and height. It is measured in
            // pixels and converted because the output window is placed in twips.
            const double innerW = Twips::FromPixels(ScaleWidth());
            const double innerH = Twips::FromPixels(ScaleHeight() - in.HeightPx());
            auto read = [](const char *key, double fallback) -> std::optional<double> {
                const auto v = Convert::ToNumber(MRegistry::GetSetting(kApp, QStringLiteral("Windows"), QString::fromLatin1(key),
                                                                       QString::number(fallback, 'g', 9)));
                // A stored value that is no number leaves that one edge or size as the window has
                // it; the other three are still applied.
                if (!v)
                    return std::nullopt;
                // The value passes through single precision, so 0.1 comes back as about
                // 0.100000001.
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
        // A resize also hands the keyboard back to the input line.
        if (frmInput *in = frmInput::Existing())
            in->FocusInput();
    }
    s.LayoutReady = false;
}

// Lists the stops of the Tab key in order, the input line first. With no connection these are the
// line, selector, Connect, New and Delete; with one in use, only the line and Disconnect, because
// updateControls() disables the rest. A hidden or disabled strip leaves the line alone.
QList<QWidget *> frmMain::tabRing() const
{
    QList<QWidget *> ring;
    if (frmInput *in = frmInput::Existing())
        ring << in->cboInput;
    if (tbrStrip->isVisible() && picTool->isEnabled())
        for (QWidget *w : {static_cast<QWidget *>(cboMud), static_cast<QWidget *>(cmdConn), static_cast<QWidget *>(cmdNew),
                           static_cast<QWidget *>(cmdDel), static_cast<QWidget *>(cmdDisco)})
            if (w->isVisible() && w->isEnabled())
                ring << w;
    return ring;
}

// Serves the input line and the toolbar's controls. Returning true ends an event here: for Tab
// because the focus has been moved, for the Copy override so that the selector's edit field does
// not claim the key and the frame's own shortcut can fire.
bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The input line lives in a window of its own inside the frame, where Tab would go round it
    // alone: Tab and Shift+Tab go from it through the toolbar's controls as they are laid out, and
    // back. A macro on Tab runs instead.
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !VirtualKey::RunsMacro(k)) {
            // Built anew at each press, since connecting or hiding the strip changes which
            // controls take part.
            const QList<QWidget *> ring = tabRing();
            const qsizetype at = ring.indexOf(qobject_cast<QWidget *>(watched));
            // A control outside the ring, or a ring with a single stop, falls through to Qt's
            // normal handling of the key.
            if (at >= 0 && ring.size() > 1) {
                // Shift+Tab may arrive as Backtab or as Tab with Shift held; both go backwards.
                const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
                const qsizetype n = ring.size();
                // Adding n - 1 steps back without a negative index. With five stops, Shift+Tab on
                // the line (0) gives (0 + 4) % 5 = 4, Delete, and Tab there gives (4 + 1) % 5 = 0,
                // the line again.
                ring[(at + (back ? n - 1 : 1)) % n]->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                return true;
            }
        }
    }
    // The selector's edit field would take Ctrl+C for its own selection, which is rarely there: the
    // output's selection is copied then, as from everywhere else in the window.
    if (watched == cboMud && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy) && cboMud->lineEdit() &&
        !cboMud->lineEdit()->hasSelectedText())
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    ArrangeWindows();
}

void frmMain::cboMud_Click()
{
    // Only tells the model. The labels and controls follow when it answers with CurrentChanged.
    MudListModel::Instance().Select(cboMud->currentIndex());
}

// Called when the connection's state changes. Nothing is passed in: updateControls() asks for the
// state itself, so a repeated call does no harm.
void frmMain::ShowConnectionState()
{
    updateControls();
}

void frmMain::ShowModernChoice()
{
    updateControls();
}

void frmMain::mnuModern_Click()
{
    // The click has already flipped the item's check, so the new value is taken from the stored
    // choice, and updateControls() then sets the check from the store again.
    const QString name = currentMudName();
    if (!m_loading && !name.isEmpty())
        ModernServer::SetModern(name, !ModernServer::IsModern(name));
    updateControls();
}

void frmMain::mnuSecure_Click()
{
    // Toggled from the stored choice in the same way as the Modern item; without a current MUD
    // nothing is stored and the check is put back.
    const QString name = currentMudName();
    if (!m_loading && !name.isEmpty())
        SecureServer::SetSecure(name, !SecureServer::IsSecure(name));
    updateControls();
}

void frmMain::mnuForgetCertificate_Click()
{
    SecureServer::ForgetTrustedFingerprint(currentMudName());
    updateControls();
}

void frmMain::cmdNew_Click()
{
    // The frame is disabled before the dialog opens here, unlike for the macro editor, where it is
    // done afterwards.
    Globals::DisableMainWindow();
    frmAddMud::Instance().Open();
}

void frmMain::cmdDel_Click()
{
    MudListModel::Instance().Delete(SelectedIndex(cboMud));
}

// The clicked button loses the focus to the input line: a space typed next would press it.
void frmMain::cmdConn_Click()
{
    Globals::ConnectToMud();
    Globals::FocusInputLine();
}

void frmMain::cmdDisco_Click()
{
    Globals::DisconnectFromMud();
    Globals::FocusInputLine();
}

void frmMain::mnuConnect_Click()
{
    Globals::ConnectToMud();
    Globals::FocusInputLine();
}

void frmMain::mnuDisconnect_Click()
{
    Globals::DisconnectFromMud();
    Globals::FocusInputLine();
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

// The same saving stages as closing the window.
void frmMain::mnuExit_Click()
{
    close();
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
    if (folder.isEmpty()) {
        Globals::ShowMessage(QStringLiteral("This MUD keeps no logs: its name cannot be a folder name."));
        return;
    }
    // Made first, so the folder can be opened even before a log has been written. If that fails,
    // opening it is still tried, and the message below names the path.
    QDir().mkpath(folder);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        Globals::ShowMessage(QStringLiteral("The desktop has no program that opens folders. The logs are in %1")
                                 .arg(QDir::toNativeSeparators(folder)));
}

// Brings the game window back after it was closed; the item is enabled only while none is open.
// The window is placed at the top left and fills the room above the input line, whatever placement
// was stored.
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
    // While loading, only the check is put back to match the state; nothing is toggled or saved.
    if (m_loading) {
        updateControls();
        return;
    }
    // The state is flipped first and the check follows from it in updateControls(), so the item
    // cannot drift from what is in force and what is saved.
    s.LocalEcho = !s.LocalEcho;
    updateControls();
    MRegistry::SaveSetting(kApp, QStringLiteral("Menu"), QStringLiteral("Echo"), Convert::BoolText(s.LocalEcho));
}

void frmMain::mnuInput_Click()
{
    ApplicationState &s = App();
    if (m_loading) {
        updateControls();
        return;
    }
    s.KeepSentText = !s.KeepSentText;
    updateControls();
    // The same key that Form_Load() reads back at the next start.
    MRegistry::SaveSetting(kApp, QStringLiteral("Menu"), QStringLiteral("Input"), Convert::BoolText(s.KeepSentText));
}

void frmMain::mnuAnnounce_Click()
{
    // A checkable item has flipped before triggered arrives, so its check is already the new
    // value. What is saved is read back from Announcer, that is, what took effect.
    Announcer::SetEnabled(mnuAnnounce->isChecked());
    MRegistry::SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("AnnounceText"), Convert::BoolText(Announcer::Enabled()));
}

// Switching off does not make an engine, because the check is tested first. The choice is not
// saved, so each start begins without speech.
void frmMain::mnuSpeak_Click()
{
    // The engine is made now, when the player asks for speech; a service that does not answer
    // leaves the item off and disabled, with the reason.
    const bool on = mnuSpeak->isChecked() && Speech::Engine();
    Speech::SetEnabled(on);
    mnuSpeak->setChecked(on);
    if (!Speech::Available()) {
        mnuSpeak->setEnabled(false);
        mnuSpeak->setToolTip(Speech::UnavailableReason());
        mnuSpeak->setStatusTip(Speech::UnavailableReason());
    }
}

void frmMain::mnuContrast_Click()
{
    frmOutput::SetHighContrast(mnuContrast->isChecked());
    // Saved from the output window's own state, not from the item.
    MRegistry::SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("HighContrast"), Convert::BoolText(frmOutput::HighContrast()));
}

// From anywhere but the output view, F6 goes to the view; from the view it goes to the input line.
// Without an output window it goes to the line as well.
void frmMain::switchReadingFocus()
{
    frmOutput *out = frmOutput::Existing();
    frmInput *in = frmInput::Existing();
    if (out && QApplication::focusWidget() != static_cast<QWidget *>(out->rtfOutPut))
        out->FocusForReading();
    else if (in)
        in->FocusInput();
}

void frmMain::readPanels()
{
    // Said as it is now: no connection, or the time the last one lasted, is not a time connected.
    const bool connected = Sessions::Current().IsConnected;
    const QString status = PanelText(1).isEmpty() ? QStringLiteral("not connected") : PanelText(1);
    // With "Connected 0:05" in the panel this gives "Time connected: 0:05" during a connection,
    // and "The last connection lasted 0:05" after it. Without a connection and with an empty panel
    // only the status is said.
    const QString time = connectedTime(PanelText(2));
    QStringList lines{QLatin1String(kPanelTitles[0]) + QStringLiteral(": ") + status};
    if (connected)
        lines << QLatin1String(kPanelTitles[1]) + QStringLiteral(": ") + (time.isEmpty() ? QStringLiteral("none yet") : time);
    else if (!time.isEmpty())
        lines << QStringLiteral("The last connection lasted ") + time;
    for (const QString &line : lines) {
        Announcer::Say(line);  // the answer to a key: said whether announcing is on or not
        Speech::SayLine(line);
    }
}

void frmMain::mnutoolbar_Click()
{
    ApplicationState &s = App();
    // The action has flipped its own check already; the toolbar's state tells what it was.
    s.ToolbarEnabled = !s.ToolbarEnabled;
    // Switching the toolbar off also marks the strip as off, which keeps its controls and the
    // selector's shortcut disabled; switching it on clears the mark.
    m_stripOff = !s.ToolbarEnabled;
    if (s.ToolbarEnabled)
        fillMudSelector();
    // Must come before the layout is activated and the windows are measured: it shows or hides the
    // strip, and that changes ScaleHeight().
    updateControls();
    if (QLayout *l = layout())
        l->activate();
    frmInput &in = frmInput::Instance();
    // The line goes to the bottom and the output takes the rest: with 600 pixels of height and a
    // line of 30, the line starts at 570 and the output is 570 high.
    in.SetTopPx(ScaleHeight() - in.HeightPx());
    frmOutput::Instance().SetHeight(Twips::FromPixels(ScaleHeight() - in.HeightPx()));
    // A refilled selector stands at -1, so the current MUD is chosen again. If there was no refill
    // and the index still matches, SelectMud() only repeats the click.
    SelectMud(s.CurrentMud);
}

void frmMain::mnuGHlp_Click()
{
    HelpViewer::ShowHelp(FileLayout::ResourcePath(QStringLiteral("twclient.hlp")), 3);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // A further close after the unloading has begun is simply accepted; running Form_Unload()
    // twice would start the splash again.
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
    // Set before anything else, so that a close arriving during the steps below takes the short
    // way out of closeEvent().
    m_unloaded = true;
    DownLoad::CloseDownloadWindows();  // a transfer under way is given up, its partial file removed
    HelpViewer::CloseHelp();
    WebBrowser::Close();
    // Must be set before StartUp::Show(), which decides by this flag whether the splash loads or
    // saves.
    App().ShuttingDown = true;
    // updateControls() enables the Mud menu only while the toolbar is hidden, so an enabled menu
    // is stored as 1, which Form_Load() reads as no toolbar.
    MRegistry::SaveSetting(kApp, QStringLiteral("Windows"), QStringLiteral("tbar"),
                           mnuMud->menuAction()->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
    StartUp::Show();  // the splash saves everything and ends the process
}
