/*
 * Checks alias expansion without the editor: an alias is a plain, case-sensitive prefix of the
 * line, and the first enabled match in list order is replaced, once. Before each test init()
 * builds a fresh TempApp with a single default macro set and ';' as the separator, and cleanup()
 * drops it. One test goes on to send the expanded line to a loopback server.
 */
#include "Fixtures.h"
#include "Loopback.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "automation/Aliases.h"
#include "net/SendCommand.h"

#include <QTest>
#include <memory>

class AliasesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;

    // "alias=replacement" enabled, "-alias=replacement" disabled.
    static QList<AliasEntry> aliases(const QStringList &rows)
    {
        QList<AliasEntry> out;
        for (QString s : rows) {
            const bool enabled = !s.startsWith(u'-');
            if (!enabled)
                s.remove(0, 1);
            out << AliasEntry{s.section(u'=', 0, 0), s.section(u'=', 1), enabled};
        }
        // An empty row list still gives one default entry, so the "no aliases" case runs against
        // that entry.
        return out.isEmpty() ? QList<AliasEntry>{AliasEntry{}} : out;
    }

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        App().MacroSets = {MacroSet{}};
        App().EscChar = QStringLiteral(";");
    }
    void cleanup() { app.reset(); }

    void expands_data()
    {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("sent");
        const QStringList gt{"gt=tell group"};
        QTest::newRow("gt hello") << gt << "gt hello" << "tell group hello";
        QTest::newRow("no word boundary") << gt << "gtx" << "tell groupx";
        QTest::newRow("exactly the alias") << gt << "gt" << "tell group";
        QTest::newRow("case matters") << gt << "GT hello" << "GT hello";
        QTest::newRow("only at the start") << gt << " gt hello" << " gt hello";
        QTest::newRow("shorter than the alias") << gt << "g" << "g";
        QTest::newRow("empty line") << gt << "" << "";
        // "g" is tried first and matches, so only that letter is replaced: "get" plus the rest "t
        // hello" gives "gett hello".
        QTest::newRow("first match wins, not the longest") << QStringList{"g=get", "gt=tell group"} << "gt hello"
                                                           << "gett hello";
        QTest::newRow("disabled skipped for a later one") << QStringList{"-gt=tell group", "g=get"} << "gt hello"
                                                          << "gett hello";
        QTest::newRow("only disabled matches") << QStringList{"-gt=tell group"} << "gt hello" << "gt hello";
        QTest::newRow("empty replacement") << QStringList{"xx="} << "xx north" << " north";
        // The result "aa a" starts with the alias again but is not expanded a second time, which
        // would never end for such an entry.
        QTest::newRow("applied once") << QStringList{"a=aa"} << "a a" << "aa a";
        QTest::newRow("no aliases") << QStringList{} << "gt hello" << "gt hello";
        QTest::newRow("later entry after an empty one") << QStringList{"-=", "gt=tell group"} << "gt x"
                                                        << "tell group x";
        // An empty alias is a prefix of any line, so its replacement lands in front. An empty line
        // is the exception and stays empty.
        QTest::newRow("enabled empty alias prefixes") << QStringList{"=say "} << "hi" << "say hi";
        QTest::newRow("enabled empty alias, empty line") << QStringList{"=say "} << "" << "";
    }
    void expands()
    {
        QFETCH(QStringList, set);
        QFETCH(QString, line);
        QFETCH(QString, sent);
        App().MacroSets[0].Aliases = aliases(set);
        QCOMPARE(Macros::ExpandAlias(line), sent);
    }

    // The alias is in set 1 only, so it has no effect until CurrentMacroSet points there.
    void readsTheCurrentSet()
    {
        App().MacroSets << MacroSet{};
        App().MacroSets[1].Aliases = aliases({"gt=tell group"});
        QCOMPARE(Macros::ExpandAlias(QStringLiteral("gt hi")), QStringLiteral("gt hi"));
        App().CurrentMacroSet = 1;
        QCOMPARE(Macros::ExpandAlias(QStringLiteral("gt hi")), QStringLiteral("tell group hi"));
    }

    void replacementSplitsIntoCommands()
    {
        App().MacroSets[0].Aliases = aliases({"kk=kill;kick"});
        Loopback server;
        QVERIFY(server.connectClient());
        Globals::SendCommand(Macros::ExpandAlias(QStringLiteral("kk orc")));
        // Expansion yields the one string "kill;kick orc"; SendCommand() does the splitting, so
        // the typed rest stays with the last command.
        QCOMPARE(server.received(), QByteArray("kill\rkick orc\r"));
    }
};

TW_REGISTER_TEST(AliasesTest)
#include "AliasesTest.moc"
