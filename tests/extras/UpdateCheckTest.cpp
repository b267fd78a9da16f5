/*
 * Tests how the program reads its own and the server's version number and what the splash then
 * shows. Most tests start a local server, store its address in the settings, stop the splash's
 * timer and call CheckForUpdate(), which returns when the answer is in or given up. The result is
 * read from IsUpdate and three labels, which stay empty unless a newer version was found. Further
 * tests cover servers that refuse, stay silent or send without end.
 */
#include "Fixtures.h"
#include "HttpServer.h"
#include "StreamServer.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "shell/frmStartUp.h"
#include "config/MRegistry.h"
#include "extras/UpdateCheck.h"

#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>

namespace {
// The program's version written as the version file writes one: major, ".", minor, revision
// (2.1.0 gives "2.10", 1.2.5 gives "1.25"), for one-digit minor and revision numbers.
QString ownVersionDigits()
{
    return QStringLiteral("%1.%2%3").arg(TW_VERSION_MAJOR).arg(TW_VERSION_MINOR).arg(TW_VERSION_REVISION);
}

// How a version number reads on the splash: shortest form, no trailing zeros.
QString shown(float v)
{
    // Seven significant digits hide the rounding of a float: 2.1f is stored as about 2.0999999 and
    // still reads "2.1". The C locale keeps the point as decimal sign.
    return QLocale::c().toString(v, 'g', 7);
}
}

class UpdateCheckTest : public QObject {
    Q_OBJECT
private slots:
    void ownVersion()
    {
        // With two-digit parts the digits would run together: 1.12.5 would read 1.125, the same as
        // 1.1.25.
        static_assert(TW_VERSION_MINOR < 10 && TW_VERSION_REVISION < 10, "the digits below need one-digit parts");
        QCOMPARE(UpdateCheck::OwnVersionNumber(), ownVersionDigits().toFloat());
    }

    void remoteVersionText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<float>("number");
        QTest::addColumn<QString>("remote");
        QTest::newRow("2.2") << QByteArray("2.2") << true << 2.2f << "2.2";
        QTest::newRow("2.10 is 2.1") << QByteArray("2.10") << true << 2.1f << "2.1";
        QTest::newRow("leading dot") << QByteArray(".5") << true << 0.5f << "0.5";
        // An empty file counts as the number 0 and so is never newer.
        QTest::newRow("empty is 0") << QByteArray() << true << 0.0f << "0";
        QTest::newRow("line break after it") << QByteArray("3.0\r\n") << true << 3.0f << "3";
        // Text that is no number gives no value, yet RemoteVersion still receives it behind a "0".
        QTest::newRow("not a number") << QByteArray("abc") << false << 0.0f << "0abc";
        QTest::newRow("an error page") << QByteArray("<html>") << false << 0.0f << "0<html>";
    }
    void remoteVersionText()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, isNumber);
        QFETCH(float, number);
        QFETCH(QString, remote);
        TempApp app;
        // The version file always uses ".", whatever the user's number format.
        const QLocale saved;
        // German writes the decimal sign as a comma, so a reader that followed the default locale
        // would not take "2.2" as 2.2.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto v = UpdateCheck::ReadRemoteVersion(body);
        // Put back before the comparisons, since a failing one returns at once and would leave
        // later tests with German numbers.
        QLocale::setDefault(saved);
        QCOMPARE(v.has_value(), isNumber);
        if (isNumber)
            QCOMPARE(*v, number);
        QCOMPARE(App().RemoteVersion, remote);
    }

    void checkAgainstTheServer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("newer");
        // The rows are reckoned from the program's own number, so they stay right when the version
        // changes. For 2.1 they send 2.2, 2.11, 2.1, 2.10 and 2.0.
        const float own = UpdateCheck::OwnVersionNumber();
        QTest::newRow("a tenth newer") << shown(own + 0.1f).toLatin1() << 200 << true;
        QTest::newRow("a hundredth newer") << shown(own + 0.01f).toLatin1() << 200 << true;
        QTest::newRow("ours") << shown(own).toLatin1() << 200 << false;
        QTest::newRow("ours with every digit") << ownVersionDigits().toLatin1() << 200 << false;
        QTest::newRow("a tenth older") << shown(own - 0.1f).toLatin1() << 200 << false;
        QTest::newRow("empty") << QByteArray() << 200 << false;
        QTest::newRow("not a number") << QByteArray("soon") << 200 << false;
        // The number would be newer, but an answer with an error status does not count.
        QTest::newRow("not found") << QByteArray("9.9") << 404 << false;
    }
    void checkAgainstTheServer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, newer);
        TempApp app;
        HttpServer server;
        server.body = body;
        server.status = status;
        MRegistry::SaveSetting("TWClient", "Servers", "WebServer", server.hostAndPort());
        frmStartUp splash;
        splash.timerLoad->stop();

        UpdateCheck::CheckForUpdate(splash);

        // One check makes one request, also when the answer is an error or no number.
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(server.requests[0].startsWith("GET /client/clientver.txt HTTP/1.1\r\n"));
        QCOMPARE(splash.IsUpdate, newer);
        QCOMPARE(splash.lblUpdateText->text(),
                 newer ? QString("There is a new version of the client available") : QString());
        QCOMPARE(splash.lblCurVersion->text(), newer ? "Current Version " + QString::fromLatin1(body) : QString());
        QCOMPARE(splash.lblYourVersion->text(),
                 newer ? "Your Version " + shown(UpdateCheck::OwnVersionNumber()) : QString());
    }

    // A version file without end: the check reads its first 64 KB, gives the rest up and goes on.
    void endlessVersionFileIsCut()
    {
        if (HeapInUse() < 0)
            QSKIP("the heap in use cannot be told here");
        TempApp app;
        // The header gives no Content-Length, so the client cannot know the size beforehand and
        // has to stop by its own limit.
        StreamServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n", -1);
        MRegistry::SaveSetting("TWClient", "Servers", "WebServer", server.hostAndPort());
        frmStartUp splash;
        splash.timerLoad->stop();
        const qint64 before = HeapInUse();
        qint64 most = before;
        QTimer sample;
        // The highest value is sampled during the check, because the memory may be free again by
        // the time it returns. This works only as long as the check lets events run while it
        // waits.
        connect(&sample, &QTimer::timeout, this, [&] { most = std::max(most, HeapInUse()); });
        sample.start(1);
        UpdateCheck::CheckForUpdate(splash);
        sample.stop();
        QVERIFY(!splash.IsUpdate);
        QTRY_VERIFY(server.over());  // the client let go
        // 64 << 20 bytes are 64 MB, far above the 64 KB that are read. The room is for what the
        // sockets buffer before the connection ends; an unlimited read would go past it.
        QVERIFY2(server.sent() < 64 << 20, qPrintable(QString::number(server.sent())));
        QVERIFY2(most - before < 64 << 20, qPrintable(QStringLiteral("%1 MB more").arg((most - before) >> 20)));
    }

    void unreachableServersShowNothing_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("refused") << false;
        QTest::newRow("never answers") << true;
    }
    void unreachableServersShowNothing()
    {
        QFETCH(bool, silent);
        TempApp app;
        HttpServer server;
        server.silent = true;
        // Taken while the server still listens; after close() the same address leads to a refused
        // connection.
        QString address = server.hostAndPort();
        if (!silent) {
            server.close();  // nothing listens there any more
        }
        MRegistry::SaveSetting("TWClient", "Servers", "WebServer", address);
        frmStartUp splash;
        splash.timerLoad->stop();
        UpdateCheck::CheckForUpdate(splash);  // returns: the time-out ends a silent server
        QVERIFY(!splash.IsUpdate);
        QVERIFY(splash.lblUpdateText->text().isEmpty());
        // The silent server has seen exactly one request, so a time-out is not followed by a
        // second try; the closed one has seen none.
        QCOMPARE(server.requests.size(), silent ? 1 : 0);
    }
};

TW_REGISTER_TEST(UpdateCheckTest)
#include "UpdateCheckTest.moc"
