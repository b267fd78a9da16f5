#include "Fixtures.h"
#include "Notation.h"
#include "TestRunner.h"
#include "app/ApplicationState.h"
#include "net/StreamState.h"
#include "net/Session.h"
#include "net/Incoming.h"

#include <QTest>
#include <QTimer>

namespace {
const char *const kNames[] = {"Black", "Grey", "LGrey", "LRed", "BRed", "LGreen", "BGreen", "Yellow", "Orange",
                              "LBlue", "BBlue", "LPurple", "BPurple", "LCyan", "BCyan", "White", "Default"};
}

// What the dispatcher's scan hands to its sink, for both decodings: text runs, colours, identification,
// sound requests and stop commands, recorded in order as short words.
class SinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;
    QStringList events;
    Incoming::Sink sink;

    void deliver(const QByteArray &block)
    {
        Incoming::Receive(Sessions::Current(), block, 0);
        Incoming::Dispatch(Sessions::Current(), sink);
    }

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        events.clear();
        sink.Text = [this](QStringView t) {
            if (!t.isEmpty())
                events << QStringLiteral("text ") + notation(t.toUtf8());
        };
        sink.Colour = [this](ColourName c) { events << QString::fromLatin1(kNames[c]); };
        sink.Identify = [this] { events << QStringLiteral("identify"); };
        sink.Sound = [this](const SoundTrigger::Trigger &t) {
            events << QString::fromLatin1(t.music ? "music " : "sound ") + t.fileName + u' ' + QString::number(t.volume);
        };
        sink.StopEffect = [this] { events << QStringLiteral("stop sound"); };
        sink.StopMusic = [this] { events << QStringLiteral("stop music"); };
    }
    void cleanup() { app.reset(); }

    void scan_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QStringList>("expected");
        auto row = [](const char *name, bool modern, QStringList blocks, QStringList expected) {
            QTest::newRow(name) << modern << blocks << expected;
        };
        // The fixed table, as it always was.
        row("fixed: table colour", false, {"a<ESC>[1;32mb"}, {"text a", "BGreen", "text b"});
        row("fixed: separate sequences are white", false, {"<ESC>[1m<ESC>[31mx"}, {"White", "White", "text x"});
        row("fixed: first m rule", false, {"<ESC>[2JWelcome"}, {"White", "text e"});
        row("fixed: identify", false, {"<ESC>[2Kx"}, {"White", "identify", "text x"});
        row("fixed: cut escape", false, {"a<ESC>[0;3", "1mb"}, {"text a", "White", "LRed", "text b"});
        row("fixed: sound, stop and music", false,
            {"x<CR><LF>!!SOUND(rain V=50)<CR><LF>y!!SOUND(Off)z!!MUSIC(Off)<LF>!!MUSIC(theme)<LF>"},
            {"text x<CR><LF>", "sound rain.wav 50", "text y", "stop sound", "text z", "stop music", "text <LF>",
             "music theme.mid 0"});
        row("fixed: bytes above 127 one each", false, {"caf<195><169>"}, {"text caf<195><131><194><169>"});
        // Modern servers.
        row("modern: bright then red", true, {"<ESC>[1m<ESC>[31mx"}, {"White", "BRed", "text x"});
        row("modern: bright black is grey", true, {"<ESC>[1;30mx"}, {"Grey", "text x"});
        row("modern: erase swallows no text", true, {"<ESC>[2JWelcome"}, {"text Welcome"});
        row("modern: title swallows no text", true, {"<ESC>]0;Game<7>Hello m"}, {"text Hello m"});
        row("modern: title broken off by the next sequence", true, {"<ESC>]0;Game<ESC>[1;31mx"}, {"BRed", "text x"});
        row("modern: identify stays", true, {"<ESC>[2Kx"}, {"identify", "text x"});
        row("modern: LF-only lines", true, {"one<LF>two<LF>"}, {"text one<LF>two<LF>"});
        row("modern: cut sgr", true, {"a<ESC>[1;3", "1mb"}, {"text a", "BRed", "text b"});
        row("modern: utf-8", true, {"caf<195><169> <226><148><128>"}, {"text caf<195><169> <226><148><128>"});
        row("modern: utf-8 cut inside a character", true, {"caf<195>", "<169>!"}, {"text caf", "text <195><169>!"});
        row("modern: invalid utf-8 one each", true, {"caf<233>!"}, {"text caf<195><169>!"});
        row("modern: sound triggers too", true, {"<LF>!!SOUND(a)<LF>b"}, {"text <LF>", "sound a.wav 0", "text b"});
    }
    void scan()
    {
        QFETCH(bool, modern);
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, expected);
        Sessions::Current().ModernServer = modern;
        for (const QString &b : blocks)
            deliver(bytes(b));
        QCOMPARE(events, expected);
    }

    // What waits for its end gives up after the wait with no new data, and is handled as text.
    void waitingEndsInTime_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("trigger without )") << false << "<LF>!!SOUND(abc" << QStringList{"text <LF>", "text !!SOUND(abc"};
        QTest::newRow("cut stop word") << false << "Boom!!SOU" << QStringList{"text Boom", "text !!SOU"};
        QTest::newRow("trigger at the end") << false << "<LF>!!SOUND(a)" << QStringList{"text <LF>", "sound a.wav 0"};
        QTest::newRow("cut utf-8") << true << "x<226><148>" << QStringList{"text x", "text <195><162><194><148>"};
    }
    void waitingEndsInTime()
    {
        QFETCH(bool, modern);
        QFETCH(QString, block);
        QFETCH(QStringList, expected);
        Sessions::Current().ModernServer = modern;
        deliver(bytes(block));
        QVERIFY(events.size() < expected.size());
        QTRY_COMPARE_WITH_TIMEOUT(events, expected, 3000);
        QVERIFY(Sessions::Current().Stream().IncomingText.isEmpty());
        QVERIFY(Sessions::Current().Stream().Utf8Carry.isEmpty());
    }

    // A held sequence that can no longer become one is text at once, with no wait; one that still can
    // waits with no clock (see the loopback test for the pauses).
    void heldSequenceThatTurnsInvalidGoesAtOnce_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("waits");
        auto row = [](const char *name, bool modern, QStringList blocks, QStringList expected, bool waits) {
            QTest::newRow(name) << modern << blocks << expected << waits;
        };
        row("fixed: a prompt after the digits", false, {"a<ESC>[1;3 Hp: 20>"}, {"text a", "White", "text [1;3 Hp: 20>"}, false);
        row("fixed: turns invalid with the next block", false, {"a<ESC>[1;3", "x"}, {"text a", "White", "White", "text [1;3x"}, false);
        row("fixed: longer than the longest form", false, {"<ESC>[0;1;5;3"}, {"White", "text [0;1;5;3"}, false);
        row("fixed: the longest form still waits", false, {"<ESC>[0;1;31"}, {"White"}, true);
        row("fixed: identification still waits", false, {"<ESC>[2"}, {"White"}, true);
        row("modern: a control character ends it", true, {"a<ESC>[1;3", "<LF>b"}, {"text a", "text <LF>b"}, false);
        row("modern: parameters still wait", true, {"a<ESC>[1;3;4;5;6;7;8;9;10;11"}, {"text a"}, true);
    }
    void heldSequenceThatTurnsInvalidGoesAtOnce()
    {
        QFETCH(bool, modern);
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, expected);
        QFETCH(bool, waits);
        Sessions::Current().ModernServer = modern;
        for (const QString &b : blocks)
            deliver(bytes(b));
        QCOMPARE(events, expected);
        QCOMPARE(!Sessions::Current().Stream().IncomingText.isEmpty(), waits);
    }

    // New data restarts the wait: a sequence finished by a later block within the wait is decoded.
    void newDataRestartsTheWait()
    {
        Sessions::Current().ModernServer = true;
        deliver(bytes("<ESC>["));
        for (int i = 0; i < 4; ++i) {
            QTest::qWait(Incoming::kWaitMs / 2);  // time passing is what is tested here
            deliver("0");
        }
        deliver("1;31mx");
        QCOMPARE(events, QStringList({"BRed", "text x"}));
    }

    // Nothing waits past 4096 characters, even while data keeps coming.
    void waitingEndsAtItsLength_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QByteArray>("opening");
        QTest::newRow("fixed escape") << false << QByteArray("\x1b[");
        QTest::newRow("modern osc") << true << QByteArray("\x1b]0;");
    }
    void waitingEndsAtItsLength()
    {
        QFETCH(bool, modern);
        QFETCH(QByteArray, opening);
        Sessions::Current().ModernServer = modern;
        deliver(opening);
        const QByteArray filler(100, 'x');
        for (int i = 0; i < 50; ++i)
            deliver(filler);
        QVERIFY(Sessions::Current().Stream().IncomingText.size() < Incoming::kMaxWaiting);
        QCOMPARE(events.filter(QStringLiteral("text ") + QString::fromLatin1(opening.sliced(1)) + u'x').size(), 1);
    }

    // A trigger line whose CR LF comes with the next block leaves no blank line.
    void triggerLineBreakInTheNextBlock()
    {
        deliver("a\r\n!!SOUND(x)");
        deliver("\r\nb\r\n");
        QCOMPARE(events, QStringList({"text a<CR><LF>", "sound x.wav 0", "text b<CR><LF>"}));
        deliver("c\r\n!!SOUND(y)\r");
        deliver("\nd");
        QCOMPARE(events.mid(3), QStringList({"text c<CR><LF>", "sound y.wav 0", "text d"}));
    }

    // A long dispatch lets other events run while it works, without starting a second dispatch.
    void otherEventsRunDuringALongDispatch()
    {
        QByteArray burst;
        for (int i = 0; i < 20000; ++i)
            burst += "\x1b[1;31mred\x1b[0m plain\r\n";
        bool ran = false;
        QObject scope;  // the timer goes with the test when the dispatch never let it run
        QTimer::singleShot(0, &scope, [&] {
            ran = true;
            deliver("late\r\n");  // arrives during the dispatch: met at its end, not dispatched apart
        });
        deliver(burst);
        QVERIFY(ran);
        QCOMPARE(events.last(), QStringLiteral("text  plain<CR><LF>late<CR><LF>"));
        QVERIFY(Sessions::Current().Stream().IncomingText.isEmpty());
    }

    // Text that keeps arriving while the dispatch runs (a flood with no colour codes) is handed on in
    // pieces and its consumed part dropped: neither the waiting text nor one piece grows with the flood.
    void floodArrivingDuringTheDispatchStaysBounded()
    {
        const QByteArray block = QByteArray(100 * 1024 - 2, 'x') + "\r\n";
        int arrivals = 0;
        qsizetype longestPiece = 0, mostWaiting = 0, shown = 0;
        sink.Text = [&](QStringView t) {
            longestPiece = std::max(longestPiece, t.size());
            mostWaiting = std::max(mostWaiting, Sessions::Current().Stream().IncomingText.size());
            shown += t.size();
            if (arrivals < 200) {
                ++arrivals;
                deliver(block);  // as a data notification during the dispatch would
            }
        };
        deliver(block);
        QCOMPARE(arrivals, 200);
        QCOMPARE(shown, 201 * block.size());
        QVERIFY2(longestPiece < 200 * 1024, qPrintable(QString::number(longestPiece)));
        QVERIFY2(mostWaiting < 4 * 1024 * 1024, qPrintable(QString::number(mostWaiting)));
        QVERIFY(Sessions::Current().Stream().IncomingText.isEmpty());
    }
};
TW_REGISTER_TEST(SinkTest)
#include "SinkTest.moc"
