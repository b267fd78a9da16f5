/*
 * Runs the client's main window against a loopback MUD server and compares the session log files
 * on disk with what the output window showed. A test loads the fixture, sets the auto-log menu
 * item where logging is wanted, connects, lets the server and the input box produce text, then
 * disconnects. The files are read only once no log is current for the session. The checks work
 * through process-wide objects (the application state, the current session, the main, input and
 * output windows), so settings such as local echo are set before the text they affect is made.
 */
#include <QTextBlock>
#include <QTextDocument>
#include <optional>
#include "MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "config/MRegistry.h"
#include "config/ServerSettings.h"
#include "term/SessionLog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {
QByteArray readAll(const QString &path)
{
    // A file that can't be opened reads as empty, so the content checks that follow fail on it and
    // no error path is needed here.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QStringList logsIn(const TempApp &app)
{
    // The order by name is relied on by the tests: the two files of a session differ in their
    // ending, and ".html" sorts before ".txt", so index 0 is the html file and index 1 the text
    // file. A missing folder gives an empty list.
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
        // The item is set before connecting, because the log is expected to be current as soon as
        // the connection stands.
        f.load().mnuAutoLog->trigger();
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QVERIFY(SessionLogging::Current(Sessions::Current()));
        // The window may hold text from before the connection. Its end is noted here so that only
        // what came later is compared with the file.
        const qint64 from = frmOutput::Instance().Model().End();
        mud.send("\x1b[1;31mA red dragon\x1b[0m lands.\r\n\x1b[32mGreen <grass> & \"sky\"\x1b[0m\r\n> ");
        QTRY_VERIFY(frmOutput::Instance().Model().Text().contains(QStringLiteral("> ")));
        App().LocalEcho = true;
        QComboBox *box = frmInput::Instance().cboInput;
        box->lineEdit()->setText(QStringLiteral("look"));
        QTest::keyClick(box, Qt::Key_Return);
        QByteArray sent;
        // readAll empties the socket buffer and the condition is evaluated again on every retry,
        // so the pieces are gathered in one array. Testing each piece alone would miss a line that
        // arrives split in two.
        QTRY_VERIFY((sent += mud.client->readAll()).contains("look\r"));
        frmMain::Instance().mnuDisconnect->trigger();
        // The text file is compared byte for byte, close line included, so the test waits until
        // the log has ended before it reads.
        QTRY_VERIFY(!SessionLogging::Current(Sessions::Current()));

        const QStringList files = logsIn(f.app);
        QCOMPARE(files.size(), 2);
        const QString shown = frmOutput::Instance().Model().TextFrom(from);
        QVERIFY(shown.contains(QStringLiteral("look")));
        QVERIFY(shown.endsWith(QStringLiteral("Connection Closed\n")));
        QByteArray expected = shown.toUtf8();
        // The window's text breaks lines with LF alone; the file has CR LF. Converting the
        // expected text keeps the comparison exact.
        expected.replace("\n", "\r\n");
        QCOMPARE(readAll(f.app.path(QStringLiteral("Loop/logs/")) + files[1]), expected);
        QVERIFY(files[1].startsWith(QStringLiteral("Loop ")) && files[1].endsWith(QStringLiteral(".txt")));
        const QByteArray html = readAll(f.app.path(QStringLiteral("Loop/logs/")) + files[0]);
        QVERIFY(html.contains("Green &lt;grass&gt; &amp; &quot;sky&quot;"));
        // Colour sequences must have become markup: no escape byte may be left in the html.
        QVERIFY(!html.contains("\x1b"));
    }

    // A password, typed while the server echoes (IAC WILL ECHO), is in neither file; the line typed
    // after the server stops echoing is, as the window shows it.
    void passwordNeverLogged()
    {
        MainFixture f;
        f.load().mnuAutoLog->trigger();
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QVERIFY(SessionLogging::Current(Sessions::Current()));
        App().LocalEcho = true;
        mud.send("Password: \xff\xfb\x01");
        // The password may be typed only after the client has taken in the echo command. Typed
        // sooner, it would be echoed locally like an ordinary line.
        QTRY_VERIFY(Sessions::Current().ServerEcho);
        QComboBox *box = frmInput::Instance().cboInput;
        box->lineEdit()->setText(QStringLiteral("hunter2secret"));
        QTest::keyClick(box, Qt::Key_Return);
        QByteArray sent;
        // Shows that the password did reach the server, so its absence from the files can't come
        // from a line that was never sent.
        QTRY_VERIFY((sent += mud.client->readAll()).contains("hunter2secret\r"));
        mud.send("\xff\xfc\x01\r\nWelcome back.\r\n> ");
        QTRY_VERIFY(!Sessions::Current().ServerEcho);
        QTRY_VERIFY(frmOutput::Instance().Model().Text().contains(QStringLiteral("Welcome back.")));
        box->lineEdit()->setText(QStringLiteral("look around"));
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY((sent += mud.client->readAll()).contains("look around\r"));
        frmMain::Instance().mnuDisconnect->trigger();
        QTRY_VERIFY(!SessionLogging::Current(Sessions::Current()));

        const QStringList files = logsIn(f.app);
        QCOMPARE(files.size(), 2);
        for (const QString &file : files) {
            const QByteArray log = readAll(f.app.path(QStringLiteral("Loop/logs/")) + file);
            // Text from before, during and after the hidden line is looked for as well; an empty
            // or broken-off log would pass the password check alone.
            QVERIFY2(log.contains("Password: ") && log.contains("Welcome back.") && log.contains("look around"), log.constData());
            QVERIFY2(!log.contains("hunter2secret"), log.constData());
        }
    }

    // A modern server's backgrounds and attributes are in the html file, so black on white stays
    // readable there too; the text file has the text alone.
    void modernStylesInTheHtml()
    {
        MainFixture f;
        f.load().mnuAutoLog->trigger();
        // Set before connecting, since the session is checked for the modern mode right after the
        // connection.
        ModernServer::SetModern(QStringLiteral("Loop"), true);
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QVERIFY(Sessions::Current().ModernServer);
        // The expected colours below are fixed numbers, so the table is put back to its defaults
        // first.
        App().ColourTable = Colours::Defaults;
        mud.send("\x1b[30;47mblack on white\x1b[0m \x1b[1;4;38;5;202mbold\x1b[0m\r\n");
        QTRY_VERIFY(frmOutput::Instance().Model().Text().contains(QStringLiteral("bold")));
        frmMain::Instance().mnuDisconnect->trigger();
        QTRY_VERIFY(!SessionLogging::Current(Sessions::Current()));
        const QStringList files = logsIn(f.app);
        QCOMPARE(files.size(), 2);
        const QByteArray html = readAll(f.app.path(QStringLiteral("Loop/logs/")) + files[0]);
        // Read back as a browser would: each run's colours and attributes as the view drew them.
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(html));
        // Finds the run whose whole text equals the argument. A fragment is a stretch of one
        // character format, so a match also shows that the style begins and ends exactly with that
        // text.
        auto formatOf = [&](const QString &text) {
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().text() == text)
                        return std::optional<QTextCharFormat>(it.fragment().charFormat());
            return std::optional<QTextCharFormat>();
        };
        const auto onWhite = formatOf(QStringLiteral("black on white"));
        QVERIFY2(onWhite, html.constData());
        QCOMPARE(onWhite->foreground().color(), QColor(0, 0, 0));
        QCOMPARE(onWhite->background().color(), QColor(0xd3, 0xd3, 0xd3));
        const auto bold = formatOf(QStringLiteral("bold"));
        QVERIFY2(bold, html.constData());
        // Colour 202 lies in the 6x6x6 cube of the 256-colour palette: 202 - 16 = 186 = 5*36 + 1*6
        // + 0, so red is at level 5 (ff), green at level 1 (5f) and blue at 0.
        QCOMPARE(bold->foreground().color(), QColor(0xff, 0x5f, 0x00));
        QCOMPARE(bold->fontWeight(), int(QFont::Bold));
        QVERIFY(bold->fontUnderline());
        // The reset between the two runs must also end the white background; "bold" has none of
        // its own.
        QVERIFY(!bold->background().color().isValid() || bold->background().style() == Qt::NoBrush);
        QVERIFY(readAll(f.app.path(QStringLiteral("Loop/logs/")) + files[1]).contains("black on white bold\r\n"));
    }

    // With the item off nothing is logged.
    void offLogsNothing()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        mud.send("Hello\r\n");
        QTRY_VERIFY(frmOutput::Instance().Model().Text().contains(QStringLiteral("Hello")));
        QVERIFY(!SessionLogging::Current(Sessions::Current()));
        frmMain::Instance().mnuDisconnect->trigger();
        QVERIFY(logsIn(f.app).isEmpty());
    }

    // A logs folder that cannot be made: one line in the game window, and play goes on.
    void failureToldInTheWindow()
    {
        MainFixture f;
        f.load().mnuAutoLog->trigger();
        // The file has to be there before the connection, because it is at the connection that the
        // logs folder is needed.
        f.app.write(QStringLiteral("Loop/logs"), "a file where the folder would be");
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QTRY_VERIFY(frmOutput::Instance().Model().Text().contains(QStringLiteral("Session log not started")));
        mud.send("Still playing\r\n");
        QTRY_VERIFY(frmOutput::Instance().Model().Text().contains(QStringLiteral("Still playing")));
        // Counted after more text has arrived, so a failure repeated for later lines would show up
        // here.
        QCOMPARE(frmOutput::Instance().Model().Text().count(QStringLiteral("Session log")), 1);
        QVERIFY(Sessions::Current().IsConnected);
        frmMain::Instance().mnuDisconnect->trigger();
    }
};

TW_REGISTER_TEST(SessionLogWiringTest)
#include "SessionLogWiringTest.moc"
