#include "Fixtures.h"
#include "Notation.h"
#include "RoadRecorder.h"
#include "TestRunner.h"
#include "app/ApplicationState.h"
#include "net/StreamState.h"
#include "net/Session.h"
#include "config/MRegistry.h"
#include "net/Incoming.h"
#include "net/SendCommand.h"
#include "net/wskTCP.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// A QTcpServer on 127.0.0.1 plays the MUD; the program's socket connects to it, wired to the receiver
// as the output window wires it.
class LoopbackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;
    std::unique_ptr<QTcpServer> server;
    QTcpSocket *peer = nullptr;  // the MUD's end
    QByteArray received;         // everything the MUD got from us
    QString shown;
    RoadRecorder road;
    QMetaObject::Connection wiring;
    // Bytes written by peer and bytes the client has reported, both counted for the present
    // connection only. mudSends waits for them to become equal.
    qint64 sentByMud = 0, takenByClient = 0;

    void connectToMud()
    {
        Sessions::Current().Socket().Connect(QStringLiteral("127.0.0.1"), server->serverPort());
        QTRY_VERIFY(server->hasPendingConnections());
        peer = server->nextPendingConnection();
        sentByMud = takenByClient = 0;
        QVERIFY(peer);
        connect(peer, &QTcpSocket::readyRead, this, [this] { received += peer->readAll(); });
        QTRY_COMPARE(Sessions::Current().Socket().State(), 7);
    }

    // Sends bytes as the MUD and waits until the client has taken them all.
    void mudSends(const QByteArray &b)
    {
        sentByMud += peer->write(b);
        QTRY_COMPARE(takenByClient, sentByMud);
    }

    // Waits until exactly these bytes are there, then empties the buffer so that the next call
    // compares only what came later. Both sides go through notation to keep control bytes readable
    // in a failure message.
    void expectReceived(const QByteArray &expected)
    {
        QTRY_COMPARE(notation(received), notation(expected));
        received.clear();
    }

    // Replies go out while a block is received, before the next block is looked at: once the answer to
    // a last request is in, everything sent before it is in too, so this proves nothing else was sent.
    // An option nobody agrees to is refused every time it is asked for.
    void expectNothingMoreSent()
    {
        mudSends(bytes("<IAC><253><201>"));
        expectReceived(bytes("<IAC><252><201>"));
    }

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        shown.clear();
        received.clear();
        road = RoadRecorder();
        road.onText = [this](int, QStringView t) { shown += t; };
        road.install();
        server = std::make_unique<QTcpServer>();
        QVERIFY(server->listen(QHostAddress::LocalHost));
        wiring = connect(&Sessions::Current().Socket(), &wskTCP::DataArrival, this, [this] {
            takenByClient += Sessions::Current().Socket().BytesReceived();
            Incoming::HandleDataArrival(Sessions::Current());
        });
        App().EscChar = QStringLiteral(";");
        connectToMud();
    }
    void cleanup()
    {
        disconnect(wiring);
        Sessions::Current().Socket().Close();
        server.reset();
        peer = nullptr;
        app.reset();
    }

    void negotiationIsAnsweredExactly()
    {
        // Terminal type (24) is accepted and its name sent on request; 31 and 201 are refused, and
        // the offer of 1 is accepted. The <252> and <254> for option 1 get no reply, since they
        // ask for nothing that needs one.
        mudSends(bytes("<IAC><253><24><IAC><250><24><1><IAC><240><IAC><253><31><IAC><251><201>"
                          "<IAC><252><1><IAC><254><1>Hello<IAC><IAC><IAC><251><1>"));
        expectReceived(bytes("<IAC><251><24><IAC><250><24><0>DEC-VT100<IAC><240><IAC><252><31><IAC><254><201>"
                             "<IAC><253><1>"));
        // A doubled IAC is telnet's escape for one data byte 255, so a single one shows.
        QCOMPARE(notation(shown), QStringLiteral("Hello<IAC>"));
    }

    void cutSequencesAreCompletedOnce_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("reply");
        QTest::newRow("iac last") << QStringList{"a<IAC>", "<253><24>b"} << "<IAC><251><24>";
        QTest::newRow("option to come") << QStringList{"a<IAC><251>", "<201>b"} << "<IAC><254><201>";
        QTest::newRow("sb before option") << QStringList{"a<IAC><250>", "<24><1><IAC><240>b"}
                                          << "<IAC><250><24><0>DEC-VT100<IAC><240>";
    }
    void cutSequencesAreCompletedOnce()
    {
        // mudSends waits after each part, which keeps the parts from being merged into one block
        // and makes the cut real.
        QFETCH(QStringList, parts);
        QFETCH(QString, reply);
        for (const QString &p : parts)
            mudSends(bytes(p));
        expectReceived(bytes(reply));
        QCOMPARE(shown, QStringLiteral("ab"));
        expectNothingMoreSent();  // answered once
    }

    void identificationAnswer_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("answer");
        QTest::newRow("default") << QString() << "<ESC>[2KHello" << "TWClient2<CR>";
        QTest::newRow("from the settings") << "ABCDEFGHI" << "x<ESC>[2K" << "ABCDEFGHI<CR>";
        // The answer is filled with blanks to nine characters before the CR: three letters and six
        // blanks here.
        QTest::newRow("short setting padded") << "abc" << "<ESC>[2K" << "abc      <CR>";
        // The later m is taken as the end instead of the K, so the parameters read "2K ...m",
        // which is no identify request.
        QTest::newRow("an m further on") << QString() << "<ESC>[2K ...m" << "";
    }
    void identificationAnswer()
    {
        QFETCH(QString, setting);
        QFETCH(QString, stream);
        QFETCH(QString, answer);
        if (!setting.isEmpty())
            MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Servers"),
                                   QStringLiteral("Identification"), setting);
        // The marker is added outside bytes(), as five plain characters. Seeing it at the end
        // shows that the escape sequence was closed and the text after it went through.
        mudSends(bytes(stream) + "<end>");
        QVERIFY(shown.endsWith(QStringLiteral("<end>")));
        // Comparing with an empty answer would succeed at once, before a wrong reply could arrive.
        // For that row the check below does the work.
        if (!answer.isEmpty())
            expectReceived(bytes(answer));
        expectNothingMoreSent();
    }

    void commands_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("sent");
        QTest::newRow("split") << false << ";" << "north;open door" << "north<CR>open door<CR>";
        QTest::newRow("separator last") << false << ";" << "look;" << "look<CR><CR>";
        QTest::newRow("empty line") << false << ";" << "" << "<CR>";
        QTest::newRow("two-character separator") << false << "::" << "say a::b" << "say a::b<CR>";
        QTest::newRow("empty separator") << false << "" << "a;b" << "a;b<CR>";
        QTest::newRow("other separator") << false << "|" << "a|b;c" << "a<CR>b;c<CR>";
        QTest::newRow("no LF") << false << ";" << "x;;y" << "x<CR><CR>y<CR>";
        // One byte per character, as received text is read, so that what the MUD echoes reads as typed.
        QTest::newRow("latin-1") << false << ";" << QStringView(u"caf\u00e9 \u00ff").toString() << "caf<233> <255><CR>";
        QTest::newRow("beyond latin-1") << false << ";" << QStringView(u"\u20ac5 \U0001F600!").toString() << "?5 ?!<CR>";
        // A modern server: CR LF for every line end, UTF-8 for the text.
        QTest::newRow("modern split") << true << ";" << "north;open door" << "north<CR><LF>open door<CR><LF>";
        QTest::newRow("modern empty line") << true << ";" << "" << "<CR><LF>";
        QTest::newRow("modern utf-8") << true << ";" << QStringView(u"caf\u00e9 \u2500\U0001F600").toString()
                                      << "caf<195><169> <226><148><128><240><159><152><128><CR><LF>";
    }
    void commands()
    {
        QFETCH(bool, modern);
        QFETCH(QString, separator);
        QFETCH(QString, line);
        QFETCH(QString, sent);
        App().EscChar = separator;
        Sessions::Current().ModernServer = modern;
        Globals::SendCommand(line);
        expectReceived(bytes(sent));
        expectNothingMoreSent();
    }

    void nothingIsSentUnlessConnected()
    {
        Sessions::Current().Socket().Close();
        QCOMPARE(Sessions::Current().Socket().State(), 0);
        Globals::SendCommand(QStringLiteral("lost;too"));
        Globals::SendChar('x');
        delete peer;
        peer = nullptr;
        connectToMud();
        Globals::SendCommand(QStringLiteral("kept"));
        expectReceived("kept\r");
    }

    // A colour code cut by a pause in the link keeps waiting for its rest, however long the pause, as
    // long as what came can still become one; the text after it shows in its colour.
    void cutColourCodeKeepsItsColour_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("silenceMs");
        QTest::addColumn<int>("colour");
        auto row = [](const char *name, bool modern, const char *first, const char *second, int ms, ColourName c) {
            QTest::newRow(name) << modern << QString::fromLatin1(first) << QString::fromLatin1(second) << ms << int(c);
        };
        row("fixed, escape alone, 2 s", false, "a<ESC>", "[1;32mHi", 2000, BGreen);
        row("fixed, after [, 0.6 s", false, "a<ESC>[", "0;36mHi", 600, LCyan);
        row("fixed, in the digits, 0.2 s", false, "a<ESC>[1;3", "2mHi", 200, BGreen);
        row("fixed, in the digits, 0.6 s", false, "a<ESC>[1;3", "2mHi", 600, BGreen);
        row("fixed, in the digits, 2 s", false, "a<ESC>[1;3", "2mHi", 2000, BGreen);
        row("fixed, longest form before its m, 0.6 s", false, "a<ESC>[0;1;31", "mHi", 600, BRed);
        row("modern, after [, 0.6 s", true, "a<ESC>[", "1;32mHi", 600, BGreen);
        row("modern, in the digits, 0.2 s", true, "a<ESC>[1;3", "1mHi", 200, BRed);
        row("modern, in the digits, 0.6 s", true, "a<ESC>[1;3", "1mHi", 600, BRed);
        row("modern, in the digits, 2 s", true, "a<ESC>[38;5;", "1;33mHi", 2000, Orange);
        row("modern, in a title, 0.6 s", true, "a<ESC>]0;Dun", "geon<7><ESC>[36mHi", 600, LCyan);
    }
    void cutColourCodeKeepsItsColour()
    {
        QFETCH(bool, modern);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, silenceMs);
        QFETCH(int, colour);
        Sessions::Current().ModernServer = modern;
        QStringList runs;
        road.onText = [&](int c, QStringView t) {
            if (!t.isEmpty())
                runs << QString::number(c) + u':' + t.toString();
        };
        mudSends(bytes(first));
        QTest::qWait(silenceMs);  // the pause on the link is what is tested
        mudSends(bytes(second));
        QCOMPARE(runs.join(u' '), QStringLiteral("%1:a %2:Hi").arg(int(Default)).arg(colour));
    }

    // A telnet command cut at the end of one connection does not eat the first byte of the next.
    void cutSequenceDoesNotOutliveTheConnection()
    {
        mudSends(bytes("a<IAC>"));
        QCOMPARE(Sessions::Current().Stream().TelnetState.step, TelnetReceiver::State::Iac);
        Sessions::Current().Socket().Close();
        delete peer;
        peer = nullptr;
        connectToMud();
        mudSends(bytes("<253><24>"));
        QCOMPARE(notation(shown), QStringLiteral("a<253><24>"));
        expectNothingMoreSent();
    }
};
TW_REGISTER_TEST(LoopbackTest)
#include "LoopbackTest.moc"
