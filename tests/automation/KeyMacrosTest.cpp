/*
 * Presses macro keys through Macros::HandleMacroKey and checks the two places their text can go:
 * bytes that reach a loopback server, and text handed to the input line writer. The function takes
 * only a key code; modifiers, macro sets, the current set and the separator are read from App(),
 * so a test sets those before the key. init installs a recording writer and a server that is not
 * yet connected, and cleanup undoes both. A test that looks at sent bytes has to call
 * connectClient first, because received() sends its own marker over that connection.
 */
#include "Fixtures.h"
#include "Loopback.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "automation/KeyMacros.h"
#include "net/wskTCP.h"
#include "net/Session.h"

#include <QTest>
#include <memory>

namespace {
// Stands for "the writer was not called", which an empty string could not tell from a call with
// empty text.
const QString kUntouched = QStringLiteral("<untouched>");
}

// QtTest runs init and cleanup around each data row as well, so every row starts with its own
// server and a single fresh macro set.
class KeyMacrosTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;
    // Reset before app in cleanup, since its destructor still closes the current session's socket.
    std::unique_ptr<Loopback> server;
    QString inputLine;
    // Stays -1 until the writer is called, so it means something only when inputLine has changed.
    int caret = -1;

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        App().MacroSets = {MacroSet{}};
        App().EscChar = QStringLiteral(";");
        inputLine = kUntouched;
        caret = -1;
        // The lambda holds this and stays installed in Macros after init returns, which is why
        // cleanup replaces it with an empty one.
        Macros::SetInputLineWriter([this](const QString &text, int pos) {
            inputLine = text;
            caret = pos;
        });
        server = std::make_unique<Loopback>();
    }
    void cleanup()
    {
        Macros::SetInputLineWriter({});
        server.reset();
        app.reset();
    }

    // Each piece that ends in the separator is sent with a carriage return, and what follows the
    // last separator goes to the input line instead. So "n;e;get all" sends "n\re\r" and leaves
    // "get all" to be completed by hand.
    void sendsAndFillsTheInputLine_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("held");      // modifiers held: any of "C", "A", "S"
        QTest::addColumn<QStringList>("bound");  // "group code text" bindings of the current set
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("swallow");

        QTest::newRow("F1 look; sends") << 112 << "" << QStringList{"N 112 look;"} << QByteArray("look\r")
                                        << kUntouched << false;
        QTest::newRow("F1 look fills the line") << 112 << "" << QStringList{"N 112 look"} << QByteArray()
                                                << "look" << false;
        QTest::newRow("n;e;") << 112 << "" << QStringList{"N 112 n;e;"} << QByteArray("n\re\r") << kUntouched << false;
        QTest::newRow("n;e;get all") << 112 << "" << QStringList{"N 112 n;e;get all"} << QByteArray("n\re\r")
                                     << "get all" << false;
        QTest::newRow("cast sleep") << 113 << "" << QStringList{"N 113 cast sleep"} << QByteArray() << "cast sleep"
                                    << false;
        // An empty piece still counts as a command: "a;;b" is "a", then nothing, then "b" without
        // a separator, which sends "a\r" and a bare "\r" and leaves "b".
        QTest::newRow("a;;b") << 112 << "" << QStringList{"N 112 a;;b"} << QByteArray("a\r\r") << "b" << false;
        QTest::newRow("lone ;") << 112 << "" << QStringList{"N 112 ;"} << QByteArray("\r") << kUntouched << false;
        // Shift does not choose a group of its own: the plain text is used even though the Shift
        // group holds one for the same key.
        QTest::newRow("Shift+F1 is F1") << 112 << "S" << QStringList{"N 112 look;", "S 112 shifted;"}
                                        << QByteArray("look\r") << kUntouched << false;
        QTest::newRow("Ctrl+K") << 75 << "C" << QStringList{"C 75 kill rat;", "N 75 plain;"}
                                << QByteArray("kill rat\r") << kUntouched << false;
        QTest::newRow("Alt+K") << 75 << "A" << QStringList{"C 75 ctrl;", "A 75 alt;", "N 75 plain;"}
                               << QByteArray("alt\r") << kUntouched << false;
        QTest::newRow("Ctrl and Alt: Ctrl wins") << 75 << "CA" << QStringList{"C 75 ctrl;", "A 75 alt;"}
                                                 << QByteArray("ctrl\r") << kUntouched << false;
        // With Ctrl held only the Ctrl group is looked at. An empty entry there falls back to
        // neither the Alt nor the plain text.
        QTest::newRow("Ctrl and Alt: only an Alt text") << 75 << "CA" << QStringList{"A 75 alt;", "N 75 plain;"}
                                                        << QByteArray() << kUntouched << false;
        QTest::newRow("unbound key") << 65 << "" << QStringList{"C 65 ctrl;"} << QByteArray() << kUntouched
                                     << false;
        // Keypad moves need no binding. They set SwallowKeyPress, whereas keypad keys without a
        // move, such as 0, leave it false.
        QTest::newRow("keypad 8") << 104 << "" << QStringList{} << QByteArray("north\r") << kUntouched << true;
        QTest::newRow("keypad 0") << 96 << "" << QStringList{} << QByteArray() << kUntouched << false;
        QTest::newRow("keypad +") << 107 << "" << QStringList{} << QByteArray("down\r") << kUntouched << true;
        QTest::newRow("keypad -") << 109 << "" << QStringList{} << QByteArray("up\r") << kUntouched << true;
        QTest::newRow("keypad 1") << 97 << "" << QStringList{} << QByteArray("southwest\r") << kUntouched << true;
        QTest::newRow("keypad 5") << 101 << "" << QStringList{} << QByteArray("look\r") << kUntouched << true;
        QTest::newRow("keypad 9") << 105 << "" << QStringList{} << QByteArray("northeast\r") << kUntouched << true;
        QTest::newRow("keypad 2") << 98 << "" << QStringList{} << QByteArray("south\r") << kUntouched << true;
        QTest::newRow("keypad 3") << 99 << "" << QStringList{} << QByteArray("southeast\r") << kUntouched << true;
        QTest::newRow("keypad 4") << 100 << "" << QStringList{} << QByteArray("west\r") << kUntouched << true;
        QTest::newRow("keypad 6") << 102 << "" << QStringList{} << QByteArray("east\r") << kUntouched << true;
        QTest::newRow("keypad 7") << 103 << "" << QStringList{} << QByteArray("northwest\r") << kUntouched << true;
        QTest::newRow("keypad /") << 111 << "" << QStringList{} << QByteArray() << kUntouched << false;
        QTest::newRow("keypad .") << 110 << "" << QStringList{} << QByteArray() << kUntouched << false;
        QTest::newRow("keypad *") << 106 << "" << QStringList{} << QByteArray() << kUntouched << false;
        // A bound text does not replace the move. The macro goes first, so the order of the bytes
        // matters here.
        QTest::newRow("Ctrl+keypad 8: macro, then the move")
            << 104 << "C" << QStringList{"C 104 flee;"} << QByteArray("flee\rnorth\r") << kUntouched << true;
        // Both outlets at once: "say hi" has no separator and lands in the input line, while the
        // move is still sent and the key swallowed.
        QTest::newRow("keypad 8 bound, left-over and move")
            << 104 << "" << QStringList{"N 104 say hi"} << QByteArray("north\r") << "say hi" << true;
    }
    void sendsAndFillsTheInputLine()
    {
        QFETCH(int, key);
        QFETCH(QString, held);
        QFETCH(QStringList, bound);
        QFETCH(QByteArray, sent);
        QFETCH(QString, input);
        QFETCH(bool, swallow);

        // A reference, so the bindings below are written into the set that HandleMacroKey reads
        // and not into a copy.
        MacroSet &set = App().MacroSets[0];
        for (const QString &b : bound) {
            // Splits at the first two spaces only: "C 75 kill rat;" gives group "C", code 75 and
            // the text "kill rat;" with its own space kept.
            const QString group = b.section(u' ', 0, 0);
            const int code = b.section(u' ', 1, 1).toInt();
            const QString text = b.section(u' ', 2);
            (group == "C"   ? set.CTRLkey
             : group == "A" ? set.AltKey
             : group == "S" ? set.ShiftKey
                            : set.NormKey)[code] = text;
        }
        App().CtrlDown = held.contains(u'C');
        App().AltDown = held.contains(u'A');
        App().ShiftDown = held.contains(u'S');
        QVERIFY(server->connectClient());

        Macros::HandleMacroKey(key);

        QCOMPARE(server->received(), sent);
        QCOMPARE(inputLine, input);
        // The caret belongs behind the left-over text, 8 for "say a=b;"-long text or 7 for "get
        // all", ready for more typing. Without a call it is still -1, so it is not compared.
        if (input != kUntouched)
            QCOMPARE(caret, int(input.size()));
        QCOMPARE(App().SwallowKeyPress, swallow);
    }

    void readsTheCurrentSet()
    {
        App().MacroSets << MacroSet{};
        // Both sets bind the same key to different texts, so the bytes received tell which set was
        // read.
        App().MacroSets[0].NormKey[112] = QStringLiteral("first;");
        App().MacroSets[1].NormKey[112] = QStringLiteral("second;");
        App().CurrentMacroSet = 1;
        QVERIFY(server->connectClient());
        Macros::HandleMacroKey(112);
        QCOMPARE(server->received(), QByteArray("second\r"));
    }

    void otherSeparator()
    {
        App().EscChar = QStringLiteral("|");
        // With "|" as separator the semicolon is ordinary text: "a;b|c" sends "a;b" as one command
        // and leaves "c".
        App().MacroSets[0].NormKey[112] = QStringLiteral("a;b|c");
        QVERIFY(server->connectClient());
        Macros::HandleMacroKey(112);
        QCOMPARE(server->received(), QByteArray("a;b\r"));
        QCOMPARE(inputLine, QStringLiteral("c"));
    }

    void disconnectedSendsNothingButFillsTheLine()
    {
        App().MacroSets[0].NormKey[112] = QStringLiteral("n;e;get all");
        // State 7 is the connected state, the same value that Loopback waits for.
        QVERIFY(Sessions::Current().Socket().State() != 7);
        Macros::HandleMacroKey(112);
        // Code 104 is keypad 8, so the built-in move is tried without a connection as well as the
        // macro.
        Macros::HandleMacroKey(104);
        QCOMPARE(inputLine, QStringLiteral("get all"));
        QVERIFY(app->messages.isEmpty());
        // Nothing was kept back to go out later.
        QVERIFY(server->connectClient());
        QCOMPARE(server->received(), QByteArray());
    }

    void keyCodesOutsideTheGroupsAreIgnored()
    {
        QVERIFY(server->connectClient());
        // Codes on both sides of 0 to 255, with 256 the first one above. None may send anything or
        // touch the input line.
        Macros::HandleMacroKey(-1);
        Macros::HandleMacroKey(256);
        Macros::HandleMacroKey(0xFFFF);
        QCOMPARE(server->received(), QByteArray());
        QCOMPARE(inputLine, kUntouched);
    }
};

TW_REGISTER_TEST(KeyMacrosTest)
#include "KeyMacrosTest.moc"
