/*
 * Drives the real browser window against a loopback HTTP server and checks what the window shows
 * and which requests reach the server. Each test builds a Site, which stores the server's /home
 * address as the home page before any window exists; most then call open(), which returns the
 * window once that page has settled. From there a test types, clicks or triggers buttons and waits
 * through waitUntil or settled, where a page counts as done when timNav has stopped and lblWork
 * shows the expected title. The Site's destructor deletes the window while the server is still
 * there, so the next test starts with none.
 */
#include "Fixtures.h"
#include "HttpServer.h"
#include "TestRunner.h"

#include "app/Globals.h"
#include "config/MRegistry.h"
#include "extras/WebBrowser.h"
#include "extras/frmBrowser.h"
#include "term/Links.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The title is repeated in the body unescaped, so it must be plain text. Tests tell pages apart by
// title alone, so each page needs its own.
QByteArray page(const char *title)
{
    return QByteArray("<html><head><title>") + title + "</title></head><body><p>" + title + "</p></body></html>";
}

// Waits in a real event loop: the engine's work arrives as events one after another, and a wait that
// sleeps between rounds of events (as QTest's waits do) makes every page take seconds.
template <class F>
bool waitUntil(F predicate, int ms)
{
    // A condition that already holds returns here without processing a single event. To wait for a
    // change, the caller must therefore pick a condition that is still false when it calls.
    if (predicate())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (predicate())
            loop.quit();
    });
    poll.start(5);
    // The loop is the timer's context object, so a timeout still pending when the condition is met
    // early dies with the loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked once more after the loop, so a condition met right at the deadline still counts. The
    // predicate runs many times and must have no side effects.
    return predicate();
}

// The first start of the engine takes a while, more so under the sanitizers.
constexpr int kEngineStartMs = 60000;
// An upper bound, not a delay: a wait ends within about 5 ms of its condition coming true.
constexpr int kPageMs = 20000;

// A browser on a loopback web site with the pages /home, /a, /fast and /slow.
class Site {
public:
    Site()
    {
        server.pages["/home"] = page("Home Page");
        server.pages["/a"] = page("Page A");
        server.pages["/fast"] = page("Fast");
        server.pages["/slow"] = page("Slow");
        // Answers paths that have no entry in pages, such as /A, which differs from /a only in
        // case.
        server.body = page("Other");
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Servers"), QStringLiteral("HomePage"),
                               url("/home"));
    }
    ~Site()
    {
        // Runs before the members are destroyed, so the window never outlives the server or the
        // recorded list. When the window is already closed this deletes null, which does nothing.
        delete frmBrowser::Existing();
        QCoreApplication::processEvents();
    }
    QString url(const char *path) const { return QStringLiteral("http://") + server.hostAndPort() + QLatin1String(path); }
    int requestsFor(const char *path) const
    {
        // The " HTTP/" after the path makes the match exact: "/a" counts "GET /a HTTP/1.1" but
        // neither "GET /abc HTTP/1.1" nor "GET /A HTTP/1.1".
        const QByteArray line = QByteArray("GET ") + path + " HTTP/";
        int n = 0;
        for (const QByteArray &r : server.requests)
            n += r.startsWith(line) ? 1 : 0;
        return n;
    }
    // Opens the browser and waits until its home page is shown and the status line has settled.
    frmBrowser &open()
    {
        frmBrowser &b = frmBrowser::Instance();
        b.Open();
        // Both conditions are needed, since the text alone could be read while the timer is still
        // running. A timeout only warns and the window is still returned, which leaves the failure
        // to the caller's own checks.
        if (!waitUntil([&] { return !b.timNav->isActive() && b.lblWork->text() == QStringLiteral("Home Page"); },
                             kEngineStartMs))
            qWarning("the home page did not load");
        return b;
    }
    // Typed as a desktop delivers it: to the widget holding the focus, which for the address box is
    // the combo box itself.
    static QWidget *addressFocus(frmBrowser &b)
    {
        // The window has to be active first, because QApplication::focusWidget() only reports a
        // widget in the active window.
        b.activateWindow();
        b.cboAdd->setFocus();
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == b.cboAdd; }, 5000))
            qWarning("the address box has no focus");
        return QApplication::focusWidget();
    }
    static void typeAddress(frmBrowser &b, const QString &address)
    {
        QWidget *focus = addressFocus(b);
        // Selects the address already shown, so that the first key replaces it instead of adding
        // to it.
        b.cboAdd->lineEdit()->selectAll();
        QTest::keyClicks(focus, address);
        QTest::keyClick(focus, Qt::Key_Return);
    }
    // The status line at every tick of the timer from now on.
    QStringList *recordTicks(frmBrowser &b)
    {
        auto *texts = new QStringList;
        // Slots run in the order they were connected, so a handler the window connected earlier
        // has already changed the text when it is copied here. The label as context ends the
        // connection when the window goes.
        QObject::connect(b.timNav, &QTimer::timeout, b.lblWork, [texts, &b] { *texts << b.lblWork->text(); });
        // The Site owns the list; the caller only borrows the pointer and must not delete it.
        recorded.reset(texts);
        return texts;
    }

    // The order matters: app is built first and destroyed last, so it surrounds the whole life of
    // the server.
    TempApp app;
    HttpServer server;
    std::unique_ptr<QStringList> recorded;
};

// What the desktop is asked to open in another program.
class OtherPrograms : public QObject {
    Q_OBJECT
public:
    OtherPrograms()
    {
        // While this object lives, QDesktopServices::openUrl hands these schemes to the open slot
        // instead of starting a program. The slot is found by its name, so renaming it breaks the
        // link without a compile error.
        for (const char *scheme : {"mailto", "tel"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OtherPrograms() override
    {
        // The handler table is global to the process and would otherwise keep pointing at a
        // destroyed object.
        for (const char *scheme : {"mailto", "tel"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Only proves a new load when the expected title differs from the one now shown; for a reload of
// the same page, wait for the request count first.
bool settled(frmBrowser &b, const QString &status)
{
    return waitUntil([&] { return !b.timNav->isActive() && b.lblWork->text() == status; }, kPageMs);
}

}

class BrowserTest : public QObject {
    Q_OBJECT
private slots:
    void opensAtTheHomePage()
    {
        Site site;
        frmBrowser &b = site.open();
        QCOMPARE(b.lblWork->text(), QStringLiteral("Home Page"));
        QCOMPARE(b.windowTitle(), QStringLiteral("Home Page"));
        QCOMPARE(b.cboAdd->currentText(), site.url("/home"));
        QCOMPARE(b.cboAdd->count(), 0);  // the list holds typed addresses only
        QCOMPARE(site.requestsFor("/home"), 1);
        QVERIFY(!b.BrowserWorking);
        QStringList keys;
        // A separator would appear in this list too, with no data and no icon, so the checks below
        // also establish that the bar holds nothing but the five buttons, in this order.
        for (QAction *a : b.tbrMain->actions()) {
            keys << a->data().toString();
            QCOMPARE(a->text(), a->data().toString());
            QVERIFY(!a->icon().isNull());
        }
        QCOMPARE(keys, (QStringList{"Back", "Forward", "Stop", "Home", "Refresh"}));
#ifdef Q_OS_UNIX
        // The engine's sandbox is off only for a process running as root.
        QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), geteuid() == 0);
#endif
    }

    void enterTwiceAddsTheAddressOnceAndNavigatesTwice()
    {
        Site site;
        frmBrowser &b = site.open();
        Site::typeAddress(b, site.url("/a"));
        QVERIFY(settled(b, QStringLiteral("Page A")));
        QCOMPARE(site.requestsFor("/a"), 1);
        QTest::keyClick(Site::addressFocus(b), Qt::Key_Enter, Qt::KeypadModifier);
        // The status line already reads "Page A" from the first visit, so settled alone could
        // return before the second request was made.
        QVERIFY(waitUntil([&] { return site.requestsFor("/a") == 2; }, kPageMs));
        QVERIFY(settled(b, QStringLiteral("Page A")));
        QCOMPARE(b.cboAdd->count(), 1);
        QCOMPARE(b.cboAdd->itemText(0), site.url("/a"));

        // Another address joins the list after the first; one differing only in case is another address.
        Site::typeAddress(b, site.url("/A"));
        QVERIFY(settled(b, QStringLiteral("Other")));
        QCOMPARE(b.cboAdd->count(), 2);
        QCOMPARE(b.cboAdd->itemText(1), site.url("/A"));
    }

    void choosingFromTheListNavigates()
    {
        Site site;
        frmBrowser &b = site.open();
        Site::typeAddress(b, site.url("/a"));
        QVERIFY(settled(b, QStringLiteral("Page A")));
        Site::typeAddress(b, site.url("/fast"));
        QVERIFY(settled(b, QStringLiteral("Fast")));
        b.cboAdd->setCurrentIndex(0);
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so the test emits it itself. Index 0 is /a, the first address typed.
        emit b.cboAdd->activated(0);
        QVERIFY(settled(b, QStringLiteral("Page A")));
        QCOMPARE(site.requestsFor("/a"), 2);
    }

    void aQuickPageNeverShowsWorking()
    {
        Site site;
        frmBrowser &b = site.open();
        // Starts after open(), so the ticks of the home page are not in the list.
        QStringList *ticks = site.recordTicks(b);
        Site::typeAddress(b, site.url("/fast"));
        QVERIFY(settled(b, QStringLiteral("Fast")));
        // Exactly one tick, already carrying the title: the page was there before the timer first
        // fired.
        QVERIFY2(*ticks == QStringList{QStringLiteral("Fast")}, qPrintable(ticks->join(u'|')));
        QCOMPARE(b.windowTitle(), QStringLiteral("Fast"));
        QCOMPARE(b.cboAdd->currentText(), site.url("/fast"));
    }

    void aSlowPageAnimatesThenShowsItsTitle()
    {
        Site site;
        frmBrowser &b = site.open();
        // Set only now, so that the home page still loads without delay.
        site.server.delayMs = 1800;
        QStringList *ticks = site.recordTicks(b);
        Site::typeAddress(b, site.url("/slow"));
        QVERIFY(settled(b, QStringLiteral("Slow")));
        // Checked before at() is used, which needs the entries to exist. Four ticks leave room for
        // both animation texts, at least one more, and the title at the end.
        QVERIFY2(ticks->size() >= 4, qPrintable(ticks->join(u'|')));
        QCOMPARE(ticks->at(0), QStringLiteral("Working.."));
        QCOMPARE(ticks->at(1), QStringLiteral("Working...."));
        QCOMPARE(ticks->last(), QStringLiteral("Slow"));
        QCOMPARE(b.windowTitle(), QStringLiteral("Slow"));
    }

    void stopEndsTheAnimationWhenTheViewIsNoLongerBusy()
    {
        Site site;
        frmBrowser &b = site.open();
        // Long enough that the answer is still outstanding when "Working.." appears and Stop is
        // pressed.
        site.server.delayMs = 5000;
        Site::typeAddress(b, site.url("/slow"));
        QVERIFY(waitUntil([&] { return b.lblWork->text() == QStringLiteral("Working.."); }, kPageMs));
        b.Button(QStringLiteral("Stop"))->trigger();
        QVERIFY(waitUntil([&] { return !b.timNav->isActive(); }, kPageMs));
        QVERIFY2(!b.lblWork->text().startsWith(QStringLiteral("Working")), qPrintable(b.lblWork->text()));
        // With no new page to name, the status line falls back to the name of the current
        // location, and the next check shows that this is not the page that was stopped.
        QCOMPARE(b.lblWork->text(), b.LocationName());
        QVERIFY(b.LocationName() != QStringLiteral("Slow"));
    }

    // A jump within the page starts no load: the status line settles all the same.
    void aJumpWithinThePageSettles()
    {
        Site site;
        frmBrowser &b = site.open();
        Site::typeAddress(b, site.url("/home") + QStringLiteral("#part"));
        QVERIFY(waitUntil([&] { return !b.timNav->isActive(); }, kPageMs));
        QVERIFY2(!b.lblWork->text().startsWith(QStringLiteral("Working")), qPrintable(b.lblWork->text()));
        QVERIFY(!b.BrowserWorking);
    }

    void homeAndBackGoWhereTheyName()
    {
        Site site;
        frmBrowser &b = site.open();
        Site::typeAddress(b, site.url("/a"));
        QVERIFY(settled(b, QStringLiteral("Page A")));
        b.Button(QStringLiteral("Home"))->trigger();
        QVERIFY(waitUntil([&] { return b.windowTitle() == QStringLiteral("Home Page"); }, kPageMs));
        QCOMPARE(b.LocationURL(), site.url("/home"));
        // One request from opening the window and one from the Home button.
        QCOMPARE(site.requestsFor("/home"), 2);
        b.Button(QStringLiteral("Back"))->trigger();
        QVERIFY(waitUntil([&] { return b.windowTitle() == QStringLiteral("Page A"); }, kPageMs));
        b.Button(QStringLiteral("Forward"))->trigger();
        QVERIFY(waitUntil([&] { return b.windowTitle() == QStringLiteral("Home Page"); }, kPageMs));
        // Taken after Forward has arrived, so a request made by going back and forth is not
        // mistaken for the one Refresh must make.
        const int before = int(site.server.requests.size());
        b.Button(QStringLiteral("Refresh"))->trigger();
        QVERIFY(waitUntil([&] { return site.requestsFor("/home") > 2; }, kPageMs));
        QVERIFY(int(site.server.requests.size()) > before);
    }

    void aSliverOfAWindowShowsNoError()
    {
        Site site;
        frmBrowser &b = site.open();
        for (const QSize &s : {QSize(1, 1), QSize(30, 12), QSize(12, 400)}) {
            b.resize(s);
            QCoreApplication::processEvents();
            for (QWidget *w : {static_cast<QWidget *>(b.cboAdd), static_cast<QWidget *>(b.wbrScreen),
                               static_cast<QWidget *>(b.lblWork)}) {
                QVERIFY(w->width() >= 0);
                QVERIFY(w->height() >= 0);
            }
        }
        QVERIFY(site.app.messages.isEmpty());
        b.resize(640, 480);
        QCoreApplication::processEvents();
        const QWidget *client = b.centralWidget();
        // QRect::bottom() is top + height - 1, so in a client area 480 high the last row is 479.
        QCOMPARE(b.lblWork->geometry().bottom(), client->height() - 1);  // the status line at the bottom
        QCOMPARE(b.wbrScreen->geometry().top(), b.cboAdd->geometry().bottom() + 1);
    }

    void exitClosesAndReopeningStartsAfresh()
    {
        Site site;
        frmBrowser &b = site.open();
        Site::typeAddress(b, site.url("/a"));
        QVERIFY(settled(b, QStringLiteral("Page A")));
        b.mnuExit->trigger();
        // The window may go only once events have run, so this is polled. After it, b refers to a
        // deleted window and must not be used.
        QTRY_VERIFY(!frmBrowser::Existing());
        frmBrowser &again = site.open();
        QCOMPARE(again.lblWork->text(), QStringLiteral("Home Page"));
        QCOMPARE(again.cboAdd->count(), 0);
    }

    // A page's link to another program (mailto:, tel:) is asked about first, "No" by default; only
    // "Yes" hands it to the desktop.
    void otherProgramsAreAskedAbout_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("answer");
        QTest::newRow("mailto, No") << "mailto:someone@example.com" << "No";
        QTest::newRow("mailto, Yes") << "mailto:someone@example.com" << "Yes";
        QTest::newRow("tel, Yes") << "tel:+15550100" << "Yes";
    }
    void otherProgramsAreAskedAbout()
    {
        QFETCH(QString, link);
        QFETCH(QString, answer);
        Site site;
        // The link fills the width and the top 400 pixels with no margin, so the click at (40, 40)
        // hits it whatever the font or layout.
        site.server.pages["/links"] = "<html><head><title>Links</title></head><body style=\"margin:0\"><a href=\""
                                      + link.toUtf8()
                                      + "\" style=\"display:block;width:100%;height:400px\">Write to us</a></body></html>";
        OtherPrograms desktop;
        QStringList asked;
        // Answers the question in place of a dialog. The lambda refers to locals of this test, so
        // it has to be removed before they go out of scope.
        Globals::SetInputSink([&](const QString &prompt) {
            asked << prompt;
            return answer;
        });
        frmBrowser &b = site.open();
        b.OpenAddress(site.url("/links"));
        QVERIFY(settled(b, QStringLiteral("Links")));
        // The web view takes its input through an inner child widget, its focus proxy; a click
        // sent to the view itself would not reach the page.
        QWidget *page = b.wbrScreen->focusProxy();
        QVERIFY(page);
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(40, 40));
        // Kept in a variable instead of verified at once, because a failing QVERIFY returns
        // immediately and would skip the removal of the sink below.
        const bool wasAsked = waitUntil([&] { return !asked.isEmpty(); }, kPageMs);
        if (answer == u"Yes")
            waitUntil([&] { return !desktop.opened.isEmpty(); }, kPageMs);
        else
            waitUntil([] { return false; }, 500);  // a link handed on at once would be there by now
        Globals::SetInputSink({});
        QVERIFY(wasAsked);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(link), qPrintable(asked[0]));
        QCOMPARE(desktop.opened, answer == u"Yes" ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
        QCOMPARE(b.LocationURL(), site.url("/links"));  // the page stays
    }

    // An address in the game text opens the browser window at it, from the first opening on; what
    // is no http or https address opens nothing.
    void opensAnAddressFromTheGame()
    {
        Site site;
        WebBrowser::SetLibraryFolder(QStringLiteral(TW_BUILD_DIR));
        Links::Open(QStringLiteral("javascript:alert(1)"), false);
        Links::Open(QStringLiteral("file:///etc/passwd"), false);
        // Checked before the first http address is opened, since that one does create the window.
        QVERIFY(!WebBrowser::Existing());
        Links::Open(site.url("/a"), false);
        frmBrowser *b = frmBrowser::Existing();
        // No wait here: the window must exist by the time Links::Open returns, though its page is
        // still loading.
        QVERIFY(b);
        QVERIFY(settled(*b, QStringLiteral("Page A")));
        QCOMPARE(b->LocationURL(), site.url("/a"));
        QCOMPARE(b->cboAdd->currentText(), site.url("/a"));
        Links::Open(site.url("/fast"), false);
        QCOMPARE(frmBrowser::Existing(), b);  // the same window
        QVERIFY(settled(*b, QStringLiteral("Fast")));
        WebBrowser::SetLibraryFolder(QString());
    }
};

TW_REGISTER_TEST(BrowserTest)
#include "BrowserTest.moc"
