#include "MainFixture.h"
#include "TestRunner.h"

#include "config/MRegistry.h"
#include "term/SessionLog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QStringList logsIn(const TempApp &app)
{
    return QDir(app.path(QStringLiteral("Loop/logs"))).entryList(QDir::Files, QDir::Name);
}
}

class SessionLogWiringTest : public QObject {
    Q_OBJECT
private slots:
    // A logged session against a loopback MUD: the text file holds what the window showed from the
    // connection on, with CR LF, up to its close line; the html file the same text.
    void logsWhatTheWindowShows()
    {
        MainFixture f;
        f.load().mnuAutoLog->trigger();
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QVERIFY(SessionLogging::Current());
        const qint64 from = frmOutput::Instance().Model().End();
        mud.send("\x1b[1;31mA red dragon\x1b[0m lands.\r\n\x1b[32mGreen <grass> & \"sky\"\x1b[0m\r\n> ");
        QTRY_VERIFY(frmOutput::Instance().Model().Text().contains(QStringLiteral("> ")));
        App().LocalEcho = true;
        QComboBox *box = frmInput::Instance().cboInput;
        box->lineEdit()->setText(QStringLiteral("look"));
        QTest::keyClick(box, Qt::Key_Return);
        QByteArray sent;
        QTRY_VERIFY((sent += mud.client->readAll()).contains("look\r"));
        frmMain::Instance().mnuDisconnect->trigger();
        QTRY_VERIFY(!SessionLogging::Current());

        const QStringList files = logsIn(f.app);
        QCOMPARE(files.size(), 2);
        const QString shown = frmOutput::Instance().Model().TextFrom(from);
        QVERIFY(shown.contains(QStringLiteral("look")));
        QVERIFY(shown.endsWith(QStringLiteral("Connection Closed\n")));
        QByteArray expected = shown.toUtf8();
        expected.replace("\n", "\r\n");
        QCOMPARE(readAll(f.app.path(QStringLiteral("Loop/logs/")) + files[1]), expected);
        QVERIFY(files[1].startsWith(QStringLiteral("Loop ")) && files[1].endsWith(QStringLiteral(".txt")));
        const QByteArray html = readAll(f.app.path(QStringLiteral("Loop/logs/")) + files[0]);
        QVERIFY(html.contains("Green &lt;grass&gt; &amp; &quot;sky&quot;"));
        QVERIFY(!html.contains("\x1b"));
    }

    // With the item off nothing is logged.
    void offLogsNothing()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        mud.send("Hello\r\n");
        QTRY_VERIFY(frmOutput::Instance().Model().Text().contains(QStringLiteral("Hello")));
        QVERIFY(!SessionLogging::Current());
        frmMain::Instance().mnuDisconnect->trigger();
        QVERIFY(logsIn(f.app).isEmpty());
    }

    // A logs folder that cannot be made: one line in the game window, and play goes on.
    void failureToldInTheWindow()
    {
        MainFixture f;
        f.load().mnuAutoLog->trigger();
        f.app.write(QStringLiteral("Loop/logs"), "a file where the folder would be");
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QTRY_VERIFY(frmOutput::Instance().Model().Text().contains(QStringLiteral("Session log not started")));
        mud.send("Still playing\r\n");
        QTRY_VERIFY(frmOutput::Instance().Model().Text().contains(QStringLiteral("Still playing")));
        QCOMPARE(frmOutput::Instance().Model().Text().count(QStringLiteral("Session log")), 1);
        QVERIFY(App().IsConnected);
        frmMain::Instance().mnuDisconnect->trigger();
    }
};

TW_REGISTER_TEST(SessionLogWiringTest)
#include "SessionLogWiringTest.moc"
