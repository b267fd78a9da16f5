#include "TestRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
// A private X server, so that the test can see the program's windows come and go.
class TestDisplay {
public:
    ~TestDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }

    // Starts the server; it writes the number of the display it took when it is ready.
    bool start()
    {
        m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(10000))
            return false;
        QByteArray out;
        const bool ready = QTest::qWaitFor([&] {
            out += m_server.readAllStandardOutput();
            return out.contains('\n') || m_server.state() == QProcess::NotRunning;
        }, 20000);
        if (!ready || m_server.state() == QProcess::NotRunning)
            return false;
        m_name = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        return true;
    }

    QString name() const { return m_name; }

    // How many shown windows have a title matching the pattern.
    int windows(const QString &titlePattern) const
    {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_name);
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", titlePattern});
        if (!search.waitForFinished(10000))
            return 0;
        return int(search.readAllStandardOutput().count('\n'));
    }

    // Waits until at least that many such windows show.
    [[nodiscard]] bool waitFor(const QString &titlePattern, int count = 1) const
    {
        return QTest::qWaitFor([&] { return windows(titlePattern) >= count; }, 30000);
    }

private:
    QProcess m_server;
    QString m_name;
};
}

// The built program, run from a copy of its folder the way a user runs it, on a display of its own.
class ProgramLifeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TestDisplay m_display;

    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", m_display.name());
        env.insert("XDG_CONFIG_HOME", m_dir.path() + "/config");  // the user's settings store
        return env;
    }

    QString path(const QString &rel) const { return m_dir.path() + "/app/" + rel; }
    QByteArray read(const QString &rel) const
    {
        QFile f(path(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString &rel, const QByteArray &data) const
    {
        QFile f(path(rel));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    // Starts the program, lets it reach its main window, then ends it as a logout would.
    void runAndClose()
    {
        QProcess p;
        p.setProcessEnvironment(programEnvironment());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(path("twclient"), {});
        QVERIFY(p.waitForStarted());
        // The splash loads, lingers and gives way to the main window.
        QVERIFY(m_display.waitFor(QStringLiteral("^Tarnwyck Mud Client")));
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.start(), "no X server: Xvfb and xdotool are needed (build.sh installs them)");
        QVERIFY(QDir().mkpath(path("")));
        QVERIFY(QFile::copy(QStringLiteral(TW_BUILD_DIR "/twclient"), path("twclient")));
        QFile::setPermissions(path("twclient"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        // Nothing answers the update check.
        QDir().mkpath(m_dir.path() + "/config/TWClient");
        QFile ini(m_dir.path() + "/config/TWClient/TWClient.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Servers]\nWebServer=127.0.0.1:1\n");
    }

    void firstRunCreatesTheFiles()
    {
        runAndClose();
        QVERIFY(QDir(path("Macros")).exists());
        QCOMPARE(read("Data/muds.lst"),
                 QByteArray("[Mud]\r\nMud=Tarnwyck\r\nAddy=localhost\r\nPort=1234\r\nSndD=False\r\nSndM=False\r\n"
                            "Msp=False\r\nSndW=False\r\n[End]\r\n"));
        QCOMPARE(read("Data/client.cfg"),
                 QByteArray("[Colours]\r\nTWBlack=&H0\r\nTWGrey=&H8C8C8C\r\nTWLGrey=&HD3D3D3\r\nTWLRed=&H8C\r\n"
                            "TWBRed=&HFF\r\nTWLGreen=&H8C00\r\nTWBGreen=&HFF00\r\nTWYellow=&HFFFF\r\n"
                            "TWOrange=&HA5FF\r\nTWLBlue=&HA00000\r\nTWBBlue=&HFF0000\r\nTWLPurple=&H8C008C\r\n"
                            "TWBPurple=&HFF00FF\r\nTWLCyan=&H8C8C00\r\nTWBCyan=&HFFFF00\r\nTWWhite=&HFFFFFF\r\n"
                            "TWDefault=&HC8C8C8\r\n[Config]\r\nEsc=;\r\n[Macros]\r\nDefault\r\n[END]\r\n"));
        QCOMPARE(read("Macros/Default.mco"), QByteArray("[End]\r\n"));
    }

    // What the files say is read at start and written back from memory at the close: files edited
    // by hand in another shape come back in the program's own.
    void laterRunReadsAndSavesThem()
    {
        write("Data/muds.lst", "[Mud]\nMud=Tarnwyck\nAddy=localhost\nPort=1234\nSndD=False\nSndM=False\nMsp=False\n"
                               "SndW=False\n[Mud]\nMud=Far Lands\nAddy=far.example\nPort=&H1F90\nSndD=1\nSndM=0\n"
                               "Msp=true\nSndW=false\n[End]\n");
        QByteArray cfg = read("Data/client.cfg");
        cfg.replace("TWLRed=&H8C\r\n", "TWLRed=&h123\r\n");
        cfg.replace("Default\r\n[END]", "Default\r\nFighting\r\n[END]");
        write("Data/client.cfg", cfg);
        write("Macros/Fighting.mco", "NormKey112=kill\n[End]\n");

        runAndClose();
        QVERIFY(read("Data/muds.lst").endsWith("[Mud]\r\nMud=Far Lands\r\nAddy=far.example\r\nPort=8080\r\n"
                                               "SndD=True\r\nSndM=False\r\nMsp=True\r\nSndW=False\r\n[End]\r\n"));
        const QByteArray saved = read("Data/client.cfg");
        QVERIFY(saved.contains("TWLRed=&H123\r\n"));
        QVERIFY(saved.contains("[Macros]\r\nDefault\r\nFighting\r\n[END]\r\n"));
        QCOMPARE(read("Macros/Fighting.mco"), QByteArray("NormKey112=kill\r\n[End]\r\n"));
    }

    // A damaged list stops the program before anything is written.
    void errorStopLeavesEveryFile()
    {
        const QByteArray cfg = read("Data/client.cfg");
        const QByteArray damaged = "[Mud]\r\nMud=Broken\r\nAddy=x\r\nPort=abc\r\nSndD=False\r\nSndM=False\r\n"
                                   "Msp=False\r\nSndW=False\r\n[End]\r\n";
        write("Data/muds.lst", damaged);
        QProcess p;
        p.setProcessEnvironment(programEnvironment());
        p.start(path("twclient"), {});
        QVERIFY(p.waitForStarted());
        // The message box, beside the splash, waits for the user.
        QVERIFY(m_display.waitFor(QStringLiteral("^TWClient$"), 2));
        QCOMPARE(m_display.windows(QStringLiteral("^Tarnwyck Mud Client")), 0);
        ::kill(pid_t(p.processId()), SIGTERM);  // a logout now must not save what was never loaded
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(read("Data/muds.lst"), damaged);
        QCOMPARE(read("Data/client.cfg"), cfg);
    }
};

TW_REGISTER_TEST(ProgramLifeTest)
#include "ProgramLifeTest.moc"
