#include "../shell/MainFixture.h"
#include "Fixtures.h"
#include "HttpServer.h"
#include "SoundFiles.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "net/Incoming.h"
#include "sound/DownLoad.h"
#include "sound/MediaPlayer.h"
#include "sound/frmDownload.h"
#include "sound/frmSound.h"
#include "term/DisplayText.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
bool downloadsEnd()
{
    return QTest::qWaitFor([] { return DownLoad::RunningDownloads() == 0; }, 30000);
}

// Closed as the user closes them, so that their slots are free again.
void closeDownloadWindows()
{
    for (const QPointer<QWidget> &w : App().DownloadWindows) {
        if (w)
            w->close();
    }
}

QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            out << b;
    }
    return out;
}

// Everything the MUD has received so far is in got; true once it holds the text count times.
bool mudReceives(LoopbackMud &mud, QByteArray &got, const QByteArray &text, int count = 1)
{
    return QTest::qWaitFor(
        [&] {
            got += mud.client->readAll();
            return got.count(text) >= count;
        },
        20000);
}
}

// A trigger whose file must be fetched first: the game goes on while the file comes, and the sound
// plays when it is there.
class TriggerDownloadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;

    QString trigger(const QString &name) const
    {
        return QStringLiteral("!!SOUND(%1 U=http://%2/%1)\r\n").arg(name, server->hostAndPort());
    }
    static bool effectPlayed(QSignalSpy &ended)
    {
        return QTest::qWaitFor(
            [&] { return frmSound::Instance().wavPlayer->PlayState() == MediaPlayer::Playing || ended.count() > 0; },
            10000);
    }

private slots:
    void init() { server = std::make_unique<HttpServer>(); }
    void cleanup()
    {
        downloadsEnd();
        closeDownloadWindows();
        MediaPlayer::CloseAudio();
        server.reset();
    }

    // The whole block is shown when its dispatch ends; the transfer is still under way then.
    void textAroundTheTriggerShownAtOnce_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("line before") << QStringLiteral("Thunder rolls.\r\n");
        QTest::newRow("line before and stop") << QStringLiteral("Quiet!!!MUSIC(Off)\r\n");
    }
    void textAroundTheTriggerShownAtOnce()
    {
        QFETCH(QString, before);
        TempApp app;
        App().MudList = {MudEntry{QStringLiteral("Quiet Hills"), QStringLiteral("127.0.0.1"), 4000, true, true, true, true}};
        App().CurrentMud = 0;
        QDir().mkpath(app.path(QStringLiteral("Quiet Hills/sounds")));
        frmSound::Instance();
        server->body = SoundFiles::SineWav(0.05, 441, 500);
        QString shown;
        Output::SetDestination([&](const QString &t, quint32) { shown += t; });
        QSignalSpy ended(frmSound::Instance().wavPlayer, &MediaPlayer::Finished);
        Incoming::Receive((before + trigger(QStringLiteral("boom.wav")) + QStringLiteral("After\r\n")).toLatin1(), 0);
        Incoming::DispatchIncoming();
        QCOMPARE(shown, before.remove(QStringLiteral("!!MUSIC(Off)")) + QStringLiteral("After\r\n"));
        QCOMPARE(DownLoad::RunningDownloads(), 1);
        QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("Quiet Hills/sounds/boom.wav"))));
        QVERIFY(downloadsEnd());
        QCOMPARE(server->requests.size(), 1);
        QVERIFY(QFileInfo::exists(app.path(QStringLiteral("Quiet Hills/sounds/boom.wav"))));
        QVERIFY(effectPlayed(ended));
    }

    // An effect whose file comes later keeps its place: one asked for after it waits behind it. A stop
    // that comes before the file means the file does not play when it comes.
    void fetchedEffectsKeepTheirPlace_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("fetchedPlays");
        QTest::addColumn<int>("queued");  // effects in the queue once the file has come
        QTest::newRow("a later effect waits") << QStringLiteral("!!SOUND(b.wav)\r\n") << true << 1;
        QTest::newRow("a stop after it") << QStringLiteral("!!SOUND(Off)\r\n") << false << 0;
        QTest::newRow("a later effect, then a stop") << QStringLiteral("!!SOUND(b.wav)\r\n!!SOUND(Off)\r\n") << false << 0;
    }
    void fetchedEffectsKeepTheirPlace()
    {
        QFETCH(QString, after);
        QFETCH(bool, fetchedPlays);
        QFETCH(int, queued);
        TempApp app;
        App().MudList = {MudEntry{QStringLiteral("Quiet Hills"), QStringLiteral("127.0.0.1"), 4000, true, true, true, true}};
        App().CurrentMud = 0;
        app.write(QStringLiteral("Quiet Hills/sounds/b.wav"), SoundFiles::SineWav(60, 441, 500));
        frmSound &host = frmSound::Instance();
        server->body = SoundFiles::SineWav(60, 441, 500);
        Output::SetDestination([](const QString &, quint32) {});
        Incoming::Receive(("\r\n" + trigger(QStringLiteral("a.wav")) + after).toLatin1(), 0);
        Incoming::DispatchIncoming();
        QCOMPARE(host.wavPlayer->PlayState(), int(MediaPlayer::Stopped));  // b waits for a
        QVERIFY(downloadsEnd());
        QVERIFY(QFileInfo::exists(app.path(QStringLiteral("Quiet Hills/sounds/a.wav"))));
        QCOMPARE(host.wavPlayer->PlayState() == MediaPlayer::Playing, fetchedPlays);
        QCOMPARE(host.cboWavPlayer.size(), queued);
        if (queued)
            QVERIFY(host.cboWavPlayer[0].endsWith(QStringLiteral("/b.wav")));
        host.wavPlayer->Stop();
        host.cboWavPlayer.clear();
        host.cboWavVolume.clear();
    }

    // Through the program's own road: a sound host that takes 2 s to answer holds nothing back. A
    // line sent half a second after the trigger is shown and its trigger answers the MUD before the
    // file has come; the sound plays once it is there.
    void stalledHostHoldsNoText()
    {
        MainFixture f;
        LoopbackMud mud;
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("The storm breaks"), QStringLiteral("duck")}};
        QVERIFY(f.connectTo(mud));
        MudEntry &loop = App().MudList.last();
        loop.SndW = loop.SndD = true;
        frmSound::Instance();
        server->body = SoundFiles::SineWav(0.05, 441, 500);
        server->delayMs = 2000;
        const QString file = f.app.path(QStringLiteral("Loop/sounds/thunder.wav"));
        QSignalSpy ended(frmSound::Instance().wavPlayer, &MediaPlayer::Finished);

        mud.send(("Welcome.\r\n" + trigger(QStringLiteral("thunder.wav"))).toLatin1());
        QTRY_COMPARE(server->requests.size(), 1);
        QTest::qWait(500);
        mud.send("The storm breaks.\r\n");
        QByteArray got;
        QVERIFY(mudReceives(mud, got, "duck\r"));
        QVERIFY(MainFixture::viewText().contains(QStringLiteral("The storm breaks.")));
        // The transfer has not ended: the file is not there, its window still waits.
        QCOMPARE(DownLoad::RunningDownloads(), 1);
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(downloadsEnd());
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(effectPlayed(ended));
        closeDownloadWindows();
    }

    // A hundred sounds answered "not found": one error box at a time, not modal, and the game goes on
    // behind it; once it is closed the next error is shown again.
    void manyErrorsOneBox()
    {
        MainFixture f;
        LoopbackMud mud;
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("The storm breaks"), QStringLiteral("duck")}};
        QVERIFY(f.connectTo(mud));
        MudEntry &loop = App().MudList.last();
        loop.SndW = loop.SndD = true;
        frmSound::Instance();
        server->status = 404;
        server->body = "gone";
        QByteArray burst = "Welcome.\r\n";
        for (int i = 0; i < 100; ++i)
            burst += trigger(QStringLiteral("s%1.wav").arg(i)).toLatin1();
        mud.send(burst + "The storm breaks.\r\n");
        QByteArray got;
        QVERIFY(mudReceives(mud, got, "duck\r"));
        QVERIFY(downloadsEnd());
        QCOMPARE(server->requests.size(), DownLoad::kDownloadSlots);  // the rest found every slot busy
        QCOMPARE(f.app.messages.size(), 1);
        QVERIFY(f.app.messages[0].endsWith(QStringLiteral(".wav\" was not found!")));
        QList<QMessageBox *> boxes = openBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(!boxes[0]->isModal());
        QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("Error"));

        // Behind the open box the text flows and the triggers answer.
        mud.send("The storm breaks again.\r\n");
        QVERIFY(mudReceives(mud, got, "duck\r", 2));
        QVERIFY(MainFixture::viewText().contains(QStringLiteral("The storm breaks again.")));

        closeDownloadWindows();
        boxes[0]->close();
        QTRY_VERIFY(openBoxes().isEmpty());
        mud.send(trigger(QStringLiteral("late.wav")).toLatin1());
        QVERIFY(QTest::qWaitFor([&] { return f.app.messages.size() == 2; }, 20000));
        QCOMPARE(openBoxes().size(), 1);
        QVERIFY(downloadsEnd());
        closeDownloadWindows();
    }
};
TW_REGISTER_TEST(TriggerDownloadTest)
#include "TriggerDownloadTest.moc"
