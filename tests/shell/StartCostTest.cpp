#include "MainFixture.h"
#include "TestRunner.h"

#include <QFile>

class StartCostTest : public QObject {
    Q_OBJECT
private slots:
    // The web engine is loaded only with the browser window; the main window alone does not pay for it.
    void theMainWindowDoesNotLoadTheWebEngine()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads the process's mapped files");
#else
        MainFixture f;
        f.open();
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Widgets"));  // the list names the libraries loaded
        QVERIFY(!mapped.contains("libQt6WebEngine"));
        QVERIFY(!mapped.contains("libtwbrowser"));
#endif
    }
};

TW_REGISTER_TEST(StartCostTest)
#include "StartCostTest.moc"
