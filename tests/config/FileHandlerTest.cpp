/*
 * Tests the file layer: paths and folders under the application folder, deletion, replacing files,
 * decoding, and reading by lines. Most tests work in a temporary application folder and look at
 * the files left there and at the messages shown. Two go through the higher loaders and savers as
 * well, one to see that a failed save keeps the old file, the other that old encodings survive a
 * load and a save.
 */
#include "Fixtures.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "shell/Main.h"
#include "config/FileHandler.h"
#include "automation/MacroSetFile.h"
#include "config/ClientConfig.h"
#include "config/MudListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace FileHandler;

namespace {
// Lines as a Windows-1252 system writes them: one byte per character (the texts hold no character
// above 0xFF), CR LF after each.
QByteArray cp1252(const QStringList &lines)
{
    QByteArray out;
    // toLatin1 turns a character up to 0xFF into the byte of the same value, so U+0080 becomes
    // byte 0x80, which Windows-1252 reads as the euro sign.
    for (const QString &l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
}
}

class FileHandlerTest : public QObject {
    Q_OBJECT
private slots:
    // Either part may be empty; the path then has no stray separator.
    void paths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("relative");
        QTest::newRow("name only") << "muds.lst" << "" << "muds.lst";
        QTest::newRow("folder only") << "" << "Data" << "Data";
        QTest::newRow("both") << "muds.lst" << "Data" << "Data/muds.lst";
    }
    void paths()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, relative);
        TempApp app;
        // Separators are made uniform first, since the path may come in the platform's own form.
        QCOMPARE(QDir::fromNativeSeparators(AppPath(name, folder)), app.path(relative));
        QVERIFY(!AppFileExists(name, folder));
        // For the row with only a folder, a file is put inside Data so that Data comes into being
        // as a folder, which must count as existing too.
        app.write(relative == "Data" ? "Data/x" : relative, "x");
        QVERIFY(AppFileExists(name, folder));
    }

    // Neither folder exists beforehand, so the parent has to be created along with the child.
    void folderWithSubfolder()
    {
        TempApp app;
        MakeAppFolder("My Mud/sounds");
        QVERIFY(QDir(app.path("My Mud/sounds")).exists());
    }

    void deleteForcesReadOnlyAndIgnoresFailures()
    {
        TempApp app;
        app.write("ro.txt", "x");
        // Without write permission on the file, the deletion has to succeed all the same.
        QFile::setPermissions(app.path("ro.txt"), QFile::ReadOwner);
        DeleteAppFile("ro.txt", "");
        QVERIFY(!QFile::exists(app.path("ro.txt")));
        // Nothing to delete: no failure shows and nothing is made in its place.
        DeleteAppFile("missing.txt", "Nowhere");
        QVERIFY(app.messages.isEmpty());
        QVERIFY(!QFileInfo::exists(app.path("Nowhere")));
        // A folder under the given name is no file to delete: it must stay.
        QDir().mkpath(app.path("adir"));
        DeleteAppFile("adir", "");
        QVERIFY(QDir(app.path("adir")).exists());
    }

    // The two files directly in the application folder must go, while the one in Data, the place
    // the program uses, keeps its content.
    void firstRunPreparesTheFolder()
    {
        TempApp app;
        app.write("client.cfg", "stray");
        app.write("muds.lst", "stray");
        app.write("Data/client.cfg", "kept");
        PrepareApplication();
        QVERIFY(QDir(app.path("Macros")).exists());
        QVERIFY(!QFile::exists(app.path("client.cfg")));
        QVERIFY(!QFile::exists(app.path("muds.lst")));
        QCOMPARE(app.read("Data/client.cfg"), QByteArray("kept"));

        const ApplicationState &s = App();
        QCOMPARE(s.MudList.size(), 1);
        // Before a list is loaded, the state already holds one default MUD and one macro set
        // without a name; other tests rely on these entries being at index 0.
        QCOMPARE(s.MudList[0], MudListFile::DefaultMud());
        QCOMPARE(s.MudList[0].Port, quint16(1234));
        QCOMPARE(s.MacroSets.size(), 1);
        QCOMPARE(s.MacroSets[0].Triggers.size(), 1);
        QCOMPARE(s.MacroSets[0].Aliases.size(), 1);
        QVERIFY(s.MacroSets[0].Name.isEmpty());
        QCOMPARE(s.DownloadSlotUsed, QList<qint16>{0});
        QCOMPARE(s.DownloadWindows.size(), 1);
        QCOMPARE(s.DownloadSlotMax, qint16(0));
    }

    // A list the user or a copy from read-only media left without write permission can still be
    // saved. The result also shows that the last line gets its CR LF.
    void writerReplacesAReadOnlyFile()
    {
        TempApp app;
        app.write("f.txt", "old");
        QFile::setPermissions(app.path("f.txt"), QFile::ReadOwner);
        QVERIFY(WriteTextFile(app.path("f.txt"), {"a", "b"}));
        QCOMPARE(app.read("f.txt"), QByteArray("a\r\nb\r\n"));
    }

#ifdef Q_OS_UNIX
    // A write that fails part-way (the disk is full) must leave the old list as it was, and says so.
    void failedWriteKeepsTheOldFile()
    {
        TempApp app;
        PrepareApplication();
        MudListFile::SaveMudList();
        // The list is saved once without a limit, to have a complete file to compare with later.
        const QByteArray before = app.read("Data/muds.lst");
        QVERIFY(!before.isEmpty());

        // With 51 entries the new list is far above the limit set below, so the write has to fail
        // part-way.
        for (int i = 0; i < 50; ++i)
            App().MudList.append(MudListFile::DefaultMud());
        struct sigaction ignore {}, old {};
        ignore.sa_handler = SIG_IGN;
        // By default SIGXFSZ ends the process; when it is ignored, the write returns an error
        // instead, which the saving code can report.
        sigaction(SIGXFSZ, &ignore, &old);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
        // without special rights.
        small.rlim_cur = 64;  // far less than the new list
        setrlimit(RLIMIT_FSIZE, &small);
        MudListFile::SaveMudList();
        // Limit and signal handler are put back before the first comparison: a failing QCOMPARE
        // leaves the function at once, and the limit would go on applying to whatever the process
        // writes, the test logs included.
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &old, nullptr);

        QCOMPARE(app.read("Data/muds.lst"), before);
        // Nothing but the list may remain in the folder, so a partly written file under another
        // name would fail here.
        QCOMPARE(QDir(app.path("Data")).entryList(QDir::Files), QStringList{"muds.lst"});
        QCOMPARE(app.messages, QStringList{"Could not save Data/muds.lst: File too large"});
    }
#endif

    // Valid UTF-8 is read as such; anything else is taken as Windows-1252. A byte order mark is
    // dropped in both cases.
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("look") << QString("look");
        QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9 \xe2\x82\xac") << QString::fromUtf8("Café €");
        // The literal is split after the mark because a hex escape takes in all the hex digits
        // that follow, and C, a and f are hex digits.
        QTest::newRow("byte order mark dropped") << QByteArray("\xef\xbb\xbf" "Caf\xc3\xa9") << QString::fromUtf8("Café");
        QTest::newRow("Windows-1252") << QByteArray("Caf\xe9 \x80 \x93q\x94 \x9f") << QString::fromUtf8("Café € “q” Ÿ");
        // Windows-1252 assigns nothing to these five bytes; each becomes the character with the
        // same number, so none is lost.
        QTest::newRow("Windows-1252 unused codes") << QByteArray("\x81\x8d\x8f\x90\x9d")
                                                   << QString::fromUtf16(u"\x81\x8d\x8f\x90\x9d");
        // The mark alone does not make the file UTF-8: the lone byte 0xE9 after it still decides
        // for Windows-1252.
        QTest::newRow("byte order mark before Windows-1252") << QByteArray("\xef\xbb\xbf[Mud]\r\nCaf\xe9")
                                                             << QString::fromUtf8("[Mud]\r\nCafé");
        // One invalid sequence makes the whole file Windows-1252, its valid-looking pairs too.
        QTest::newRow("mixed") << QByteArray("\xc3\xa9\xe9") << QString::fromUtf8("Ã©é");
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeText(bytes), text);
    }

    // A file written on a Windows-1252 system keeps its characters through a load and a save, and is
    // written back in UTF-8.
    void windows1252FilesComeBackInUtf8_data()
    {
        // The third column is a part of the saved file, not the whole, chosen to hold the
        // converted characters.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("muds.lst") << "Data/muds.lst"
                                  << cp1252({"[Mud]", "Mud=Tarnwyck", "Addy=localhost", "Port=1234", "SndD=False",
                                           "SndM=False", "Msp=False", "SndW=False", "[Mud]",
                                           QString::fromLatin1("Mud=Caf\xe9"), QString::fromLatin1("Addy=h\xf6st"),
                                           "Port=23", "SndD=False", "SndM=False", "Msp=False", "SndW=False",
                                           "[End]"})
                                  << QByteArray("Mud=Caf\xc3\xa9\r\nAddy=h\xc3\xb6st\r\n");
        QTest::newRow("client.cfg") << "Data/client.cfg"
                                    << cp1252({"[Config]", QString::fromLatin1("Esc=\xa7"), "[Macros]", "Default",
                                             QString::fromLatin1("K\xe4mpfen"), "[END]"})
                                    << QByteArray("Esc=\xc2\xa7\r\n[Macros]\r\nDefault\r\nK\xc3\xa4mpfen\r\n");
        // Bytes 0x80 and 0x85 are the euro sign and the ellipsis, each three bytes long in UTF-8.
        QTest::newRow("macro set") << "Macros/Default.mco"
                                   << cp1252({QString::fromLatin1("NormKey112=say \x80\x85;"), "[End]"})
                                   << QByteArray("NormKey112=say \xe2\x82\xac\xe2\x80\xa6;\r\n");
    }
    void windows1252FilesComeBackInUtf8()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);
        TempApp app;
        PrepareApplication();
        // The file is written after the preparation and before the loaders, so that they find it
        // in place.
        app.write(file, bytes);
        MudListFile::LoadMudList();
        ClientConfig::InitClientConfig();
        // The macro row's file is Macros/Default.mco, so the set has to carry that name for it to
        // be loaded and saved again.
        App().MacroSets[0].Name = "Default";
        Macros::LoadAllMacroSets();
        QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join('|')));
        // The three kinds of file are loaded and saved for each row, but only the row's own file
        // is examined.
        MudListFile::SaveMudList();
        ClientConfig::SaveClientConfig();
        Macros::SaveAllMacroSets();
        // On failure the saved content itself is shown.
        QVERIFY2(app.read(file).contains(saved), app.read(file).constData());
    }

    // CR LF, LF and CR may be mixed in one file. CR LF counts as one end, so the two in a row
    // enclose one empty line, and the final "e" is returned without any line end.
    void readerLineEnds()
    {
        TempApp app;
        app.write("f.txt", "a\r\nb\nc\rd\r\n\r\ne");
        TextFileReader in;
        QVERIFY(in.open(app.path("f.txt")));
        QStringList lines;
        while (!in.atEnd())
            lines << in.readLine();
        QCOMPARE(lines, (QStringList{"a", "b", "c", "d", "", "e"}));
        // Reading on after the end gives an empty text.
        QCOMPARE(in.readLine(), QString());
    }
};

// Makes the class known to the shared main function, like the other test classes of this folder.
TW_REGISTER_TEST(FileHandlerTest)
#include "FileHandlerTest.moc"
