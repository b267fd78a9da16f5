#include "Fixtures.h"
#include "Notation.h"
#include "RoadRecorder.h"
#include "TestRunner.h"
#include "app/ApplicationState.h"
#include "net/StreamState.h"
#include "net/Session.h"
#include "net/Incoming.h"

#include <QTest>

namespace {
const char *const kNames[] = {"Black", "Grey", "LGrey", "LRed", "BRed", "LGreen", "BGreen", "Yellow", "Orange",
                              "LBlue", "BBlue", "LPurple", "BPurple", "LCyan", "BCyan", "White", "Default"};
}

// The road from received blocks to the sink's text runs: each run is recorded with the colour of that
// moment, as "Colour:text". Text in front of a sound request or stop command is handed on before it.
class DispatcherTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;
    QStringList calls;
    RoadRecorder road;

    void record(int colour, QStringView text) { calls << QString::fromLatin1(kNames[colour]) + u':' + notation(text.toString()); }

    // One block as the socket would deliver it.
    static void deliver(const QByteArray &block)
    {
        Incoming::Receive(Sessions::Current(), block, 0);
        Incoming::DispatchIncoming(Sessions::Current());
    }

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        calls.clear();
        road = RoadRecorder();
        road.onText = [this](int colour, QStringView t) { record(colour, t); };
        road.install();
    }
    void cleanup() { app.reset(); }

    void display_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QStringList>("expected");
        auto row = [](const char *name, QStringList blocks, QStringList expected) {
            QTest::newRow(name) << blocks << expected;
        };
        row("two lines", {"Hello<CR><LF>World<CR><LF>"}, {"Default:Hello<CR><LF>World<CR><LF>"});
        row("escaped 255", {"<IAC><IAC>"}, {"Default:<IAC>"});
        row("negotiation never shown", {"A<IAC><253><24>B<IAC><250><24><1><IAC><240>C"}, {"Default:ABC"});
        row("bright green", {"<ESC>[1;32mHi"}, {"Default:", "BGreen:Hi"});
        row("reset", {"<ESC>[1;32mHi<ESC>[0mX"}, {"Default:", "BGreen:Hi", "White:X"});
        row("bright red vs lone 31", {"<ESC>[1;31mA<ESC>[31mB"}, {"Default:", "BRed:A", "White:B"});
        row("2J eats up to the m of Welcome", {"<ESC>[2JWelcome"}, {"Default:", "White:e"});
        row("line ends go before the escape", {"A<CR><LF><ESC>[0;36mB"}, {"Default:A<CR><LF>", "LCyan:B"});
        // The waiting escape is met again at the front of the next block: an empty call in the White of the wait.
        row("escape cut across blocks", {"Before<ESC>[1;3", "2mAfter"}, {"Default:Before", "White:", "BGreen:After"});
        row("escape waits over several blocks", {"T<ESC>[1;3", "1", "mQ"}, {"Default:T", "White:", "White:", "BRed:Q"});
        row("2K without m", {"<ESC>[2KText"}, {"Default:", "White:Text"});
        row("K earlier than an m is not taken", {"<ESC>[2KA monster"}, {"Default:", "White:onster"});
        row("trigger at line start", {"Line<CR><LF>!!SOUND(thunder.wav)<CR><LF>Next<CR><LF>"},
            {"Default:Line<CR><LF>", "Default:Next<CR><LF>"});
        row("trigger in mid-line", {"x<LF>You hear !!SOUND(a.wav)<CR><LF>"},
            {"Default:x<LF>You hear !!SOUND(a.wav)<CR><LF>"});
        row("trigger in the first line", {"!!SOUND(a.wav)<CR><LF>"}, {"Default:!!SOUND(a.wav)<CR><LF>"});
        row("two trigger lines", {"X<CR><LF>!!SOUND(a.wav)<CR><LF>!!MUSIC(b)<CR><LF>Y"},
            {"Default:X<CR><LF>", "Default:Y"});
        row("trigger word is case-sensitive", {"X<CR><LF>!!sound(a.wav)"}, {"Default:X<CR><LF>!!sound(a.wav)"});
        row("trigger after an escape is mid-line", {"X<CR><LF><ESC>[0m!!SOUND(a)<CR><LF>"},
            {"Default:X<CR><LF>", "White:!!SOUND(a)<CR><LF>"});
        row("trigger cut across blocks", {"X<CR><LF>!!SOUND(rai", "n.wav V=50)<CR><LF>Y"},
            {"Default:X<CR><LF>", "Default:Y"});
        row("trigger word cut across blocks", {"X<CR><LF>!!SO", "UND(rain)<CR><LF>Y"},
            {"Default:X<CR><LF>", "Default:Y"});
        row("trigger without a line break", {"X<CR><LF>!!SOUND(a)", "Y"}, {"Default:X<CR><LF>", "Default:Y"});
        row("stop in mid-line", {"Boom!!SOUND(Off) done"}, {"Default:Boom", "Default: done"});
        row("stop at line start leaves its line break", {"X<CR><LF>!!MUSIC(Off)<CR><LF>Y"},
            {"Default:X<CR><LF>", "Default:<CR><LF>Y"});
        row("stop before a trigger line", {"X<LF>!!SOUND(Off)!!SOUND(a)<LF>"},
            {"Default:X<LF>", "Default:!!SOUND(a)<LF>"});
        row("stop cut across blocks", {"Boom!!SOU", "ND(Off) done"}, {"Default:Boom", "Default: done"});
        row("exclamations at the end of a block", {"Hi!", "Wow!!"}, {"Default:Hi!", "Default:Wow!!"});
        row("near misses are text", {"a!b!!c!!SOUND(Of)d!!MUSIC e"}, {"Default:a!b!!c!!SOUND(Of)d!!MUSIC e"});
    }
    void display()
    {
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, expected);
        for (const QString &b : blocks)
            deliver(bytes(b));
        QCOMPARE(calls, expected);
    }

    void lineStartSurvivesBlocks()
    {
        deliver("X\r\n");
        QVERIFY(Sessions::Current().Stream().AtLineStart);
        deliver("!!SOUND(a.wav)\r\nY");
        QCOMPARE(calls, QStringList({"Default:X<CR><LF>", "Default:Y"}));
        QVERIFY(!Sessions::Current().Stream().AtLineStart);
    }

    // A sound trigger at a line start is taken with the line breaks after it; the line start after it
    // is what followed it, so a second trigger right behind one without a line break is text.
    void soundTriggerSetsTheLineStart_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("atLineStart");
        QTest::newRow("line break taken") << "done<CR><LF>!!SOUND(a.wav)<CR><LF>"
                                          << QStringList{"Default:done<CR><LF>"} << true;
        QTest::newRow("no line break") << "x<LF>!!MUSIC(x)!!MUSIC(y)<LF>"
                                       << QStringList{"Default:x<LF>", "Default:!!MUSIC(y)<LF>"} << true;
        QTest::newRow("no line break, then text") << "x<LF>!!MUSIC(x)rest"
                                                  << QStringList{"Default:x<LF>", "Default:rest"} << false;
        QTest::newRow("incomplete waits") << "x<LF>!!MUSIC(x" << QStringList{"Default:x<LF>"} << true;
    }
    void soundTriggerSetsTheLineStart()
    {
        QFETCH(QString, stream);
        QFETCH(QStringList, expected);
        QFETCH(bool, atLineStart);
        deliver(bytes(stream));
        QCOMPARE(calls, expected);
        QCOMPARE(Sessions::Current().Stream().AtLineStart, atLineStart);
    }

    void incompleteEscapeWaitsInWhite()
    {
        deliver(bytes("A<ESC>[1;3"));
        QCOMPARE(road.colour, int(White));
        QCOMPARE(notation(Sessions::Current().Stream().IncomingText), QStringLiteral("<ESC>[1;3"));
        QCOMPARE(Sessions::Current().Stream().IncomingRead, 0);
    }

    void triggerWithoutCloseWaitsOnlyToALimit()
    {
        const QByteArray name(1100, 'a');
        deliver("X\r\n!!SOUND(" + name.first(500));
        QCOMPARE(calls, QStringList({"Default:X<CR><LF>"}));
        deliver(name.sliced(500) + ")\r\n");
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[1], "Default:!!SOUND(" + QString::fromLatin1(name) + ")<CR><LF>");
    }

    // A block arriving while the dispatch runs (during a text run here) is not dispatched on its own:
    // the running dispatch shows it after the text it had pending.
    void noSecondDispatchWhileOneRuns()
    {
        bool nested = false;
        road.onText = [&](int c, QStringView t) {
            record(c, t);
            if (!nested) {
                nested = true;
                deliver("C");
                calls << QStringLiteral("(nested returned)");
            }
        };
        deliver(bytes("A<ESC>[0mB"));
        QCOMPARE(calls, QStringList({"Default:A", "(nested returned)", "White:BC"}));
        QVERIFY(Sessions::Current().Stream().IncomingText.isEmpty());
        QVERIFY(!Sessions::Current().Stream().Dispatching);
    }

    // Arriving during the last text run of a dispatch, when no other dispatch can start, the text
    // is still dispatched.
    void textArrivingAtTheVeryEndIsNotLeftBehind()
    {
        int arrivals = 0;
        road.onText = [&](int c, QStringView t) {
            record(c, t);
            if (arrivals < 2) {
                deliver(arrivals++ == 0 ? QByteArray("B\r\n") : QByteArray("!!SOUND(x)\r\nC"));
                calls << QStringLiteral("(nested returned)");
            }
        };
        deliver("A\r\n");
        QCOMPARE(calls, QStringList({"Default:A<CR><LF>", "(nested returned)", "Default:B<CR><LF>",
                                     "(nested returned)", "Default:C"}));
        QVERIFY(Sessions::Current().Stream().IncomingText.isEmpty());
    }

    // Text left waiting is moved to the front, and the terminator search still finds the "m" that the
    // next block brings after a long wait.
    void waitingTextAcrossManyBlocks()
    {
        deliver(bytes("start<ESC>["));
        for (const char *piece : {"0", ";", "1", ";", "3"})
            deliver(piece);
        QCOMPARE(Sessions::Current().Stream().IncomingText.size(), 7);
        deliver("1mZ");
        QCOMPARE(calls.first(), QStringLiteral("Default:start"));
        QCOMPARE(calls.last(), QStringLiteral("BRed:Z"));
        deliver(bytes("<ESC>[0;32mG"));
        QCOMPARE(calls.last(), QStringLiteral("LGreen:G"));
    }
};
TW_REGISTER_TEST(DispatcherTest)
#include "DispatcherTest.moc"
