#include "Fixtures.h"
#include "HttpServer.h"
#include "SoundFiles.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "net/StreamState.h"
#include "net/Session.h"
#include "net/Incoming.h"
#include "net/Inet.h"
#include "sound/DownLoad.h"
#include "sound/FileDownloader.h"
#include "sound/MediaPlayer.h"
#include "sound/PlaySound.h"
#include "sound/frmDownload.h"
#include "sound/frmSound.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// 0.05 s at the default 44100 Hz makes 2205 mono frames, 4410 bytes of sound: a valid file that is
// soon played out.
QByteArray wavFile()
{
    return SoundFiles::SineWav(0.05, 441, 500);
}

// Every file under the folder, relative to it.
QStringList allFiles(const QString &folder)
{
    QStringList out;
    // Hidden and System bring in dot files and dangling links as well, so a stray one would show
    // up when two listings are compared.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order; sorting lets a listing from before be compared with one from
    // after.
    out.sort();
    return out;
}

// Waits until no transfer is under way.
bool downloadsEnd()
{
    // qWaitFor turns the event loop, which the transfers need to get on, and gives false after 20
    // seconds. Transfers are counted, not windows: after an error this returns true while the
    // window is still open.
    return QTest::qWaitFor([] { return DownLoad::RunningDownloads() == 0; }, 20000);
}

// Every download window still open, with its slot or after its transfer has ended.
QList<frmDownload *> downloadWindows()
{
    QList<frmDownload *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<frmDownload *>(w))
            out << d;
    }
    return out;
}

// Null when the slot lies past the end of the list, when its window has been deleted (the QPointer
// then reads null) or when the widget is of another type.
frmDownload *windowInSlot(int slot)
{
    const auto &w = App().DownloadWindows;
    return slot < w.size() ? qobject_cast<frmDownload *>(w[slot].data()) : nullptr;
}
}

// The download starter and its windows, and the play routines that fetch what is missing.
class DownloadWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;
    std::unique_ptr<HttpServer> server;

    QString url(const QString &path) const { return QStringLiteral("http://") + server->hostAndPort() + path; }
    QString sounds(const QString &name = QString()) const
    {
        // Without a name this is the folder itself, with no trailing slash. The folder is called
        // after the mud entry set in init.
        return app->path(QStringLiteral("Quiet Hills/sounds") + (name.isEmpty() ? QString() : u'/' + name));
    }

    // A trigger line received at a line start, through the dispatcher; true when it took it whole.
    static bool dispatchTrigger(const QString &trigger)
    {
        Sessions::Current().Stream().AtLineStart = true;
        Incoming::Receive(Sessions::Current(), trigger.toLatin1(), 0);
        Incoming::DispatchIncoming(Sessions::Current());
        return Sessions::Current().Stream().IncomingText.isEmpty();
    }

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        server = std::make_unique<HttpServer>();
        App().MudList = {MudEntry{QStringLiteral("Quiet Hills"), QStringLiteral("127.0.0.1"), 4000, true, true, true, true}};
        App().CurrentMud = 0;
        QDir().mkpath(sounds());
        frmSound::Instance();
    }
    void cleanup()
    {
        Inet::SetIdleTimeoutMs(30000);
        qDeleteAll(downloadWindows());
        MediaPlayer::CloseAudio();
        server.reset();
        app.reset();
    }

    void windowOfACompleteTransfer()
    {
        server->body = QByteArray(5000, 'x');
        QList<int> shown;
        QVERIFY(DownLoad::StartSoundDownload(url(QStringLiteral("/rain.wav"))));
        // The call returns before anything is asked of the server.
        QPointer<frmDownload> seen = windowInSlot(0);
        QVERIFY(seen);
        QVERIFY(seen->isVisible());
        QCOMPARE(seen->windowTitle(), QStringLiteral("Downloader"));
        QCOMPARE(seen->Label1->text(), QStringLiteral("0"));
        QCOMPARE(seen->Frame1->title(), QStringLiteral("Progress"));
        QCOMPARE(seen->ProgressBar->value(), 0);
        QCOMPARE(App().DownloadSlotUsed.value(0), qint16(1));
        QVERIFY(server->requests.isEmpty());
        // Connected before the event loop first runs, so the first report cannot be missed. The
        // lambda records the bar itself, not the signal's arguments.
        connect(seen->FileDownloader1, &FileDownloader::DownloadProgress, this, [&] { shown << seen->ProgressBar->value(); });
        QVERIFY(downloadsEnd());
        QCOMPARE(app->read(QStringLiteral("Quiet Hills/sounds/rain.wav")), server->body);
        // The values fit steps of 1024 bytes rounded to the nearest percent: 1024 of 5000 is
        // 20.48, shown as 20, and 2048 is 40.96, shown as 41. The fifth step reaches 5000 bytes,
        // and one more report repeats the 100.
        QCOMPARE(shown, QList<int>({20, 41, 61, 82, 100, 100}));
        QVERIFY(app->messages.isEmpty());
        QCOMPARE(App().DownloadSlotUsed.value(0), qint16(0));  // closed itself
        QVERIFY(!windowInSlot(0));
        // The slot is free before the object is deleted, so this check turns the event loop until
        // the QPointer reads null.
        QTRY_VERIFY(!seen);  // and went
    }

    // A failed transfer's window stays open until the user closes it, but its slot is free at once:
    // the next download takes it, and closing the old window later leaves the new one's slot alone.
    void errorStaysOpenUntilClosed()
    {
        server->status = 404;
        server->body = "gone";
        const QString u = url(QStringLiteral("/sounds/boom.wav"));
        QVERIFY(DownLoad::StartSoundDownload(u));
        QPointer<frmDownload> failed = windowInSlot(0);
        QVERIFY(failed);
        QVERIFY(downloadsEnd());
        QCOMPARE(app->messages, QStringList{QStringLiteral("The file, \"%1\" was not found!").arg(u)});
        QVERIFY(failed);
        QVERIFY(failed->isVisible());
        QCOMPARE(failed->ProgressBar->value(), 0);
        QVERIFY(!QFileInfo::exists(sounds(QStringLiteral("boom.wav"))));
        QCOMPARE(App().DownloadSlotUsed.value(0), qint16(0));
        QVERIFY(!windowInSlot(0));

        server->silent = true;
        QVERIFY(DownLoad::StartSoundDownload(url(QStringLiteral("/sounds/next.wav"))));
        QPointer<frmDownload> next = windowInSlot(0);
        QVERIFY(next && next != failed);
        failed->close();
        QTRY_VERIFY(!failed);
        QCOMPARE(App().DownloadSlotUsed.value(0), qint16(1));
        QCOMPARE(windowInSlot(0), next.data());
        next->close();
        QVERIFY(downloadsEnd());
        QCOMPARE(App().DownloadSlotUsed.value(0), qint16(0));
    }

    // A hundred failed downloads, each window left open as it is after an error: the slots are free
    // again each time, so the next sound is still fetched, and it plays.
    void failedDownloadsKeepNoSlot()
    {
        server->status = 404;
        server->body = "gone";
        int asked = 0;
        while (asked < 100) {
            // As many at once as there are slots, then the next round once they have failed.
            for (int i = 0; i < DownLoad::kDownloadSlots && asked < 100; ++i, ++asked)
                QVERIFY2(DownLoad::StartSoundDownload(url(QStringLiteral("/s%1.wav").arg(asked))), qPrintable(QString::number(asked)));
            QVERIFY(downloadsEnd());
        }
        QCOMPARE(server->requests.size(), 100);
        QCOMPARE(downloadWindows().size(), 100);
        // What is left of them holds no downloader, and with it no network thread.
        for (frmDownload *w : downloadWindows())
            QVERIFY(!w->FileDownloader1);
        if (const QDir tasks(QStringLiteral("/proc/self/task")); tasks.exists()) {
            QTest::qWait(0);  // the downloaders' deferred deletions
            QTRY_VERIFY2(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() < 40,
                         qPrintable(QString::number(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size())));
        }
        QVERIFY(!App().DownloadSlotUsed.contains(1));

        server->status = 200;
        server->body = wavFile();
        QSignalSpy played(frmSound::Instance().wavPlayer, &MediaPlayer::Finished);
        QVERIFY(dispatchTrigger(QStringLiteral("!!SOUND(good.wav U=%1)\r\n").arg(url(QStringLiteral("/good.wav")))));
        QVERIFY(downloadsEnd());
        QCOMPARE(server->requests.size(), 101);
        QCOMPARE(app->read(QStringLiteral("Quiet Hills/sounds/good.wav")), wavFile());
        QVERIFY(QTest::qWaitFor([&] { return frmSound::Instance().wavPlayer->PlayState() == 3 || played.count() > 0; }, 10000));
    }

    // Closing a window gives its transfer up: the partial file goes, nothing is reported.
    void closingCancels()
    {
        // The header promises 10000 bytes, but 3000 come and the connection stays open. The
        // transfer can therefore neither complete nor fail by a hang-up, and closing the window is
        // what ends it.
        server->raw = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + QByteArray(3000, 'y');
        server->holdOpen = true;
        bool partial = false;
        QVERIFY(DownLoad::StartSoundDownload(url(QStringLiteral("/long.wav"))));
        frmDownload *w = windowInSlot(0);
        QVERIFY(w);
        // The window closes from within its downloader's own signal, in the middle of a transfer.
        // The file is looked for first: without proof that a partial one existed, its absence
        // afterwards would show nothing. With w as context the connection ends with the window.
        connect(w->FileDownloader1, &FileDownloader::DownloadProgress, w, [&, w] {
            partial = QFileInfo::exists(sounds(QStringLiteral("long.wav")));
            w->close();
        });
        QVERIFY(downloadsEnd());
        QVERIFY(partial);
        QVERIFY(app->messages.isEmpty());
        QVERIFY(!QFileInfo::exists(sounds(QStringLiteral("long.wav"))));
        QCOMPARE(App().DownloadSlotUsed.value(0), qint16(0));
    }

    // A window closed at once asks nothing of the server, and whoever waits for the file hears of it.
    void closingAtOnceAsksNothing()
    {
        server->silent = true;
        bool ended = false;
        QVERIFY(DownLoad::StartSoundDownload(url(QStringLiteral("/never.wav")), [&] { ended = true; }));
        // No event loop turn lies between start and close, so the request has not gone out yet.
        windowInSlot(0)->close();
        QVERIFY(downloadsEnd());
        // The callback tells that the wait is over, not that the file arrived: it runs for a
        // cancelled download too.
        QVERIFY(ended);
        QVERIFY(server->requests.isEmpty());
        QVERIFY(app->messages.isEmpty());
        QCOMPARE(App().DownloadSlotUsed.value(0), qint16(0));
    }

    // Downloads under way together take the lowest free slots; a closed one's slot is taken again; a
    // file asked for again while it comes is one transfer; past the last slot a request is dropped.
    void slotsOfConcurrentDownloads()
    {
        server->silent = true;
        int joinedEnded = 0;
        for (int n = 0; n < 3; ++n)
            QVERIFY(DownLoad::StartSoundDownload(url(QStringLiteral("/%1.wav").arg(n))));
        // A transfer is recognised by the file it will write: /again/1.wav and /1.wav both end in
        // 1.wav, so this start succeeds without a fourth window or request, and its callback is
        // tied to the transfer in slot 1.
        QVERIFY(DownLoad::StartSoundDownload(url(QStringLiteral("/again/1.wav")), [&] { ++joinedEnded; }));
        QStringList captions;
        for (int i = 0; i < 3; ++i)
            captions << (windowInSlot(i) ? windowInSlot(i)->Label1->text() : QStringLiteral("-"));
        QCOMPARE(captions, QStringList({"0", "1", "2"}));
        QCOMPARE(DownLoad::RunningDownloads(), 3);
        QTRY_COMPARE(server->requests.size(), 3);
        windowInSlot(1)->close();
        // The list keeps its length, with a 0 in the gap, so the windows in slots 0 and 2 keep
        // their numbers.
        QCOMPARE(App().DownloadSlotUsed, QList<qint16>({1, 0, 1}));
        QTRY_COMPARE(joinedEnded, 1);
        QVERIFY(DownLoad::StartSoundDownload(url(QStringLiteral("/again.wav"))));
        QCOMPARE(windowInSlot(1)->Label1->text(), QStringLiteral("1"));
        QCOMPARE(App().DownloadSlotUsed, QList<qint16>({1, 1, 1}));
        for (int n = 3; n < DownLoad::kDownloadSlots; ++n)
            QVERIFY(DownLoad::StartSoundDownload(url(QStringLiteral("/%1.wav").arg(n))));
        bool droppedEnded = false;
        QVERIFY(!DownLoad::StartSoundDownload(url(QStringLiteral("/one-too-many.wav")), [&] { droppedEnded = true; }));
        QCOMPARE(App().DownloadSlotUsed.size(), DownLoad::kDownloadSlots);
        // Three requests from the first loop, one for again.wav in the reused slot 1 and
        // kDownloadSlots - 3 from the second loop make kDownloadSlots + 1. The joined start and
        // the refused one add none.
        QTRY_COMPARE(server->requests.size(), DownLoad::kDownloadSlots + 1);
        for (int i = 0; i < DownLoad::kDownloadSlots; ++i)
            windowInSlot(i)->close();
        QVERIFY(downloadsEnd());
        // A refused start returns false and never calls its callback, so a caller has to go by the
        // return value.
        QVERIFY(!droppedEnded);
        QCOMPARE(App().DownloadSlotUsed, QList<qint16>(DownLoad::kDownloadSlots, 0));
        QVERIFY(app->messages.isEmpty());
        QCOMPARE(server->requests.size(), DownLoad::kDownloadSlots + 1);
        // The next start shrinks the lists back to slot 0.
        QCOMPARE(DownLoad::TakeDownloadSlot(), 0);
        QCOMPARE(App().DownloadSlotUsed.size(), 1);
    }

    // A trigger's missing file is fetched only with a URL and with downloads allowed, then played.
    void playFetchesWhatIsMissing_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("plays");
        // Qt Test runs this data function before init, when the server for the row does not exist
        // yet. %URL% therefore stands in for its address until the test body replaces it.
        QTest::newRow("fetched and played") << true << "!!SOUND(boom.wav U=%URL%/s/boom.wav)\r\n" << 1 << true;
        QTest::newRow("name completed on both") << true << "!!SOUND(boom U=%URL%/s/boom)\r\n" << 1 << true;
        QTest::newRow("downloads not allowed") << false << "!!SOUND(boom.wav U=%URL%/s/boom.wav)\r\n" << 0 << false;
        QTest::newRow("no URL") << true << "!!SOUND(boom.wav)\r\n" << 0 << false;
        // The file is saved under the URL's name, boom.wav, while the trigger asked for bang.wav,
        // which is still missing afterwards.
        QTest::newRow("other name fetched, not played") << true << "!!SOUND(bang.wav U=%URL%/s/boom.wav)\r\n" << 1
                                                        << false;
    }
    void playFetchesWhatIsMissing()
    {
        QFETCH(bool, allowed);
        QFETCH(QString, trigger);
        QFETCH(int, requests);
        QFETCH(bool, plays);
        App().MudList[0].SndD = allowed;
        server->body = wavFile();
        trigger.replace(QStringLiteral("%URL%"), url(QString()));
        // The spy is set up before the trigger because the sound is so short that it may be over
        // when the result is checked. Either state 3, playing, or a Finished signal counts as
        // played.
        QSignalSpy played(frmSound::Instance().wavPlayer, &MediaPlayer::Finished);
        QVERIFY(dispatchTrigger(trigger));
        QVERIFY(downloadsEnd());
        QCOMPARE(server->requests.size(), requests);
        QCOMPARE(QFileInfo::exists(sounds(QStringLiteral("boom.wav"))), requests == 1);
        QCOMPARE(frmSound::Instance().wavPlayer->PlayState() == 3 || played.count() > 0, plays);
    }

    // Names that leave the sounds folder fetch nothing, write nothing and play nothing.
    void traversal_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("parent") << "!!SOUND(../x.wav U=%URL%/x.wav)\r\n";
        QTest::newRow("sub folder") << "!!SOUND(a/b.wav U=%URL%/b.wav)\r\n";
        QTest::newRow("back slash") << "!!SOUND(..\\x.wav U=%URL%/x.wav)\r\n";
        QTest::newRow("drive") << "!!SOUND(C:x U=%URL%/x.wav)\r\n";
        QTest::newRow("absolute") << "!!SOUND(%ABS% U=%URL%/x.wav)\r\n";
        QTest::newRow("music parent") << "!!MUSIC(../../t U=%URL%/t.mid)\r\n";
        // Here and in the next row the trigger's own name is harmless; the last part of the URL's
        // path is what has to be refused.
        QTest::newRow("url ends in ..") << "!!SOUND(x.wav U=%URL%/x.wav/..)\r\n";
        QTest::newRow("url ends in ./..") << "!!SOUND(x.wav U=%URL%/x.wav/./..)\r\n";
    }
    void traversal()
    {
        QFETCH(QString, trigger);
        server->body = wavFile();
        // This file, like the targets of the relative names, lies inside the app folder: ../../t
        // climbs from Quiet Hills/sounds to its root. A write that went astray would thus appear
        // in the listing compared below.
        const QString outside = app->path(QStringLiteral("x.wav"));
        trigger.replace(QStringLiteral("%URL%"), url(QString())).replace(QStringLiteral("%ABS%"), outside);
        const QStringList before = allFiles(app->path());
        QVERIFY(dispatchTrigger(trigger));
        QCOMPARE(server->requests.size(), 0);
        QCOMPARE(allFiles(app->path()), before);
        // An empty slot 0 shows that no download was begun; the request count alone could not, as
        // a request goes out only after the event loop has turned.
        QVERIFY(App().DownloadWindows.value(0).isNull());
        QCOMPARE(frmSound::Instance().wavPlayer->PlayState(), 1);
        QVERIFY(!MediaPlayer::AudioOpen());
    }

    // A link planted in the sounds folder in a missing file's place leads the download nowhere: nothing
    // is asked for, nothing is written where the link points.
    void linkInTheSoundsFolder()
    {
        server->body = wavFile();
        const QString outside = app->path(QStringLiteral("outside.wav"));
        // The target does not exist, so the link dangles and boom.wav passes for missing, which is
        // what makes the trigger want a download. Opening the link for writing would create
        // outside.wav.
        QVERIFY(QFile::link(outside, sounds(QStringLiteral("boom.wav"))));
        QVERIFY(dispatchTrigger(QStringLiteral("!!SOUND(boom.wav U=%1)\r\n").arg(url(QStringLiteral("/boom.wav")))));
        QVERIFY(downloadsEnd());
        QVERIFY(server->requests.isEmpty());
        QVERIFY(!QFileInfo::exists(outside));
        QVERIFY(QFileInfo(sounds(QStringLiteral("boom.wav"))).isSymLink());
        QVERIFY(App().DownloadWindows.value(0).isNull());
    }

    void startRefusesNamesOutsideTheFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("..") << "/a/..";
        QTest::newRow(".. at the top") << "/..";
        QTest::newRow("encoded separator stays in the name") << "/a%2F..%2Fx.wav";
        QTest::newRow("drive in the name") << "/C:x.wav";
        QTest::newRow("back slash in the name") << "/..\\x.wav";
    }
    void startRefusesNamesOutsideTheFolder()
    {
        QFETCH(QString, path);
        server->body = "data";
        const QStringList before = allFiles(app->path());
        // The result is left unchecked because the rows differ: the encoded name may be accepted,
        // and its file is then judged by where it lands.
        DownLoad::StartSoundDownload(url(path));
        QVERIFY(downloadsEnd());
        const QStringList after = allFiles(app->path());
        for (const QString &f : after) {
            // 19 is the length of "Quiet Hills/sounds/", so a new file must lie directly in that
            // folder. The text %2F holds no slash and passes.
            if (!before.contains(f))
                QVERIFY2(f.startsWith(QStringLiteral("Quiet Hills/sounds/")) && !f.mid(19).contains(u'/'), qPrintable(f));
        }
        // This holds for every row but the encoded one. The path is tested and not the whole URL,
        // whose "http:" would match the colon each time.
        if (path.contains(u':') || path.contains(u'\\') || path.endsWith(QStringLiteral("..")))
            QCOMPARE(server->requests.size(), 0);
    }
};
TW_REGISTER_TEST(DownloadWindowTest)
#include "DownloadWindowTest.moc"
