/*
 * Points the loader at an empty folder and checks that opening the browser then gives a null
 * pointer, no window and exactly one message.
 */
#include "Fixtures.h"
#include "TestRunner.h"

#include "extras/WebBrowser.h"

#include <QTemporaryDir>
#include <QTest>

class BrowserLoadTest : public QObject {
    Q_OBJECT
private slots:
    // Without its library beside the program the browser is reported as missing and nothing opens.
    void aMissingLibraryIsReportedAndOpensNothing()
    {
        TempApp app;
        QTemporaryDir empty;
        WebBrowser::SetLibraryFolder(empty.path());
        QWidget *w = WebBrowser::Open();
        // Reset before the checks, because a failing check returns at once and would leave the
        // empty folder set for later tests.
        WebBrowser::SetLibraryFolder(QString());
        QVERIFY(!w);
        QVERIFY(!WebBrowser::Existing());
        QCOMPARE(app.messages.size(), 1);
        QVERIFY2(app.messages.first().startsWith(QStringLiteral("The web browser could not be loaded: ")),
                 qPrintable(app.messages.first()));
    }
};

TW_REGISTER_TEST(BrowserLoadTest)
#include "BrowserLoadTest.moc"
