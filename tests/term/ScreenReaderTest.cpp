#include "TestRunner.h"

#include "term/Announcer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// A screen reader that does not tell the accessibility bus (Orca started outside a desktop session)
// still counts as running, found by its process name.
class ScreenReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readerProcessCounts()
    {
#if !defined(Q_OS_LINUX)
        QSKIP("process names are read from /proc");
#else
        if (Announcer::ScreenReaderRunning())
            QSKIP("a screen reader already runs on this machine");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleep.isEmpty());
        const QString reader = dir.filePath(QStringLiteral("orca"));
        QVERIFY(QFile::copy(sleep, reader));
        QProcess running;
        running.start(reader, {QStringLiteral("60")});
        QVERIFY(running.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(Announcer::ScreenReaderRunning(), 10000);
        running.kill();
        QVERIFY(running.waitForFinished(10000));
        QVERIFY(!Announcer::ScreenReaderRunning());
#endif
    }
};

TW_REGISTER_TEST(ScreenReaderTest)
#include "ScreenReaderTest.moc"
