#include "extras/frmBrowser.h"

#include "app/Globals.h"
#include "app/Twips.h"
#include "config/ServerSettings.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Qt's own (exported, not in its public headers): the context the engine shares its rendering with.
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// The engine renders through a context shared with the application's, which the application makes
// only when Qt::AA_ShareOpenGLContexts is set before it starts; without one the engine crashes on its
// first page. Setting that attribute makes every start pay for OpenGL, so the context is made here,
// when the browser first opens, and kept for the rest of the run as the engine is. Where no OpenGL is
// to be had (offscreen) the context stays uncreated, as the application's own would, and the engine
// draws without it.
void provideShareContext()
{
    if (qt_gl_global_share_context())
        return;
    auto *context = new QOpenGLContext;
    context->create();
    qt_gl_set_global_share_context(context);
}

// Chromium refuses to start its sandbox as root (containers, CI); only then is it switched off.
void allowEngineAsRoot()
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

// A page's link to an address the engine cannot show itself (mailto:, tel:, a program's own scheme)
// would go straight to another program of the desktop; the player is asked first.
class Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        static const QStringList shownHere{u"http"_qs, u"https"_qs, u"about"_qs, u"data"_qs,
                                           u"blob"_qs, u"file"_qs,  u"qrc"_qs};
        if (shownHere.contains(url.scheme().toLower()))
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        // Not from inside the engine's own call: the question waits for the player.
        QTimer::singleShot(0, this, [url] {
            Globals::Question question;
            question.text = QStringLiteral("This page wants another program to open this address:\n\n")
                            + url.toDisplayString() + QStringLiteral("\n\nOpen it?");
            question.defaultNo = true;
            if (Globals::Ask(question))
                QDesktopServices::openUrl(url);
        });
        return false;
    }
};

struct ButtonDef {
    const char *key;
    const char *image;
};
constexpr ButtonDef kButtons[5] = {
    {"Back", ":/images/back.png"},   {"Forward", ":/images/forward.png"}, {"Stop", ":/images/stop.png"},
    {"Home", ":/images/home.png"},   {"Refresh", ":/images/refresh.png"},
};

}

frmBrowser &frmBrowser::Instance()
{
    return WindowInstance<frmBrowser>();
}

frmBrowser *frmBrowser::Existing()
{
    return WindowSlot<frmBrowser>();
}

frmBrowser::frmBrowser() : QMainWindow(DialogFrame::Owner(), Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tarnwyck"));
    resize(Twips::ToPixels(11000), Twips::ToPixels(8000));

    mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuExit = mnuFile->addAction(QStringLiteral("Exit"));
    connect(mnuExit, &QAction::triggered, this, &frmBrowser::mnuExit_Click);

    tbrMain = addToolBar(QStringLiteral("tbrMain"));
    tbrMain->setObjectName(QStringLiteral("tbrMain"));
    tbrMain->setMovable(false);
    tbrMain->setFloatable(false);
    tbrMain->toggleViewAction()->setVisible(false);
    tbrMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbrMain->setIconSize(QSize(24, 24));
    for (const ButtonDef &b : kButtons) {
        const QString key = QLatin1String(b.key);
        QAction *a = tbrMain->addAction(QIcon(QLatin1String(b.image)), key);
        a->setData(key);
        a->setObjectName(key);
    }
    connect(tbrMain, &QToolBar::actionTriggered, this,
            [this](QAction *a) { tbrMain_ButtonClick(a->data().toString()); });

    auto *client = new QWidget(this);
    setCentralWidget(client);
    cboAdd = new QComboBox(client);
    cboAdd->setObjectName(QStringLiteral("cboAdd"));
    cboAdd->setEditable(true);
    cboAdd->setInsertPolicy(QComboBox::NoInsert);
    cboAdd->setCompleter(nullptr);
    // Enter is ours: the box would otherwise act on it too and navigate a second time. The box holds
    // the focus for its edit field and hands the keys on directly, so its own events are the ones to watch.
    cboAdd->installEventFilter(this);
    connect(cboAdd, &QComboBox::activated, this, [this](int) { cboAdd_Click(); });

    allowEngineAsRoot();
    provideShareContext();
    wbrScreen = new QWebEngineView(client);
    wbrScreen->setObjectName(QStringLiteral("wbrScreen"));
    wbrScreen->setPage(new Page(wbrScreen));
    connect(wbrScreen, &QWebEngineView::loadStarted, this, [this] { m_busy = true; });
    connect(wbrScreen, &QWebEngineView::loadFinished, this, [this](bool) {
        m_busy = false;
        wbrScreen_DownloadComplete();
    });

    lblWork = new QLabel(client);
    lblWork->setObjectName(QStringLiteral("lblWork"));
    lblWork->setTextFormat(Qt::PlainText);  // the page's title, as the page wrote it

    timNav = new QTimer(this);
    timNav->setInterval(500);
    connect(timNav, &QTimer::timeout, this, &frmBrowser::timNav_Timer);
}

frmBrowser::~frmBrowser()
{
    // The children report to their handlers while they go; by then this window is only half there.
    cboAdd->disconnect(this);
    cboAdd->lineEdit()->removeEventFilter(this);
    wbrScreen->disconnect(this);
    delete wbrScreen;
}

void frmBrowser::Form_Load()
{
    BrowserWorking = false;
    m_home = ServerSettings::HomePage();
    Form_Resize();
    timNav->start();
    cboAdd->setEditText(m_home);
    navigate(m_home);
}

void frmBrowser::navigate(const QString &address)
{
    m_busy = true;  // the view reports the start only later; the next tick must see it busy
    wbrScreen->load(QUrl::fromUserInput(address));
}

void frmBrowser::OpenAddress(const QString &address)
{
    cboAdd->setEditText(address);
    if (!timNav->isActive())
        timNav->start();
    navigate(address);
}

QString frmBrowser::LocationName() const
{
    const QString title = wbrScreen->title();
    return title.isEmpty() ? LocationURL() : title;
}

QString frmBrowser::LocationURL() const
{
    return wbrScreen->url().toString();
}

QAction *frmBrowser::Button(const QString &key) const
{
    for (QAction *a : tbrMain->actions()) {
        if (a->data().toString() == key)
            return a;
    }
    return nullptr;
}

void frmBrowser::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// The address box under the toolbar, the page under it and the status line at the bottom; a window
// too small for them leaves them as small as they go.
void frmBrowser::Form_Resize()
{
    const QWidget *client = centralWidget();
    if (!client || !cboAdd || !wbrScreen || !lblWork)
        return;
    const int margin = Twips::ToPixels(50);
    const int innerW = client->width();
    const int innerH = client->height();
    const int width = qMax(0, innerW - 2 * margin);
    const int boxH = cboAdd->sizeHint().height();
    const int labelH = lblWork->sizeHint().height();
    cboAdd->setGeometry(margin, 0, width, boxH);
    const int viewH = qMax(0, innerH - boxH - labelH);
    wbrScreen->setGeometry(margin, boxH, width, viewH);
    lblWork->setGeometry(margin, boxH + viewH, width, labelH);
}

void frmBrowser::tbrMain_ButtonClick(const QString &key)
{
    if (key == QLatin1String("Back"))
        wbrScreen->back();
    else if (key == QLatin1String("Forward"))
        wbrScreen->forward();
    else if (key == QLatin1String("Stop"))
        wbrScreen->stop();
    else if (key == QLatin1String("Home"))
        navigate(m_home);
    else if (key == QLatin1String("Refresh"))
        wbrScreen->reload();
}

void frmBrowser::cboAdd_Click()
{
    if (!timNav->isActive())
        timNav->start();
    navigate(cboAdd->currentText());
}

void frmBrowser::cboAdd_KeyReturn()
{
    const QString text = cboAdd->currentText();
    if (cboAdd->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        const QSignalBlocker block(cboAdd);
        cboAdd->addItem(text);
        cboAdd->setEditText(text);
    }
    if (!timNav->isActive())
        timNav->start();
    navigate(text);
}

bool frmBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cboAdd && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cboAdd_KeyReturn();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmBrowser::timNav_Timer()
{
    // A jump within the page (or a javascript: address) starts no load and so reports no end.
    if (m_busy && !wbrScreen->page()->isLoading())
        m_busy = false;
    if (!m_busy) {
        BrowserWorking = false;
        timNav->stop();
        lblWork->setText(LocationName());
        cboAdd->setEditText(LocationURL());
    } else if (BrowserWorking) {
        lblWork->setText(lblWork->text() + QStringLiteral(".."));
    } else {
        BrowserWorking = true;
        lblWork->setText(QStringLiteral("Working.."));
    }
}

void frmBrowser::wbrScreen_DownloadComplete()
{
    setWindowTitle(LocationName());
}

void frmBrowser::mnuExit_Click()
{
    close();
}

// The entry the program resolves by name when it loads this library (WebBrowser::Open).
extern "C" Q_DECL_EXPORT QWidget *twOpenBrowser()
{
    frmBrowser &b = frmBrowser::Instance();
    b.Open();
    return &b;
}
