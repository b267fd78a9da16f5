#include "../shell/MainFixture.h"
#include "Fixtures.h"
#include "HttpServer.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "app/ApplicationState.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "config/frmAddMud.h"
#include "shell/frmStartUp.h"
#include "sound/DownLoad.h"
#include "term/SessionLog.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {
// What the desktop is asked to open, so that nothing is opened for real.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

QByteArray entry(const QString &name, quint16 port)
{
    return crlf({"[Mud]", "Mud=" + name, "Addy=127.0.0.1", "Port=" + QString::number(port), "SndD=True",
                 "SndM=True", "Msp=True", "SndW=True"});
}
}

// MUD names become folders under the program's folder; a hand-made muds.lst may hold one that
// cannot be a folder name.
class MudFolderTest : public QObject {
    Q_OBJECT
private slots:
    // Such a MUD loads and is played, but no folder is made for it (no sounds folder, no logs, no
    // downloads), neither outside the program's folder nor as the program's folder itself; the
    // player is told once why, in one box.
    void nameThatCannotBeAFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spot");  // where its folder would have been, under the temporary folder
        QTest::newRow("two levels up") << "../../x" << "a/x";
        QTest::newRow("one level up, then down") << "../b2" << "a/b2";
        QTest::newRow("the program's folder") << "." << "a/b/app";
    }
    void nameThatCannotBeAFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, spot);
        MainFixture f;
        // Nested, so that what leads out of the program's folder stays inside the temporary one.
        const QString appFolder = f.app.path(QStringLiteral("a/b/app"));
        QDir().mkpath(appFolder);
        FileHandler::SetAppFolder(appFolder);
        LoopbackMud mud;
        HttpServer http;
        QFile list(appFolder + QStringLiteral("/Data/muds.lst"));
        QDir().mkpath(appFolder + QStringLiteral("/Data"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(entry(QStringLiteral("Tarnwyck"), 1234) + entry(name, mud.port()) + "[End]\r\n");
        list.close();
        MRegistry::SaveSetting("TWClient", "Menu", "AutoLog", "True");

        std::unique_ptr<frmStartUp> splash(new frmStartUp);
        splash->timerLoad->stop();
        splash->timerLoad_Timer();  // the "Mud List" stage
        QCOMPARE(App().MudList.size(), 2);
        QCOMPARE(App().MudList[1].Name, name);
        QCOMPARE(f.app.messages.size(), 1);
        QVERIFY2(f.app.messages[0].contains(u'"' + name + u'"') &&
                     f.app.messages[0].contains(QStringLiteral("no sounds and no session logs")),
                 qPrintable(f.app.messages[0]));
        QVERIFY(!f.app.endedWith);
        splash.reset();

        frmMain &m = f.open();
        m.SelectMud(1);
        Globals::ConnectToMud();
        QTRY_VERIFY_WITH_TIMEOUT(Sessions::Current().IsConnected, 10000);
        QVERIFY(mud.waitClient());
        QVERIFY(!SessionLogging::Current(Sessions::Current()));
        mud.send(QStringLiteral("Bells ring.\r\n!!SOUND(boom.wav U=http://%1/boom.wav)\r\nAfter the bells.\r\n")
                     .arg(http.hostAndPort())
                     .toLatin1());
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().contains(QStringLiteral("After the bells.")), 10000);
        QCOMPARE(DownLoad::RunningDownloads(), 0);
        QVERIFY(DownLoad::SoundDestination(QStringLiteral("boom.wav")).isEmpty());

        OpenedUrls desktop;
        m.mnuLogFolder->trigger();
        QVERIFY(desktop.opened.isEmpty());
        QCOMPARE(f.app.messages.size(), 2);
        QCOMPARE(f.app.messages[1], QStringLiteral("This MUD keeps no logs: its name cannot be a folder name."));
        m.mnuDisconnect->trigger();
        QTRY_VERIFY(!Sessions::Current().IsConnected);

        QVERIFY(http.requests.isEmpty());
        QVERIFY(!QFileInfo::exists(f.app.path(spot + QStringLiteral("/sounds"))));
        QVERIFY(!QFileInfo::exists(f.app.path(spot + QStringLiteral("/logs"))));
        if (spot != QStringLiteral("a/b/app"))
            QVERIFY(!QFileInfo::exists(f.app.path(spot)));
        QCOMPARE(f.app.messages.size(), 2);
    }

    // The one rule, as Add Mud applies it to a typed name.
    void theRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Dragon Realm" << true;
        QTest::newRow("dots inside") << "a..b" << true;
        QTest::newRow("leading dot") << ".hidden" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one space") << " " << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("drive") << "C:x" << false;
        QTest::newRow("tab") << "a\tb" << false;
    }
    void theRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(FileHandler::ValidMudName(name), valid);
        QCOMPARE(FileHandler::MudFolder(name).isEmpty(), !valid);
        QCOMPARE(frmAddMud::CheckNewMud(name, QStringLiteral("h"), QStringLiteral("23")).isEmpty(), valid);
    }

    // The folder routine itself makes nothing outside the program's folder, whoever calls it.
    void makeAppFolderStaysInside()
    {
        TempApp app;
        const QString appFolder = app.path(QStringLiteral("a/b/app"));
        QDir().mkpath(appFolder);
        FileHandler::SetAppFolder(appFolder);
        FileHandler::MakeAppFolder(QStringLiteral("../../out"));
        FileHandler::MakeAppFolder(QStringLiteral("in/../../../out2"));
        FileHandler::MakeAppFolder(app.path(QStringLiteral("abs")));
        FileHandler::MakeAppFolder(QStringLiteral("Fine/sounds"));
        QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("a/out"))));
        QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("a/out2"))));
        QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("abs"))));
        QVERIFY(QFileInfo(appFolder + QStringLiteral("/Fine/sounds")).isDir());
    }
};
TW_REGISTER_TEST(MudFolderTest)
#include "MudFolderTest.moc"
