/*
 * Plays a short session with the real client and judges it by what the game prints. The setup
 * starts a private X server and the game, then lays out a copy of the client with its files in a
 * temporary folder. The test starts that client, clicks and types through xdotool, and after each
 * step waits in gameSaid() for the matching line of game output. The display name and the ports
 * found during setup tie the processes together, so the setup has to finish before the client
 * starts.
 */
#include "TestRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The built program against the built demo game, on an X server of its own, driven by a mouse and a
// keyboard from outside as a player drives it: connect, walk with the keypad, let a trigger eat.
class DemoPlayTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_x, m_game, m_client;
    // Handed to the client and to xdotool through their environments; the test's own environment
    // stays as it is.
    QString m_display;
    // Text is only ever appended, so the size at one moment serves later as the offset from which
    // to search for newer output.
    QByteArray m_gameOutput;
    quint16 m_webPort = 0;

    QString path(const QString &rel) const { return m_dir.path() + "/app/" + rel; }
    void write(const QString &rel, const QByteArray &data) const
    {
        // Opening a file for writing does not create its folder, so that is made first.
        QDir().mkpath(QFileInfo(path(rel)).path());
        QFile f(path(rel));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    // What the game printed about its players, from the offset on, waited for.
    bool gameSaid(const QByteArray &text, qsizetype from = 0, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        // New output is taken in before each search, so a line that was already printed is found
        // without waiting. The pause below keeps the event loop running between looks.
        while ((m_gameOutput += m_game.readAllStandardOutput()).indexOf(text, from) < 0) {
            if (deadline.hasExpired() || m_game.state() != QProcess::Running)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // Runs one xdotool command on the private display and returns its trimmed output. The result
    // is empty when nothing was found or the tool did not run, which lets a caller simply ask
    // again.
    QString xdotool(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    // A free port the MUD list can hold (its port is a 16-bit signed number).
    static quint16 freeLowPort()
    {
        // The start depends on the process number so that test runs side by side seldom try the
        // same ports: process 12345 starts at 22345, then tries 22352. The probe lets go of the
        // port on return, leaving it for the game to take.
        for (quint16 port = 20000 + quint16(QCoreApplication::applicationPid() % 5000); port < 32767; port += 7) {
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, port))
                return port;
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"Xvfb", "xdotool"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);

        // With -displayfd 1 the server picks a free display itself and writes its number to
        // standard output once it is ready.
        m_x.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
        QVERIFY(m_x.waitForStarted());
        QDeadlineTimer deadline(15000);
        QByteArray number;
        // Waits for the line end, since the number may arrive in parts; "99" and a line end then
        // become the display ":99".
        while (!number.endsWith('\n') && !deadline.hasExpired() && m_x.state() == QProcess::Running)
            if (m_x.waitForReadyRead(100))
                number += m_x.readAllStandardOutput();
        QVERIFY2(number.endsWith('\n'), "the X server did not start");
        m_display = ':' + QString::fromLatin1(number.trimmed());

        const quint16 gamePort = freeLowPort();
        QVERIFY(gamePort);
        // The web port is left open with 0, and the one really taken is read from the game's
        // output below.
        m_game.start(QStringLiteral(TW_BUILD_DIR "/demo/twdemo"),
                     {"--port", QString::number(gamePort), "--http-port", "0", "--log", "--hunger", "1000"});
        QVERIFY(m_game.waitForStarted());
        // The slash and line end close the web address, so once they are there the port number
        // before them is complete.
        QVERIFY(gameSaid("/\n"));
        const auto m = QRegularExpression("web on http://127\\.0\\.0\\.1:(\\d+)/").match(QString::fromLatin1(m_gameOutput));
        QVERIFY(m.hasMatch());
        m_webPort = quint16(m.captured(1).toUInt());

        QVERIFY(QDir().mkpath(path("")));
        QVERIFY(QFile::copy(QStringLiteral(TW_BUILD_DIR "/twclient"), path("twclient")));
        QFile::setPermissions(path("twclient"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        write("Data/muds.lst", "[Mud]\r\nMud=Tarnwyck\r\nAddy=127.0.0.1\r\nPort=" + QByteArray::number(gamePort) +
                                   "\r\nSndD=False\r\nSndM=False\r\nMsp=False\r\nSndW=False\r\n[End]\r\n");
        // The trigger a player would make in the trigger editor, as that editor saves it.
        write("Macros/Default.mco",
              "[Trigger]\r\nValue=0\r\nTrigger=You are hungry.\r\nReact=get pie;eat pie\r\n~\r\n[End]\r\n");
        QVERIFY(QDir().mkpath(m_dir.path() + "/config/TWClient"));
        // Sends the client's update check to the demo's own web server. The client finds this file
        // because its XDG_CONFIG_HOME is set to the same config folder.
        QFile ini(m_dir.path() + "/config/TWClient/TWClient.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Servers]\nWebServer=127.0.0.1:" + QByteArray::number(m_webPort) + "\n");
    }

    void cleanupTestCase()
    {
        // The client goes first and the X server last, so that neither the client nor the game
        // loses what it depends on while it is closing. A process may also have ended already or
        // never have started.
        for (QProcess *p : {&m_client, &m_game, &m_x}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000))
                p->kill();
            // Collects the process after a kill too, so that it is no longer running when its
            // QProcess is destroyed.
            p->waitForFinished(5000);
        }
    }

    void connectWalkAndEat()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        // Forces the X11 platform even in a Wayland session, as xdotool can reach the window only
        // on the X server.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", m_dir.path() + "/config");
        // SDL's dummy driver lets the client run on a machine without a sound device.
        env.insert("SDL_AUDIODRIVER", "dummy");
        m_client.setProcessEnvironment(env);
        m_client.setProcessChannelMode(QProcess::ForwardedChannels);
        m_client.start(path("twclient"), {});
        QVERIFY(m_client.waitForStarted());

        // The splash asks the game's web server whether a newer version is out.
        QVERIFY(gameSaid("web GET /client/clientver.txt HTTP/1.1: 200\n"));

        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = xdotool({"search", "--onlyvisible", "--name", "Mud Client V"})).isEmpty(),
                                 20000);
        // The search prints one window number per line; the first is used.
        window = window.section(u'\n', 0, 0);
        const QString geometry = xdotool({"getwindowgeometry", "--shell", window});
        // The click is given in screen coordinates, so the window's corner is added to the
        // button's place inside it: a corner at 100, 60 gives a click at 612, 105.
        const int x = QRegularExpression("X=(\\d+)").match(geometry).captured(1).toInt();
        const int y = QRegularExpression("Y=(\\d+)").match(geometry).captured(1).toInt();

        // The toolbar's Connect button; connecting puts the keyboard on the input line.
        xdotool({"mousemove", QString::number(x + 512), QString::number(y + 45), "click", "1"});
        QVERIFY(gameSaid("Guest1 connected\n"));
        QVERIFY(gameSaid("Guest1 client TWClient2\n"));
        QVERIFY(gameSaid("Guest1 terminal type DEC-VT100\n"));

        const QList<QPair<QString, QByteArray>> walk = {
            {"KP_8", "Guest1: north\n"}, {"KP_2", "Guest1: south\n"}, {"KP_5", "Guest1: look\n"},
            {"KP_6", "Guest1: east\n"},  {"KP_8", "Guest1: north\n"},
        };
        for (const auto &[key, said] : walk) {
            // KP_8 comes twice in the walk. Without this offset the second press would be
            // satisfied by the line that the first one caused.
            const qsizetype before = m_gameOutput.size();
            xdotool({"key", key});
            QVERIFY2(gameSaid(said, before), qPrintable(key));
        }
        // In the kitchen now: the hunger line fires the trigger, whose two commands go out.
        QVERIFY(gameSaid("Guest1: get pie\n"));
        // This line reports the eating itself, so the second command was carried out and not
        // merely received.
        QVERIFY(gameSaid("Guest1 eats pie\n"));

        ::kill(pid_t(m_client.processId()), SIGTERM);
        QVERIFY(m_client.waitForFinished(20000));
        // A process that SIGTERM simply killed would count as a crash exit, so this and the exit
        // code show that the client closed down in order.
        QCOMPARE(m_client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_client.exitCode(), 0);
        QVERIFY(gameSaid("Guest1 left\n"));
    }
};

TW_REGISTER_TEST(DemoPlayTest)
#include "DemoPlayTest.moc"
