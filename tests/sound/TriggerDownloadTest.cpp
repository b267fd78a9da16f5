#include "../shell/MainFixture.h"
#include "Fixtures.h"
#include "HttpServer.h"
#include "SoundFiles.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "net/Incoming.h"
#include "net/Session.h"
#include "net/Inet.h"
#include "shell/frmStartUp.h"
#include "sound/DownLoad.h"
#include "sound/MediaPlayer.h"
#include "sound/frmDownload.h"
#include "sound/frmSound.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
bool downloadsEnd()
{
    return QTest::qWaitFor([] { return DownLoad::RunningDownloads() == 0; }, 30000);
}

// Closed as the user closes them, those left open after an error too.
void closeDownloadWindows()
{
    DownLoad::CloseDownloadWindows();
}

// A sound host that holds its answer: silent until told to finish, or trickling, the headers at
// once and then one byte of the body a tick (each resets the downloader's idle clock).
class SlowHost : public QTcpServer {
public:
    SlowHost(const QByteArray &body, bool trickle) : m_body(body), m_trickle(trickle)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    m_request += s->readAll();
                    if (m_socket || !m_request.contains("\r\n\r\n"))
                        return;
                    m_socket = s;
                    if (m_trickle) {
                        m_socket->write(head());
                        m_tick.start(200);
                    }
                });
            }
        });
        connect(&m_tick, &QTimer::timeout, this, [this] {
            if (m_socket && m_sent < m_body.size() - 1)
                m_socket->write(m_body.mid(m_sent++, 1));
        });
    }
    QString url(const QString &name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(name); }
    bool asked() const { return m_socket != nullptr; }
    qsizetype sent() const { return m_sent; }
    // The rest of the answer, at once, and the connection closed.
    void finish()
    {
        m_tick.stop();
        m_socket->write((m_trickle ? QByteArray() : head()) + m_body.mid(m_sent));
        m_socket->disconnectFromHost();
    }

private:
    QByteArray head() const
    {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n";
    }
    QByteArray m_body;
    bool m_trickle;
    QByteArray m_request;
    QPointer<QTcpSocket> m_socket;
    QTimer m_tick;
    qsizetype m_sent = 0;
};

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
        Inet::SetIdleTimeoutMs(30000);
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
        MainFixture f;
        f.load();
        const TempApp &app = f.app;
        App().MudList = {MudEntry{QStringLiteral("Quiet Hills"), QStringLiteral("127.0.0.1"), 4000, true, true, true, true}};
        App().CurrentMud = 0;
        QDir().mkpath(app.path(QStringLiteral("Quiet Hills/sounds")));
        frmSound::Instance();
        server->body = SoundFiles::SineWav(0.05, 441, 500);
        QSignalSpy ended(frmSound::Instance().wavPlayer, &MediaPlayer::Finished);
        Incoming::Receive(Sessions::Current(), (before + trigger(QStringLiteral("boom.wav")) + QStringLiteral("After\r\n")).toLatin1(), 0);
        Incoming::DispatchIncoming(Sessions::Current());
        // In the view when the dispatch returns, though the file is still on its way.
        QCOMPARE(MainFixture::viewText(),
                 before.remove(QStringLiteral("!!MUSIC(Off)")).remove(u'\r') + QStringLiteral("After\n"));
        QCOMPARE(DownLoad::RunningDownloads(), 1);
        QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("Quiet Hills/sounds/boom.wav"))));
        QVERIFY(downloadsEnd());
        QCOMPARE(server->requests.size(), 1);
        QVERIFY(QFileInfo::exists(app.path(QStringLiteral("Quiet Hills/sounds/boom.wav"))));
        QVERIFY(effectPlayed(ended));
    }

    // An effect whose file comes later holds no other: one whose file is at hand plays at once, and
    // the fetched one joins the queue when it comes. A stop that comes before the file means the file
    // does not play when it comes.
    void fetchedEffectsHoldNoOther_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("localPlays");  // right after the dispatch
        QTest::addColumn<bool>("playing");     // once the file has come
        QTest::addColumn<int>("queued");       // effects in the queue once the file has come
        QTest::newRow("a later effect plays at once") << QStringLiteral("!!SOUND(b.wav)\r\n") << true << true << 1;
        QTest::newRow("a stop after it") << QStringLiteral("!!SOUND(Off)\r\n") << false << false << 0;
        QTest::newRow("a later effect, then a stop") << QStringLiteral("!!SOUND(b.wav)\r\n!!SOUND(Off)\r\n") << false
                                                     << false << 0;
    }
    void fetchedEffectsHoldNoOther()
    {
        QFETCH(QString, after);
        QFETCH(bool, localPlays);
        QFETCH(bool, playing);
        QFETCH(int, queued);
        TempApp app;
        App().MudList = {MudEntry{QStringLiteral("Quiet Hills"), QStringLiteral("127.0.0.1"), 4000, true, true, true, true}};
        App().CurrentMud = 0;
        app.write(QStringLiteral("Quiet Hills/sounds/b.wav"), SoundFiles::SineWav(60, 441, 500));
        frmSound &host = frmSound::Instance();
        server->body = SoundFiles::SineWav(60, 441, 500);
        Incoming::Receive(Sessions::Current(), ("\r\n" + trigger(QStringLiteral("a.wav")) + after).toLatin1(), 0);
        Incoming::DispatchIncoming(Sessions::Current());
        QCOMPARE(host.wavPlayer->PlayState() == MediaPlayer::Playing, localPlays);  // b does not wait for a
        QCOMPARE(DownLoad::RunningDownloads(), 1);
        QVERIFY(downloadsEnd());
        QVERIFY(QFileInfo::exists(app.path(QStringLiteral("Quiet Hills/sounds/a.wav"))));
        QCOMPARE(host.wavPlayer->PlayState() == MediaPlayer::Playing, playing);
        QCOMPARE(host.cboWavPlayer.size(), queued);
        if (queued)
            QVERIFY(host.cboWavPlayer[0].endsWith(QStringLiteral("/a.wav")));
        host.wavPlayer->Stop();
        host.cboWavPlayer.clear();
        host.cboWavVolume.clear();
    }

    // Through the program's own road, heard on the disk audio driver: a sound host that stays silent
    // or sends one byte at a time holds no effect whose file is at hand. The bell is heard while the
    // far file is still on its way; a second trigger of the far file (without an address) waits for
    // that file, and both play once it has come.
    void slowHostHoldsNoLocalEffect_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::newRow("silent host") << false;
        QTest::newRow("trickling host") << true;
    }
    void slowHostHoldsNoLocalEffect()
    {
        QFETCH(bool, trickle);
        Inet::SetIdleTimeoutMs(600000);  // a busy machine does not make the silent host time out first
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        MudEntry &loop = App().MudList.last();
        loop.SndW = loop.SndD = true;
        frmSound &sound = frmSound::Instance();
        f.app.write(QStringLiteral("Loop/sounds/bell.wav"), SoundFiles::SineWav(0.25, 441, 3000));
        SlowHost host(SoundFiles::SineWav(0.25, 441, 9000), trickle);
        SoundFiles::DiskAudio out(f.app.path(QStringLiteral("out.raw")));
        QSignalSpy ended(sound.wavPlayer, &MediaPlayer::Finished);

        mud.send(QStringLiteral("Welcome.\r\n!!SOUND(far.wav U=%1)\r\n!!SOUND(bell.wav)\r\n").arg(host.url(QStringLiteral("far.wav"))).toLatin1());
        QVERIFY(SoundFiles::Heard(ended, 1, out));
        QTRY_VERIFY(host.asked());
        QCOMPARE(DownLoad::RunningDownloads(), 1);  // the far file has not come
        if (trickle)
            QTRY_VERIFY(host.sent() > 0);

        mud.send("!!SOUND(far.wav)\r\nThe bell fades.\r\n");
        // Shown once the trigger before it has been taken: the file is still on its way then.
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().contains(QStringLiteral("The bell fades.")), 20000);
        QCOMPARE(DownLoad::RunningDownloads(), 1);
        host.finish();
        QVERIFY(SoundFiles::Heard(ended, 3, out));
        QCOMPARE(DownLoad::RunningDownloads(), 0);
        const QList<qint16> samples = out.Samples();
        const auto segments = SoundFiles::Segments(samples);
        QVERIFY(!segments.isEmpty());
        QVERIFY2(qAbs(segments[0].peak - 3000) < 100, qPrintable(QString::number(segments[0].peak)));  // the bell first
        QVERIFY2(qAbs(SoundFiles::Peak(samples) - 9000) < 200, qPrintable(QString::number(SoundFiles::Peak(samples))));
        closeDownloadWindows();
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

    // Closing the frame closes the download windows: a transfer under way is given up and its part
    // removed, and a window left open after an error goes too.
    void frameClosesDownloadWindows()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        MudEntry &loop = App().MudList.last();
        loop.SndW = loop.SndD = true;
        frmSound::Instance();
        HttpServer failing;
        failing.status = 404;
        server->raw = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + QByteArray(3000, 'y');
        server->holdOpen = true;
        mud.send(("Welcome.\r\n!!SOUND(gone.wav U=http://" + failing.hostAndPort() + "/gone.wav)\r\n").toLatin1());
        QVERIFY(QTest::qWaitFor([] { return DownLoad::RunningDownloads() == 0; }, 20000));
        mud.send(trigger(QStringLiteral("long.wav")).toLatin1());
        const QString part = f.app.path(QStringLiteral("Loop/sounds/long.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(part), 20000);
        QList<QPointer<frmDownload>> windows;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<frmDownload *>(w); d && d->isVisible())
                windows << d;
        }
        QCOMPARE(windows.size(), 2);

        frmMain::Instance().close();
        QVERIFY(App().ShuttingDown);
        QTRY_VERIFY(std::none_of(windows.begin(), windows.end(), [](const QPointer<frmDownload> &w) { return bool(w); }));
        QCOMPARE(DownLoad::RunningDownloads(), 0);
        QVERIFY(!QFileInfo::exists(part));
        QTRY_COMPARE_WITH_TIMEOUT(f.app.endedWith, std::optional<int>(0), 10000);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmStartUp *>(w))
                w->close();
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
        // Those that came while every slot was busy were dropped; a slot is free again when its
        // transfer has failed, so a few more may have been asked for during the burst.
        QVERIFY(server->requests.size() >= DownLoad::kDownloadSlots);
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
