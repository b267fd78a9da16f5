/*
 * Runs the client.cfg loader and saver on files in a temporary application folder and checks what
 * ends up in App(): the colour table, the escape character and the macro sets. A loading test
 * creates a TempApp, may write Data/client.cfg, calls PrepareApplication for the defaults and then
 * InitClientConfig, which lays the file's values over them. The file has to be there before the
 * load, and the defaults before both. app.messages and app.endedWith tell apart a silent load, one
 * that reports and goes on, and one that stops the program.
 */
#include "Fixtures.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "shell/Main.h"
#include "config/ClientConfig.h"

#include <QTest>

using ClientConfig::InitClientConfig;

namespace {
// The first-run file, line by line: 17 colours under their header, one [Config] line, one macro
// set and [END], 23 lines together. Red sits in the lowest byte of a colour: TWBRed is &HFF and
// TWBBlue is &HFF0000. The order counts, because the whole text is compared.
const QStringList kDefaultFile = {
    "[Colours]",         "TWBlack=&H0",         "TWGrey=&H8C8C8C",    "TWLGrey=&HD3D3D3", "TWLRed=&H8C",
    "TWBRed=&HFF",       "TWLGreen=&H8C00",     "TWBGreen=&HFF00",    "TWYellow=&HFFFF",  "TWOrange=&HA5FF",
    "TWLBlue=&HA00000",  "TWBBlue=&HFF0000",    "TWLPurple=&H8C008C", "TWBPurple=&HFF00FF",
    "TWLCyan=&H8C8C00",  "TWBCyan=&HFFFF00",    "TWWhite=&HFFFFFF",   "TWDefault=&HC8C8C8", "[Config]",
    "Esc=;",             "[Macros]",            "Default",            "[END]"};

// A well-formed file with the given lines in place of its [Config] body.
QByteArray fileWith(const QStringList &colourLines, const QStringList &configLines, const QStringList &macroLines)
{
    // The headers are put in even when a list is empty, so fileWith({}, {}, {"Default"}) has two
    // empty sections and still ends in [END]. A test can thus vary one section without setting off
    // the missing-terminator report.
    return crlf(QStringList{"[Colours]"} + colourLines + QStringList{"[Config]"} + configLines +
                QStringList{"[Macros]"} + macroLines + QStringList{"[END]"});
}
}

class ClientConfigTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunWritesTheDefaults()
    {
        TempApp app;
        PrepareApplication();
        // Nothing was written to Data/client.cfg beforehand, so the text read back below comes
        // from the program itself.
        InitClientConfig();
        const QByteArray written = app.read("Data/client.cfg");
        // Counted apart from the full comparison, this shows that the last line, [END], has its
        // line end too: 23 lines, 23 CRLF pairs.
        QCOMPARE(written.count("\r\n"), 23);
        QCOMPARE(written, crlf(kDefaultFile));
        QCOMPARE(App().ColourTable[Orange], 0xA5FFu);
        QCOMPARE(App().EscChar, QString(";"));
        QVERIFY(app.messages.isEmpty());
    }

    void savedValuesSurviveALoad()
    {
        TempApp app;
        PrepareApplication();
        InitClientConfig();
        App().ColourTable[LRed] = 0x123456;
        App().EscChar = "|";
        // The load left one set, Default, at index 0, so the appended one is at index 1.
        App().MacroSets.append(MacroSet{});
        App().MacroSets[1].Name = "Fighting";
        ClientConfig::SaveClientConfig();

        // A second start in the same folder. The defaults are set up again first, so the changed
        // values have to come from the saved file.
        PrepareApplication();
        InitClientConfig();
        QCOMPARE(App().ColourTable[LRed], 0x123456u);
        QCOMPARE(App().EscChar, QString("|"));
        QCOMPARE(App().MacroSets.size(), 2);
        QCOMPARE(App().MacroSets[1].Name, QString("Fighting"));
        QVERIFY(app.messages.isEmpty());
    }

    void colourLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("entry");
        QTest::addColumn<quint32>("value");
        // TWLGrey does not contain TWGrey, because the L stands between, so this line must change
        // LGrey and leave Grey alone.
        QTest::newRow("key found by containment, in table order") << "TWLGrey=&H0" << int(LGrey) << 0u;
        QTest::newRow("text before the key") << "xx TWBRed=&H10" << int(BRed) << 0x10u;
        QTest::newRow("all 32 bits") << "TWWhite=&HFFFFFFFF" << int(White) << 0xFFFFFFFFu;
        // As a signed 16-bit number &HFF00 would be -256; the table must hold 0xFF00, which is
        // 65280.
        QTest::newRow("never a negative 16-bit value") << "TWGrey=&HFF00" << int(Grey) << 65280u;
        QTest::newRow("lower-case digits") << "TWBBlue=&hff" << int(BBlue) << 0xFFu;
        QTest::newRow("decimal") << "TWDefault=255" << int(Default) << 255u;
    }
    void colourLines()
    {
        QFETCH(QString, line);
        QFETCH(int, entry);
        QFETCH(quint32, value);
        TempApp app;
        // Only one colour line is in the file, so the other entries have nothing to load and must
        // still hold their defaults.
        app.write("Data/client.cfg", fileWith({line}, {"Esc=;"}, {"Default"}));
        PrepareApplication();
        InitClientConfig();
        QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
        QCOMPARE(App().ColourTable[entry], value);
        // The row that sets Grey itself is left out, since there Grey is meant to differ from its
        // default.
        if (entry != Grey)  // the other entries keep their defaults
            QCOMPARE(App().ColourTable[Grey], 0x8C8C8Cu);
    }

    void escapeCharacter_data()
    {
        QTest::addColumn<QStringList>("configLines");
        QTest::addColumn<QString>("esc");
        // The value starts after the first equals sign, so the second one is the escape character
        // itself.
        QTest::newRow("Esc==") << QStringList{"Esc=="} << "=";
        // An empty value is stored as empty text. Only a file with no Esc line at all keeps the
        // default ";", as the last row shows.
        QTest::newRow("empty") << QStringList{"Esc="} << "";
        QTest::newRow("untrimmed, two characters") << QStringList{"Esc= ;;"} << " ;;";
        QTest::newRow("last one wins") << QStringList{"Esc=a", "Esc=b"} << "b";
        QTest::newRow("no Esc line keeps the default") << QStringList{} << ";";
    }
    void escapeCharacter()
    {
        QFETCH(QStringList, configLines);
        QFETCH(QString, esc);
        TempApp app;
        app.write("Data/client.cfg", fileWith({}, configLines, {"Default"}));
        PrepareApplication();
        InitClientConfig();
        QVERIFY(app.messages.isEmpty());
        QCOMPARE(App().EscChar, esc);
    }

    void macroSection_data()
    {
        QTest::addColumn<QStringList>("macroLines");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two sets") << QStringList{"Default", "Fighting"} << QStringList{"Default", "Fighting"};
        // An empty line counts as data here, while in the colours and config sections it stops the
        // program (see errorStops).
        QTest::newRow("empty line is a set with an empty name") << QStringList{"Default", ""}
                                                                << QStringList{"Default", ""};
        QTest::newRow("the text after =") << QStringList{"a=b"} << QStringList{"b"};
        QTest::newRow("empty section keeps the single Default set") << QStringList{} << QStringList{"Default"};
    }
    void macroSection()
    {
        QFETCH(QStringList, macroLines);
        QFETCH(QStringList, names);
        TempApp app;
        app.write("Data/client.cfg", fileWith({}, {"Esc=;"}, macroLines));
        PrepareApplication();
        InitClientConfig();
        QVERIFY(app.messages.isEmpty());
        QStringList got;
        for (const MacroSet &s : App().MacroSets) {
            got << s.Name;
            // A set made from nothing but its name still starts with one trigger and one alias, so
            // neither list is empty after a load.
            QCOMPARE(s.Triggers.size(), 1);
            QCOMPARE(s.Aliases.size(), 1);
        }
        QCOMPARE(got, names);
    }

    void sectionsInAnyOrderAndTwice()
    {
        TempApp app;
        // The second [Config] is read like the first, so Esc=b replaces Esc=a. The line after
        // [END] is not a valid header, yet it causes no message, because reading stops at [END].
        app.write("Data/client.cfg", crlf({"[Config]", "Esc=a", "[Colours]", "TWGrey=&H1", "[Config]", "Esc=b",
                                           "[END]", "garbage after the end"}));
        PrepareApplication();
        InitClientConfig();
        QVERIFY(app.messages.isEmpty());
        QCOMPARE(App().EscChar, QString("b"));
        QCOMPARE(App().ColourTable[Grey], 1u);
    }

    // Files that stop the program: the loader's text, then the offending line, and nothing after.
    void errorStops_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("messages");
        // The text depends on the section being read: a bad colour line gives the first, a bad
        // config line the second. Both are compared letter for letter, so their spelling is part
        // of the test.
        const QString load = "An Error has occured loading the configuration file";
        const QString config = "And error as occured loading the configuration file";
        QTest::newRow("empty line in colours") << fileWith({"TWGrey=&H1", ""}, {}, {"Default"})
                                               << QStringList{load, ""};
        QTest::newRow("empty line in config") << fileWith({}, {"Esc=;", ""}, {"Default"}) << QStringList{config, ""};
        QTest::newRow("colour that is no number") << fileWith({"TWGrey=&Hxyz"}, {}, {"Default"})
                                                  << QStringList{load, "TWGrey=&Hxyz"};
    }
    void errorStops()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, messages);
        TempApp app;
        app.write("Data/client.cfg", file);
        PrepareApplication();
        InitClientConfig();
        QCOMPARE(app.messages, messages);
        QCOMPARE(app.endedWith, std::optional<int>(1));
        // The file must come through byte for byte, so that stopping on a bad line does not cost
        // the player the rest of the settings.
        QCOMPARE(app.read("Data/client.cfg"), file);
    }

    // A missing terminator is reported, and loading goes on with what was read.
    void missingTerminator_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reported");
        QTest::newRow("header on the last line") << crlf({"[Config]", "Esc=x", "[Macros]"}) << "[Macros]";
        QTest::newRow("first line no header") << crlf({"hello", "[Config]", "Esc=x", "[END]"}) << "hello";
        // The terminator is matched with its case, so [End] is reported as an unexpected line
        // here, although muds.lst ends with just that spelling.
        QTest::newRow("[End] in the wrong case") << crlf({"[Config]", "Esc=x", "[End]", "more"}) << "[End]";
    }
    void missingTerminator()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reported);
        TempApp app;
        app.write("Data/client.cfg", file);
        PrepareApplication();
        InitClientConfig();
        QCOMPARE(app.messages, (QStringList{"An Error has occured loading the configuration file", reported}));
        // An empty endedWith means that the program was not asked to stop, unlike in errorStops,
        // where it holds 1.
        QVERIFY(!app.endedWith);
        // The Esc check is left out for the file whose very first line is the bad one; in the
        // other rows Esc=x comes before the reported line.
        if (reported != "hello")
            QCOMPARE(App().EscChar, QString("x"));
    }

    // A file that ends inside a section lacks its terminator: told with the last line, and loading
    // keeps every value read, that section's included.
    void endsInsideASection_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QStringList>("sets");
        // The three rows hold the same values and differ in which section comes last, so the
        // checks in endsInsideASection serve them all. The reported line is the last one of the
        // file.
        QTest::newRow("inside colours") << crlf({"[Config]", "Esc=x", "[Macros]", "Default", "Combat", "[Colours]",
                                                 "TWLRed=&H2", "TWGrey=&H1"})
                                        << "TWGrey=&H1" << QStringList{"Default", "Combat"};
        QTest::newRow("inside config") << crlf({"[Colours]", "TWLRed=&H2", "TWGrey=&H1", "[Macros]", "Default",
                                                "Combat", "[Config]", "Esc=x"})
                                       << "Esc=x" << QStringList{"Default", "Combat"};
        QTest::newRow("inside macros") << crlf({"[Colours]", "TWLRed=&H2", "TWGrey=&H1", "[Config]", "Esc=x",
                                                "[Macros]", "Default", "Combat"})
                                       << "Combat" << QStringList{"Default", "Combat"};
    }
    void endsInsideASection()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reported);
        QFETCH(QStringList, sets);
        TempApp app;
        app.write("Data/client.cfg", file);
        PrepareApplication();
        InitClientConfig();
        QCOMPARE(app.messages, (QStringList{"An Error has occured loading the configuration file", reported}));
        QVERIFY(!app.endedWith);
        QCOMPARE(App().ColourTable[Grey], 1u);
        QCOMPARE(App().ColourTable[LRed], 2u);
        QCOMPARE(App().EscChar, QString("x"));
        QStringList names;
        for (const MacroSet &set : App().MacroSets)
            names << set.Name;
        QCOMPARE(names, sets);
        // Loading must not rewrite the file, not even to add the missing [END].
        QCOMPARE(app.read("Data/client.cfg"), file);
    }

    void textHelpers_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("value");
        QTest::newRow("first =") << "a=b=c" << "b=c";
        // Without an equals sign the whole line is the value.
        QTest::newRow("no =") << "abc" << "abc";
        QTest::newRow("= last") << "abc=" << "";
    }
    void textHelpers()
    {
        QFETCH(QString, line);
        QFETCH(QString, value);
        QCOMPARE(ClientConfig::ValueAfterEquals(line), value);
        // Neither check depends on the row: the key may stand anywhere in the line, but its case
        // must match.
        QVERIFY(ClientConfig::ContainsText("xTWGreyx", "TWGrey"));
        QVERIFY(!ClientConfig::ContainsText("twgrey", "TWGrey"));
    }
};

// The .moc file is included after the class because Q_OBJECT in a .cpp file needs moc's generated
// code, and that code needs the full class definition.
TW_REGISTER_TEST(ClientConfigTest)
#include "ClientConfigTest.moc"
