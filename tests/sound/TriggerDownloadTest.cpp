#include "Fixtures.h"
#include "HttpServer.h"
#include "SoundFiles.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "net/Incoming.h"
#include "sound/MediaPlayer.h"
#include "sound/frmDownload.h"
#include "sound/frmSound.h"
#include "term/DisplayText.h"

#include <QDir>
#include <QTest>
#include <QTimer>

// A trigger whose file is fetched first: the game text in front of it is on screen while the
// transfer runs, not held back until it ends.
class TriggerDownloadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;
    std::unique_ptr<HttpServer> server;

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        server = std::make_unique<HttpServer>();
        App().MudList = {MudEntry{QStringLiteral("Quiet Hills"), QStringLiteral("127.0.0.1"), 4000, true, true, true, true}};
        App().CurrentMud = 0;
        QDir().mkpath(app->path(QStringLiteral("Quiet Hills/sounds")));
        frmSound::Instance();
    }
    void cleanup()
    {
        Output::SetDestination({});
        for (const QPointer<QWidget> &w : App().DownloadWindows)
            delete w.data();
        MediaPlayer::CloseAudio();
        server.reset();
        app.reset();
    }

    void textBeforeTheTriggerShownDuringTheDownload_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("line before") << QStringLiteral("Thunder rolls.\r\n");
        QTest::newRow("line before and stop") << QStringLiteral("Quiet!!!MUSIC(Off)\r\n");
    }
    void textBeforeTheTriggerShownDuringTheDownload()
    {
        QFETCH(QString, before);
        server->body = SoundFiles::SineWav(0.05, 441, 500);
        QString shown, shownDuringTransfer;
        bool transferRan = false;
        Output::SetDestination([&](const QString &t, quint32) { shown += t; });
        // Runs at the transfer's first pass of the event loop.
        QTimer::singleShot(0, this, [&] {
            transferRan = !App().DownloadWindows.isEmpty();
            shownDuringTransfer = shown;
        });
        const QString trigger = QStringLiteral("!!SOUND(boom.wav U=http://%1/boom.wav)\r\n").arg(server->hostAndPort());
        Incoming::Receive((before + trigger + QStringLiteral("After\r\n")).toLatin1(), 0);
        Incoming::DispatchIncoming();
        QVERIFY(transferRan);
        QCOMPARE(server->requests.size(), 1);
        QCOMPARE(shownDuringTransfer, before.remove(QStringLiteral("!!MUSIC(Off)")));
        QCOMPARE(shown, before + QStringLiteral("After\r\n"));
    }
};
TW_REGISTER_TEST(TriggerDownloadTest)
#include "TriggerDownloadTest.moc"
