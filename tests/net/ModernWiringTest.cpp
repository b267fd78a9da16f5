#include "../shell/MainFixture.h"
#include "TestCertificates.h"
#include "TestRunner.h"

#include "app/Globals.h"
#include "config/MRegistry.h"
#include "config/ServerSettings.h"
#include "net/CertificateTrust.h"
#include "net/Session.h"
#include "net/Connection.h"
#include "net/Incoming.h"
#include "net/StreamState.h"
#include "term/WindowSize.h"

#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTest>

#include <zlib.h>

namespace {
constexpr char IAC = char(255), SB = char(250), SE = char(240), WILL = char(251), DO = char(253), WONT = char(252),
               GA = char(249), EOR = char(239);

QByteArray bytes(std::initializer_list<char> b)
{
    return QByteArray(b.begin(), qsizetype(b.size()));
}

// A whole zlib stream of the text, as a server compresses it.
QByteArray deflated(const QByteArray &text)
{
    uLongf size = compressBound(uLong(text.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(text.constData()),
              uLong(text.size()), 6);
    out.resize(qsizetype(size));
    return out;
}

const QByteArray kStart = bytes({IAC, SB, 86, IAC, SE});

// A MUD on 127.0.0.1 that speaks TLS from the first byte with the given certificate.
class TlsMud : public QTcpServer {
public:
    explicit TlsMud(const TestCertificates::Made &made) : m_made(made) { listen(QHostAddress::LocalHost, 0); }
    QSslSocket *client = nullptr;
    QByteArray got;
    QByteArray greeting = "Welcome, traveller.\r\n";

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *s = new QSslSocket(this);
        s->setSocketDescriptor(descriptor);
        s->setLocalCertificate(m_made.certificate);
        s->setPrivateKey(m_made.key);
        s->setPeerVerifyMode(QSslSocket::VerifyNone);
        connect(s, &QSslSocket::encrypted, s, [this, s] {
            client = s;
            s->write(greeting);
        });
        connect(s, &QSslSocket::readyRead, s, [this, s] { got += s->readAll(); });
        s->startServerEncryption();
    }

private:
    TestCertificates::Made m_made;
};
}

// The telnet options of a modern server and the secure connection, through the program's own road:
// the frame, the socket and the view, against MUDs on 127.0.0.1.
class ModernWiringTest : public QObject {
    Q_OBJECT

    QStringList m_questions;

    static bool receives(LoopbackMud &mud, QByteArray &got, const QByteArray &ending, int ms = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                got += mud.client->readAll();
                return got.endsWith(ending);
            },
            ms);
    }

    // Connects the selected MUD to a new loopback server.
    static bool reconnect(MainFixture &f, LoopbackMud &mud)
    {
        Q_UNUSED(f);
        if (Connection::InUse(Sessions::Current()))
            Globals::DisconnectFromMud();
        App().MudList.last().Port = mud.port();
        Globals::ConnectToMud();
        return QTest::qWaitFor([] { return Sessions::Current().IsConnected; }, 10000) && mud.waitClient();
    }

    // The view's text from this connection's first line on.
    static QString sinceConnect()
    {
        const QString v = MainFixture::viewText();
        return v.mid(v.lastIndexOf(QStringLiteral("Attempting connection to")));
    }

    static void useTriggers()
    {
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("hungry"), QStringLiteral("eat bread")},
                                       TriggerEntry{QStringLiteral("HP: 20>"), QStringLiteral("rest")},
                                       TriggerEntry{QStringLiteral("The end."), QStringLiteral("done")}};
    }

private slots:
    void init()
    {
        m_questions.clear();
    }
    void cleanup()
    {
        Globals::SetInputSink(nullptr);
    }

    // A compressed stream cut at every byte, from the offer through the start sequence, the body and
    // its end to the plain text after it: the view and the triggers' replies are those of the same text
    // sent plain.
    void compressedStreamCutAnywhere()
    {
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), true);
        useTriggers();
        const QByteArray head = bytes({IAC, WILL, 86}) + "Welcome\r\n";
        const QByteArray body = "\x1b[1;31mThe orc hits you.\x1b[0m\r\nA caf\xc3\xa9 sign.\r\nYou are hungry.\r\n"
                                "HP: 20>" + bytes({IAC, EOR}) + "\r\nThe orc flees.\r\n";
        const QByteArray tail = "After the stream.\r\nThe end.\r\n";
        const QByteArray compressed = head + kStart + deflated(body) + tail;

        // The same text, never compressed.
        LoopbackMud plainMud;
        QVERIFY(f.connectTo(plainMud));
        plainMud.send(head + body + tail);
        QByteArray expectedReplies;
        QVERIFY(receives(plainMud, expectedReplies, "done\r\n"));
        QTRY_VERIFY(sinceConnect().endsWith(QStringLiteral("The end.\n")));
        const QString expectedView = sinceConnect();
        QVERIFY2(expectedView.contains(QStringView(u"A caf\u00e9 sign.\nYou are hungry.\nHP: 20>\nThe orc flees.")),
                 qPrintable(expectedView));
        QCOMPARE(expectedReplies, bytes({IAC, DO, 86}) + "eat bread\r\nrest\r\ndone\r\n");

        for (qsizetype cut = 1; cut < compressed.size(); ++cut) {
            LoopbackMud mud;
            QVERIFY(reconnect(f, mud));
            mud.send(compressed.first(cut));
            QTest::qWait(2);  // the cut reaches the client as a block of its own
            mud.send(compressed.sliced(cut));
            QByteArray replies;
            QVERIFY2(receives(mud, replies, "done\r\n"), qPrintable(QString::number(cut)));
            QTRY_VERIFY(sinceConnect().endsWith(QStringLiteral("The end.\n")));
            QCOMPARE(replies, expectedReplies);
            QCOMPARE(sinceConnect(), expectedView);
        }
    }

    // A small compressed block that inflates to megabytes is shown whole, though nothing more comes
    // from the socket: the road keeps inflating what waits before reading again.
    void burstInflatedWhole()
    {
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), true);
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QByteArray text;
        int lines = 0;
        while (text.size() < 5 * 1024 * 1024)
            text += "The orc hits you, line " + QByteArray::number(lines++) + "\r\n";
        const QByteArray z = deflated(text);
        QVERIFY(z.size() < text.size() / 10);
        mud.send(kStart + z + "Plain again.\r\n");
        const QString last = QStringLiteral("line %1\nPlain again.\n").arg(lines - 1);
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(last), 60000);
        QVERIFY(Sessions::Current().IsConnected);
    }

    // A corrupt compressed stream ends the connection with the reason; nothing of it is shown, and the
    // next connection starts plain.
    void corruptStreamEndsTheConnection()
    {
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), true);
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QByteArray bad = deflated("You see a sign.\r\n");
        bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 0x5A);
        bad[2] = char(0xFF);
        mud.send("Before.\r\n" + kStart + bad + "Never shown.\r\n");
        QTRY_VERIFY(!Sessions::Current().IsConnected);
        QTRY_VERIFY(sinceConnect().endsWith(QStringLiteral("Connection Closed")));
        const QString v = sinceConnect();
        QVERIFY2(v.startsWith(QStringLiteral("Attempting connection to: Loop\nBefore.\n\nError: 0 The compressed stream is corrupt")),
                 qPrintable(v));
        QVERIFY(!v.contains(QStringLiteral("Never shown")));

        LoopbackMud next;
        QVERIFY(reconnect(f, next));
        next.send("Hello again.\r\n");
        QTRY_COMPARE(sinceConnect(), QStringLiteral("Attempting connection to: Loop\nHello again.\n"));
    }

    // A connection that ends inside its compressed stream leaves nothing of it to the next one, which
    // is plain from its first byte: whether the server closed, or the player left.
    void compressedConnectionEndsThenPlain_data()
    {
        QTest::addColumn<bool>("serverCloses");
        QTest::addColumn<bool>("held");  // the compressed stream still had output waiting at the end
        QTest::newRow("server closes") << true << false;
        QTest::newRow("player disconnects") << false << false;
        QTest::newRow("player disconnects during a burst") << false << true;
    }
    void compressedConnectionEndsThenPlain()
    {
        QFETCH(bool, serverCloses);
        QFETCH(bool, held);
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), true);
        LoopbackMud first;
        QVERIFY(f.connectTo(first));
        QByteArray inside;
        for (int i = 0; !held && i < 3000; ++i)
            inside += "Inside the stream, line " + QByteArray::number(i * 7919 % 100003) + ".\r\n";
        if (held)
            inside = QByteArray(8 << 20, 'z');
        const QByteArray z = deflated(inside);
        first.send(bytes({IAC, WILL, 86}) + "Before.\r\n" + kStart + z.first(z.size() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(sinceConnect().contains(held ? QStringLiteral("zzzz") : QStringLiteral("Inside the stream, line")),
                                 20000);
        if (serverCloses) {
            first.client->disconnectFromHost();
            QTRY_VERIFY_WITH_TIMEOUT(!Sessions::Current().IsConnected, 10000);
        }
        LoopbackMud next;
        QVERIFY(reconnect(f, next));
        next.send("Plain text after.\r\n");
        QTRY_VERIFY2_WITH_TIMEOUT(sinceConnect().endsWith(QStringLiteral("Plain text after.\n")),
                                  qPrintable(sinceConnect().right(200)), 20000);
        QCOMPARE(sinceConnect(), QStringLiteral("Attempting connection to: Loop\nPlain text after.\n"));
        QVERIFY(Sessions::Current().IsConnected);
    }

    // A prompt marked by EOR or GA ends a line for the triggers without a line break on screen; without
    // the choice the marks are dropped and the prompt waits for its line end, as always.
    void promptEnds_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<char>("mark");
        QTest::newRow("modern, EOR") << true << EOR;
        QTest::newRow("modern, GA") << true << GA;
        QTest::newRow("classic, EOR") << false << EOR;
        QTest::newRow("classic, GA") << false << GA;
    }
    void promptEnds()
    {
        QFETCH(bool, modern);
        QFETCH(char, mark);
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), modern);
        useTriggers();
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        mud.send("You rest.\r\nHP: 20>" + bytes({IAC, mark}));
        QByteArray got;
        if (modern) {
            QVERIFY(receives(mud, got, "rest\r\n"));  // with no more text from the server
        } else {
            QTRY_VERIFY(sinceConnect().endsWith(QStringLiteral("HP: 20>")));
            QTest::qWait(300);
            got += mud.client->readAll();
        }
        QCOMPARE(got, modern ? QByteArray("rest\r\n") : QByteArray());
        QTRY_COMPARE(sinceConnect(), QStringLiteral("Attempting connection to: Loop\nYou rest.\nHP: 20>"));
        // Classic: the prompt and the next line are one line for the triggers.
        mud.send("\x1b[1mThe end.\r\n");
        got.clear();
        QVERIFY(receives(mud, got, modern ? "done\r\n" : "done\r"));  // a classic server gets CR alone
        QTRY_COMPARE(sinceConnect(), QStringLiteral("Attempting connection to: Loop\nYou rest.\nHP: 20>The end.\n"));
        QTest::qWait(100);
        got += mud.client->readAll();
        QCOMPARE(got, modern ? QByteArray("done\r\n") : QByteArray("rest\rdone\r"));
    }

    // The window size: sent with the agreement, then once after a finished resize (never during it,
    // never a zero); a classic server is refused.
    void windowSize_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::newRow("modern") << true;
        QTest::newRow("classic") << false;
    }
    void windowSize()
    {
        QFETCH(bool, modern);
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), modern);
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QTextEdit *view = frmOutput::Instance().rtfOutPut;
        const QSize before = WindowSize::InCharacters(*view);
        QVERIFY(before.width() > 10 && before.height() > 2);
        mud.send(bytes({IAC, DO, 31}));
        QByteArray got;
        if (!modern) {
            QVERIFY(receives(mud, got, bytes({IAC, WONT, 31})));
        } else {
            QVERIFY(receives(mud, got, TelnetReceiver::Naws(before.width(), before.height())));
            QCOMPARE(got, bytes({IAC, WILL, 31}) + TelnetReceiver::Naws(before.width(), before.height()));
        }
        got.clear();
        // A drag: many sizes in a row, one of them with no room at all.
        QMdiSubWindow *sub = frmOutput::Instance().SubWindow();
        const QSize start = sub->size();
        for (int step = 1; step <= 8; ++step) {
            sub->resize(start.width() - 20 * step, step == 4 ? 10 : start.height() - 10 * step);
            QCoreApplication::sendPostedEvents();
        }
        const QSize after = WindowSize::InCharacters(*view);
        QVERIFY(after != before && after.width() > 0);
        if (modern) {
            QVERIFY(receives(mud, got, TelnetReceiver::Naws(after.width(), after.height())));
            QTest::qWait(2 * WindowSize::kSettleMs);
            got += mud.client->readAll();
            QCOMPARE(got, TelnetReceiver::Naws(after.width(), after.height()));
        } else {
            QTest::qWait(3 * WindowSize::kSettleMs);
            QCOMPARE(mud.client->readAll(), QByteArray());
        }
    }

    // The terminal types and flags a server is told: UTF-8 and ANSI always, the screen reader when
    // announcing is on, TLS on a secure connection; a classic server hears the old name.
    void terminalTypes_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<bool>("announce");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QByteArray>("flags");
        QTest::newRow("modern") << true << false << false << QByteArray("MTTS 269");
        QTest::newRow("screen reader") << true << true << false << QByteArray("MTTS 333");
        QTest::newRow("secure") << true << false << true << QByteArray("MTTS 2317");
        QTest::newRow("secure, screen reader") << true << true << true << QByteArray("MTTS 2381");
        QTest::newRow("classic") << false << true << true << QByteArray();
    }
    void terminalTypes()
    {
        QFETCH(bool, modern);
        QFETCH(bool, announce);
        QFETCH(bool, secure);
        QFETCH(QByteArray, flags);
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), modern);
        SecureServer::SetSecure(QStringLiteral("Loop"), secure);
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("AnnounceText"),
                               announce ? QStringLiteral("True") : QStringLiteral("False"));
        const QByteArray ask = bytes({IAC, SB, 24, 1, IAC, SE});
        auto is = [](const QByteArray &name) { return bytes({IAC, SB, 24, 0}) + name + bytes({IAC, SE}); };
        const QByteArray expected = modern ? is("TWCLIENT") + is("XTERM-256COLOR") + is(flags) + is(flags)
                                           : is("DEC-VT100") + is("DEC-VT100") + is("DEC-VT100") + is("DEC-VT100");
        QByteArray got;
        if (!secure) {
            LoopbackMud mud;
            QVERIFY(f.connectTo(mud));
            mud.send(ask + ask + ask + ask);
            QVERIFY2(receives(mud, got, expected), got.toHex(' ').constData());
        } else {
            const TestCertificates::Made made = TestCertificates::Make(
                {QStringLiteral("localhost"), {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")}});
            SecureServer::SetTrustedFingerprint(QStringLiteral("Loop"), CertificateTrust::Fingerprint(made.certificate));
            TlsMud mud(made);
            mud.greeting = ask + ask + ask + ask;
            f.addMud(QStringLiteral("Loop"), mud.serverPort());
            f.open().SelectMud(int(App().MudList.size() - 1));
            Globals::ConnectToMud();
            QVERIFY(QTest::qWaitFor([&] { return mud.got.endsWith(expected); }, 10000));
            got = mud.got;
        }
        QCOMPARE(got, expected);
    }

    // A certificate the check cannot vouch for: the reason is written, the player is asked with the
    // fingerprint; "Yes" stores it and connects again, securely; "No" leaves nothing stored.
    void certificateQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void certificateQuestion()
    {
        QFETCH(bool, yes);
        MainFixture f;
        const QStringList here{QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")};
        const TestCertificates::Made made = TestCertificates::Make({QStringLiteral("localhost"), here});
        const QString fingerprint = TestCertificates::OpenSslFingerprint(made.certificate);
        SecureServer::SetSecure(QStringLiteral("Loop"), true);
        Globals::SetInputSink([this, yes](const QString &prompt) {
            m_questions << prompt;
            return yes ? QStringLiteral("Yes") : QStringLiteral("No");
        });
        TlsMud mud(made);
        f.addMud(QStringLiteral("Loop"), mud.serverPort());
        frmMain &m = f.open();
        m.SelectMud(int(App().MudList.size() - 1));
        Globals::ConnectToMud();
        QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 1, 10000);
        QVERIFY2(m_questions[0].contains(QStringLiteral("it is self-signed")) && m_questions[0].contains(fingerprint)
                     && m_questions[0].contains(QStringLiteral("Trust this certificate for Loop?")),
                 qPrintable(m_questions[0]));
        const QString failed = MainFixture::viewText();
        QVERIFY2(failed.contains(QStringLiteral("\nError: ")) && failed.contains(QStringLiteral("it is self-signed"))
                     && failed.contains(fingerprint),
                 qPrintable(failed));
        if (!yes) {
            QTest::qWait(200);
            QVERIFY(!Sessions::Current().IsConnected);
            QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Loop")), QString());
            return;
        }
        QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Loop")), fingerprint);
        QTRY_VERIFY2_WITH_TIMEOUT(Sessions::Current().IsConnected, qPrintable(MainFixture::viewText()), 10000);
        QVERIFY(Sessions::Current().Socket().Secure());
        QCOMPARE(m.PanelText(1), QStringLiteral("Connected to: Loop (secure)"));
        QTRY_VERIFY(sinceConnect().endsWith(QStringLiteral("Welcome, traveller.\n")));

        // Later connections take exactly that certificate without asking.
        Globals::DisconnectFromMud();
        Globals::ConnectToMud();
        QTRY_VERIFY_WITH_TIMEOUT(Sessions::Current().IsConnected, 10000);
        QTRY_VERIFY(sinceConnect().endsWith(QStringLiteral("Welcome, traveller.\n")));
        QCOMPARE(m_questions.size(), 1);

        // Another certificate under the same MUD: the change is named, and asked about with both
        // fingerprints; "Yes" trusts the new one in place of the old.
        Globals::DisconnectFromMud();
        const TestCertificates::Made changed = TestCertificates::Make({QStringLiteral("localhost"), here});
        const QString newFingerprint = TestCertificates::OpenSslFingerprint(changed.certificate);
        TlsMud other(changed);
        App().MudList.last().Port = other.serverPort();
        Globals::ConnectToMud();
        QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 2, 10000);
        QVERIFY2(m_questions[1].contains(QStringLiteral("The server's certificate has changed"))
                     && m_questions[1].contains(fingerprint) && m_questions[1].contains(newFingerprint)
                     && m_questions[1].contains(QStringLiteral("in place of the old one?")),
                 qPrintable(m_questions[1]));
        QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Loop")), newFingerprint);
        QTRY_VERIFY_WITH_TIMEOUT(Sessions::Current().IsConnected, 10000);
        QVERIFY(Sessions::Current().Socket().Secure());
    }

    // The demo game on its TLS port, as a newcomer plays it: asked once about its own certificate,
    // then secure, compressed, in UTF-8, told the window's size.
    void demoGameSecure()
    {
        QProcess game;
        game.start(QStringLiteral(TW_BUILD_DIR "/demo/twdemo"), {"--port", "0", "--tls-port", "0", "--http-port", "0"});
        QVERIFY(game.waitForStarted());
        QByteArray said;
        QRegularExpressionMatch port;
        QVERIFY(QTest::qWaitFor(
            [&] {
                said += game.readAllStandardOutput() + game.readAllStandardError();
                port = QRegularExpression(QStringLiteral("TLS game on 127\\.0\\.0\\.1:(\\d+)")).match(QString::fromLatin1(said));
                return port.hasMatch();
            },
            20000));
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Demo"), true);
        SecureServer::SetSecure(QStringLiteral("Demo"), true);
        Globals::SetInputSink([this](const QString &prompt) {
            m_questions << prompt;
            return QStringLiteral("Yes");
        });
        f.addMud(QStringLiteral("Demo"), quint16(port.captured(1).toUInt()));
        frmMain &m = f.open();
        m.SelectMud(int(App().MudList.size() - 1));
        Globals::ConnectToMud();
        QTRY_VERIFY_WITH_TIMEOUT(Sessions::Current().IsConnected, 20000);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m.PanelText(1), QStringLiteral("Connected to: Demo (secure)"));
        const QSize size = WindowSize::InCharacters(*frmOutput::Instance().rtfOutPut);
        const QString window = QStringLiteral("Your window is %1 x %2.").arg(size.width()).arg(size.height());
        QTRY_VERIFY2_WITH_TIMEOUT(sinceConnect().contains(window) && sinceConnect().contains(QStringLiteral("compressed"))
                                      && sinceConnect().contains(QStringLiteral("UTF-8")),
                                  qPrintable(sinceConnect()), 20000);
        Globals::DisconnectFromMud();
        game.terminate();
        QVERIFY(game.waitForFinished(10000));
    }

    // A plain connection says nothing of security; a TLS one to a plain server fails with its reason.
    void plainServerRefusesTls()
    {
        MainFixture f;
        SecureServer::SetSecure(QStringLiteral("Loop"), true);
        LoopbackMud mud;
        f.addMud(QStringLiteral("Loop"), mud.port());
        f.open().SelectMud(int(App().MudList.size() - 1));
        Globals::ConnectToMud();
        QVERIFY(mud.waitClient());
        mud.send("This is no TLS at all, just a plain greeting.\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(sinceConnect().endsWith(QStringLiteral("Connection Closed")), 10000);
        QVERIFY2(sinceConnect().contains(QStringLiteral("\nError: ")), qPrintable(sinceConnect()));
        QVERIFY(!Sessions::Current().IsConnected);
    }
};
TW_REGISTER_TEST(ModernWiringTest)
#include "ModernWiringTest.moc"
