/*
 * Sends lines of game text through trigger matching and compares the bytes that reach a loopback
 * server. Most tests put a trigger list into the application state, call Macros::CheckTriggers on
 * the current session and read the server's received(). One test has the list loaded from a macro
 * file first, and the last one needs no session: it holds TriggerMatcher against plain substring
 * searches. init must reset the state before it connects the client, and each comparison expects
 * only the bytes sent since the one before.
 */
#include "Fixtures.h"
#include "Loopback.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "app/ApplicationState.h"
#include "automation/MacroSetFile.h"
#include "automation/TriggerMatcher.h"
#include "config/FileHandler.h"
#include "automation/Triggers.h"

#include <QRandomGenerator>
#include <QTest>
#include <memory>

namespace {
// "trigger=action"; the action's "\n" stands for CR LF.
QList<TriggerEntry> triggers(const QStringList &rows)
{
    QList<TriggerEntry> out;
    // Only the first "=" divides a row, so an action may contain more of them. A row such as ""
    // gives an entry with both texts empty. The line-end replacement touches the action alone; a
    // "\n" in the trigger text stays a bare LF, which the "bye\n=wave" row needs.
    for (const QString &s : rows)
        out << TriggerEntry{s.section(u'=', 0, 0), s.section(u'=', 1).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))};
    // The result is never an empty list: no rows give one entry with empty texts, so Triggers[0]
    // exists even in a set without triggers.
    return out.isEmpty() ? QList<TriggerEntry>{TriggerEntry{}} : out;
}
}

class TriggersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;
    std::unique_ptr<Loopback> server;

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        // This has to follow TempApp, whose constructor resets the application state. One set must
        // exist because the tests write to MacroSets[0] directly.
        App().MacroSets = {MacroSet{}};
        // The "stand;north" row depends on this separator to get two commands out of one action.
        App().EscChar = QStringLiteral(";");
        server = std::make_unique<Loopback>();
        // A failed check in init makes Qt Test leave out the test function, so no case runs
        // without a connection.
        QVERIFY(server->connectClient());
    }
    void cleanup()
    {
        // The server goes first, while the application state it was connected under still stands;
        // TempApp's destructor resets that state.
        server.reset();
        app.reset();
    }

    void fires_data()
    {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("sent");
        const QStringList hungry{"You are hungry=eat bread"};
        QTest::newRow("whole line") << hungry << "You are hungry.\n" << QByteArray("eat bread\r");
        QTest::newRow("case matters") << hungry << "you are hungry.\n" << QByteArray();
        QTest::newRow("anywhere in the line") << QStringList{"hungry=eat bread"} << "You are hungry and thirsty\n"
                                              << QByteArray("eat bread\r");
        QTest::newRow("two, in index order") << QStringList{"hungry=eat bread", "thirsty=drink water"}
                                             << "You are hungry and thirsty\n"
                                             << QByteArray("eat bread\rdrink water\r");
        QTest::newRow("index order, not line order") << QStringList{"thirsty=drink water", "hungry=eat bread"}
                                                     << "You are hungry and thirsty\n"
                                                     << QByteArray("drink water\reat bread\r");
        QTest::newRow("once per line") << QStringList{"rat=kill rat"} << "a rat and a rat and a rat\n"
                                       << QByteArray("kill rat\r");
        QTest::newRow("nothing matches") << QStringList{"hungry=eat bread", "thirsty=drink water"}
                                         << "You feel fine\n" << QByteArray();
        // The separator splits the action, and each part goes out as its own command with its own
        // CR.
        QTest::newRow("separator in the action") << QStringList{"tired=stand;north"} << "You are tired\n"
                                                 << QByteArray("stand\rnorth\r");
        // A line end inside an action does not split it: CR LF is sent as it stands, and only the
        // end of the action gets the single CR.
        QTest::newRow("two-line action") << QStringList{"x=north\nsouth"} << "x\n" << QByteArray("north\r\nsouth\r");
        // An empty action still sends a bare CR, unlike an empty trigger text, which sends
        // nothing.
        QTest::newRow("empty action") << QStringList{"x="} << "x\n" << QByteArray("\r");
        QTest::newRow("same text twice") << QStringList{"x=a", "x=b"} << "x\n" << QByteArray("a\rb\r");
        // "she" and "he" both end at the "e" of "ushers" and "hers" only at the last letter, yet
        // the answers come in list order 1, 2, 3. "his" does not occur, and "ushers!" is longer
        // than what the line offers.
        QTest::newRow("overlapping texts") << QStringList{"hers=1", "he=2", "she=3", "his=4", "ushers!=5"}
                                           << "ushers\n" << QByteArray("1\r2\r3\r");
        QTest::newRow("one text inside another") << QStringList{"abc=1", "b=2", "zabcz=3"} << "zabcz"
                                                 << QByteArray("1\r2\r3\r");
        QTest::newRow("no triggers") << QStringList{} << "anything\n" << QByteArray();
        // An empty entry 0 switches off the whole list: "x=y" at index 3 would match but stays
        // silent.
        QTest::newRow("empty entry 0 means none") << QStringList{"=", "=", "=", "x=y"} << "x\n" << QByteArray();
        // An empty text is a gap, not a trigger: it would answer every line with an empty command.
        QTest::newRow("a later empty trigger never fires") << QStringList{"zzz=a", "=b"} << "q\n" << QByteArray();
        // Entry 0 is filled here, so the list is active; the gaps at 1 and 2 are passed over and
        // entry 3 still fires.
        QTest::newRow("empty triggers among matching ones") << QStringList{"x=a", "=b", "", "x=c"} << "x\n"
                                                            << QByteArray("a\rc\r");
        QTest::newRow("empty line") << QStringList{"zzz=a", "=b"} << "" << QByteArray();
        // The line has the accented word first, but "pay" is sent first because its trigger has
        // the lower index.
        QTest::newRow("characters beyond Latin-1") << QStringList{"\u20ac5=pay", "caf\u00e9=sip"}
                                                   << "a caf\u00e9 for \u20ac5\n" << QByteArray("pay\rsip\r");
        QTest::newRow("line end is part of the line") << QStringList{"bye\n=wave"} << "bye\n" << QByteArray("wave\r");
    }
    void fires()
    {
        QFETCH(QStringList, set);
        QFETCH(QString, line);
        QFETCH(QByteArray, sent);
        App().MacroSets[0].Triggers = triggers(set);
        Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), sent);
    }

    // The editors change the lists in place; the next line must see every change.
    void editsTakeEffect()
    {
        App().MacroSets = {MacroSet{}, MacroSet{}};
        App().MacroSets[0].Triggers = triggers({"hungry=eat bread"});
        App().MacroSets[1].Triggers = triggers({"thirsty=drink water"});
        const QString line = QStringLiteral("You are hungry and thirsty\n");

        Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), QByteArray("eat bread\r"));

        // Only the action changes, so the same match must now send the new text.
        App().MacroSets[0].Triggers[0].React = QStringLiteral("eat apple");
        Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), QByteArray("eat apple\r"));

        App().MacroSets[0].Triggers[0].Trigger = QStringLiteral("starving");
        Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), QByteArray());

        // Entry 0 no longer matches but is not empty, so the list stays active and the appended
        // entry answers alone.
        App().MacroSets[0].Triggers.append(TriggerEntry{QStringLiteral("and"), QStringLiteral("wait")});
        Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), QByteArray("wait\r"));

        App().CurrentMacroSet = 1;
        Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), QByteArray("drink water\r"));

        App().MacroSets[1].Triggers = triggers({});  // the only trigger deleted
        Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), QByteArray());

        App().MacroSets = {MacroSet{}};
        // The index still points at the second set, which has just gone, so it must return to 0
        // before the next line is checked.
        App().CurrentMacroSet = 0;
        App().MacroSets[0].Triggers = triggers({"hungry=eat"});
        Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), QByteArray("eat\r"));
    }

    void firesFromAReadFile_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("one trigger") << QStringList{"[Trigger]", "Value=0", "Trigger=hungry", "React=eat bread", "~",
                                                    "[End]"}
                                     << QByteArray("eat bread\r");
        // Value is the entry's index, so a lone Value=3 leaves entry 0 empty and thereby silences
        // the trigger that was read.
        QTest::newRow("Value=3: entry 0 empty, none fires")
            << QStringList{"[Trigger]", "Value=3", "Trigger=hungry", "React=eat bread", "~", "[End]"} << QByteArray();
        // The line after React= carries on the action until "~", joined to it by CR LF.
        QTest::newRow("two-line action") << QStringList{"[Trigger]", "Value=0", "Trigger=hungry", "React=eat",
                                                        "drink", "~", "[End]"}
                                         << QByteArray("eat\r\ndrink\r");
        // Value=3 beside Value=0 leaves entries 1 and 2 empty.
        QTest::newRow("Value=0 and Value=3: the gap sends nothing")
            << QStringList{"[Trigger]", "Value=0", "Trigger=hungry", "React=eat bread", "~", "[Trigger]", "Value=3",
                           "Trigger=thirsty", "React=drink", "~", "[End]"}
            << QByteArray("eat bread\r");
    }
    void firesFromAReadFile()
    {
        QFETCH(QStringList, file);
        QFETCH(QByteArray, sent);
        // The set's name is the same as the macro file's name without its extension.
        App().MacroSets[0].Name = QStringLiteral("Default");
        app->write(QStringLiteral("Macros/Default.mco"), crlf(file));
        Macros::CheckTriggers(Sessions::Current(), QStringLiteral("You are hungry\n"));  // before: the empty set
        Macros::LoadAllMacroSets();
        Macros::CheckTriggers(Sessions::Current(), QStringLiteral("You are hungry\n"));
        // This covers both calls, so anything sent before the load would show up here as extra
        // bytes.
        QCOMPARE(server->received(), sent);
    }

    void outOfRangeSetSendsNothing()
    {
        App().MacroSets[0].Triggers = triggers({"x=y"});
        // With one set in the list, index 3 lies past the end; further down index 0 does too, once
        // the list is cleared.
        App().CurrentMacroSet = 3;
        Macros::CheckTriggers(Sessions::Current(), QStringLiteral("x\n"));
        App().MacroSets.clear();
        App().CurrentMacroSet = 0;
        Macros::CheckTriggers(Sessions::Current(), QStringLiteral("x\n"));
        QCOMPARE(server->received(), QByteArray());
    }

    // The automaton against plain substring searches, on texts from a small alphabet so that they
    // overlap, share prefixes and repeat; also sets too large for a table.
    void matcherAgreesWithPlainSearch_data()
    {
        QTest::addColumn<int>("triggerCount");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("alphabet");
        QTest::newRow("few short") << 5 << 3 << "ab";
        QTest::newRow("many short") << 60 << 4 << "abc";
        QTest::newRow("wide alphabet") << 200 << 8 << "abcdefghij \u00e9\u20ac\u4e2d";
        // Up to 3000 texts of up to 60 characters over a large alphabet.
        QTest::newRow("too large for a table") << 3000 << 60 << QString::fromLatin1(QByteArray(
                                                                 "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?"));
    }
    void matcherAgreesWithPlainSearch()
    {
        QFETCH(int, triggerCount);
        QFETCH(int, maxLength);
        QFETCH(QString, alphabet);
        // The fixed seed gives the same texts on every run, so a failing round can be repeated.
        QRandomGenerator rng(1234);
        auto text = [&](int maxLen) {
            QString t;
            // bounded() leaves out its upper limit, hence the + 1: lengths run from 0 to maxLen,
            // and a random trigger text can be empty too.
            const int n = int(rng.bounded(maxLen + 1));
            for (int i = 0; i < n; ++i)
                t += alphabet[int(rng.bounded(int(alphabet.size())))];
            return t;
        };
        QList<TriggerEntry> list;
        // Indexes 3, 20, 37 and so on are forced empty, so even the five-trigger row has a gap.
        for (int i = 0; i < triggerCount; ++i)
            list << TriggerEntry{i % 17 == 3 ? QString() : text(maxLength), QString()};
        Macros::TriggerMatcher matcher(list);
        for (int round = 0; round < 300; ++round) {
            // Every tenth round the line is nothing but its line end; otherwise it has up to 120
            // characters before it.
            const QString line = text(round % 10 == 0 ? 0 : 120) + u'\n';
            std::vector<int> expected;
            for (int i = 0; i < list.size(); ++i) {
                const QString &t = list[i].Trigger;
                // Match itself reports an empty text for a line that is not empty, although
                // CheckTriggers sends nothing for such an entry. The expectation here therefore
                // differs from the one in fires().
                if (t.isEmpty() ? !line.isEmpty() : line.contains(t))
                    expected.push_back(i);
            }
            // The indexes must come in ascending order and once each, however often a text occurs
            // in the line.
            QCOMPARE(matcher.Match(line), expected);
        }
    }
};

TW_REGISTER_TEST(TriggersTest)
#include "TriggersTest.moc"
