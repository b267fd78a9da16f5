/*
 * Checks when a screen reader counts as running for the player and whether a connected server is
 * told of it. The tests go from hand-made process records, through a list handed to the Announcer,
 * to real child processes, and end with telnet requests over a loopback connection. They share
 * process-wide state: the DISPLAY variable, put back by DisplayFor, and the Announcer's process
 * source and enabled state, reset in cleanup.
 */
#include "../shell/MainFixture.h"
#include "TestRunner.h"

#include "config/MRegistry.h"
#include "config/ServerSettings.h"
#include "term/Announcer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Lets a process record be a column type for addColumn and QFETCH; the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Announcer::Process)

namespace {
// Sets DISPLAY for this process and gives it back as it was when it goes.
struct DisplayFor {
    // Reads the old value before the body overwrites it. qgetenv gives an empty array for an unset
    // and for an empty variable alike, so wasSet keeps the two apart.
    explicit DisplayFor(const char *value)
        : wasSet(qEnvironmentVariableIsSet("DISPLAY")), was(qgetenv("DISPLAY"))
    {
        qputenv("DISPLAY", value);
    }
    ~DisplayFor() { restore(); }
    void restore()
    {
        if (wasSet)
            qputenv("DISPLAY", was);
        else
            qunsetenv("DISPLAY");
    }
    bool wasSet;
    QByteArray was;
};
}

// A screen reader that does not tell the accessibility bus (Orca started outside a desktop session)
// still counts as running when its process runs in the player's own session: the same user, on the
// same display or in the same session. Another user's or another desktop's does not.
class ScreenReaderTest : public QObject {
    Q_OBJECT

    static Announcer::Process player()
    {
        Announcer::Process p;
        p.Id = 100;
        p.Name = QStringLiteral("twclient");
        p.User = 1000;
        p.Display = QStringLiteral(":0");
        p.SessionBus = QStringLiteral("unix:path=/run/user/1000/bus");
        p.DesktopSession = QStringLiteral("2");
        p.LoginSession = QStringLiteral("7");
        return p;
    }

private slots:
    // QTest runs this after each test and each table row, failed ones too. Some sources capture
    // locals by reference, so one left in place would read dead variables in a later test.
    void cleanup()
    {
        Announcer::SetProcessSource({});
        Announcer::SetEnabled(false);
    }


    void readerInSession_data()
    {
        QTest::addColumn<Announcer::Process>("reader");
        QTest::addColumn<bool>("counts");
        Announcer::Process same = player();
        same.Id = 200;
        same.Name = QStringLiteral("orca");
        QTest::newRow("same user, display and session") << same << true;
        Announcer::Process other = same;
        other.User = 1001;
        QTest::newRow("another user's, same display") << other << false;
        // Same user, but each session field that player() fills in differs. Rows that copy this
        // and restore one field show that a single match is enough.
        Announcer::Process elsewhere;
        elsewhere.Name = QStringLiteral("orca");
        elsewhere.User = 1000;
        elsewhere.Display = QStringLiteral(":1");
        elsewhere.SessionBus = QStringLiteral("unix:path=/tmp/dbus-other");
        elsewhere.DesktopSession = QStringLiteral("5");
        elsewhere.LoginSession = QStringLiteral("9");
        QTest::newRow("same user, another desktop") << elsewhere << false;
        // The session fields are empty here, and the player's WaylandDisplay is empty too. Two
        // empty values must not pass for a match.
        Announcer::Process nowhere;
        nowhere.Name = QStringLiteral("orca");
        nowhere.User = 1000;
        QTest::newRow("same user, no session at all") << nowhere << false;
        Announcer::Process display = elsewhere;
        display.Display = QStringLiteral(":0");
        QTest::newRow("same display only") << display << true;
        Announcer::Process wayland = elsewhere;
        wayland.WaylandDisplay = QStringLiteral("wayland-0");
        QTest::newRow("a Wayland display the player lacks") << wayland << false;
        Announcer::Process bus = elsewhere;
        bus.SessionBus = same.SessionBus;
        QTest::newRow("same session bus only") << bus << true;
        Announcer::Process desktop = elsewhere;
        desktop.DesktopSession = QStringLiteral("2");
        QTest::newRow("same desktop session only") << desktop << true;
        Announcer::Process login = elsewhere;
        login.LoginSession = QStringLiteral("7");
        QTest::newRow("same login session only") << login << true;
        // User and session match, so the name alone rules it out; comparing by prefix would
        // wrongly accept it.
        Announcer::Process name = same;
        name.Name = QStringLiteral("orcas");
        QTest::newRow("another program") << name << false;
    }
    void readerInSession()
    {
        QFETCH(Announcer::Process, reader);
        QFETCH(bool, counts);
        // In the player's session but no reader. It comes first in the list, so the search has to
        // go on past it, and it must not count itself.
        Announcer::Process bystander = player();
        bystander.Id = 300;
        bystander.Name = QStringLiteral("bash");
        QCOMPARE(Announcer::ReaderInSession({bystander, reader}, player()), counts);
    }

    // What the check decides from is the list it is given, whatever runs on the machine.
    void theGivenListDecides()
    {
        Announcer::Process reader = Announcer::ThisProcess();
        reader.Id = 1;
        reader.Name = QStringLiteral("orca");
        reader.Display = QStringLiteral(":4241");
        // The screen suffix must not matter: ":4241.0" and the reader's ":4241" are one display.
        DisplayFor display(":4241.0");
        // Captures reader by reference, so the change of Display below reaches the second call,
        // provided ScreenReaderRunning asks the source again instead of keeping its first answer.
        Announcer::SetProcessSource([&] { return std::vector<Announcer::Process>{reader}; });
        const bool counted = Announcer::ScreenReaderRunning();
        reader.Display = QStringLiteral(":4240");
        const bool elsewhere = Announcer::ScreenReaderRunning();
        Announcer::SetProcessSource([] { return std::vector<Announcer::Process>{}; });
        const bool none = Announcer::ScreenReaderRunning();
        QVERIFY(counted);
        QVERIFY(!elsewhere);
        QVERIFY(!none);
    }

    // The system's list: a process named orca started in this session counts, one started for
    // another display does not.
    void readerProcessIsPlaced()
    {
#if !defined(Q_OS_LINUX)
        QSKIP("processes are read from /proc");
#else
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleep.isEmpty());
        // The copy runs under its own file name, so sleep passes for the reader. The directory is
        // declared before the QProcess objects and so outlives them.
        const QString reader = dir.filePath(QStringLiteral("orca"));
        QVERIFY(QFile::copy(sleep, reader));
        DisplayFor display(":4242");
        // Taken while DISPLAY is :4242. The record keeps that value after restore(), so the
        // comparisons at the end still use it.
        const Announcer::Process self = Announcer::ThisProcess();
        auto start = [&](QProcess &p, const QString &display) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            // These three would be the same for both children and could match the player's.
            // Without them DISPLAY is left to tell the two apart.
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.remove(QStringLiteral("XDG_SESSION_ID"));
            p.setProcessEnvironment(env);
            // Sixty seconds outlast the four waits of up to ten seconds each that come before the
            // first kill.
            p.start(reader, {QStringLiteral("60")});
            return p.waitForStarted(10000);
        };
        QProcess here;
        QProcess there;
        const bool started = start(here, QStringLiteral(":4242.0")) && start(there, QStringLiteral(":4243"));
        display.restore();
        QVERIFY(started);
        // Only the two started here, so that other screen readers on the machine play no part.
        auto ours = [&](qint64 id) {
            std::vector<Announcer::Process> found;
            for (const Announcer::Process &p : Announcer::RunningProcesses())
                if (p.Id == id)
                    found.push_back(p);
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(ours(here.processId()).size(), size_t(1), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ours(there.processId()).size(), size_t(1), 10000);
        const Announcer::Process seen = ours(here.processId()).front();
        QCOMPARE(seen.Name, QStringLiteral("orca"));
        QCOMPARE(seen.User, self.User);
        QCOMPARE(seen.Display, QStringLiteral(":4242"));
        QVERIFY(Announcer::ReaderInSession(ours(here.processId()), self));
        QVERIFY(!Announcer::ReaderInSession(ours(there.processId()), self));
        for (QProcess *p : {&here, &there}) {
            p->kill();
            QVERIFY(p->waitForFinished(10000));
        }
#endif
    }

    // A modern server is told of the screen reader (MTTS flag 64) whenever lines are announced: on by
    // default because a reader runs, or chosen in the menu, and not when the player turned it off.
    void serverHearsOfTheReader_data()
    {
        QTest::addColumn<bool>("reader");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("toggle");  // the menu item is chosen after the start
        QTest::addColumn<bool>("told");
        QTest::newRow("on by default with a reader") << true << QString() << false << true;
        QTest::newRow("no reader, nothing stored") << false << QString() << false << false;
        QTest::newRow("reader, turned off") << true << QStringLiteral("False") << false << false;
        // Choosing the item flips the state the window started with: off becomes on here, and on
        // becomes off in the next row.
        QTest::newRow("no reader, chosen in the menu") << false << QString() << true << true;
        QTest::newRow("reader, turned off in the menu") << true << QString() << true << false;
    }
    void serverHearsOfTheReader()
    {
        QFETCH(bool, reader);
        QFETCH(QString, stored);
        QFETCH(bool, toggle);
        QFETCH(bool, told);
        MainFixture f;
        Announcer::Process here = Announcer::ThisProcess();
        here.Name = QStringLiteral("orca");
        here.Display = QStringLiteral(":4244");
        DisplayFor display(":4244");
        Announcer::SetProcessSource([&] { return reader ? std::vector{here} : std::vector<Announcer::Process>{}; });
        if (!stored.isEmpty())
            MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("AnnounceText"), stored);
        ModernServer::SetModern(QStringLiteral("Loop"), true);
        frmMain &m = f.open();
        if (toggle)
            m.mnuAnnounce->trigger();
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        // A telnet terminal-type request: 255 250 opens it, 24 1 asks for the type, 255 240 closes
        // it. Repeated requests step through the client's answers and the MTTS one comes third,
        // hence three copies. The array has no ending zero, so its length is given.
        const char ask[] = {char(255), char(250), 24, 1, char(255), char(240)};
        mud.send(QByteArray(ask, 6).repeated(3));
        QByteArray got;
        // The answer may come in pieces. Waiting for the closing 240 after the MTTS entry keeps
        // the number from being read half-received.
        QVERIFY(QTest::qWaitFor([&] { got += mud.client->readAll(); return got.count("MTTS ") == 1 && got.endsWith(char(240)); }, 10000));
        const qsizetype at = got.indexOf("MTTS ") + 5;
        // The number runs from behind the five characters of "MTTS " to the next 255. "MTTS 77"
        // would give 77, which is 64 + 13, so the flag is set. Text that is no number gives 0,
        // which the next check refuses.
        const uint flags = got.mid(at, got.indexOf(char(255), at) - at).toUInt();
        QVERIFY2(flags != 0, got.constData());
        QCOMPARE(bool(flags & 64), told);
    }
};

TW_REGISTER_TEST(ScreenReaderTest)
#include "ScreenReaderTest.moc"
