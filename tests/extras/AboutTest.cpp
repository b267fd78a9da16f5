/*
 * Triggers the main window's menu actions inside the test process and checks the windows that
 * open, above all the about box and its version text. Where a web server is needed, a local
 * HttpServer answers, and its address is saved in the settings before the code under test runs.
 * The version is checked as text built from given numbers, as the build's own version macros, and
 * as the shorter number on the splash. The tests share no members: each builds the fixture, server
 * or splash it needs.
 */
#include "../shell/MainFixture.h"
#include "HttpServer.h"
#include "TestRunner.h"

#include "shell/frmStartUp.h"
#include "config/MRegistry.h"
#include "config/frmSetup.h"
#include "extras/UpdateCheck.h"
#include "extras/frmAbout.h"
#include "extras/WebBrowser.h"
#include "extras/frmBrowser.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void showsNameVersionAndNotice()
    {
        MainFixture f;
        frmMain &m = f.open();
        m.mnuAbout->trigger();
        frmAbout *a = frmAbout::Existing();
        // Existing() gives null when there is no box, so the pointer is tested before anything is
        // read through it.
        QVERIFY(a && a->isVisible());
        QCOMPARE(a->lblName->text(), QStringLiteral("Tarnwyck Mud Client"));
        QCOMPARE(a->lblVer->text(), QStringLiteral("Version 2.1.0"));
        QVERIFY(!a->lblNotice->text().isEmpty());
        QCOMPARE(a->lblFiles->text(), QStringLiteral("Files: beside the program, in ") + QDir::toNativeSeparators(f.app.path()));
        // No title text; an empty title the desktop would fill with the program's name.
        QVERIFY(a->windowTitle().trimmed().isEmpty());
        QVERIFY(!a->windowTitle().isEmpty());
        QCOMPARE(a->picLogo->pixmap().size(), QSize(48, 48));
        // While the box is open the frame's tool bar and help menu are switched off. They must be
        // back as soon as OK is clicked, with no waiting.
        QVERIFY(!m.picTool->isEnabled());
        QVERIFY(!m.mnuHelp->menuAction()->isEnabled());

        a->cmdOk->click();
        QVERIFY(m.picTool->isEnabled());
        QVERIFY(m.mnuHelp->menuAction()->isEnabled());
        // The box may go only after more events have run, hence the retry. The pointer a must not
        // be used after the click.
        QTRY_VERIFY(!frmAbout::Existing());
    }

    void versionLine_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("line");
        QTest::newRow("2.1.0") << 2 << 1 << 0 << "Version 2.1.0";
        // A two-digit part must come out whole: 1, 12 and 5 give 1.12.5.
        QTest::newRow("each number whole") << 1 << 12 << 5 << "Version 1.12.5";
    }
    void versionLine()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, line);
        QCOMPARE(frmAbout::VersionLine(major, minor, revision), line);
    }

    // The update check writes the same version as a number.
    void updateCheckShowsTheSameVersionAsANumber()
    {
        TempApp app;
        HttpServer server;
        // 9.9 is above the program's own 2.1, so the server offers a newer version.
        server.body = "9.9";
        MRegistry::SaveSetting("TWClient", "Servers", "WebServer", server.hostAndPort());
        frmStartUp splash;
        // The wait for the window below runs the event loop, where this timer could fire and start
        // the loading in the middle of the test.
        splash.timerLoad->stop();
        UpdateCheck::CheckForUpdate(splash);
        // The revision is left out here: 2, 1, 0 shows as 2.1, while the about box shows 2.1.0.
        QCOMPARE(splash.lblYourVersion->text(), QStringLiteral("Your Version 2.1"));
        // The notice and both versions show whole on the splash.
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        for (QLabel *l : {splash.lblUpdateText, splash.lblCurVersion, splash.lblYourVersion}) {
            const QRect room = l->contentsRect();
            // Measures the text as the label lays it out, wrapped only if the label wraps. The
            // result may grow past the room it was given, which means the text would be cut.
            // bottom() is the last row inside the label, so in a splash 300 high 299 still fits
            // and 300 does not.
            const QRect needed = l->fontMetrics().boundingRect(room, l->wordWrap() ? int(Qt::TextWordWrap) : 0, l->text());
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height() && l->geometry().bottom() < splash.height(),
                     qPrintable(l->text()));
        }
        // Ties the build's version macros to the expected text; a new version number means
        // changing the literals in these tests too.
        QCOMPARE(frmAbout::VersionLine(TW_VERSION_MAJOR, TW_VERSION_MINOR, TW_VERSION_REVISION),
                 QStringLiteral("Version 2.1.0"));
    }

    void menuItemsOpenWhatTheyName_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("Fonts and Colours") << "&Fonts and Colours";
        QTest::newRow("About") << "&About";
        QTest::newRow("General Help") << "&General Help";
        QTest::newRow("Tarnwyck Website") << "&Tarnwyck Website";
    }
    void menuItemsOpenWhatTheyName()
    {
        QFETCH(QString, item);
        MainFixture f;
        f.app.write(QStringLiteral("twclient.hlp"), "<html><head><title>Help</title></head><body>Help</body></html>");
        HttpServer server;
        server.body = "<html><head><title>Site</title></head><body></body></html>";
        // hostAndPort() carries no scheme, so it is added for the home page, while the update
        // server's setting above is saved without one.
        MRegistry::SaveSetting("TWClient", "Servers", "HomePage", QStringLiteral("http://") + server.hostAndPort() + "/");
        frmMain &m = f.open();
        QAction *action = nullptr;
        // The text is compared whole, with the & that marks the shortcut key. An item missing from
        // all four menus leaves action null, which the check below reports.
        for (QMenu *menu : {m.mnuFile, m.Windows, m.Conf, m.mnuHelp}) {
            for (QAction *a : menu->actions()) {
                if (a->text() == item)
                    action = a;
            }
        }
        QVERIFY(action);
        WebBrowser::SetLibraryFolder(QStringLiteral(TW_BUILD_DIR));  // the program finds it beside itself
        action->trigger();
        QWidget *opened = nullptr;
        if (item == "&Fonts and Colours")
            opened = frmSetup::Existing();
        else if (item == "&About")
            opened = frmAbout::Existing();
        else if (item == "&General Help")
            opened = HelpViewer::Viewer();
        else
            opened = WebBrowser::Existing();
        QVERIFY(opened);
        QVERIFY(opened->isVisible());
        if (item == "&Tarnwyck Website") {
            frmBrowser *b = frmBrowser::Existing();
            QCOMPARE(static_cast<QWidget *>(b), opened);  // the window the loaded library made is the one the tests reach
            // The title comes from the served page, so it shows that the page was really fetched
            // and loaded. Loading goes on in the background, hence the long retry.
            QTRY_COMPARE_WITH_TIMEOUT(b->windowTitle(), QStringLiteral("Site"), 60000);
            QVERIFY(m.picTool->isEnabled());  // the browser leaves the frame alone
            // Deleted here so that the browser is gone before the server and the fixture are
            // destroyed at the end of the test.
            delete b;
        }
    }
};

TW_REGISTER_TEST(AboutTest)
#include "AboutTest.moc"
