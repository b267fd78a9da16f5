/*
 * Checks how macro sets are written to and read back from the .mco files in the Macros folder. The
 * tests fill App().MacroSets or put raw bytes on disk, call the Macros functions with a set's
 * index, then compare the file bytes, the set in memory, the messages shown and the exit code the
 * program asked for. Each run starts with a fresh TempApp and one set named Default, so tests
 * share no state. The write tests fix the exact file format; the read tests cover tolerated
 * oddities, damage that ends the program, and set names that lead outside the folder.
 */
#include "Fixtures.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "automation/MacroSetFile.h"
#include "config/ClientConfig.h"
#include "config/FileHandler.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

namespace {
// A set in readable lines: bound keys, then every trigger and alias entry with its index.
QStringList describe(const MacroSet &s)
{
    QStringList out;
    // This order is the order of the expected lines: the whole Alt group, then CTRL, Norm and
    // Shift, by rising index within each. It differs from the file, where the index comes first
    // and the group second. Empty keys are left out, so a key set to nothing looks the same as one
    // never set.
    const std::pair<const char *, const MacroSet::KeyGroup *> groups[] = {
        {"Alt", &s.AltKey}, {"CTRL", &s.CTRLkey}, {"Norm", &s.NormKey}, {"Shift", &s.ShiftKey}};
    for (const auto &[name, group] : groups)
        for (int i = 0; i < MacroSet::KeyCount; ++i)
            if (!(*group)[i].isEmpty())
                out << QStringLiteral("%1 %2 %3").arg(QLatin1String(name)).arg(i).arg((*group)[i]);
    out << QStringLiteral("triggers %1").arg(s.Triggers.size());
    for (qsizetype i = 0; i < s.Triggers.size(); ++i) {
        // Works on a copy so the set stays unchanged. The visible <CRLF> mark lets an expected
        // line show where a multi-line action breaks.
        QString react = s.Triggers[i].React;
        react.replace(QStringLiteral("\r\n"), QStringLiteral("<CRLF>"));
        // Trigger and action go into one arg() call, which fills both places at once; chained
        // calls would replace a %2 or %3 that happened to stand in the trigger text.
        out << QStringLiteral("%1 [%2] [%3]").arg(i).arg(s.Triggers[i].Trigger, react);
    }
    out << QStringLiteral("aliases %1").arg(s.Aliases.size());
    for (qsizetype i = 0; i < s.Aliases.size(); ++i)
        out << QStringLiteral("%1 [%2] [%3] %4")
                   .arg(i)
                   .arg(s.Aliases[i].Alias, s.Aliases[i].Replace,
                        s.Aliases[i].IsEnabled ? QStringLiteral("on") : QStringLiteral("off"));
    return out;
}

// What describe() gives for a set read from a file without blocks: the lists are not empty but
// hold one blank entry each, and the blank alias is off.
const QStringList kNoEntries = {"triggers 1", "0 [] []", "aliases 1", "0 [] [] off"};

// Used in both directions: the write test expects these lines and the read tests feed them in, so
// a change here changes the format for both.
const QStringList kThirteen = {"CTRLkey75=kill rat", "NormKey112=look", "[Trigger]", "Value=0",
                               "Trigger=You are hungry", "React=eat bread", "~", "[Alias]", "Value=0",
                               "Alias=gt", "Replace=tell group", "IsEnabled=True", "[End]"};

// The name decides the file: a set named Default belongs to Macros/Default.mco.
MacroSet namedSet(const QString &name)
{
    MacroSet s;
    s.Name = name;
    return s;
}
}

// Qt Test runs the private slots as tests, apart from init and cleanup, which surround each run,
// and the _data slots, which fill the table of rows for the test of the same name.
class MacroSetFileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;

    // The reference points into the list, so it must be fetched again once App().MacroSets has
    // been assigned anew or has grown.
    MacroSet &set0() { return App().MacroSets[0]; }
    QByteArray defaultFile() const { return app->read(QStringLiteral("Macros/Default.mco")); }
    void writeDefault(const QByteArray &bytes) const { app->write(QStringLiteral("Macros/Default.mco"), bytes); }

private slots:
    // Runs before each test and each data row. It leaves a Macros folder without Default.mco,
    // which the missing-file test relies on.
    void init()
    {
        app = std::make_unique<TempApp>();
        FileHandler::MakeAppFolder(QStringLiteral("Macros"));
        App().MacroSets = {namedSet(QStringLiteral("Default"))};
    }
    // Destroys the old TempApp before init builds the next one; without this, the assignment in
    // init would construct the new one while the old one still existed.
    void cleanup() { app.reset(); }

    void writesTheThirteenLines()
    {
        MacroSet &s = set0();
        s.CTRLkey[75] = QStringLiteral("kill rat");
        s.NormKey[112] = QStringLiteral("look");
        s.Triggers = {{QStringLiteral("You are hungry"), QStringLiteral("eat bread")}};
        s.Aliases = {{QStringLiteral("gt"), QStringLiteral("tell group"), true}};
        Macros::WriteMacroSetFile(0);
        QCOMPARE(defaultFile(), crlf(kThirteen));
    }

    // Blank triggers and aliases produce no block, so a set with nothing in it is a single line.
    // Reading that line back yields one blank entry in each list.
    void writesAnEmptySetAsEnd()
    {
        Macros::WriteMacroSetFile(0);
        QCOMPARE(defaultFile(), QByteArray("[End]\r\n"));
        QVERIFY(Macros::ReadMacroSetFile(0));
        QCOMPARE(describe(set0()), kNoEntries);
    }

    void writesInFileOrder()
    {
        // Keys are set in a different order from the expected one, to show that the file order
        // comes from the index and then the group: ShiftKey5 precedes AltKey10, and AltKey255
        // comes last.
        MacroSet &s = set0();
        s.ShiftKey[10] = QStringLiteral("s10");
        s.NormKey[10] = QStringLiteral("n10");
        s.CTRLkey[10] = QStringLiteral("c10");
        s.AltKey[10] = QStringLiteral("a10");
        s.ShiftKey[5] = QStringLiteral("s5");
        s.AltKey[255] = QStringLiteral("a255");
        // An entry without trigger text is skipped even if it has an action, but its index is not
        // reused: the third entry is still written as Value=2. An empty action is written as a
        // bare React= line.
        s.Triggers = {{QStringLiteral("x"), QStringLiteral("north\r\nsouth")},
                      {QString(), QStringLiteral("lost")},
                      {QStringLiteral("z=1"), QString()}};
        // Aliases follow the same rule: a missing alias name drops the entry, while a missing
        // replacement does not.
        s.Aliases = {{QStringLiteral("gt"), QString(), false}, {QString(), QStringLiteral("lost"), true},
                     {QStringLiteral("k"), QStringLiteral("kill;kick"), true}};
        Macros::WriteMacroSetFile(0);
        QCOMPARE(defaultFile(),
                 crlf({"ShiftKey5=s5", "AltKey10=a10", "CTRLkey10=c10", "NormKey10=n10", "ShiftKey10=s10",
                       "AltKey255=a255", "[Trigger]", "Value=0", "Trigger=x", "React=north", "south", "~",
                       "[Trigger]", "Value=2", "Trigger=z=1", "React=", "~", "[Alias]", "Value=0",
                       "Alias=gt", "Replace=", "IsEnabled=False", "[Alias]", "Value=2", "Alias=k",
                       "Replace=kill;kick", "IsEnabled=True", "[End]"}));

        // Read back into a fresh set: the skipped entries come back empty, at their indices.
        App().MacroSets = {namedSet(QStringLiteral("Default"))};
        // Value=2 makes the list three long, so index 1 returns as a blank entry and its "lost"
        // text is gone. The alias there was on before and comes back off.
        QVERIFY(Macros::ReadMacroSetFile(0));
        QCOMPARE(describe(set0()),
                 QStringList({"Alt 10 a10", "Alt 255 a255", "CTRL 10 c10", "Norm 10 n10", "Shift 5 s5",
                              "Shift 10 s10", "triggers 3", "0 [x] [north<CRLF>south]", "1 [] []",
                              "2 [z=1] []", "aliases 3", "0 [gt] [] off", "1 [] [] off",
                              "2 [k] [kill;kick] on"}));
        QVERIFY(app->messages.isEmpty());
    }

    void replacesAReadOnlyFile()
    {
        writeDefault("old\r\n");
        // With only the owner's read permission left, the write has to replace the old content all
        // the same.
        QFile::setPermissions(app->path(QStringLiteral("Macros/Default.mco")), QFile::ReadOwner);
        Macros::WriteMacroSetFile(0);
        QCOMPARE(defaultFile(), QByteArray("[End]\r\n"));
    }

    // A set that cannot be written is told, naming its file; the program goes on.
    void writeFailureIsTold()
    {
        set0().Name = QStringLiteral("Busy");
        QDir().mkpath(app->path(QStringLiteral("Macros/Busy.mco")));  // a folder in the file's place
        Macros::WriteMacroSetFile(0);
        QCOMPARE(app->messages.size(), 1);
        // Only the beginning is compared; what follows the colon is left open.
        QVERIFY2(app->messages[0].startsWith(QStringLiteral("Could not save Macros/Busy.mco: ")),
                 qPrintable(app->messages[0]));
        // A failed write gives a message and nothing more, unlike a damaged file on reading, which
        // ends the program with code 1.
        QVERIFY(!app->endedWith);
    }

    void readsFile_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("thirteen lines")
            << kThirteen
            << QStringList{"CTRL 75 kill rat", "Norm 112 look", "triggers 1", "0 [You are hungry] [eat bread]",
                           "aliases 1", "0 [gt] [tell group] on"};
        QTest::newRow("only [End]") << QStringList{"[End]"} << kNoEntries;
        // Only the first = separates key and value, so "say a=b" stays whole. An empty value
        // leaves the key unbound.
        QTest::newRow("value holding =")
            << QStringList{"AltKey65=say a=b", "NormKey112=", "[End]"} << (QStringList{"Alt 65 say a=b"} + kNoEntries);
        QTest::newRow("shift key") << QStringList{"ShiftKey7=sh", "[End]"} << (QStringList{"Shift 7 sh"} + kNoEntries);
        // Lines after React= belong to the action until a line beginning with ~, and are joined
        // with CRLF.
        QTest::newRow("two-line action")
            << QStringList{"[Trigger]", "Value=0", "Trigger=x", "React=north", "south", "~", "[End]"}
            << QStringList{"triggers 1", "0 [x] [north<CRLF>south]", "aliases 1", "0 [] [] off"};
        // Further lines are not split at =, so "b=2" stays as it is. A line that merely begins
        // with ~ also closes the block, and the "c" behind it is dropped.
        QTest::newRow("further action lines kept whole")
            << QStringList{"[Trigger]", "Value=0", "Trigger=x", "React=a=1", "b=2", "~c", "[End]"}
            << QStringList{"triggers 1", "0 [x] [a=1<CRLF>b=2]", "aliases 1", "0 [] [] off"};
        QTest::newRow("empty action")
            << QStringList{"[Trigger]", "Value=0", "Trigger=x", "~", "[End]"}
            << QStringList{"triggers 1", "0 [x] []", "aliases 1", "0 [] [] off"};
        // Value=n sizes the list to n + 1 entries: 3 gives four, of which the first three are
        // blank.
        QTest::newRow("Value=3 grows to four")
            << QStringList{"[Trigger]", "Value=3", "Trigger=x", "React=y", "~", "[End]"}
            << QStringList{"triggers 4", "0 [] []", "1 [] []", "2 [] []", "3 [x] [y]", "aliases 1", "0 [] [] off"};
        // The sizing also cuts: Value=2 gives three entries, then Value=0 leaves one, so the
        // trigger "a" at index 2 disappears.
        QTest::newRow("Value=2 then Value=0 shrinks to one")
            << QStringList{"[Trigger]", "Value=2", "Trigger=a", "React=A", "~",
                           "[Trigger]", "Value=0", "Trigger=b", "React=B", "~", "[End]"}
            << QStringList{"triggers 1", "0 [b] [B]", "aliases 1", "0 [] [] off"};
        QTest::newRow("blocks keep lower entries")
            << QStringList{"[Alias]", "Value=0", "Alias=a", "Replace=A", "IsEnabled=True",
                           "[Alias]", "Value=1", "Alias=b", "Replace=B", "IsEnabled=False", "[End]"}
            << QStringList{"triggers 1", "0 [] []", "aliases 2", "0 [a] [A] on", "1 [b] [B] off"};
        // Inside a block the labels are not checked; the text after = counts by its line's place.
        // Here W=1 stands where IsEnabled belongs and turns the alias on.
        QTest::newRow("block lines taken by position")
            << QStringList{"[Alias]", "X=0", "Y=gt", "Z=tell group", "W=1", "[End]"}
            << QStringList{"triggers 1", "0 [] []", "aliases 1", "0 [gt] [tell group] on"};
        // Without [End] the last line is dropped with no message and the read still succeeds.
        QTest::newRow("missing [End] loses the last line")
            << QStringList{"NormKey112=look", "CTRLkey75=kill rat"} << (QStringList{"Norm 112 look"} + kNoEntries);
        QTest::newRow("nothing read after [End]")
            << QStringList{"[End]", "NormKey1=x", "[End]"} << kNoEntries;
        // Here nothing is lost, because the block itself takes the lines up to and including the
        // ~.
        QTest::newRow("block at the end without [End]")
            << QStringList{"[Trigger]", "Value=0", "Trigger=x", "React=y", "~"}
            << QStringList{"triggers 1", "0 [x] [y]", "aliases 1", "0 [] [] off"};
    }
    void readsFile()
    {
        QFETCH(QStringList, file);
        QFETCH(QStringList, expected);
        writeDefault(crlf(file));
        QVERIFY(Macros::ReadMacroSetFile(0));
        QCOMPARE(describe(set0()), expected);
        QCOMPARE(app->messages, QStringList());
        QVERIFY(!app->endedWith);
    }

    // Accepts true and false in any mix of cases, and numbers, where 0 is off and anything else,
    // even -1, is on.
    void readsIsEnabled_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("false") << "false" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("tRuE") << "tRuE" << true;
    }
    void readsIsEnabled()
    {
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        writeDefault(crlf({"[Alias]", "Value=0", "Alias=gt", "Replace=tell group", "IsEnabled=" + value, "[End]"}));
        QVERIFY(Macros::ReadMacroSetFile(0));
        QCOMPARE(set0().Aliases.size(), 1);
        QCOMPARE(set0().Aliases[0].Alias, QStringLiteral("gt"));
        QCOMPARE(set0().Aliases[0].IsEnabled, enabled);
    }

    // The value column is the text reported as the third message: what follows the =, or the whole
    // line if it has none. A negative number is refused like text that is no number.
    void badTriggerValueGoesOnWithZero_data()
    {
        QTest::addColumn<QString>("valueLine");
        QTest::addColumn<QString>("value");
        QTest::newRow("not a number") << "Value=abc" << "abc";
        QTest::newRow("empty") << "Value=" << "";
        QTest::newRow("no =") << "Value 2" << "Value 2";
        QTest::newRow("negative") << "Value=-2" << "-2";
    }
    void badTriggerValueGoesOnWithZero()
    {
        QFETCH(QString, valueLine);
        QFETCH(QString, value);
        // The first block makes two entries with "a" at index 1. The bad value in the second
        // counts as 0, so the list shrinks to one and "b" is all that remains.
        writeDefault(crlf({"[Trigger]", "Value=1", "Trigger=a", "React=A", "~",
                           "[Trigger]", valueLine, "Trigger=b", "React=B", "~", "[End]"}));
        QVERIFY(Macros::ReadMacroSetFile(0));
        QCOMPARE(app->messages, QStringList({"An error has occured loading a trigger value", valueLine, value}));
        QVERIFY(!app->endedWith);
        QCOMPARE(describe(set0()), QStringList({"triggers 1", "0 [b] [B]", "aliases 1", "0 [] [] off"}));
    }

    // Two kinds of report: a bad key line names the index text and the whole line, other damage
    // names the set and the last line read. Either way there are three messages.
    void damagedFileStops_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("messages");
        const QString setError = QStringLiteral("An error has occured in loading a macroset");
        const QString keyError = QStringLiteral("An Error has occured loading the macros");
        const QString inSet = QStringLiteral("Macroset Default");
        QTest::newRow("empty line outside a block")
            << crlf({"NormKey112=look", "", "[End]"}) << QStringList{setError, inSet, "Curreadline "};
        QTest::newRow("unknown line") << crlf({"Hello there", "[End]"})
                                      << QStringList{setError, inSet, "Curreadline Hello there"};
        QTest::newRow("[end] in lower case") << crlf({"[end]", "[End]"})
                                             << QStringList{setError, inSet, "Curreadline [end]"};
        QTest::newRow("key index not a number")
            << crlf({"NormKeyx=look", "[End]"}) << QStringList{keyError, "GetArrayPoint x", "Error Point \r\nNormKeyx=look\r\n"};
        // Key indices run from 0 to 255, so 256 is the first one too high.
        QTest::newRow("key index 256")
            << crlf({"AltKey256=x", "[End]"}) << QStringList{keyError, "GetArrayPoint 256", "Error Point \r\nAltKey256=x\r\n"};
        QTest::newRow("key index -1")
            << crlf({"AltKey-1=x", "[End]"}) << QStringList{keyError, "GetArrayPoint -1", "Error Point \r\nAltKey-1=x\r\n"};
        QTest::newRow("key line without =")
            << crlf({"NormKey112", "[End]"}) << QStringList{keyError, "GetArrayPoint 112", "Error Point \r\nNormKey112\r\n"};
        // Running out of lines inside a block is damage, whereas a missing [End] between entries
        // is tolerated. The report shows the last line there was.
        QTest::newRow("ends before the ~")
            << crlf({"[Trigger]", "Value=0", "Trigger=x", "React=y"}) << QStringList{setError, inSet, "Curreadline React=y"};
        QTest::newRow("ends after the trigger line")
            << crlf({"[Trigger]", "Value=0", "Trigger=x"}) << QStringList{setError, inSet, "Curreadline Trigger=x"};
        QTest::newRow("ends inside an alias block")
            << crlf({"[Alias]", "Value=0", "Alias=gt", "Replace=x"}) << QStringList{setError, inSet, "Curreadline Replace=x"};
        QTest::newRow("IsEnabled not a boolean")
            << crlf({"[Alias]", "Value=0", "Alias=gt", "Replace=x", "IsEnabled=maybe", "[End]"})
            << QStringList{setError, inSet, "Curreadline IsEnabled=maybe"};
        // An empty file counts as damaged; only a file that does not exist is written from memory.
        QTest::newRow("completely empty file") << QByteArray() << QStringList{setError, inSet, "Curreadline "};
    }
    void damagedFileStops()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, messages);
        // A key already in memory makes a partial load visible: some rows have a good line such as
        // NormKey112=look before the bad one, and it must not reach the set either.
        set0().NormKey[1] = QStringLiteral("kept");
        const QStringList before = describe(set0());
        writeDefault(file);
        QVERIFY(!Macros::ReadMacroSetFile(0));
        QCOMPARE(app->messages, messages);
        QCOMPARE(app->endedWith, std::optional<int>(1));
        QCOMPARE(describe(set0()), before);  // nothing half-read reaches the set
        // The damaged file stays byte for byte as it was, so its content is not overwritten by the
        // set in memory.
        QCOMPARE(defaultFile(), file);
    }

    // A missing file is no error: the read returns true, writes the set as it stands and leaves
    // its keys alone.
    void missingFileIsWrittenFromMemory()
    {
        set0().NormKey[112] = QStringLiteral("look");
        QVERIFY(Macros::ReadMacroSetFile(0));
        QCOMPARE(defaultFile(), crlf({"NormKey112=look", "[End]"}));
        QCOMPARE(set0().NormKey[112], QStringLiteral("look"));
    }

    void loadsEverySet()
    {
        App().MacroSets << namedSet(QStringLiteral("New"));
        // Starts on the second set to show that loading goes back to the first.
        App().CurrentMacroSet = 1;
        writeDefault(crlf(kThirteen));
        Macros::LoadAllMacroSets();
        QCOMPARE(App().CurrentMacroSet, qint16(0));
        QCOMPARE(set0().CTRLkey[75], QStringLiteral("kill rat"));
        // New had no file, so loading created one from its empty set.
        QCOMPARE(app->read(QStringLiteral("Macros/New.mco")), QByteArray("[End]\r\n"));
        QVERIFY(app->messages.isEmpty());
    }

    void loadStopsAtADamagedSet()
    {
        App().MacroSets << namedSet(QStringLiteral("New"));
        writeDefault(crlf({"", "[End]"}));
        Macros::LoadAllMacroSets();
        QCOMPARE(app->endedWith, std::optional<int>(1));
        // Three messages make up one report, the same as for a single damaged file.
        QCOMPARE(app->messages.size(), 3);
        // No set after the damaged one was touched, so no file was written for it.
        QVERIFY(!QFile::exists(app->path(QStringLiteral("Macros/New.mco"))));
    }

    // A set named in a hand-made client.cfg so that its file would lie outside the Macros folder is
    // used, but no file is read or written for it; the player is told once, in one box.
    void setNameThatLeadsOutOfTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spot");  // where its file would be, under the temporary folder
        // Counted from a/b/app/Macros, the three steps up lead to a, hence a/evil.mco.
        QTest::newRow("out of the program's folder") << "../../../evil" << "a/evil.mco";
        QTest::newRow("beside the Macros folder") << "../Data/x" << "a/b/app/Data/x.mco";
    }
    void setNameThatLeadsOutOfTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, spot);
        // The program folder lies three levels down, so that even the longest climb ends inside
        // the temporary folder.
        const QString appFolder = app->path(QStringLiteral("a/b/app"));
        QDir().mkpath(appFolder + QStringLiteral("/Macros"));
        QDir().mkpath(appFolder + QStringLiteral("/Data"));
        // Must come before the config and the sets are loaded, as both are looked up under this
        // folder.
        FileHandler::SetAppFolder(appFolder);
        // A valid set file, so that reading it by mistake would bind key 112 and show up in the
        // check below.
        const QByteArray outside = crlf({"NormKey112=not mine", "[End]"});
        app->write(spot, outside);
        QFile cfg(appFolder + QStringLiteral("/Data/client.cfg"));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write(crlf({"[Macros]", "Default", name, "[END]"}));
        cfg.close();
        App().MacroSets = {MacroSet{}};
        ClientConfig::InitClientConfig();
        Macros::LoadAllMacroSets();
        QCOMPARE(App().MacroSets.size(), 2);
        QCOMPARE(App().MacroSets[1].Name, name);
        QVERIFY(App().MacroSets[1].NormKey[112].isEmpty());
        QCOMPARE(app->messages.size(), 1);
        QVERIFY2(app->messages[0].contains(u'"' + name + u'"'), qPrintable(app->messages[0]));
        QVERIFY(!app->endedWith);

        // Gives the set something to save, so that a stray write would change the outside file.
        App().MacroSets[1].NormKey[112] = QStringLiteral("flee");
        Macros::SaveAllMacroSets();
        QCOMPARE(app->read(spot), outside);
        QVERIFY(QFile::exists(appFolder + QStringLiteral("/Macros/Default.mco")));
        // Still the one message from loading: saving skips the set without telling the player
        // again.
        QCOMPARE(app->messages.size(), 1);
    }

    // Sets are saved in list order, and two with the same name share one file, so index 2
    // overwrites what index 0 wrote.
    void savesEverySetAndTheLaterOfTwoNamesakes()
    {
        App().MacroSets << namedSet(QStringLiteral("Other")) << namedSet(QStringLiteral("Default"));
        set0().NormKey[112] = QStringLiteral("first");
        App().MacroSets[1].AltKey[65] = QStringLiteral("other");
        App().MacroSets[2].NormKey[112] = QStringLiteral("second");
        Macros::SaveAllMacroSets();
        QCOMPARE(defaultFile(), crlf({"NormKey112=second", "[End]"}));
        QCOMPARE(app->read(QStringLiteral("Macros/Other.mco")), crlf({"AltKey65=other", "[End]"}));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file rather than in a header.
TW_REGISTER_TEST(MacroSetFileTest)
#include "MacroSetFileTest.moc"
