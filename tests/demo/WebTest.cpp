/*
 * Checks the demo game's web server by what a client gets back over the network. One server
 * process, started with the test object, serves all the tests, and the last slot checks that it is
 * still running. Each raw request goes through ask(), which opens a connection of its own, reads
 * until the server closes it and splits what came into a Reply. The data slots supply the rows for
 * the tests they are named after. The version test leaves the raw socket aside and fetches through
 * the client's own Inet and UpdateCheck code.
 */
#include "DemoServer.h"
#include "TestRunner.h"

#include "extras/UpdateCheck.h"
#include "net/Inet.h"

#include <QTest>
#include <QtEndian>

// The web side of twdemo: raw requests and their answers, and the client's own fetch of its version.
class WebTest : public QObject {
    Q_OBJECT

    DemoServer m_server;

    // A status of 0 means that no connection was made or that no readable status line came back.
    struct Reply {
        int status = 0;
        QByteArray head, body;
    };
    // Sends the pieces in order over a new connection. The answer is taken apart only after the
    // wait for the server to close, so the body is whatever came, whatever length the head
    // declares.
    Reply ask(const QList<QByteArray> &pieces)
    {
        Peer p;
        if (!p.connectTo(m_server.webPort))
            return {};
        for (const QByteArray &piece : pieces) {
            p.send(piece);
            // Writes this piece out before the next is queued; otherwise the pieces could leave as
            // one block and a split head would not be tried.
            p.socket.waitForBytesWritten(1000);
        }
        p.waitForClose();
        Reply r;
        const qsizetype split = p.received.indexOf("\r\n\r\n");
        r.head = p.received.left(split);
        // Without this check a missing blank line, a split of -1, would make the body begin at
        // byte 3.
        r.body = split < 0 ? QByteArray() : p.received.mid(split + 4);
        // "HTTP/1.1 " is nine characters long, so the three digits of the status begin at offset
        // 9.
        r.status = r.head.mid(9, 3).toInt();
        return r;
    }
    // Finds the first line with this name, spelt in the same case and followed by a colon and a
    // space. Trimming drops the \r left by splitting at \n. A missing header gives an empty value,
    // which reads as 0 when taken as a number.
    static QByteArray header(const Reply &r, const QByteArray &name)
    {
        for (const QByteArray &line : r.head.split('\n'))
            if (line.startsWith(name + ": "))
                return line.mid(name.size() + 2).trimmed();
        return {};
    }

private slots:
    void initTestCase() { QVERIFY(m_server.started()); }
    // A request that brought the server down, the malformed ones included, shows here even if its
    // own answer looked right.
    void cleanupTestCase() { QCOMPARE(m_server.process.state(), QProcess::Running); }

    // The type must match exactly, while the body is checked by its start and by one piece within
    // it. An empty inBody asks for nothing, since every byte array contains the empty one.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("bodyStart");
        QTest::addColumn<QByteArray>("inBody");
        const QByteArray html = "text/html; charset=utf-8";
        QTest::newRow("home") << QByteArray("GET / HTTP/1.1\r\nHost: localhost:1235\r\n\r\n") << 200 << html
                              << QByteArray("<!DOCTYPE html>") << QByteArray("port <code>1234</code>");
        QTest::newRow("rooms") << QByteArray("GET /rooms.html HTTP/1.0\r\n\r\n") << 200 << html << QByteArray("<!DOCTYPE")
                               << QByteArray("<b>The Painted Gallery</b>");
        // Two variations in one row: a query after the path must not change the page found, and
        // bare \n line ends must close the head as well.
        QTest::newRow("commands") << QByteArray("GET /commands.html?x=1 HTTP/1.1\n\n") << 200 << html
                                  << QByteArray("<!DOCTYPE") << QByteArray("<code>flood</code>");
        QTest::newRow("sound list") << QByteArray("GET /sounds/ HTTP/1.1\r\n\r\n") << 200 << html << QByteArray("<!DOCTYPE")
                                    << QByteArray("href=\"/sounds/tavern.mid\"");
        QTest::newRow("wav") << QByteArray("GET /sounds/bell.wav HTTP/1.1\r\n\r\n") << 200 << QByteArray("audio/wav")
                             << QByteArray("RIFF") << QByteArray("WAVEfmt ");
        QTest::newRow("midi") << QByteArray("GET /sounds/tavern.mid HTTP/1.1\r\n\r\n") << 200 << QByteArray("audio/midi")
                              << QByteArray("MThd") << QByteArray("MTrk");
        QTest::newRow("version") << QByteArray("GET /client/clientver.txt HTTP/1.1\r\n\r\n") << 200
                                 << QByteArray("text/plain") << QByteArray("2.1") << QByteArray();
        QTest::newRow("missing") << QByteArray("GET /sounds/thunder.wav HTTP/1.1\r\n\r\n") << 404
                                 << QByteArray("text/plain; charset=utf-8") << QByteArray("404") << QByteArray();
        QTest::newRow("outside") << QByteArray("GET /../../etc/passwd HTTP/1.1\r\n\r\n") << 404
                                 << QByteArray("text/plain; charset=utf-8") << QByteArray("404") << QByteArray();
        QTest::newRow("post") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405
                              << QByteArray("text/plain; charset=utf-8") << QByteArray("405") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x01\x02\xff hello\r\n\r\n") << 400
                                 << QByteArray("text/plain; charset=utf-8") << QByteArray("400") << QByteArray();
        // The blank line that ends a head is never sent, so the server has to answer on size
        // alone, here after at most 12019 bytes.
        QTest::newRow("huge head") << "GET / HTTP/1.1\r\nX: " + QByteArray(12000, 'a') << 431
                                   << QByteArray("text/plain; charset=utf-8") << QByteArray("431") << QByteArray();
    }
    void answers()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, bodyStart);
        QFETCH(QByteArray, inBody);
        const Reply r = ask({request});
        QCOMPARE(r.status, status);
        QCOMPARE(header(r, "Content-Type"), type);
        // A missing length reads as 0 and so fails for any answer that has a body.
        QCOMPARE(header(r, "Content-Length").toLongLong(), r.body.size());
        QVERIFY(r.body.startsWith(bodyStart));
        QVERIFY(r.body.contains(inBody));
    }

    // A head that comes in pieces is waited for; HEAD gets the length without the body.
    void piecesAndHead()
    {
        // The cuts fall inside the path and between the \r and \n of a line end, so neither may be
        // taken for complete too early.
        const Reply slow = ask({"GET /sounds/chi", "me.wav HTTP/1.1\r\nHost: x\r", "\n\r\n"});
        QCOMPARE(slow.status, 200);
        QVERIFY(slow.body.startsWith("RIFF"));
        const Reply head = ask({"HEAD /sounds/chime.wav HTTP/1.1\r\n\r\n"});
        QCOMPARE(head.status, 200);
        // The body of the GET above is the measure for the length that HEAD declares.
        QCOMPARE(header(head, "Content-Length").toLongLong(), slow.body.size());
        QVERIFY(head.body.isEmpty());
    }

    // Short 16-bit mono tones whose headers agree with their size.
    void wavFiles_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const char *n : {"bell.wav", "water.wav", "chime.wav", "sizzle.wav"})
            QTest::newRow(n) << QByteArray(n);
    }
    void wavFiles()
    {
        QFETCH(QByteArray, name);
        const QByteArray f = ask({"GET /sounds/" + name + " HTTP/1.1\r\n\r\n"}).body;
        // The readers below check no bounds; this guarantees the 44 header bytes they use.
        QVERIFY(f.size() > 44);
        const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(f.constData() + at); };
        const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(f.constData() + at); };
        QCOMPARE(f.mid(0, 4), QByteArray("RIFF"));
        // The RIFF size leaves out its own tag and size field, 8 bytes; the data size further down
        // leaves out the whole 44-byte header.
        QCOMPARE(u32(4), quint32(f.size() - 8));
        QCOMPARE(f.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u16(20), quint16(1));  // PCM
        QCOMPARE(u16(22), quint16(1));  // mono
        const quint32 rate = u32(24);
        QCOMPARE(u16(34), quint16(16));
        QCOMPARE(f.mid(36, 4), QByteArray("data"));
        QCOMPARE(u32(40), quint32(f.size() - 44));
        // Each mono sample takes two bytes: at a rate of 22050, a file of 44144 bytes holds 44100
        // bytes of sound and lasts one second.
        const double seconds = double(f.size() - 44) / 2 / rate;
        QVERIFY(seconds > 0.3 && seconds < 3);
        qint16 loudest = 0;
        for (int at = 44; at + 1 < f.size(); at += 2)
            loudest = std::max<qint16>(loudest, qAbs(qFromLittleEndian<qint16>(f.constData() + at)));
        QVERIFY(loudest > 5000);  // heard, and never clipped past the 16-bit range
    }

    // One well-formed track of notes, closed by its end-of-track event.
    void midiFile()
    {
        const QByteArray f = ask({"GET /sounds/tavern.mid HTTP/1.1\r\n\r\n"}).body;
        // The length is given because the literal holds zero bytes, at which it would otherwise
        // end.
        QCOMPARE(f.left(8), QByteArray("MThd\0\0\0\6", 8));
        QCOMPARE(qFromBigEndian<quint16>(f.constData() + 10), quint16(1));  // one track
        QCOMPARE(f.mid(14, 4), QByteArray("MTrk"));
        // The track's data begins at 22, after the 14-byte file header and the track's own 8 bytes
        // of tag and length. Equality means that nothing follows the track.
        QCOMPARE(qsizetype(qFromBigEndian<quint32>(f.constData() + 18)), f.size() - 22);
        QVERIFY(f.endsWith(QByteArray("\xff\x2f\x00", 3)));
        // Counts raw bytes without parsing events, so notes written with running status, which
        // leave this byte out, would not add to the count.
        QVERIFY(f.count(char(0x90)) >= 16);  // note-ons on the tune's channel
    }

    // The client's own fetch reads the number of this very build: the update check stays quiet.
    void versionFileSaysNothingNew()
    {
        Inet inet;
        const QByteArray body =
            inet.OpenURL("http://127.0.0.1:" + QString::number(m_server.webPort) + "/client/clientver.txt", 5000,
                         UpdateCheck::kMaxBodyBytes);
        const auto remote = UpdateCheck::ReadRemoteVersion(body);
        QVERIFY(remote);
        QCOMPARE(*remote, UpdateCheck::OwnVersionNumber());
        // The server's log confirms that the number came from this server over HTTP.
        QVERIFY(m_server.waitForOutput("web GET /client/clientver.txt HTTP/1.1: 200\n"));
    }
};

TW_REGISTER_TEST(WebTest)
#include "WebTest.moc"
