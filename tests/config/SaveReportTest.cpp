#include "../shell/MainFixture.h"
#include "Fixtures.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "automation/MacroSetFile.h"
#include "config/ClientConfig.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "config/MudListFile.h"
#include "net/Connection.h"
#include "net/Session.h"
#include "shell/frmStartUp.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {
// A folder nothing can be written into while this lives, for root too (the immutable flag).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
#ifdef __linux__
        if (geteuid() == 0)
            setImmutable(true);
#endif
        QFile probe(path + QStringLiteral("/probe"));
        m_works = !probe.open(QIODevice::WriteOnly);
        if (!m_works)
            probe.remove();
    }
    ~ReadOnlyFolder()
    {
#ifdef __linux__
        if (geteuid() == 0)
            setImmutable(false);
#endif
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool works() const { return m_works; }

private:
#ifdef __linux__
    void setImmutable(bool on)
    {
        const int fd = ::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
#endif
    QString m_path;
    bool m_works = false;
};

QStringList muds()
{
    return {"[Mud]", "Mud=Tarnwyck", "Addy=localhost", "Port=1234", "SndD=False", "SndM=False", "Msp=False",
            "SndW=False", "[Mud]", "Mud=Nowhere", "Addy=127.0.0.1", "Port=0", "SndD=False", "SndM=False",
            "Msp=False", "SndW=False", "[End]"};
}

QByteArray triggerSet(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "[Trigger]\r\nValue=" + QByteArray::number(i) + "\r\nTrigger=word" + QByteArray::number(i) +
               "\r\nReact=say " + QByteArray::number(i) + "\r\n~\r\n";
    return out + "[End]\r\n";
}

// Runs the splash's stages tick by tick, as its timer would.
void runStages(frmStartUp &s, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        s.timerLoad_Timer();
}
}

// Files that load although they are unusual, and saves that cannot be made are told.
class SaveReportTest : public QObject {
    Q_OBJECT
private slots:
    // A save that fails names the file and the reason, and the old file stays as it was.
    void failedSaveIsTold_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("a folder in the file's place") << false;
    }
    void failedSaveIsTold()
    {
        QFETCH(bool, readOnly);
        TempApp app;
        PrepareApplication();
        const QByteArray before = crlf(muds());
        if (readOnly)
            app.write("Data/muds.lst", before);
        else
            QDir().mkpath(app.path("Data/muds.lst"));
        std::optional<ReadOnlyFolder> guard;
        if (readOnly) {
            guard.emplace(app.path("Data"));
            if (!guard->works())
                QSKIP("no folder can be made read-only here");
        }
        MudListFile::SaveMudList();
        QCOMPARE(app.messages.size(), 1);
        const QString prefix = QStringLiteral("Could not save Data/muds.lst: ");
        QVERIFY2(app.messages[0].startsWith(prefix) && app.messages[0].size() > prefix.size() + 3,
                 qPrintable(app.messages[0]));
        if (readOnly)
            QCOMPARE(app.read("Data/muds.lst"), before);
        else
            QVERIFY(QFileInfo(app.path("Data/muds.lst")).isDir());
        // Once per stage: a stage that writes the file twice tells it once; the next stage again.
        app.messages.clear();
        {
            const FileHandler::SaveStage stage;
            MudListFile::SaveMudList();
            MudListFile::SaveMudList();
        }
        MudListFile::SaveMudList();
        QCOMPARE(app.messages.size(), 2);
    }

    // A settings store that cannot be written is told as a failed save is: its file and the reason,
    // once while it keeps failing (one closing window writes several values), again once it has
    // worked in between, and once per saving stage together with the files.
    void failedSettingsStoreIsTold()
    {
        MainFixture f;
        TempApp &app = f.app;
        frmMain &m = f.load();
        QVERIFY(app.messages.isEmpty());
        // A file where the store's folder must be: nothing can be made there, for root too.
        app.write("blocked", "not a folder");
        MRegistry::SetStoreFolder(app.path("blocked"));
        const QString prefix = QStringLiteral("Could not save ") +
                               QDir::toNativeSeparators(app.path("blocked/TWClient.ini")) + QStringLiteral(": ");
        m.mnuInput->trigger();
        m.mnuInput->trigger();
        QCOMPARE(app.messages.size(), 1);
        QVERIFY2(app.messages[0].startsWith(prefix) && app.messages[0].size() > prefix.size() + 3,
                 qPrintable(app.messages[0]));

        // Working again, then failing again: told again.
        MRegistry::SetStoreFolder(app.path("settings"));
        m.mnuInput->trigger();
        QCOMPARE(app.messages.size(), 1);
        QCOMPARE(MRegistry::GetSetting("TWClient", "Menu", "Input", "?"), QStringLiteral("True"));
        MRegistry::SetStoreFolder(app.path("blocked"));
        m.mnuInput->trigger();
        QCOMPARE(app.messages.size(), 2);
        QVERIFY(app.messages[1].startsWith(prefix));

        // In a saving stage, one message for the stage, whatever failed first.
        app.messages.clear();
        QDir().mkpath(app.path("Data/muds.lst"));  // a folder in the file's place
        {
            const FileHandler::SaveStage stage;
            MRegistry::SaveSetting("TWClient", "Menu", "Input", "False");
            MudListFile::SaveMudList();
            MRegistry::SaveSetting("TWClient", "Menu", "Input", "True");
        }
        QCOMPARE(app.messages.size(), 1);
        QVERIFY(app.messages[0].startsWith(prefix));
        MRegistry::SetStoreFolder(app.path("settings"));
    }

    // Trigger and alias indices are 32-bit numbers; only one past the bound is refused.
    void entryIndices_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");  // -1: refused
        QTest::newRow("past 16 bits") << "32768" << 32768;
        QTest::newRow("fifty thousand") << "49999" << 49999;
        QTest::newRow("the bound") << QString::number(Macros::kMaxEntryIndex) << Macros::kMaxEntryIndex;
        QTest::newRow("past the bound") << QString::number(Macros::kMaxEntryIndex + 1) << -1;
        QTest::newRow("negative") << "-1" << -1;
    }
    void entryIndices()
    {
        QFETCH(QString, value);
        QFETCH(int, index);
        TempApp app;
        PrepareApplication();
        App().MacroSets[0].Name = QStringLiteral("Big");
        app.write("Macros/Big.mco", crlf({"[Trigger]", "Value=" + value, "Trigger=dragon", "React=flee", "~", "[Alias]",
                                          "Value=" + value, "Alias=k", "Replace=kill", "IsEnabled=True", "[End]"}));
        QVERIFY(Macros::ReadMacroSetFile(0));
        const MacroSet &set = App().MacroSets[0];
        if (index < 0) {
            QCOMPARE(app.messages.size(), 6);  // three for each entry
            QCOMPARE(set.Triggers.value(0).Trigger, QStringLiteral("dragon"));
            return;
        }
        QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join(u'|')));
        QCOMPARE(set.Triggers.size(), index + 1);
        QCOMPARE(set.Triggers[index].Trigger, QStringLiteral("dragon"));
        QCOMPARE(set.Aliases[index].Replace, QStringLiteral("kill"));
    }

    // A list entry with port 0, a set of 40,000 triggers and a Data folder that cannot be written:
    // start-up reaches the main window, Connect refuses the port, and each saving stage that fails
    // says so once, leaving the old files as they were.
    void startUpWithUnusualData()
    {
        MainFixture f;
        TempApp &app = f.app;
        MRegistry::SaveSetting("TWClient", "Servers", "WebServer", "127.0.0.1:1");
        {
            // A first start writes the files as the program makes them.
            std::unique_ptr<frmStartUp> s(new frmStartUp);
            s->timerLoad->stop();
            runStages(*s, 3);
        }
        app.write("Data/muds.lst", crlf(muds()));
        app.write("Macros/Default.mco", triggerSet(40000));
        const QByteArray mudsBefore = app.read("Data/muds.lst");
        const QByteArray configBefore = app.read("Data/client.cfg");
        QVERIFY(!configBefore.isEmpty());
        ReadOnlyFolder readOnly(app.path("Data"));
        if (!readOnly.works())
            QSKIP("no folder can be made read-only here");

        PrepareApplication();
        auto *s = new frmStartUp;
        s->timerLoad->stop();
        runStages(*s, frmStartUp::kFinalLoadStage);
        QVERIFY(s->timerFinished->isActive());
        s->timerFinished->stop();
        for (int i = 0; i < 8 && frmMain::Existing() == nullptr; ++i)
            s->timerFinished_Timer();
        QVERIFY(frmMain::Existing() && frmMain::Existing()->isVisible());
        QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join(u'|')));
        QVERIFY(!app.endedWith);
        QCOMPARE(App().MudList.size(), 2);
        QCOMPARE(App().MudList[1].Port, quint16(0));
        QCOMPARE(App().MacroSets[0].Triggers.size(), 40000);
        QCOMPARE(App().MacroSets[0].Triggers[39999].Trigger, QStringLiteral("word39999"));

        App().CurrentMud = 1;
        Globals::ConnectToMud();
        QCOMPARE(app.messages, QStringList{QStringLiteral("Port Not Valid")});
        QCOMPARE(Sessions::Current().Socket().State(), 0);
        app.messages.clear();

        App().ShuttingDown = true;
        std::unique_ptr<frmStartUp> saving(new frmStartUp);
        saving->timerLoad->stop();
        runStages(*saving, frmStartUp::kFinalSaveStage);
        QCOMPARE(app.endedWith, std::optional<int>(0));
        QCOMPARE(app.messages.size(), 2);
        QVERIFY2(app.messages[0].startsWith(QStringLiteral("Could not save Data/muds.lst: ")), qPrintable(app.messages[0]));
        QVERIFY2(app.messages[1].startsWith(QStringLiteral("Could not save Data/client.cfg: ")), qPrintable(app.messages[1]));
        QCOMPARE(app.read("Data/muds.lst"), mudsBefore);
        QCOMPARE(app.read("Data/client.cfg"), configBefore);
        // The set went out whole, and reads back the same.
        QCOMPARE(app.read("Macros/Default.mco").count("[Trigger]"), 40000);
    }
};
TW_REGISTER_TEST(SaveReportTest)
#include "SaveReportTest.moc"
