#pragma once
#include "app/DialogFrame.h"

#include <QMainWindow>

class QAction;
class QComboBox;
class QLabel;
class QTimer;
class QToolBar;
class QWebEngineView;

// A small web browser for the game's web pages: toolbar, address box with the typed addresses, the
// page, and a "Working.." status line. It takes no part in the dialog protocol. Built into a library
// of its own (see WebBrowser), the only part of the program that uses the web engine.
class frmBrowser : public QMainWindow {
    Q_OBJECT
public:
    static frmBrowser &Instance();
    static frmBrowser *Existing();
    ~frmBrowser() override;

    // Shows the window; a new window starts at the home page.
    void Open() { m_frame.Open(); }
    // Shows an address, as if typed in the address box (no entry in its list).
    Q_INVOKABLE void OpenAddress(const QString &address);

    QToolBar *tbrMain = nullptr;
    QComboBox *cboAdd = nullptr;
    QWebEngineView *wbrScreen = nullptr;
    QLabel *lblWork = nullptr;
    QTimer *timNav = nullptr;
    QMenu *mnuFile = nullptr;
    QAction *mnuExit = nullptr;

    bool BrowserWorking = false;

    // True from the start of a navigation until the view reports the page finished.
    bool Busy() const { return m_busy; }
    // The page's title, or its address when it has none.
    QString LocationName() const;
    QString LocationURL() const;
    QString HomePage() const { return m_home; }

    // A toolbar button by its key: "Back", "Forward", "Stop", "Home" or "Refresh".
    QAction *Button(const QString &key) const;

    void tbrMain_ButtonClick(const QString &key);
    void cboAdd_Click();
    void cboAdd_KeyReturn();
    void timNav_Timer();
    void wbrScreen_DownloadComplete();
    void mnuExit_Click();
    void Form_Resize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <class W>
    friend W &WindowInstance();
    frmBrowser();
    void Form_Load();
    void navigate(const QString &address);

    QString m_home;
    bool m_busy = false;
    DialogFrame m_frame{this, {.protocol = DialogFrame::Protocol::None, .load = [this] { Form_Load(); }}};
};
