#pragma once
#include <QMainWindow>
#include <QPointer>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;
class QShortcut;
class QTimer;
class QToolBar;

// The frame window: a multiple-document area holding the output and input windows, the menus, the
// toolbar strip with the MUD selector and the connection buttons, and the status bar.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // The one frame, created (and loaded) on first use.
    static frmMain &Instance();
    static frmMain *Existing();

    ~frmMain() override;

    // The caption for a version: "Tarnwyck Mud Client V", the major number, ".", then minor and revision run together.
    static QString CaptionFor(int major, int minor, int revision);

    // Lays out the child windows and the status panels; runs at the end of loading and on every resize.
    void ArrangeWindows();

    // The client area holding the child windows, in pixels.
    QMdiArea *mdiArea = nullptr;
    int ScaleWidth() const;
    int ScaleHeight() const;

    // Status bar panels 1 to 4.
    void SetPanelText(int panel, const QString &text);
    QString PanelText(int panel) const;
    QLabel *Panel(int panel) const;

    // The connection changed: the controls of both layouts (toolbar and Mud menu) follow it.
    void ShowConnectionState();
    // The current MUD changed: the check of "Modern Server" shows its choice.
    void ShowModernChoice();

    // The index of the selector's item matching its text, or -1 when the typed text names no item.
    static int SelectedIndex(const QComboBox *selector);
    // Selects an item and runs the click handling, as a click on it does.
    void SelectMud(int index);

    // Toolbar strip and its controls.
    QToolBar *tbrStrip = nullptr;
    QWidget *picTool = nullptr;
    QComboBox *cboMud = nullptr;
    QPushButton *cmdNew = nullptr;
    QPushButton *cmdDel = nullptr;
    QLabel *lbllName = nullptr;
    QLabel *lblLport = nullptr;
    QLabel *lblAddress = nullptr;
    QLabel *lblPort = nullptr;
    QPushButton *cmdConn = nullptr;
    QPushButton *cmdDisco = nullptr;

    // Menus. The macro editor's item is mnuMacros: a member named Macros would hide the Macros module.
    QMenu *mnuFile = nullptr;
    QAction *mnuExit = nullptr;
    QAction *mnuAutoLog = nullptr;
    QAction *mnuLogFolder = nullptr;
    QMenu *Windows = nullptr;
    QAction *GameW = nullptr;
    QAction *mnuTwWite = nullptr;
    QMenu *Conf = nullptr;
    QAction *mnuMacros = nullptr;
    QAction *mnuTriggers = nullptr;
    QAction *mnuAlias = nullptr;
    QAction *mnuGagged = nullptr;  // "Show Gagged Lines"
    QAction *mnuTimers = nullptr;
    QAction *mnuEcho = nullptr;
    QAction *mnuSetUp = nullptr;
    QAction *mnuInput = nullptr;
    QAction *mnuSound = nullptr;
    QAction *mnutoolbar = nullptr;
    QAction *mnuModern = nullptr;
    QAction *mnuSecure = nullptr;  // the current MUD's connection is TLS
    QAction *mnuForgetCertificate = nullptr;  // the next connection asks about the certificate again
    QAction *mnuScrollBack = nullptr;
    QAction *mnuAnnounce = nullptr;
    QAction *mnuSpeak = nullptr;
    QAction *mnuContrast = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuGHlp = nullptr;
    QAction *mnuAbout = nullptr;
    QMenu *mnuMud = nullptr;
    QAction *mnuConnect = nullptr;
    QAction *mnuDisconnect = nullptr;
    QAction *mnuADCmud = nullptr;

    // Handlers, public so that the dialogs and the tests act as the user does.
    void cboMud_Click();
    void cmdNew_Click();
    void cmdDel_Click();
    void cmdConn_Click();
    void cmdDisco_Click();
    void mnuExit_Click();
    void mnuAutoLog_Click();
    void mnuLogFolder_Click();
    void GameW_Click();
    void mnuMacros_Click();
    void mnuTriggers_Click();
    void mnuAlias_Click();
    void mnuEcho_Click();
    void mnuInput_Click();
    void mnuSetUp_Click();
    void mnuTwWite_Click();
    void mnuAbout_Click();
    void mnutoolbar_Click();
    void mnuModern_Click();
    void mnuSecure_Click();
    void mnuForgetCertificate_Click();
    void mnuGHlp_Click();
    void mnuConnect_Click();
    void mnuDisconnect_Click();
    void mnuADCmud_Click();
    void mnuAnnounce_Click();
    void mnuSpeak_Click();
    void mnuContrast_Click();
    // F6: the focus between the input line and the output view (for reading it line by line).
    void switchReadingFocus();
    // Ctrl+Shift+P: the connection panels read out.
    void readPanels();

    bool Loading() const { return m_loading; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    frmMain();
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void Form_Load();
    void Form_Unload();
    // Works out every state-dependent control from the frame's mode and the current MUD.
    void updateControls();
    void fillMudSelector();
    // Where Tab goes from the input line: the line, then the toolbar's usable controls.
    QList<QWidget *> tabRing() const;
    void updateClock();
    static QString panelName(int panel, const QString &text);
    // The input line's keys for the game output.
    void copyOutput();
    void pageOutput(bool up);

    QLabel *m_panels[4] = {};
    QShortcut *m_mudKey = nullptr;  // Alt+U: the keyboard to the MUD selector
    QTimer *m_clock = nullptr;
    bool m_loading = false;
    bool m_frameEnabled = true;  // no dialog holds the frame (the dialog protocol)
    bool m_gameWindowOpen = false;
    // The strip was switched off as the layout hid it; the next pass of the dialog protocol switches it on.
    bool m_stripOff = false;
    bool m_unloaded = false;
};
