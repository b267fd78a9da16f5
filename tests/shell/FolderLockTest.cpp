#include "MainFixture.h"
#include "TestRunner.h"

#include "app/Globals.h"
#include "config/FileHandler.h"
#include "config/frmAddMud.h"
#include "shell/frmStartUp.h"

#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>

// The lock file that keeps two copies from writing the same folder's files.
class FolderLockTest : public QObject {
    Q_OBJECT

    static void closeSplash()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmStartUp *>(w))
                w->close();
    }

private slots:
    // The lock goes with the process, however it ends: "Exit" at once, or closing through the saves.
    void lockIsRemovedAtTheEnd_data()
    {
        QTest::addColumn<bool>("throughSaves");
        QTest::newRow("Exit") << false;
        QTest::newRow("close and save") << true;
    }
    void lockIsRemovedAtTheEnd()
    {
        QFETCH(bool, throughSaves);
        MainFixture f;
        QVERIFY(ClaimAppFolder());
        QVERIFY(QFile::exists(f.app.path(QStringLiteral("twclient.lock"))));
        frmMain &m = f.open();
        if (throughSaves)
            m.close();
        else
            m.mnuExit->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.app.endedWith, std::optional<int>(0), 10000);
        closeSplash();
        QVERIFY(!QFile::exists(f.app.path(QStringLiteral("twclient.lock"))));
        QVERIFY(f.app.messages.isEmpty());
    }

    // A folder where no lock file can be made is not another copy: no question, and this copy saves.
    void unwritableFolderIsNotASecondCopy()
    {
        MainFixture f;
        f.app.write(QStringLiteral("plain-file"), "x");
        const QString folder = f.app.path(QStringLiteral("plain-file/data"));  // under a file: never made
        FileHandler::SetAppFolder(folder);
        QStringList asked;
        Globals::SetInputSink([&](const QString &prompt) {
            asked << prompt;
            return QStringLiteral("Yes");
        });
        const bool wentOn = ClaimAppFolder();
        Globals::SetInputSink({});
        FileHandler::SetAppFolder(f.app.path());
        QVERIFY(wentOn);
        QVERIFY(asked.isEmpty());
        QVERIFY(!App().SecondCopy);
        QCOMPARE(f.app.messages.size(), 1);
        QVERIFY2(f.app.messages[0].startsWith(QStringLiteral("Could not make the lock file ") + folder +
                                              QStringLiteral("/twclient.lock: ")),
                 qPrintable(f.app.messages[0]));
    }

    // A second copy adds a MUD for this session only: the first copy's list stays as it is, and the
    // refusal is told once, however many saves it refuses.
    void secondCopySavesNothingDuringTheSession()
    {
        MainFixture f;
        const QByteArray firstCopysList = "[Mud]\r\nMud=Tarnwyck\r\nAddy=localhost\r\nPort=1234\r\nSndD=False\r\n"
                                          "SndM=False\r\nMsp=False\r\nSndW=False\r\n[End]\r\n";
        f.app.write(QStringLiteral("Data/muds.lst"), firstCopysList);
        QLockFile other(f.app.path(QStringLiteral("twclient.lock")));
        QVERIFY(other.tryLock(0));
        Globals::SetInputSink([](const QString &) { return QStringLiteral("No"); });
        QVERIFY(ClaimAppFolder());
        Globals::SetInputSink({});
        QVERIFY(App().SecondCopy);
        f.open();
        for (const QString &name : {QStringLiteral("Far Lands"), QStringLiteral("Near Lands")}) {
            frmAddMud &d = frmAddMud::Instance();
            d.Open();
            d.txtName->setText(name);
            d.txtAddress->setText(QStringLiteral("far.example"));
            d.txtPort->setText(QStringLiteral("4000"));
            d.cmdAdd->click();
        }
        QCOMPARE(App().MudList.size(), 3);  // playable for this session
        QCOMPARE(f.app.read(QStringLiteral("Data/muds.lst")), firstCopysList);
        QCOMPARE(f.app.messages, QStringList{QStringLiteral("Not saved: the client is already running from this "
                                                            "folder, and only that copy saves its files.")});
        QVERIFY(other.isLocked());
    }
};

TW_REGISTER_TEST(FolderLockTest)
#include "FolderLockTest.moc"
