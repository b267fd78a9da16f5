/*
 * Installs the build with cmake into a temporary prefix, then checks what landed there and runs
 * the program as a user who cannot write its folder. initTestCase fills the prefix that the tests
 * read or copy from, so nothing below works unless it succeeds. A test that runs the program calls
 * makeHome first and start next, since start points the environment at the home that makeHome has
 * just rebuilt. Under root the child is switched to another user and the folders it may write are
 * handed to that user; otherwise permission bits alone make the program's folder read-only.
 */
#include "TestRunner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {
// Serves as both user and group id in giveAway. start() spells the same number as text in its
// setpriv arguments, so the two must change together.
constexpr uid_t kNobody = 65534;  // an installed program runs as a user who cannot write its folder

// A file that cannot be opened gives the same empty array as an empty file. The callers compare
// with text that is not empty, so a missing file fails there.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Only root can hand files to another user. Without root the test's own user plays the player and
// already owns what it made, so there is nothing to do and that counts as success. The change is
// not recursive: each folder has to be given by itself.
bool giveAway(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    return ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

// Every file and folder under a folder, relative to it.
QStringList tree(const QString &folder)
{
    // Sorted because the iterator promises no order, and two listings taken at different times are
    // compared as whole lists. Only names are recorded, so a changed file content does not show.
    QStringList all;
    // Without the Hidden flag a dot file left in the folder would go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(folder).relativeFilePath(it.next());
    all.sort();
    return all;
}
}

// The program installed with cmake --install into a prefix of its own, run as a player runs it from
// there: its folder read-only to the player, a fresh home, no display of its own needed.
class InstallTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString prefix() const { return m_dir.path() + "/prefix"; }
    QString home() const { return m_dir.path() + "/home"; }

    // A fresh home for the player, owned by the player; dataHome is XDG_DATA_HOME (empty: unset).
    QProcessEnvironment playerEnvironment(const QString &dataHome) const
    {
        // Starts from the tester's environment so that PATH and the like still work, then cuts the
        // ties to the tester's own session.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A data or config folder set in the tester's session would otherwise take precedence over
        // the fresh HOME, and the run could touch real files.
        for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(v);
        env.insert("HOME", home());
        if (!dataHome.isEmpty())
            env.insert("XDG_DATA_HOME", dataHome);
        env.insert("XDG_RUNTIME_DIR", home() + "/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        return env;
    }

    // Runs the installed program as the player (the user nobody when the test runs as root).
    void start(QProcess &p, const QStringList &args, const QString &dataHome = QString(),
               const QString &program = QString()) const
    {
        // QProcess reads the environment and working directory when it starts, so both are set
        // before either start call below.
        p.setProcessEnvironment(playerEnvironment(dataHome));
        p.setWorkingDirectory(home());
        const QString installed = program.isEmpty() ? prefix() + "/bin/twclient" : program;
        // setpriv replaces itself with the program instead of staying as its parent. The process
        // id and exit code seen by the tests are therefore the program's own, and a signal sent to
        // that id reaches it. Clearing the groups keeps root's supplementary groups from giving
        // the player extra access.
        if (::geteuid() == 0)
            p.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", installed} + args);
        else
            p.start(installed, args);
    }

    // A QVERIFY that fails in here leaves only this helper; the calling test goes on with the
    // failure already recorded.
    void makeHome() const
    {
        QDir(home()).removeRecursively();
        // The first entry adds nothing to the path and so stands for the home itself. mkpath would
        // make the parents unasked, but they would stay root's, so .config is listed apart from
        // the folder inside it.
        for (const QString &d : {QString(), QStringLiteral("/run"), QStringLiteral("/.config"),
                                 QStringLiteral("/.config/TWClient")}) {
            QVERIFY(QDir().mkpath(home() + d));
            QVERIFY(giveAway(home() + d));
        }
        // The runtime folder is meant to be open to its owner alone. Qt can warn on standard error
        // when it is not, and commandLine compares that output exactly.
        QFile::setPermissions(home() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Nothing answers the update check.
        const QString ini = home() + "/.config/TWClient/TWClient.ini";
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Servers]\nWebServer=127.0.0.1:1\n");
        f.close();
        QVERIFY(giveAway(ini));
    }

private slots:
    void initTestCase()
    {
        // QTemporaryDir makes its folder for the owner only. Under root the player is another user
        // and must be able to pass through it to reach both the prefix and the home.
        QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ReadOther | QFile::ExeOther |
                                                QFile::ReadGroup | QFile::ExeGroup);
        QProcess install;
        // Merged so that the failure message below carries cmake's errors as well as its normal
        // output.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start("cmake", {"--install", TW_BUILD_DIR, "--prefix", prefix()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
        if (::geteuid() != 0)  // root writes everywhere: the test then runs the program as nobody
            QVERIFY(QFile::setPermissions(prefix() + "/bin", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    }

    void cleanupTestCase()
    {
        // Entries cannot be removed from a folder without the write bit, so the temporary folder
        // could not be deleted otherwise.
        QFile::setPermissions(prefix() + "/bin", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the install holds, where the desktop looks for it.
    void installsWhereTheDesktopLooks()
    {
        const QStringList files = tree(prefix());
        // Each path is also its own failure message, which names the missing file. Files beyond
        // this list do not fail the test.
        for (const char *f : {"bin/twclient", "bin/twdemo", "lib/twclient/libtwcore.so", "lib/twclient/libtwbrowser.so",
                              "share/twclient/twclient.hlp", "share/applications/example.tarnwyck.TWClient.desktop",
                              "share/metainfo/example.tarnwyck.TWClient.metainfo.xml",
                              "share/icons/hicolor/scalable/apps/twclient.svg",
                              "share/icons/hicolor/16x16/apps/twclient.png", "share/icons/hicolor/256x256/apps/twclient.png",
                              "share/man/man1/twclient.1.gz", "share/man/man6/twdemo.6.gz"})
            QVERIFY2(files.contains(QLatin1String(f)), f);
        QProcess check;
        check.start("desktop-file-validate", {prefix() + "/share/applications/example.tarnwyck.TWClient.desktop"});
        QVERIFY(check.waitForFinished(30000));
        // The validator has to stay silent too, so a mere warning printed with exit code 0 still
        // fails.
        QCOMPARE(check.readAll(), QByteArray());
        QCOMPARE(check.exitCode(), 0);
        check.start("appstreamcli", {"validate", "--no-net", prefix() + "/share/metainfo/example.tarnwyck.TWClient.metainfo.xml"});
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());
    }

    void commandLine_data()
    {
        // The out column is read in three ways: text with a % must match whole once the home is
        // filled in, other text need only be the beginning, and empty text means nothing may be
        // printed.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString files = QStringLiteral("Files: in the user's data folder, %1/.local/share/TWClient\n");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "TWClient 2.1.0\n" + files << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "TWClient 2.1.0\n" + files << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: twclient [option]\n" << "";
        QTest::newRow("unknown option") << QStringList{"--fullscreen"} << 2 << ""
                                        << "twclient: unknown option '--fullscreen'\nTry 'twclient --help'.\n";
        QTest::newRow("argument") << QStringList{"mud.example"} << 2 << ""
                                  << "twclient: unexpected argument 'mud.example'\nTry 'twclient --help'.\n";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        makeHome();
        QProcess p;
        start(p, args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), code);
        const QString printed = QString::fromLocal8Bit(p.readAllStandardOutput());
        // For --version the %1 becomes the home and the whole output must match. For --help only
        // the first line is compared, so the option list can change freely. For --fullscreen
        // standard output must be empty.
        if (out.contains(u'%'))
            QCOMPARE(printed, out.arg(home()));
        else
            QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.startsWith(out), qPrintable(printed));
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()), err);
        QVERIFY(!QDir(home() + "/.local/share/TWClient").exists());  // asking makes nothing
    }

    // The same program unpacked as a portable folder (its help beside it): beside the program when the
    // player can write there, in the player's data folder when not.
    void portableFolderWritableOrNot_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("writable") << true;
        QTest::newRow("read-only") << false;
    }
    void portableFolderWritableOrNot()
    {
        QFETCH(bool, writable);
        makeHome();
        // This local name hides the tree() function inside this test. Each row has a folder of its
        // own, so the permissions of one do not affect the other.
        const QString tree = m_dir.path() + (writable ? "/portable-rw" : "/portable-ro");
        const QString bin = tree + "/bin";
        // QFile::copy refuses to overwrite, so a folder that is already filled is left as it is.
        // The libraries keep the same place relative to bin as in the prefix.
        if (!QFile::exists(bin + "/twclient")) {
            QVERIFY(QDir().mkpath(bin));
            QVERIFY(QDir().mkpath(tree + "/lib/twclient"));
            QVERIFY(QFile::copy(prefix() + "/bin/twclient", bin + "/twclient"));
            QVERIFY(QFile::copy(prefix() + "/share/twclient/twclient.hlp", bin + "/twclient.hlp"));
            for (const char *lib : {"libtwcore.so", "libtwbrowser.so"})
                QVERIFY(QFile::copy(prefix() + "/lib/twclient/" + lib, tree + "/lib/twclient/" + lib));
        }
        const auto all = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                         QFile::ExeOther;
        // The write bit is the owner's alone. Under root it helps the player only after giveAway
        // has made the player the owner; in the read-only row the folder stays root's.
        QVERIFY(QFile::setPermissions(bin, writable ? all | QFile::WriteOwner : all));
        if (writable)
            QVERIFY(giveAway(bin));
        QProcess p;
        start(p, {"--version"}, QString(), bin + "/twclient");
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString files = writable ? "Files: beside the program, in " + bin
                                       : "Files: in the user's data folder, " + home() + "/.local/share/TWClient";
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()), "TWClient 2.1.0\n" + files + "\n");
        // Gives the write bit back so that the temporary folder can be emptied at the end.
        QFile::setPermissions(bin, all | QFile::WriteOwner);
    }

    // The first start makes the player's files in the data folder with the defaults; the program's
    // own folder stays as it was installed, and the lock goes with the program.
    void firstStartMakesTheFilesInTheDataFolder_data()
    {
        // Both columns are relative to the home: with /games-data the files are expected in
        // /games-data/TWClient under it. An empty dataHome leaves the variable unset.
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("data");
        QTest::newRow("default") << QString() << "/.local/share/TWClient";
        QTest::newRow("XDG_DATA_HOME") << "/games-data" << "/games-data/TWClient";
    }
    void firstStartMakesTheFilesInTheDataFolder()
    {
        QFETCH(QString, dataHome);
        QFETCH(QString, data);
        makeHome();
        if (!dataHome.isEmpty()) {
            QVERIFY(QDir().mkpath(home() + dataHome));
            QVERIFY(giveAway(home() + dataHome));
        }
        const QString folder = home() + data;
        // Taken before the start, to be compared with a second listing once the program has ended.
        const QStringList installed = tree(prefix());
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start(p, {}, dataHome.isEmpty() ? QString() : home() + dataHome);
        QVERIFY(p.waitForStarted());
        // The loading stages write what is missing; the lock is held meanwhile.
        QVERIFY(QTest::qWaitFor([&] {
            return QFile::exists(folder + "/Macros/Default.mco") || p.state() == QProcess::NotRunning;
        }, 60000));
        // The wait above also ends when the program dies early; this check tells that case from
        // success.
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(QFile::exists(folder + "/twclient.lock"));
        ::kill(pid_t(p.processId()), SIGTERM);  // a logout: close, save, end
        QVERIFY(p.waitForFinished(60000));
        // A process killed by the signal's default action would count as a crash, so this shows
        // that the program handled SIGTERM and ended by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        QCOMPARE(readFile(folder + "/Data/muds.lst"),
                 QByteArray("[Mud]\r\nMud=Tarnwyck\r\nAddy=localhost\r\nPort=1234\r\nSndD=False\r\nSndM=False\r\n"
                            "Msp=False\r\nSndW=False\r\n[End]\r\n"));
        QVERIFY(readFile(folder + "/Data/client.cfg").startsWith("[Colours]\r\nTWBlack=&H0\r\n"));
        QCOMPARE(readFile(folder + "/Macros/Default.mco"), QByteArray("[End]\r\n"));
        QVERIFY(!QFile::exists(folder + "/twclient.lock"));
        QCOMPARE(tree(prefix()), installed);
    }
};

TW_REGISTER_TEST(InstallTest)
#include "InstallTest.moc"
