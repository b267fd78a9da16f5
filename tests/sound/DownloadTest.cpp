/*
 * Tests sound downloads from the URL to the file on disk, with loopback servers that send prepared
 * answers, good and broken. Most transfer tests call FileDownloader directly, collect its error,
 * progress and completion signals and then look at the destination file. The helpers around it
 * (file name, slot choice, size limit, the starter that runs a download in the background) are
 * tested through DownLoad. Each test gets a fresh temporary application with one mud, whose folder
 * receives the files. The idle timeout is process-wide, so tests may shorten it and the clean-up
 * sets it again.
 */
#include "Fixtures.h"
#include "HttpServer.h"
#include "StreamServer.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "config/MRegistry.h"
#include "net/Inet.h"
#include "sound/DownLoad.h"
#include "sound/FileDownloader.h"
#include "sound/frmDownload.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {
// The i / 251 term shifts the sequence, which would otherwise repeat every 256 bytes. Byte 0 is 0,
// while byte 1024 is (7168 + 4) & 0xff = 4, so a 1024-byte chunk that is lost, doubled or swapped
// changes the content and not just the size.
QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xff);
    return b;
}

// Every header passed in must bring its own CR LF, as length() does, because the Connection line
// is appended directly. An empty string is fine for no headers.
QByteArray answer(const QByteArray &statusLine, const QByteArray &headers, const QByteArray &body)
{
    return statusLine + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

QByteArray length(qsizetype n)
{
    return "Content-Length: " + QByteArray::number(n) + "\r\n";
}

// A port nothing listens on.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. The server is destroyed on return, which closes the
    // port again, so a connection to the returned number is refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Every file under the folder, relative to it.
[[maybe_unused]] QStringList allFiles(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}
}

class DownloadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        App().MudList = {MudEntry{QStringLiteral("Quiet Hills"), QStringLiteral("127.0.0.1"), 4000, true, true, true, true}};
        App().CurrentMud = 0;
        // Only the mud's own folder is made. The transfer tests rely on the downloader to add
        // "sounds" below it.
        QDir().mkpath(app->path(QStringLiteral("Quiet Hills")));
    }
    void cleanup()
    {
        // Some tests shorten the timeout to 400 ms. It is set back here, even after a failed test,
        // so that it can't cut off a transfer in the next one.
        Inet::SetIdleTimeoutMs(30000);
        // Download windows left open by a test are deleted while the temporary application still
        // exists; app.reset() must come after them.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmDownload *>(w))
                delete w;
        }
        app.reset();
    }

    void fileNameFromUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "http://h/sounds/rain.wav" << "rain.wav";
        QTest::newRow("port") << "http://127.0.0.1:80/a.b" << "a.b";
        QTest::newRow("http:// alone") << "http://" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one character") << "h" << "";
        QTest::newRow("uppercase scheme") << "HTTP://h/rain.wav" << "";
        QTest::newRow("https") << "https://h/rain.wav" << "";
        QTest::newRow("no dot") << "http://h/rain" << "";
        QTest::newRow("dot only last") << "http://h/rain." << "";
        QTest::newRow("ends in /") << "http://h/dir/" << "";
        QTest::newRow("last part ..") << "http://h/a/.." << "..";
        QTest::newRow("host only") << "http://rain.wav" << "rain.wav";
        QTest::newRow("dot first") << "http://h/.x" << ".x";
    }
    void fileNameFromUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(DownLoad::FileNameFromUrl(url), name);
    }

    // Markers before, the slot taken, markers and highest index after.
    void takeSlot_data()
    {
        QTest::addColumn<QList<qint16>>("before");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QList<qint16>>("after");
        using L = QList<qint16>;
        // 1 marks a busy slot and 0 a free one. The slot taken is still 0 afterwards: taking it
        // only chooses the number and sizes the list, and doesn't mark it busy.
        QTest::newRow("fresh") << L{0} << 0 << L{0};
        QTest::newRow("0 busy") << L{1} << 1 << L{1, 0};
        QTest::newRow("lowest free") << L{1, 0, 1} << 1 << L{1, 0, 1};
        // Free slots behind the highest busy one are dropped: of {1, 0, 0, 0} only slot 0 is busy,
        // so the list is cut to {1, 0} and slot 1 is taken.
        QTest::newRow("shrinks to the highest busy") << L{1, 0, 0, 0} << 1 << L{1, 0};
        QTest::newRow("all free shrinks to 0") << L{0, 0, 0} << 0 << L{0};
        QTest::newRow("all busy grows") << L{1, 1, 1} << 3 << L{1, 1, 1, 0};
        // The parentheses matter: L(n, 1) is a list of n ones, while L{n, 1} would be a list of
        // two numbers.
        QTest::newRow("the last slot") << L(DownLoad::kDownloadSlots - 1, 1) << DownLoad::kDownloadSlots - 1
                                       << (L(DownLoad::kDownloadSlots - 1, 1) << 0);
        // At the limit the list must not grow any further; -1 says that no slot is to be had.
        QTest::newRow("every slot busy: none") << L(DownLoad::kDownloadSlots, 1) << -1 << L(DownLoad::kDownloadSlots, 1);
    }
    void takeSlot()
    {
        QFETCH(QList<qint16>, before);
        QFETCH(int, slot);
        QFETCH(QList<qint16>, after);
        ApplicationState &a = App();
        // Markers, windows and the highest index describe the same slots and have to agree in
        // size. The test sets them up in step and checks afterwards that they still are.
        a.DownloadSlotUsed = before;
        a.DownloadWindows.resize(before.size());
        a.DownloadSlotMax = qint16(before.size() - 1);
        QCOMPARE(DownLoad::TakeDownloadSlot(), slot);
        QCOMPARE(a.DownloadSlotUsed, after);
        QCOMPARE(a.DownloadWindows.size(), after.size());
        QCOMPARE(int(a.DownloadSlotMax), int(after.size() - 1));
    }

    // One transfer against a loopback server: what the component reports and what it leaves on disk.
    void transfer_data()
    {
        // Null and empty differ here: QByteArray() means that no server listens, QByteArray("")
        // that a server accepts the connection and stays silent.
        QTest::addColumn<QByteArray>("raw");  // the server's whole answer; empty: nothing listens
        QTest::addColumn<bool>("holdOpen");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("progress");
        QTest::addColumn<bool>("complete");
        // What DownloadFile returns, which doesn't mean that a file arrived: it is also true for
        // answers turned down at the headers, such as a 404. The completion count and the file
        // tell whether the download worked.
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("file");  // empty: no file left
        const QByteArray body = pattern(5000);
        // Percentages after each 1024-byte chunk, rounded to the nearest: 1024 of 5000 is 20.48,
        // so 20; 2048 is 40.96, so 41; then 61, 82 and, with the last 904 bytes, 100. One more
        // report follows at the end, hence the second 100.
        const QStringList fiveChunks{"20", "41", "61", "82", "100", "100"};
        const QString reset = QStringLiteral("The connection with the server was reset.");
        const QString unsized = QStringLiteral("The server did not give the file's length, so a cut transfer cannot be told from a whole one.");
        QTest::newRow("200") << answer("HTTP/1.1 200 OK", length(5000), body) << false << QStringList()
                             << fiveChunks << true << true << body;
        QTest::newRow("206") << answer("HTTP/1.1 206 Partial Content", length(5000) + "Content-Range: bytes 0-4999/5000\r\n", body)
                             << false << QStringList() << fiveChunks << true << true << body;
        QTest::newRow("exactly one chunk") << answer("HTTP/1.1 200 OK", length(1024), body.left(1024)) << false
                                           << QStringList() << QStringList{"100", "100"} << true << true
                                           << body.left(1024);
        QTest::newRow("204") << answer("HTTP/1.1 204 No Content", "", "") << false
                             << QStringList{"Nothing to download!"} << QStringList() << false << true << QByteArray();
        QTest::newRow("401") << answer("HTTP/1.1 401 Unauthorized", length(0), "") << false
                             << QStringList{"Authorization failed!"} << QStringList() << false << true << QByteArray();
        // The server's port is known only when the test runs, so the row holds a placeholder that
        // transfer() replaces with the real URL.
        QTest::newRow("404") << answer("HTTP/1.1 404 Not Found", length(9), "not found") << false
                             << QStringList{"The file, \"%URL%\" was not found!"} << QStringList() << false << true
                             << QByteArray();
        QTest::newRow("other status") << answer("HTTP/1.1 503 Service Unavailable", length(0), "") << false
                                      << QStringList{"The server returned the following response:\r\rHTTP/1.1 503 Service Unavailable\r"}
                                      << QStringList() << false << true << QByteArray();
        QTest::newRow("no connection") << QByteArray() << false << QStringList{"Cannot establish connection."}
                                       << QStringList() << false << true << QByteArray();
        // Its end could not be told from a cut: refused (see bodyWithoutLength).
        QTest::newRow("no Content-Length") << answer("HTTP/1.1 200 OK", "", body) << false << QStringList{unsized}
                                           << QStringList() << false << true << QByteArray();
        // 3000 of 5000 bytes arrive: 20, 41 and 60 percent, and 60 again in the closing report.
        // The count falls short of the announced length, so the partial file is removed.
        QTest::newRow("body shorter") << answer("HTTP/1.1 200 OK", length(5000), body.left(3000)) << false
                                      << QStringList{reset} << QStringList{"20", "41", "60", "60"} << false << false
                                      << QByteArray();
        // Bytes past the announced length are not part of the answer: the file stops at the announced size.
        QTest::newRow("bytes after the body") << answer("HTTP/1.1 200 OK", length(3000), body) << false
                                              << QStringList() << QStringList{"34", "68", "100", "100"} << true
                                              << true << body.left(3000);
        // A chunked body carries on past the length it announced: cut there, and counted as broken.
        QByteArray chunked;
        // Chunk sizes are written in hexadecimal, as HTTP requires: 1000 bytes are announced as
        // "3e8". The zero-length chunk added after the loop ends the body.
        for (qsizetype at = 0; at < body.size(); at += 1000)
            chunked += QByteArray::number(1000, 16) + "\r\n" + body.mid(at, 1000) + "\r\n";
        chunked += "0\r\n\r\n";
        // Two chunks of 1024 fit into the announced 3000 bytes (34 and 68 percent). The data that
        // goes past the length breaks the transfer off, so neither 100 nor a closing report is
        // seen.
        QTest::newRow("body longer than announced")
            << answer("HTTP/1.1 200 OK", length(3000) + "Transfer-Encoding: chunked\r\n", chunked) << false
            << QStringList{reset} << QStringList{"34", "68"} << false << false << QByteArray();
        // The connection stays open after 2048 bytes, so it is the idle timeout that ends the
        // transfer. The last 41 is the closing report.
        QTest::newRow("stalls in the body") << answer("HTTP/1.1 200 OK", length(5000), body.left(2048)) << true
                                            << QStringList{reset} << QStringList{"20", "41", "41"} << false << false
                                            << QByteArray();
        // Like every failure before the body: nothing announced, nothing received, so the counts agree.
        // Far more than any disk holds: refused before anything is written.
        QTest::newRow("not enough free space")
            << answer("HTTP/1.1 200 OK", length(Q_INT64_C(4000000000000000000)), body) << false
            << QStringList{"There is not enough free space on disk for this file."} << QStringList() << false << false
            << QByteArray();
        // With no status line received there is nothing to count, so the result is true as for the
        // other early failures, although the error is the same reset as for a stalled body.
        QTest::newRow("stalls before the headers") << QByteArray("") << true << QStringList{reset} << QStringList()
                                                   << false << true << QByteArray();
    }
    void transfer()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, holdOpen);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, progress);
        QFETCH(bool, complete);
        QFETCH(bool, result);
        QFETCH(QByteArray, file);
        // Short enough to keep the stalling rows quick; the timeout is what ends them.
        Inet::SetIdleTimeoutMs(400);
        HttpServer server;
        server.raw = raw;
        server.holdOpen = holdOpen;
        // isEmpty() is true for a null array too, so null is sorted out first. In that case the
        // URL points at a closed port and the server isn't used.
        server.silent = raw.isNull() ? false : raw.isEmpty();
        const QString host = raw.isNull() ? QStringLiteral("127.0.0.1:%1").arg(closedPort()) : server.hostAndPort();
        const QString url = QStringLiteral("http://") + host + QStringLiteral("/sounds/rain.wav");
        const QString destination = app->path(QStringLiteral("Quiet Hills/sounds/rain.wav"));

        FileDownloader d;
        QStringList gotErrors, gotProgress;
        int completions = 0;
        // The downloader is called directly and not through a window, so these connections are the
        // only record of what it reported.
        connect(&d, &FileDownloader::DownloadErrors, this, [&](const QString &e) { gotErrors << e; });
        connect(&d, &FileDownloader::DownloadProgress, this, [&](const QString &p) { gotProgress << p; });
        connect(&d, &FileDownloader::DowloadComplete, this, [&] { ++completions; });
        const bool got = d.DownloadFile(url, destination, QString(), QString());

        errors.replaceInStrings(QStringLiteral("%URL%"), url);
        QCOMPARE(gotErrors, errors);
        QCOMPARE(gotProgress, progress);
        QCOMPARE(completions, complete ? 1 : 0);
        // Looked at after the call has returned: a failed transfer may leave no partial file under
        // the final name.
        QCOMPARE(QFileInfo::exists(destination), !file.isEmpty());
        if (!file.isEmpty())
            QCOMPARE(app->read(QStringLiteral("Quiet Hills/sounds/rain.wav")), file);
        // The request asks for the range from byte 0 on, which is why a 206 answer counts as
        // success beside a 200. When nothing listens there is no request to look at.
        if (!raw.isNull())
            QVERIFY(server.requests.value(0).contains("\r\nRange: bytes=0-\r\n"));
        QCOMPARE(got, result);
    }

    // A body without a length cannot be told whole from cut: the HTTP stack reports a reset, or a
    // chunked body closed before its last piece when the cut arrives with the rest of the answer, as
    // a normal end. Refused before anything is written, however it ends.
    void bodyWithoutLength_data()
    {
        QTest::addColumn<QByteArray>("raw");
        // The same missing length is tried with different endings, because the outcome must not
        // depend on how the connection closes.
        QTest::addColumn<int>("end");  // 0: closed, 1: reset, 2: held open (stalls)
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("file");
        const QByteArray body = pattern(5000);
        QByteArray chunked;
        for (qsizetype at = 0; at < body.size(); at += 1000)
            chunked += QByteArray::number(1000, 16) + "\r\n" + body.mid(at, 1000) + "\r\n";
        const QByteArray te = "Transfer-Encoding: chunked\r\n";
        const QString unsized = QStringLiteral("The server did not give the file's length, so a cut transfer cannot be told from a whole one.");
        QTest::newRow("chunked") << answer("HTTP/1.1 200 OK", te, chunked + "0\r\n\r\n") << 0 << unsized << QByteArray();
        QTest::newRow("206 chunked") << answer("HTTP/1.1 206 Partial Content", te, chunked + "0\r\n\r\n") << 0
                                     << unsized << QByteArray();
        QTest::newRow("chunked, closed before its last piece") << answer("HTTP/1.1 200 OK", te, chunked) << 0 << unsized
                                                               << QByteArray();
        QTest::newRow("chunked, reset") << answer("HTTP/1.1 200 OK", te, chunked) << 1 << unsized << QByteArray();
        QTest::newRow("plain, closed") << answer("HTTP/1.1 200 OK", "", body) << 0 << unsized << QByteArray();
        QTest::newRow("plain, reset") << answer("HTTP/1.1 200 OK", "", body.left(3000)) << 1 << unsized << QByteArray();
        QTest::newRow("plain, stalls") << answer("HTTP/1.1 200 OK", "", body) << 2 << unsized << QByteArray();
    }
    void bodyWithoutLength()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, end);
        QFETCH(QString, error);
        QFETCH(QByteArray, file);
        Inet::SetIdleTimeoutMs(400);
        HttpServer server;
        server.raw = raw;
        // At most one of the two flags is set; with end at 0 the server simply closes after its
        // answer.
        server.resetAfter = end == 1;
        server.holdOpen = end == 2;
        const QString url = QStringLiteral("http://%1/rain.wav").arg(server.hostAndPort());
        const QString destination = app->path(QStringLiteral("Quiet Hills/sounds/rain.wav"));
        FileDownloader d;
        QStringList errors, progress;
        int completions = 0;
        connect(&d, &FileDownloader::DownloadErrors, this, [&](const QString &e) { errors << e; });
        connect(&d, &FileDownloader::DownloadProgress, this, [&](const QString &p) { progress << p; });
        connect(&d, &FileDownloader::DowloadComplete, this, [&] { ++completions; });
        QVERIFY(d.DownloadFile(url, destination, QString(), QString()));  // refused at the headers, as early failures are
        QCOMPARE(errors, QStringList{error});
        QCOMPARE(completions, 0);
        // No progress at all shows that the refusal comes before the first chunk is counted, not
        // after some of the body was taken.
        QVERIFY(progress.isEmpty());
        QVERIFY(!QFileInfo::exists(destination));
        QVERIFY(file.isEmpty());
    }

    // The largest sound file, from the settings store.
    void soundFileLimitSetting_data()
    {
        // A bare number counts as megabytes, and a KB or MB ending is accepted in either case with
        // spaces around it: "64kb" is 64 * 1024 = 65536 bytes. Zero, negative, fractional,
        // unreadable and enormous values fall back to 16 MB and are not clamped.
        QTest::addColumn<QString>("stored");  // "<none>": not stored
        QTest::addColumn<qint64>("bytes");
        const qint64 mb = 1024 * 1024;
        QTest::newRow("not stored: 16 MB") << "<none>" << 16 * mb;
        QTest::newRow("megabytes") << "40" << 40 * mb;
        QTest::newRow("megabytes named") << " 2 MB " << 2 * mb;
        QTest::newRow("kilobytes") << "512 KB" << 512 * 1024LL;
        QTest::newRow("kilobytes, lower case") << "64kb" << 64 * 1024LL;
        QTest::newRow("zero") << "0" << 16 * mb;
        QTest::newRow("negative") << "-3" << 16 * mb;
        QTest::newRow("not a number") << "lots" << 16 * mb;
        QTest::newRow("a fraction") << "1.5" << 16 * mb;
        QTest::newRow("past a terabyte") << "99999999999999" << 16 * mb;
    }
    void soundFileLimitSetting()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, bytes);
        // The marker leaves the setting unwritten, which is a different case from storing an empty
        // text.
        if (stored != u"<none>")
            MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("SoundFileLimit"), stored);
        QCOMPARE(DownLoad::SoundFileLimit(), bytes);
    }

    // A file past the limit is not fetched: an announced size over it is refused before any of the
    // body is read (the server holds the connection open, so only the limit can end it).
    void sizeLimit_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("holdOpen");
        QTest::addColumn<QString>("error");  // empty: complete
        QTest::addColumn<QStringList>("progress");
        // The limit itself is still allowed: 65536 announced bytes are fetched and 65537 are
        // refused.
        const qint64 limit = 64 * 1024;
        const QByteArray body = pattern(int(limit));
        const QString tooLarge = QStringLiteral("The file is larger than the limit of 64 KB.");
        // Only the first reports are listed, since 64 chunks would make a long row: 1024 of 65536
        // is 1.56 percent, so 2; then 3.13, so 3; and 4.69, so 5.
        QTest::newRow("announced at the limit") << answer("HTTP/1.1 200 OK", length(limit), body) << false << QString()
                                                << QStringList{"2", "3", "5"};
        QTest::newRow("announced one byte over") << answer("HTTP/1.1 200 OK", length(limit + 1), body + "x") << false
                                                 << tooLarge << QStringList();
        // The size is beyond 32 bits, so the announced length has to be held and compared as a
        // 64-bit number.
        QTest::newRow("announced far over, never sent")
            << answer("HTTP/1.1 200 OK", length(Q_INT64_C(10000000000)), "") << true << tooLarge << QStringList();
    }
    void sizeLimit()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, holdOpen);
        QFETCH(QString, error);
        QFETCH(QStringList, progress);
        HttpServer server;
        server.raw = raw;
        server.holdOpen = holdOpen;
        const QString destination = app->path(QStringLiteral("Quiet Hills/sounds/rain.wav"));
        FileDownloader d;
        // Set on the object itself; the stored setting plays no part here. The next test covers
        // the way from the setting to the downloader.
        d.SizeLimit = 64 * 1024;
        QStringList errors, gotProgress;
        connect(&d, &FileDownloader::DownloadErrors, this, [&](const QString &e) { errors << e; });
        connect(&d, &FileDownloader::DownloadProgress, this, [&](const QString &p) { gotProgress << p; });
        d.DownloadFile(QStringLiteral("http://%1/rain.wav").arg(server.hostAndPort()), destination, QString(), QString());
        QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
        // Compares only as many reports as the row lists.
        QCOMPARE(gotProgress.mid(0, progress.size()), progress);
        QCOMPARE(QFileInfo::exists(destination), error.isEmpty());
        if (error.isEmpty())
            QCOMPARE(app->read(QStringLiteral("Quiet Hills/sounds/rain.wav")).size(), 64 * 1024);
    }

    // The download starter applies the stored limit: the player is told, and nothing is left.
    void storedLimitStopsADownload()
    {
        // 8 KB is 8192 bytes: the first file, of 9000 bytes, is over the limit, and the second, of
        // exactly 8192, just fits.
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("SoundFileLimit"),
                               QStringLiteral("8 KB"));
        HttpServer server;
        server.body = pattern(9000);
        QDir().mkpath(app->path(QStringLiteral("Quiet Hills/sounds")));
        QVERIFY(DownLoad::StartSoundDownload(QStringLiteral("http://%1/big.wav").arg(server.hostAndPort())));
        // StartSoundDownload returns while the transfer is still under way. The wait runs the
        // event loop, which the transfer needs, until no download is running.
        QVERIFY(QTest::qWaitFor([] { return DownLoad::RunningDownloads() == 0; }, 20000));
        QCOMPARE(app->messages, QStringList{QStringLiteral("The file is larger than the limit of 8 KB.")});
        QVERIFY(!QFileInfo::exists(app->path(QStringLiteral("Quiet Hills/sounds/big.wav"))));
        // A second download after the refused one also shows that the refusal doesn't block later
        // downloads.
        server.body = pattern(8192);
        QVERIFY(DownLoad::StartSoundDownload(QStringLiteral("http://%1/fits.wav").arg(server.hostAndPort())));
        QVERIFY(QTest::qWaitFor([] { return DownLoad::RunningDownloads() == 0; }, 20000));
        QCOMPARE(app->read(QStringLiteral("Quiet Hills/sounds/fits.wav")), server.body);
        DownLoad::CloseDownloadWindows();
    }

    // A server that announces 1 GB and sends at full speed: the download holds little in memory,
    // writing as it reads, and the call ends when the server stops.
    void fastHugeBodyHoldsLittle()
    {
        if (HeapInUse() < 0)
            QSKIP("the heap in use cannot be told here");
        const QString destination = app->path(QStringLiteral("Quiet Hills/sounds/rain.wav"));
        QDir().mkpath(app->path(QStringLiteral("Quiet Hills/sounds")));
        // The downloader refuses a file for which the disk has no room. Without this check a full
        // disk would end the test with the wrong error before any data flowed.
        if (FileDownloader::GetFreeSpace(destination) < 2e9)
            QSKIP("less than 2 GB free for the announced file");
        // 268435456 bytes, a quarter of the announced 1 GB. The transfer must therefore end as a
        // broken one, and a body kept in memory would stand out clearly.
        const qint64 sending = 256 << 20;
        StreamServer server("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\nConnection: close\r\n\r\n", sending);
        FileDownloader d;
        QStringList errors;
        const qint64 before = HeapInUse();
        qint64 most = before;
        int chunks = 0;
        connect(&d, &FileDownloader::DownloadErrors, this, [&](const QString &e) { errors << e; });
        // Counted by chunks, not by time: the same points whatever the machine's speed.
        connect(&d, &FileDownloader::DownloadProgress, this, [&] {
            // At 1024 bytes a chunk the heap is measured once every 512 KB, about 512 times over
            // the 256 MB sent. Measuring at every chunk would slow the test down for little gain.
            if (++chunks % 512 == 0)
                most = std::max(most, HeapInUse());
        });
        QVERIFY(!d.DownloadFile(QStringLiteral("http://%1/rain.wav").arg(server.hostAndPort()), destination, QString(),
                                QString()));
        // Everything was accepted from the server, so the low memory use below can't be due to a
        // transfer that ended early.
        QCOMPARE(server.sent(), sending);
        // 256 MB make 262144 chunks, and at least half of them, 131072, must have been reported.
        QVERIFY(chunks >= sending / 1024 / 2);  // read on to about the end (what a closing server leaves may go)
        QCOMPARE(errors, QStringList{QStringLiteral("The connection with the server was reset.")});
        QVERIFY(!QFileInfo::exists(destination));
        // The shift binds tighter than the comparison, so the bound is 64 MB above the starting
        // level, a quarter of what was sent.
        QVERIFY2(most - before < 64 << 20, qPrintable(QStringLiteral("%1 MB more").arg((most - before) >> 20)));
    }

    void writeFailures_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("error");
        // Both "Nowhere" and "sounds" are missing. The downloader makes just the last folder, so
        // the path can't be completed and error 76 is reported.
        QTest::newRow("only the last folder level is made") << "Nowhere/sounds/rain.wav"
                                                          << "Cannot write file to disk.\r\rError 76: Path not found";
        QTest::newRow("a folder in the file's place") << "Quiet Hills/sounds/taken.wav"
                                                      << "Cannot write file to disk.\r\rError 75: Path/File access error";
    }
    void writeFailures()
    {
        QFETCH(QString, destination);
        QFETCH(QString, error);
        // Makes a folder named like the destination file of the second row, so opening it for
        // writing fails. It also creates "sounds", which leaves the name clash as that row's only
        // obstacle.
        QDir().mkpath(app->path(QStringLiteral("Quiet Hills/sounds/taken.wav")));
        HttpServer server;
        server.body = pattern(2000);
        FileDownloader d;
        QStringList gotErrors;
        connect(&d, &FileDownloader::DownloadErrors, this, [&](const QString &e) { gotErrors << e; });
        QVERIFY(!d.DownloadFile(QStringLiteral("http://%1/rain.wav").arg(server.hostAndPort()), app->path(destination),
                                QString(), QString()));
        QCOMPARE(gotErrors, QStringList{error});
        // A write failure also sets the cancel flag, which a caller can read after the call.
        QVERIFY(d.CancelRequested);
        // A failed path may not leave a half-made folder behind.
        QVERIFY(!QFileInfo::exists(app->path(QStringLiteral("Nowhere"))));
    }

    // Redirects go on to web addresses only, five at most.
    void redirects_data()
    {
        QTest::addColumn<int>("hops");          // servers that redirect, one to the next
        QTest::addColumn<QString>("location");  // where the last one sends; %B% is the server with the file
        QTest::addColumn<QStringList>("errors");
        // A redirect that isn't followed is reported like any other unexpected status, with the
        // status line of the answer that asked for it.
        const QStringList refused{"The server returned the following response:\r\rHTTP/1.1 302 Found\r"};
        QTest::newRow("to another web server") << 1 << "http://%B%/x/rain.wav" << QStringList();
        QTest::newRow("five") << 5 << "http://%B%/x/rain.wav" << QStringList();
        // Five redirects are followed. The sixth answer is again a 302, and that is the one
        // reported.
        QTest::newRow("six") << 6 << "http://%B%/x/rain.wav" << refused;
        QTest::newRow("to a local file") << 1 << "file:///etc/hostname" << refused;
        QTest::newRow("to another scheme") << 1 << "ftp://%B%/rain.wav" << refused;
    }
    void redirects()
    {
        QFETCH(int, hops);
        QFETCH(QString, location);
        QFETCH(QStringList, errors);
        HttpServer target;
        target.body = pattern(3000);
        location.replace(QStringLiteral("%B%"), target.hostAndPort());
        std::vector<std::unique_ptr<HttpServer>> chain(hops);
        // Built from the last server to the first, because each answer needs the address of the
        // next server, which exists only once that server does. With two hops, chain[1] sends to
        // the row's location and chain[0] to chain[1].
        for (int i = hops - 1; i >= 0; --i) {
            chain[i] = std::make_unique<HttpServer>();
            const QString to = i == hops - 1 ? location : QStringLiteral("http://%1/hop/rain.wav").arg(chain[i + 1]->hostAndPort());
            chain[i]->raw = answer("HTTP/1.1 302 Found", "Location: " + to.toLatin1() + "\r\n" + length(0), "");
        }
        const QString destination = app->path(QStringLiteral("Quiet Hills/sounds/rain.wav"));
        FileDownloader d;
        QStringList gotErrors;
        int completions = 0;
        connect(&d, &FileDownloader::DownloadErrors, this, [&](const QString &e) { gotErrors << e; });
        connect(&d, &FileDownloader::DowloadComplete, this, [&] { ++completions; });
        // The return value is left unchecked; errors, completions, the file and the requests seen
        // by the target decide.
        d.DownloadFile(QStringLiteral("http://%1/rain.wav").arg(chain[0]->hostAndPort()), destination, QString(), QString());
        QCOMPARE(gotErrors, errors);
        QCOMPARE(completions, errors.isEmpty() ? 1 : 0);
        QCOMPARE(QFileInfo::exists(destination), errors.isEmpty());
        // The target must be asked exactly once when the redirects are followed, and not at all
        // when one is refused.
        QCOMPARE(target.requests.size(), errors.isEmpty() ? 1 : 0);
    }
};
TW_REGISTER_TEST(DownloadTest)
#include "DownloadTest.moc"
