/*
 * Loads, saves and edits the MUD list in Data/muds.lst and compares App().MudList with the file.
 * PrepareApplication puts the default entry, Tarnwyck, at index 0; LoadMudList then adds the
 * file's entries after it or lets the first one take its place. A test that needs a certain file
 * writes it before the load, and one that checks saving prepares and loads again, so that the
 * values have to come back from disk. Deletion is tested last, along with the settings kept under
 * a MUD's name.
 */
#include "Fixtures.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "shell/Main.h"
#include "config/MRegistry.h"
#include "config/MudListFile.h"
#include "config/ServerSettings.h"

#include <QTest>

using MudListFile::LoadMudList;
using MudListFile::SaveMudList;

namespace {
// One complete entry of eight lines, in the order SaveMudList writes them. The flag goes into SndD
// only and the other three stay False, so a bad flag text is reported at the SndD line. There is
// no [End]; the caller adds it where the test wants one.
QStringList entryLines(const QString &name, const QString &port = "23", const QString &flag = "False")
{
    return {"[Mud]", "Mud=" + name, "Addy=mud.example", "Port=" + port, "SndD=" + flag, "SndM=False",
            "Msp=False", "SndW=False"};
}

// The four flags are in the order Msp, SndW, SndM, SndD here, while the file has SndD, SndM, Msp,
// SndW. Being plain bools, they can be swapped in a call without the compiler noticing.
MudEntry mud(const QString &name, bool msp, bool sndW, bool sndM, bool sndD)
{
    MudEntry e;
    e.Name = name;
    e.Address = name + ".example";
    e.Port = 4000;
    e.Msp = msp;
    e.SndW = sndW;
    e.SndM = sndM;
    e.SndD = sndD;
    return e;
}

QStringList names()
{
    QStringList n;
    for (const MudEntry &e : App().MudList)
        n << e.Name;
    return n;
}
}

class MudListTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunWritesTheDefaultEntry()
    {
        TempApp app;
        PrepareApplication();
        LoadMudList();
        QCOMPARE(app.read("Data/muds.lst"), crlf({"[Mud]", "Mud=Tarnwyck", "Addy=localhost", "Port=1234",
                                                   "SndD=False", "SndM=False", "Msp=False", "SndW=False",
                                                   "[End]"}));
        QCOMPARE(App().MudList.size(), 1);
    }

    void defaultHostIsASetting()
    {
        TempApp app;
        // Saved before PrepareApplication, because that call builds the default entry and takes
        // its address from this setting. No list is loaded in this test.
        MRegistry::SaveSetting("TWClient", "Servers", "MudHost", "mud.tarnwyck.example");
        PrepareApplication();
        QCOMPARE(App().MudList[0].Address, QString("mud.tarnwyck.example"));
        // The update check and the browser's home page go to the same host.
        QCOMPARE(ServerSettings::WebServer(), QString("mud.tarnwyck.example:1235"));
        QCOMPARE(ServerSettings::HomePage(), QString("http://mud.tarnwyck.example:1235/"));
    }

    void defaultEntryKeptOrReplaced_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QStringList>("expected");
        // Only the first entry of the file can take the default's place. MyMud does not contain
        // Tarnwyck, so the default stays and the list has three entries.
        QTest::newRow("another MUD follows the default") << "MyMud" << QStringList{"Tarnwyck", "MyMud", "Second"};
        QTest::newRow("a name containing Tarnwyck replaces it") << "Tarnwyck II"
                                                                << QStringList{"Tarnwyck II", "Second"};
        QTest::newRow("containment is case-sensitive") << "tarnwyck" << QStringList{"Tarnwyck", "tarnwyck", "Second"};
    }
    void defaultEntryKeptOrReplaced()
    {
        QFETCH(QString, firstName);
        QFETCH(QStringList, expected);
        TempApp app;
        app.write("Data/muds.lst", crlf(entryLines(firstName) + entryLines("Second") + QStringList{"[End]"}));
        PrepareApplication();
        LoadMudList();
        QVERIFY(app.messages.isEmpty());
        QCOMPARE(names(), expected);
        // Second is last in each row, so this also shows that the entry after the first is read
        // with its own port.
        QCOMPARE(App().MudList.last().Port, quint16(23));
    }

    void everyFlagSurvivesASaveAndALoad()
    {
        TempApp app;
        PrepareApplication();
        // Each flag alone, so a swapped field shows.
        App().MudList = {App().MudList[0], mud("A", true, false, false, false), mud("B", false, true, false, false),
                         mud("C", false, false, true, false), mud("D", false, false, false, true),
                         mud("E", true, true, true, true)};
        // The default entry gets a changed flag too. On loading, its saved copy contains the name
        // Tarnwyck and so replaces the fresh default; without that the list would come back with
        // seven entries instead of six.
        App().MudList[0].SndD = true;
        // Copied now, because the next PrepareApplication sets the list up anew.
        const QList<MudEntry> saved = App().MudList;
        SaveMudList();
        PrepareApplication();
        LoadMudList();
        QVERIFY(app.messages.isEmpty());
        QCOMPARE(App().MudList, saved);
    }

    void highPortsAreWrittenInPlainDecimal()
    {
        TempApp app;
        PrepareApplication();
        App().MudList << mud("A", false, false, false, false) << mud("B", false, false, false, false);
        // Both ports are above 32767, so a signed 16-bit field would write them as -25536 and -1.
        App().MudList[1].Port = 40000;
        App().MudList[2].Port = 65535;
        const QList<MudEntry> saved = App().MudList;
        SaveMudList();
        const QByteArray file = app.read("Data/muds.lst");
        // The line ends on both sides make sure that the whole line is matched, not a longer
        // number or a key that merely ends in Port.
        QVERIFY(file.contains("\r\nPort=40000\r\n"));
        QVERIFY(file.contains("\r\nPort=65535\r\n"));
        PrepareApplication();
        LoadMudList();
        QVERIFY(app.messages.isEmpty());
        QCOMPARE(App().MudList, saved);
    }

    void valueConversions_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("expectedPort");
        QTest::addColumn<bool>("expectedFlag");
        QTest::newRow("decimal, True") << "23" << "True" << 23 << true;
        // &H17 is 1 * 16 + 7 = 23.
        QTest::newRow("hexadecimal, any case") << "&H17" << "tRUE" << 23 << true;
        // A negative number down to -32768 is raised by 65536: -1 becomes 65535, and -25536 in the
        // next row becomes 40000.
        QTest::newRow("negative is a 16-bit pattern, FALSE") << "-1" << "FALSE" << 65535 << false;
        QTest::newRow("port 40000 as a 16-bit field held it") << "-25536" << "True" << 40000 << true;
        QTest::newRow("above 32767") << "40000" << "False" << 40000 << false;
        QTest::newRow("leading space, number 0") << " 23" << "0" << 23 << false;
        // A flag may be a number: 0 is false, and -1 counts as true.
        QTest::newRow("fraction to nearest, number") << "22.6" << "-1" << 23 << true;
        // Numbers that are no TCP port load as 0, which Connect refuses.
        QTest::newRow("port 0") << "0" << "True" << 0 << true;
        QTest::newRow("port above 65535") << "65536" << "True" << 0 << true;
        // One below the lowest signed 16-bit number, so it is no longer taken as a bit pattern.
        // Adding 65536 would give 32767, a port nobody wrote.
        QTest::newRow("port below 16 bits") << "-32769" << "True" << 0 << true;
        // This is still a number, so it loads as 0 without a message, whereas a text such as abc
        // stops the program (see errorStops).
        QTest::newRow("port far out") << "1E+300" << "True" << 0 << true;
    }
    void valueConversions()
    {
        QFETCH(QString, port);
        QFETCH(QString, flag);
        QFETCH(int, expectedPort);
        QFETCH(bool, expectedFlag);
        TempApp app;
        app.write("Data/muds.lst", crlf(entryLines("M", port, flag) + QStringList{"[End]"}));
        PrepareApplication();
        LoadMudList();
        QVERIFY(app.messages.isEmpty());
        // The name M does not contain Tarnwyck, so the default stays at index 0 and the loaded
        // entry is at index 1.
        QCOMPARE(int(App().MudList[1].Port), expectedPort);
        QCOMPARE(App().MudList[1].SndD, expectedFlag);
    }

    void endOfList_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        // The end of the file may stand in for [End] as long as the last entry is complete; a file
        // cut off inside an entry is an error.
        QTest::newRow("no [End] after a complete entry") << crlf(entryLines("A")) << QStringList{"Tarnwyck", "A"};
        QTest::newRow("lines after [End] are never read")
            << crlf(entryLines("A") + QStringList{"[End]", "junk"} + entryLines("B")) << QStringList{"Tarnwyck", "A"};
        QTest::newRow("LF line ends") << QByteArray("[Mud]\nMud=A\nAddy=h\nPort=1\nSndD=0\nSndM=0\nMsp=0\nSndW=0\n[End]\n")
                                      << QStringList{"Tarnwyck", "A"};
    }
    void endOfList()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        TempApp app;
        app.write("Data/muds.lst", file);
        PrepareApplication();
        LoadMudList();
        QVERIFY(app.messages.isEmpty());
        QCOMPARE(names(), expected);
    }

    // Damaged lists stop the program before anything can overwrite the file.
    void errorStops_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("offending");
        // Headers are matched with their case, so [mud] is neither a new entry nor the end of the
        // list.
        QTest::newRow("neither [Mud] nor [End]") << crlf(entryLines("A") + QStringList{"[mud]", "x"}) << "[mud]";
        QTest::newRow("port not a number") << crlf(entryLines("A", "abc") + QStringList{"[End]"}) << "Port=abc";
        QTest::newRow("flag neither number nor boolean") << crlf(entryLines("A", "23", "yes") + QStringList{"[End]"})
                                                         << "SndD=yes";
        // The first five lines reach as far as SndD, so three flags are missing and the last line
        // read, SndD=False, is the one reported.
        QTest::newRow("file ends inside an entry") << crlf(entryLines("A").mid(0, 5)) << "SndD=False";
    }
    void errorStops()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, offending);
        TempApp app;
        app.write("Data/muds.lst", file);
        PrepareApplication();
        LoadMudList();
        QCOMPARE(app.messages, (QStringList{"An error has occured loading the mud list", offending}));
        QCOMPARE(app.endedWith, std::optional<int>(1));
        // The damaged list must still be on disk as it was, so that it can be mended by hand.
        QCOMPARE(app.read("Data/muds.lst"), file);
    }

    void deleteMud_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("answer");  // to the question whether to delete; empty: not asked
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("messages");
        // The list is Tarnwyck, A, B, C with indexes 0 to 3, so index 2 is B.
        QTest::newRow("index 2 of four") << 2 << "Yes" << QStringList{"Tarnwyck", "A", "C"} << QStringList{};
        QTest::newRow("index 2, answered No") << 2 << "No" << QStringList{"Tarnwyck", "A", "B", "C"} << QStringList{};
        // The default entry is refused with a message before any question is asked.
        QTest::newRow("the default") << 0 << "" << QStringList{"Tarnwyck", "A", "B", "C"}
                                     << QStringList{"You cannot delete this mud"};
        QTest::newRow("nothing selected") << -1 << "" << QStringList{"Tarnwyck", "A", "B", "C"} << QStringList{};
    }
    void deleteMud()
    {
        QFETCH(int, index);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, messages);
        TempApp app;
        QStringList asked;
        // Stands in for the question box: it notes the prompt and gives the row's answer, so the
        // test can also tell that nothing was asked.
        Globals::SetInputSink([&](const QString &prompt) {
            asked << prompt;
            return answer;
        });
        PrepareApplication();
        App().MudList << mud("A", true, false, true, false) << mud("B", false, true, false, true)
                      << mud("C", true, true, false, false);
        // Puts the four entries on disk, so that the bytes taken below are the state before the
        // deletion.
        SaveMudList();
        // A gets the same settings as B, to show that deleting B removes only what belongs to B.
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
            ModernServer::SetModern(name, true);
            SecureServer::SetSecure(name, true);
            SecureServer::SetTrustedFingerprint(name, QStringLiteral("AA:BB"));
        }
        const QByteArray before = app.read("Data/muds.lst");
        // C at index 3 is made the current MUD, so B is deleted from a place before it.
        App().CurrentMud = 3;
        const MudEntry c = App().MudList[3];

        const bool deleted = MudListFile::DeleteMud(index);
        // The sink refers to local variables of this test, so it is taken out before the first
        // check, since a failing QCOMPARE returns at once.
        Globals::SetInputSink({});
        // An empty answer stands for a question that was never asked, and then DeleteMud must
        // return false as well.
        QCOMPARE(deleted, answer == u"Yes");
        QCOMPARE(names(), expected);
        QCOMPARE(app.messages, messages);
        QCOMPARE(asked, answer.isEmpty() ? QStringList{} : QStringList{QStringLiteral("Delete the MUD B from the list?")});
        // After B is gone, C has moved from index 3 to 2 and must still have its own address and
        // flags.
        QCOMPARE(App().MudList.last(), c);
        // What was kept for a deleted MUD goes with it, so that a new MUD of its name starts afresh;
        // the others' stays.
        QCOMPARE(ModernServer::IsModern(u"B"_qs) || SecureServer::IsSecure(u"B"_qs)
                     || !SecureServer::TrustedFingerprint(u"B"_qs).isEmpty(),
                 !deleted);
        QVERIFY(ModernServer::IsModern(u"A"_qs) && SecureServer::IsSecure(u"A"_qs));
        QCOMPARE(SecureServer::TrustedFingerprint(u"A"_qs), u"AA:BB"_qs);
        if (deleted) {
            // The getters would also say no if a false or empty value were left behind, so the
            // store itself is searched for a key named B.
            const QByteArray store = app.read("settings/TWClient.ini");
            QVERIFY2(!store.contains("B="), store.constData());
        }
        // The file follows at once: reloading gives the same list.
        const QList<MudEntry> now = App().MudList;
        // After a No or a refusal the file must be the same byte for byte.
        if (deleted)
            QVERIFY(app.read("Data/muds.lst") != before);
        else
            QCOMPARE(app.read("Data/muds.lst"), before);
        PrepareApplication();
        LoadMudList();
        // The reload starts from a fresh default entry, which the saved Tarnwyck replaces, so the
        // lists match without a duplicate.
        QCOMPARE(App().MudList, now);
    }
};

TW_REGISTER_TEST(MudListTest)
#include "MudListTest.moc"
