/*
 * Checks how a macro set travels between memory and its two files: the .mco with keys, texts and
 * actions, and the .mcx beside it with options, switched-off groups and timers. A test starts from
 * one small set in a temporary application folder, changes set 0 in memory or overwrites a file by
 * hand, then compares bytes or reads the set back through reload(). What the program would tell
 * the user, and the code it would end with, are collected by the shared application object and
 * checked as well.
 */
#include "Fixtures.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "automation/MacroSetFile.h"
#include "config/FileHandler.h"

#include <QFile>
#include <QTest>
#include <memory>

// The companion file beside a set's .mco: pattern kinds and options, and nothing else.
namespace {
// The exact lines thirteenSet() must be written as, in file order. Value= is the entry's index
// counted from 0; the trigger block closes with ~, while the alias block runs straight into [End].
const QStringList kThirteen = {"CTRLkey75=kill rat", "NormKey112=look", "[Trigger]", "Value=0",
                               "Trigger=You are hungry", "React=eat bread", "~", "[Alias]", "Value=0",
                               "Alias=gt", "Replace=tell group", "IsEnabled=True", "[End]"};

// The set that kThirteen spells out; change both together, since the byte comparisons pair them.
// Trigger and alias keep default options, so writing this set makes no companion.
MacroSet thirteenSet()
{
    MacroSet s;
    s.Name = QStringLiteral("Default");
    s.CTRLkey[75] = QStringLiteral("kill rat");
    s.NormKey[112] = QStringLiteral("look");
    s.Triggers = {TriggerEntry{QStringLiteral("You are hungry"), QStringLiteral("eat bread")}};
    s.Aliases = {AliasEntry{QStringLiteral("gt"), QStringLiteral("tell group"), true}};
    return s;
}

// Options for the round trip. A field added to TriggerOptions needs a value here that differs from
// its default, or a writer that forgets it would go unnoticed.
TriggerOptions everyOption()
{
    TriggerOptions o;
    o.Kind = PatternKind::Regex;
    o.MatchCase = false;
    o.Enabled = false;
    o.Once = true;
    o.StopHere = true;
    o.Gag = true;
    o.Quiet = true;
    o.HighlightFore = QStringLiteral("#ff0000");
    o.HighlightBack = QStringLiteral("#000080");
    o.HighlightLine = true;
    o.Substitute = true;
    // The text holds an equals sign of its own, so it comes back whole only if the reader splits
    // the option line at the first one, and its percent signs must return unexpanded.
    o.SubstituteText = QStringLiteral("%1 = %%");
    o.Sound = QStringLiteral("bell.wav");
    o.Group = QStringLiteral("combat");
    return o;
}
}

class MacroSetOptionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;

    // Refers into the list in App(), which reload() replaces, so fetch it again after a reload
    // instead of keeping the reference.
    MacroSet &set0() { return App().MacroSets[0]; }
    QByteArray mco() const { return app->read(QStringLiteral("Macros/Default.mco")); }
    QByteArray mcx() const { return app->read(QStringLiteral("Macros/Default.mcx")); }
    bool hasMcx() const { return QFile::exists(app->path(QStringLiteral("Macros/Default.mcx"))); }
    // Set 0 read afresh from its files.
    void reload()
    {
        // The name is the one thing carried over, because it leads to the files; whatever else the
        // set holds afterwards was read from disk.
        MacroSet fresh;
        fresh.Name = set0().Name;
        App().MacroSets = {fresh};
        // QVERIFY returns from this helper, not from the test: after a failed read the test is
        // marked failed, yet the caller's next lines still run.
        QVERIFY(Macros::ReadMacroSetFile(0));
    }

private slots:
    // QtTest calls this before a test function and before each row of a data-driven one, so files
    // and messages left by one do not reach the next.
    void init()
    {
        app = std::make_unique<TempApp>();
        FileHandler::MakeAppFolder(QStringLiteral("Macros"));
        App().MacroSets = {thirteenSet()};
    }
    void cleanup() { app.reset(); }

    // A set of plain entries writes the .mco it always did and no companion; options change nothing
    // in the .mco.
    void mcoStaysByteIdentical()
    {
        Macros::WriteMacroSetFile(0);
        QCOMPARE(mco(), crlf(kThirteen));
        QVERIFY(!hasMcx());

        set0().Triggers[0].Options = everyOption();
        set0().Aliases[0].Options.Kind = PatternKind::Wildcard;
        Macros::WriteMacroSetFile(0);
        QCOMPARE(mco(), crlf(kThirteen));
        QVERIFY(hasMcx());
    }

    void writesOnlyWhatDiffers()
    {
        set0().Triggers << TriggerEntry{QStringLiteral("* tells you '*'"), QStringLiteral("reply %1")};
        set0().Triggers[1].Options.Kind = PatternKind::Wildcard;
        set0().Triggers[1].Options.Group = QStringLiteral("chat");
        set0().Aliases[0].Options.Kind = PatternKind::Regex;
        set0().Aliases[0].Options.MatchCase = false;
        Macros::WriteMacroSetFile(0);
        // Trigger 0 is plain and gets no block, so the first one says Value=1. A block repeats the
        // entry's text after its index, which lets the reader find an entry that has moved, then
        // lists the options that are not at their defaults; trigger 1 has no MatchCase line
        // because it still matches case.
        QCOMPARE(mcx(), crlf({"[Trigger]", "Value=1", "Trigger=* tells you '*'", "Kind=Wildcard", "Group=chat", "~",
                              "[Alias]", "Value=0", "Alias=gt", "Kind=Regular expression", "MatchCase=False", "~",
                              "[End]"}));
    }

    void everyOptionComesBack()
    {
        set0().Triggers << TriggerEntry{QStringLiteral("(\\w+) arrives"), QStringLiteral("wave %1")};
        set0().Triggers[1].Options = everyOption();
        set0().Aliases[0].Options = AliasOptions{PatternKind::Wildcard, false, QStringLiteral("travel")};
        const MacroSet before = set0();
        Macros::WriteMacroSetFile(0);
        reload();
        QCOMPARE(set0().Triggers.size(), 2);
        QVERIFY(set0().Triggers[0].Options == TriggerOptions{});
        QVERIFY(set0().Triggers[1].Options == before.Triggers[1].Options);
        QVERIFY(set0().Aliases[0].Options == before.Aliases[0].Options);
        QCOMPARE(set0().Triggers[1].React, QStringLiteral("wave %1"));
        QVERIFY(app->messages.isEmpty());
    }

    // A build that knows no companion file reads the .mco alone: every entry, text and action is
    // there. When it moves or drops entries, the options follow their entry's text, or are dropped
    // with it, never handed to another entry.
    void olderBuildLosesNothing()
    {
        // The plain entry in the middle shows up a reader that hands out options by index: once a*
        // is deleted, b* stands at 0, where the companion still has Wildcard.
        set0().Triggers = {TriggerEntry{QStringLiteral("a*"), QStringLiteral("one")},
                           TriggerEntry{QStringLiteral("b*"), QStringLiteral("two")},
                           TriggerEntry{QStringLiteral("c*"), QStringLiteral("three")}};
        set0().Triggers[0].Options.Kind = PatternKind::Wildcard;
        set0().Triggers[2].Options.Kind = PatternKind::Wildcard;
        set0().Triggers[2].Options.Gag = true;
        Macros::WriteMacroSetFile(0);
        const QByteArray written = mco();

        // What an older build sees.
        QFile::remove(app->path(QStringLiteral("Macros/Default.mcx")));
        reload();
        QCOMPARE(set0().Triggers.size(), 3);
        QCOMPARE(set0().Triggers[2].Trigger, QStringLiteral("c*"));
        QCOMPARE(set0().Triggers[2].React, QStringLiteral("three"));

        // The older build deleted the first trigger and saved; the companion is the one written before.
        App().MacroSets = {thirteenSet()};
        set0().Triggers = {TriggerEntry{QStringLiteral("a*"), QStringLiteral("one")},
                           TriggerEntry{QStringLiteral("b*"), QStringLiteral("two")},
                           TriggerEntry{QStringLiteral("c*"), QStringLiteral("three")}};
        set0().Triggers[0].Options.Kind = PatternKind::Wildcard;
        set0().Triggers[2].Options.Kind = PatternKind::Wildcard;
        set0().Triggers[2].Options.Gag = true;
        Macros::WriteMacroSetFile(0);
        QCOMPARE(mco(), written);
        app->write(QStringLiteral("Macros/Default.mco"),
                   crlf({"[Trigger]", "Value=0", "Trigger=b*", "React=two", "~", "[Trigger]", "Value=1",
                         "Trigger=c*", "React=three", "~", "[End]"}));
        reload();
        QCOMPARE(set0().Triggers.size(), 2);
        // The block for a* names index 0, but b* stands there now and a* is gone, so it is
        // dropped. The block for c* names index 2, and its text is found at index 1.
        QVERIFY(set0().Triggers[0].Options == TriggerOptions{});
        QCOMPARE(set0().Triggers[1].Options.Kind, PatternKind::Wildcard);
        QVERIFY(set0().Triggers[1].Options.Gag);
        QVERIFY(app->messages.isEmpty());
    }

    // Options set back to the defaults leave no stale companion to be read later.
    void plainAgainRemovesTheCompanion()
    {
        set0().Triggers[0].Options.Once = true;
        Macros::WriteMacroSetFile(0);
        QVERIFY(hasMcx());
        set0().Triggers[0].Options.Once = false;
        // With nothing left to store, writing has to delete the file, not just skip it: the old
        // block would switch Once on again at the next read.
        Macros::WriteMacroSetFile(0);
        QVERIFY(!hasMcx());
        QCOMPARE(mco(), crlf(kThirteen));
    }

    // What a newer build may add (a block or an option this one does not know) is passed over.
    void passesOverWhatItDoesNotKnow()
    {
        Macros::WriteMacroSetFile(0);
        // [Variable] is skipped up to its ~, and its Value=5 must not be taken for an entry's
        // index. Colour=blue is skipped alone, so the Kind in the same block still counts.
        app->write(QStringLiteral("Macros/Default.mcx"),
                   crlf({"[Variable]", "Name=hp", "Value=5", "~", "[Trigger]", "Value=0", "Trigger=You are hungry",
                         "Kind=Wildcard", "Colour=blue", "~", "[End]"}));
        reload();
        QCOMPARE(set0().Triggers[0].Options.Kind, PatternKind::Wildcard);
        QVERIFY(app->messages.isEmpty());
    }

    void damagedCompanionStops_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown line") << QStringList{"Hello", "[End]"} << "Hello";
        QTest::newRow("empty line") << QStringList{"", "[End]"} << "";
        QTest::newRow("value not a number") << QStringList{"[Trigger]", "Value=x", "Trigger=a", "~", "[End]"} << "Value=x";
        // The text line has to follow Value= directly; what stands in its place is the line
        // reported.
        QTest::newRow("no text line") << QStringList{"[Trigger]", "Value=0", "Kind=Wildcard", "~", "[End]"} << "Kind=Wildcard";
        QTest::newRow("alias block with a trigger line")
            << QStringList{"[Alias]", "Value=0", "Trigger=gt", "~", "[End]"} << "Trigger=gt";
        QTest::newRow("unknown kind") << QStringList{"[Trigger]", "Value=0", "Trigger=a", "Kind=Glob", "~", "[End]"}
                                      << "Kind=Glob";
        QTest::newRow("flag not a boolean")
            << QStringList{"[Trigger]", "Value=0", "Trigger=a", "Gag=perhaps", "~", "[End]"} << "Gag=perhaps";
        QTest::newRow("option without =") << QStringList{"[Trigger]", "Value=0", "Trigger=a", "Gag", "~", "[End]"} << "Gag";
        // When the lines run out inside a block, the last one read is quoted; after a closed block
        // the quoted line is empty, as the next row shows.
        QTest::newRow("ends inside a block") << QStringList{"[Trigger]", "Value=0", "Trigger=a", "Gag=True"} << "Gag=True";
        QTest::newRow("no [End]") << QStringList{"[Trigger]", "Value=0", "Trigger=a", "~"} << "";
        QTest::newRow("empty file") << QStringList{} << "";
    }
    void damagedCompanionStops()
    {
        QFETCH(QStringList, file);
        QFETCH(QString, line);
        // A good .mco has to be on disk first, or the read would write both files from memory and
        // the damaged companion would be lost.
        Macros::WriteMacroSetFile(0);
        app->write(QStringLiteral("Macros/Default.mcx"), file.isEmpty() ? QByteArray() : crlf(file));
        // In memory and in neither file, so it is lost if the read replaces the set before it
        // meets the bad line.
        set0().NormKey[1] = QStringLiteral("kept");
        QVERIFY(!Macros::ReadMacroSetFile(0));
        QCOMPARE(app->messages, QStringList({"An error has occured in loading a macroset", "Macroset Default.mcx",
                                             "Curreadline " + line}));
        QCOMPARE(app->endedWith, std::optional<int>(1));
        QCOMPARE(set0().NormKey[1], QStringLiteral("kept"));  // nothing half-read reaches the set
    }

    // A stored expression that does not compile is told once as the set is read, with PCRE2's words and
    // the position; the entry stays as it was (it matches nothing until mended).
    void invalidPatternToldAtLoad()
    {
        set0().Triggers << TriggerEntry{QStringLiteral("(\\w+ tells"), QStringLiteral("x")}
                        << TriggerEntry{QStringLiteral("fine (\\d+)"), QStringLiteral("y")};
        set0().Triggers[1].Options.Kind = PatternKind::Regex;
        set0().Triggers[2].Options.Kind = PatternKind::Regex;
        set0().Aliases[0].Options.Kind = PatternKind::Regex;
        set0().Aliases[0].Alias = QStringLiteral("a**+");
        Macros::WriteMacroSetFile(0);
        reload();
        // One message covers the whole set, triggers before aliases. Positions count characters
        // from 0: 10 is the end of "(\w+ tells", 2 is the second star of "a**+".
        QCOMPARE(app->messages,
                 QStringList({"The macro set \"Default\" holds patterns that are not valid; they match nothing until "
                              "they are mended:\r\nTrigger \"(\\w+ tells\": missing closing parenthesis at position 10\r\n"
                              "Alias \"a**+\": quantifier does not follow a repeatable item at position 2"}));
        QVERIFY(!app->endedWith);
        QCOMPARE(set0().Triggers[1].Trigger, QStringLiteral("(\\w+ tells"));
        QCOMPARE(set0().Triggers[1].Options.Kind, PatternKind::Regex);
    }

    // Groups switched off are kept in the companion, and only those.
    void disabledGroupsComeBack()
    {
        set0().DisabledGroups = {QStringLiteral("combat"), QStringLiteral("chat room")};
        Macros::WriteMacroSetFile(0);
        QCOMPARE(mco(), crlf(kThirteen));
        QCOMPARE(mcx(), crlf({"[Group]", "Name=combat", "Enabled=False", "~", "[Group]", "Name=chat room", "Enabled=False",
                              "~", "[End]"}));
        reload();
        QCOMPARE(set0().DisabledGroups, (QStringList{"combat", "chat room"}));
        app->write(QStringLiteral("Macros/Default.mcx"), crlf({"[Group]", "Name=x", "Enabled=True", "~", "[End]"}));
        reload();
        QVERIFY(set0().DisabledGroups.isEmpty());
        app->write(QStringLiteral("Macros/Default.mcx"), crlf({"[Group]", "Enabled=False", "~", "[End]"}));
        QVERIFY(!Macros::ReadMacroSetFile(0));
        QCOMPARE(app->messages.last(), QStringLiteral("Curreadline Enabled=False"));
    }

    void timersComeBack()
    {
        // The third field chooses the key: true is written as Every=, false as After=. An empty
        // group and a timer that is on are left out of the file.
        set0().Timers = {TimerEntry{QStringLiteral("save"), 300, true, {}},
                         TimerEntry{QStringLiteral("say hi;wave"), 5, false, QStringLiteral("chat"), false}};
        Macros::WriteMacroSetFile(0);
        QCOMPARE(mco(), crlf(kThirteen));
        QCOMPARE(mcx(), crlf({"[Timer]", "Every=300", "Action=save", "~", "[Timer]", "After=5", "Action=say hi;wave",
                              "Group=chat", "Enabled=False", "~", "[End]"}));
        const QList<TimerEntry> before = set0().Timers;
        reload();
        QVERIFY(set0().Timers == before);
        app->write(QStringLiteral("Macros/Default.mcx"), crlf({"[Timer]", "Every=0", "Action=x", "~", "[End]"}));
        QVERIFY(!Macros::ReadMacroSetFile(0));
        QCOMPARE(app->messages.last(), QStringLiteral("Curreadline Every=0"));
    }

    // A set whose .mco is missing writes both files from memory.
    void missingFilesAreWrittenFromMemory()
    {
        set0().Aliases[0].Options.Kind = PatternKind::Wildcard;
        // Nothing has been written yet, so this read finds no .mco; it still returns true and
        // leaves the set's content on disk.
        QVERIFY(Macros::ReadMacroSetFile(0));
        QCOMPARE(mco(), crlf(kThirteen));
        QCOMPARE(mcx(), crlf({"[Alias]", "Value=0", "Alias=gt", "Kind=Wildcard", "~", "[End]"}));
    }
};
TW_REGISTER_TEST(MacroSetOptionsTest)
#include "MacroSetOptionsTest.moc"
