#include "Fixtures.h"
#include "Notation.h"
#include "RoadRecorder.h"
#include "TestRunner.h"
#include "net/Gmcp.h"
#include "net/Incoming.h"
#include "net/Session.h"
#include "net/wskTCP.h"
#include "shell/Wiring.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <zlib.h>

namespace {
// One MUD on 127.0.0.1 and a session of the program's connected to it, its road watched by its own
// recorder: what the MUD got back and what the session handed on to be shown.
struct Game {
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    Session session;
    RoadRecorder road;
    QByteArray received;
    QString shown;
    QStringList runs;  // "colour:text" for each run that is not empty
    qint64 sent = 0, taken = 0;

    // Watched by the recorder, or on the program's own road (the trigger feed and the view).
    bool connect(bool modern, bool programRoad = false)
    {
        session.ModernServer = modern;
        road.onText = [this](int colour, QStringView t) {
            shown += t;
            if (!t.isEmpty())
                runs << QString::number(colour) + u':' + t.toString();
        };
        if (programRoad)
            Wiring::Attach(session);
        else
            road.install(session);
        if (!server.listen(QHostAddress::LocalHost))
            return false;
        wskTCP &socket = session.Socket();
        QObject::connect(&socket, &wskTCP::DataArrival, &socket, [this] {
            taken += session.Socket().BytesReceived();
            Incoming::HandleDataArrival(session);
        });
        socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); }, 10000))
            return false;
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [this] { received += peer->readAll(); });
        return QTest::qWaitFor([this] { return session.Socket().State() == 7; }, 10000);
    }
    // Sends as the MUD and waits until the session has taken it all.
    bool sends(const QByteArray &b)
    {
        sent += peer->write(b);
        return QTest::qWaitFor([this] { return taken == sent; }, 10000);
    }
};

QByteArray deflated(const QByteArray &plain)
{
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(plain.constData()),
                  uLong(plain.size()), 6) != Z_OK)
        qFatal("compress2 failed");
    out.resize(qsizetype(size));
    return out;
}
}

// Two connections at once, each with its own session: what one receives, waits for, answers and
// decodes never reaches the other, block for block in any order.
class TwoSessionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;
    std::unique_ptr<Game> a, b;

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        a = std::make_unique<Game>();
        b = std::make_unique<Game>();
    }
    void cleanup()
    {
        a.reset();
        b.reset();
        app.reset();
    }

    // A telnet command and a colour code cut at the ends of blocks, the blocks of the two games
    // interleaved: each is completed by its own game's next block, answered to its own game.
    void cutSequencesStayWithTheirGame()
    {
        QVERIFY(a->connect(false));
        QVERIFY(b->connect(false));
        QVERIFY(a->sends(bytes("one<IAC>")));
        QVERIFY(b->sends(bytes("two<ESC>[1;3")));
        QVERIFY(a->sends(bytes("<253><24> more")));
        QVERIFY(b->sends(bytes("2mgreen")));
        QTRY_COMPARE(notation(a->received), QStringLiteral("<IAC><251><24>"));
        QCOMPARE(a->shown, QStringLiteral("one more"));
        QCOMPARE(a->runs.join(u' '), QStringLiteral("%1:one %1: more").arg(int(Default)));
        QCOMPARE(b->runs.join(u' '), QStringLiteral("%1:two %2:green").arg(int(Default)).arg(int(BGreen)));
        QVERIFY(b->received.isEmpty());
    }

    // One game's stream is compressed and read as UTF-8; the other's is plain and one character per
    // byte. Neither the decompressor nor a cut UTF-8 character crosses over.
    void decodingStaysWithItsGame()
    {
        QVERIFY(a->connect(true));
        QVERIFY(b->connect(false));
        QVERIFY(a->sends(bytes("<IAC><251><86>")));
        QTRY_COMPARE(notation(a->received), notation(bytes("<IAC><253><86>")));
        const QByteArray utf8 = QStringLiteral("caf\u00e9 au lait\r\n").toUtf8();
        const QByteArray packed = bytes("<IAC><250><86><IAC><240>") + deflated(utf8);
        QVERIFY(a->sends(packed.first(packed.size() - 5)));
        QVERIFY(b->sends(utf8.first(4)));  // "caf" and the first byte of the é
        QVERIFY(a->sends(packed.sliced(packed.size() - 5)));
        QVERIFY(b->sends(utf8.sliced(4)));
        QTRY_COMPARE(a->shown, QStringLiteral("caf\u00e9 au lait\r\n"));
        QCOMPARE(b->shown, QString::fromLatin1(utf8));
        QVERIFY(b->received.isEmpty());
    }

    // The current set's triggers read every session's lines, each line whole in its own session, and
    // a trigger answers the game whose line it matched.
    void triggersAnswerTheirOwnGame()
    {
        App().MacroSets = {MacroSet{}};
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("dragon"), QStringLiteral("flee")}};
        QVERIFY(a->connect(false, true));
        QVERIFY(b->connect(false, true));
        a->session.IsConnected = b->session.IsConnected = true;
        QVERIFY(a->sends("A drag"));
        QVERIFY(b->sends("on the wall\r\n"));
        QVERIFY(a->sends("on lands!\r\n"));
        QTRY_COMPARE(a->received, QByteArray("flee\r"));
        QVERIFY(b->sends("A dragon here too.\r\n"));
        QTRY_COMPARE(b->received, QByteArray("flee\r"));
        QCOMPARE(a->received, QByteArray("flee\r"));
    }

    // A sound trigger cut at the end of a block waits for its time in its own game; the other goes
    // on meanwhile, and ends, without taking it.
    void oneEndsWhileTheOtherWaits()
    {
        QVERIFY(a->connect(false));
        QVERIFY(b->connect(false));
        QVERIFY(a->sends("x\r\n!!SOUND(rai"));
        QVERIFY(b->sends("first\r\n"));
        b->peer->disconnectFromHost();
        QTRY_COMPARE(b->session.Socket().State(), 8);
        Incoming::FlushWaiting(b->session);
        QCOMPARE(b->shown, QStringLiteral("first\r\n"));
        QCOMPARE(a->shown, QStringLiteral("x\r\n"));
        // The wait ends in its own game: the cut trigger is shown there as text.
        QTRY_COMPARE_WITH_TIMEOUT(a->shown, QStringLiteral("x\r\n!!SOUND(rai"), 10000);
        QCOMPARE(b->shown, QStringLiteral("first\r\n"));
        QVERIFY(a->sends("n still\r\n"));
        QCOMPARE(a->shown, QStringLiteral("x\r\n!!SOUND(rain still\r\n"));
    }
};
TW_REGISTER_TEST(TwoSessionsTest)

// GMCP through the real road: a modern MUD on 127.0.0.1 offers it, the session answers with its
// hello, and the messages go into the session's own tree while the text around them is shown.
class GmcpLoopbackTest : public QObject {
    Q_OBJECT

    static QByteArray message(QByteArrayView package, QByteArrayView json)
    {
        return Gmcp::Subnegotiation(package, json);
    }
    // A modern game that has offered GMCP and been answered; client lines are shown in line with
    // the game's text, as the program's window shows them.
    static bool agreed(Game &g)
    {
        if (!g.connect(true))
            return false;
        g.session.Sink.Note = [&g](const QString &line) { g.shown += u'[' + line + u']'; };
        const QByteArray answer = bytes(u"<IAC><253><201>"_qs) + Gmcp::Hello();
        return g.sends(bytes(u"<IAC><251><201>"_qs))
               && QTest::qWaitFor([&g, &answer] { return g.received.size() >= answer.size(); }, 10000)
               && g.received == answer;
    }

private slots:
    void messageBetweenLinesFillsTheTree()
    {
        Game g;
        QVERIFY(agreed(g));
        QStringList changed;
        g.session.Part<Gmcp::State>().tree.Changed = [&changed](const QString &package, const QJsonValue &) {
            changed << package;
        };
        QVERIFY(g.sends("Line one.\r\n" + message("Char.Vitals", R"({"hp":5,"maxhp":9})") + "Line two.\r\n"
                        + message("Room.Info", R"({"num":12,"name":"Hall"})") + message("Comm.Channel", "\"hi\"")));
        QCOMPARE(g.shown, u"Line one.\r\nLine two.\r\n"_qs);
        const Gmcp::Tree &tree = g.session.Part<Gmcp::State>().tree;
        QCOMPARE(tree.Value(u"Char.Vitals.hp").toInt(), 5);
        QCOMPARE(tree.Value(u"Char.Vitals").toObject().value(u"maxhp").toInt(), 9);
        QCOMPARE(tree.Value(u"Room.Info.name").toString(), u"Hall"_qs);
        QCOMPARE(tree.Value(u"Comm.Channel").toString(), u"hi"_qs);
        QCOMPARE(changed, (QStringList{u"Char.Vitals"_qs, u"Room.Info"_qs, u"Comm.Channel"_qs}));
        // The latest value replaces the last, and the offer made again gets no second hello.
        QVERIFY(g.sends(message("Char.Vitals", R"({"hp":4})") + bytes(u"<IAC><251><201>"_qs)));
        QCOMPARE(tree.Value(u"Char.Vitals.hp").toInt(), 4);
        QVERIFY(tree.Value(u"Char.Vitals.maxhp").isUndefined());
        QCOMPARE(tree.Packages(), 3);
        QCOMPARE(g.received, bytes(u"<IAC><253><201>"_qs) + Gmcp::Hello());
    }

    // A message that cannot be read is dropped with one line after the text that came with it; the
    // text before and after it, and the messages around it, are kept.
    void unreadableMessageDroppedWithALine_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("line");
        QTest::newRow("not json") << message("Char.Vitals", "{hp:}")
                                  << u"The GMCP message Char.Vitals was dropped: its data is not valid JSON."_qs;
        QTest::newRow("two values") << message("Char.Vitals", "1 2")
                                    << u"The GMCP message Char.Vitals was dropped: its data is not valid JSON."_qs;
        QTest::newRow("over 1 MB") << message("Char.Vitals", "\"" + QByteArray(Gmcp::kMaxMessage, 'x') + "\"")
                                   << u"The GMCP message Char.Vitals was dropped: it is larger than 1 MB."_qs;
    }
    void unreadableMessageDroppedWithALine()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, line);
        Game g;
        QVERIFY(agreed(g));
        QVERIFY(g.sends("Line one.\r\n" + message("Room.Info", R"({"num":1})") + bad + "Line two.\r\n"
                        + message("Room.Info", R"({"num":2})")));
        QCOMPARE(g.shown, u"Line one.\r\nLine two.\r\n["_qs + line + u"\r\n]"_qs);
        const Gmcp::Tree &tree = g.session.Part<Gmcp::State>().tree;
        QCOMPARE(tree.Value(u"Room.Info.num").toInt(), 2);
        QVERIFY(tree.Value(u"Char.Vitals").isUndefined());
        QVERIFY(g.sends("Line three.\r\n"));
        QCOMPARE(g.shown, u"Line one.\r\nLine two.\r\n["_qs + line + u"\r\n]Line three.\r\n"_qs);
    }

    void twoSessionsKeepTheirOwnTrees()
    {
        Game a, b;
        QVERIFY(agreed(a));
        QVERIFY(agreed(b));
        QVERIFY(a.sends(message("Char.Vitals", R"({"hp":1})") + message("Room.Info", R"({"num":7})")));
        QVERIFY(b.sends(message("Char.Vitals", R"({"hp":2})")));
        const Gmcp::Tree &ta = a.session.Part<Gmcp::State>().tree, &tb = b.session.Part<Gmcp::State>().tree;
        QCOMPARE(ta.Value(u"Char.Vitals.hp").toInt(), 1);
        QCOMPARE(tb.Value(u"Char.Vitals.hp").toInt(), 2);
        QCOMPARE(ta.Value(u"Room.Info.num").toInt(), 7);
        QVERIFY(tb.Value(u"Room.Info").isUndefined());
    }

    // A classic MUD is refused GMCP as it always was, and its body is shown as before.
    void classicMudRefuses()
    {
        Game g;
        QVERIFY(g.connect(false));
        QVERIFY(g.sends(bytes(u"<IAC><251><201>"_qs) + message("Room.Info", "1") + "x\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(g.received, bytes(u"<IAC><254><201>"_qs), 10000);
        QCOMPARE(g.shown, u"oom.Info 1x\r\n"_qs);
        QCOMPARE(g.session.Part<Gmcp::State>().tree.Packages(), 0);
    }
};
TW_REGISTER_TEST(GmcpLoopbackTest)
#include "TwoSessionsTest.moc"
