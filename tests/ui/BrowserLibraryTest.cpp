#include "../shell/MainFixture.h"
#include "HttpServer.h"
#include "TestRunner.h"

#include "config/MRegistry.h"
#include "extras/WebBrowser.h"

#include <QFile>
#include <QMenu>
#include <QTest>

namespace {
bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}
}

// This executable does not link the browser: it finds the library beside the build as the program
// does, with the application already running.
class BrowserLibraryTest : public QObject {
    Q_OBJECT
private slots:
    void theMenuItemLoadsTheBrowserAndShowsTheHomePage()
    {
        MainFixture f;
        HttpServer server;
        server.body = "<html><head><title>Site</title></head><body><p>Site</p></body></html>";
        MRegistry::SaveSetting("TWClient", "Servers", "HomePage", QStringLiteral("http://") + server.hostAndPort() + "/");
        WebBrowser::SetLibraryFolder(QStringLiteral(TW_BUILD_DIR));
        frmMain &m = f.open();
        // As in the program: the application started without the shared context the engine needs.
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
#ifdef Q_OS_LINUX
        QVERIFY(!engineMapped());
#endif
        QAction *item = nullptr;
        for (QAction *a : m.Windows->actions()) {
            if (a->text() == QStringLiteral("&Tarnwyck Website"))
                item = a;
        }
        QVERIFY(item);
        item->trigger();
        QPointer<QWidget> b = WebBrowser::Existing();
        QVERIFY(b);
        QVERIFY(b->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(b->windowTitle(), QStringLiteral("Site"), 60000);
        QVERIFY(f.app.messages.isEmpty());
#ifdef Q_OS_LINUX
        QVERIFY(engineMapped());
#endif
        // Opening it again raises the same window.
        item->trigger();
        QCOMPARE(WebBrowser::Existing(), b.data());
        WebBrowser::Close();
        QTRY_VERIFY(!b);
        QVERIFY(!WebBrowser::Existing());
        WebBrowser::SetLibraryFolder(QString());
    }
};

TW_REGISTER_TEST(BrowserLibraryTest)
#include "BrowserLibraryTest.moc"
