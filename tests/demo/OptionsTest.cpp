#include "DemoServer.h"
#include "TestRunner.h"

#include "net/wskTCP.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Today's telnet options of twdemo, as a client that agrees to them sees them, and as an old client
// that refuses them sees the game unchanged.
class OptionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;

    static QByteArray naws(int columns, int rows)
    {
        return raw("\xff\xfa\x1f") + char(columns >> 8) + char(columns & 0xFF) + char(rows >> 8) + char(rows & 0xFF) +
               raw("\xff\xf0");
    }
    static QStringList screenLines(const QByteArray &text)
    {
        static const QRegularExpression escape(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]"));
        QString plain = QString::fromUtf8(text);
        plain.remove(escape);
        return plain.split(QStringLiteral("\r\n"));
    }
    static QString description(const QByteArray &look)
    {
        const QStringList lines = screenLines(look);
        const qsizetype title = lines.indexOf(u"Village Square"_qs);
        QStringList d;
        for (qsizetype i = title + 1; i < lines.size() && !lines[i].startsWith(u"Exits:"); ++i)
            d << lines[i];
        return d.join(u'|');
    }

private slots:
    void init()
    {
        m_server = std::make_unique<DemoServer>();
        QVERIFY(m_server->started());
        QVERIFY(m_server->tlsPort != 0);
    }
    void cleanup() { m_server.reset(); }

    void modernClient()
    {
        Peer p;
        p.decompress = true;
        QVERIFY(p.connectTo(m_server->gamePort));
        QVERIFY(p.waitFor("\x1b[2K"));
        // Offered: MCCP2, asked: NAWS; offered: EOR, CHARSET.
        QVERIFY(p.taken.startsWith(raw("\xff\xfd\x18\xff\xfbZ\xff\xfbV\xff\xfd\x1f\xff\xfb\x19\xff\xfb*")));
        p.send(raw("\xff\xfb\x18\xff\xfdZ\xff\xfdV\xff\xfb\x1f") + naws(60, 20) + raw("\xff\xfd\x19\xff\xfd*"));
        QVERIFY(p.waitFor(raw("\xff\xfa\x18\x01\xff\xf0")));
        QVERIFY(p.mccp.Compressing());
        QVERIFY(p.waitFor(raw("\xff\xfa*\x01;UTF-8\xff\xf0")));
        p.send(raw("\xff\xfa*\x02UTF-8\xff\xf0"));
        // Asked for each terminal type in turn, and no further than the MTTS flags.
        for (const QByteArray &type : {QByteArray("TWCLIENT"), QByteArray("ANSI"), QByteArray("MTTS 13")}) {
            p.send(raw("\xff\xfa\x18\x00") + type + raw("\xff\xf0"));
            if (!type.startsWith("MTTS"))
                QVERIFY(p.waitFor(raw("\xff\xfa\x18\x01\xff\xf0")));
        }
        p.send("TWClient2\r");
        QVERIFY(p.waitFor(raw("\r\n> \xff\xef")));  // the prompt is marked
        const QByteArray first = p.received + p.taken;
        QVERIFY(!first.contains(raw("\xff\xfa\x18\x01")));
        QVERIFY(first.contains("Your client tells its terminal types: TWCLIENT, ANSI, MTTS 13."));
        QVERIFY(first.contains("Your window is 60 x 20."));
        QVERIFY(first.contains("Your client and the game speak UTF-8."));
        QVERIFY(m_server->waitForOutput("Guest1 window 60 x 20\n"));
        // The room text fits the window, joined anew and broken at spaces.
        QString narrow = description(p.taken);
        for (const QString &line : narrow.split(u'|'))
            QVERIFY2(line.size() <= 60, qPrintable(line));
        QCOMPARE(narrow.remove(u'|').remove(u' '),
                 QStringLiteral("The heart of Tarnwyck: cobbles worn smooth by a thousand boots, an old well in the middle "
                                "and lanes running off in every direction. A painted sign points north to the market.")
                     .remove(u' '));

        p.send(naws(0, 0) + naws(120, 40));  // a size of 0 is passed over
        QVERIFY(p.waitFor(raw("Your window is 120 x 40.\x1b[0m\r\n> \xff\xef")));
        QVERIFY(!p.taken.contains("Your window is 0"));
        p.send("look\r");
        QVERIFY(p.waitFor(raw("\r\n> \xff\xef")));
        QVERIFY(description(p.taken).contains(u"cobbles worn smooth by a thousand boots, an old well in the middle and lanes"));

        p.send(QStringLiteral("say café\r").toUtf8());
        QVERIFY(p.waitFor(raw("\r\n> \xff\xef")));
        QVERIFY2(p.taken.contains("You say, \"caf\xc3\xa9\""), p.taken.constData());

        // A flood, compressed piece by piece and cut wherever the network cuts it, arrives whole.
        p.send("flood 512\r");
        QVERIFY(p.waitFor(raw("End of the flood: 512 KB.\r\n> \xff\xef")));
        static const QRegularExpression line(QStringLiteral("\x1b\\[[0-9;]+m(\\d{6}) the quick"));
        int next = 1;
        for (auto it = line.globalMatch(QString::fromLatin1(p.taken)); it.hasNext(); ++next)
            QCOMPARE(it.next().captured(1).toInt(), next);
        QCOMPARE(next - 1, 512 * 1024 / 64);

        // The compressed stream ends before the farewell, which comes plain in the same write.
        p.send("quit\r");
        QVERIFY(p.waitForClose());
        QVERIFY(!p.mccp.Failed());
        QVERIFY(!p.mccp.Compressing());
        QVERIFY(p.received.endsWith("Farewell, traveller. Come back soon.\r\n"));
    }

    // A client that refuses today's options gets the stream it always got after them.
    void oldClientSeesTheOldGame()
    {
        Peer p;
        QVERIFY(p.connectTo(m_server->gamePort));
        QVERIFY(p.waitFor("\x1b[2K"));
        p.send(raw("\xff\xfb\x18\xff\xfdZ\xff\xfeV\xff\xfc\x1f\xff\xfe\x19\xff\xfe*"));
        QVERIFY(p.waitFor(raw("\xff\xfa\x18\x01\xff\xf0")));
        QCOMPARE(p.taken, raw("\xff\xfa\x18\x01\xff\xf0"));
        p.send(raw("\xff\xfa\x18\x00" "DEC-VT100\xff\xf0" "TWClient2\r"));
        QVERIFY(p.waitFor("\r\n> "));
        QVERIFY(!p.taken.contains('\xff'));
        QVERIFY(p.taken.contains("Your terminal type is DEC-VT100.\x1b[0m\r\n"));
        QVERIFY(p.taken.contains("an old well in the middle and\r\nlanes running off"));
        QVERIFY(p.command("say caf\xe9"));
        QVERIFY(p.taken.contains("You say, \"caf\xe9\""));
        QVERIFY(!p.taken.contains('\xff'));
    }

    // The TLS port: its certificate is made for this machine's names and signed by itself, so the
    // client's only doubt is that; trusted, the game is played over it.
    void tlsPort()
    {
        wskTCP s;
        QSignalSpy error(&s, &wskTCP::Error);
        QSignalSpy connected(&s, &wskTCP::Connected);
        s.Connect(QStringLiteral("127.0.0.1"), m_server->tlsPort, true);
        QTRY_COMPARE_WITH_TIMEOUT(error.count(), 1, 10000);
        QCOMPARE(s.Trust().verdict, CertificateTrust::Verdict::Ask);
        QCOMPARE(s.Trust().reason, QStringLiteral("The server's certificate could not be checked: it is self-signed."));
        const QString fingerprint = s.Trust().fingerprint;
        s.Close();

        s.SetStoredFingerprint(fingerprint);
        s.Connect(QStringLiteral("localhost"), m_server->tlsPort, true);
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        QVERIFY(s.Secure());
        QCOMPARE(s.Trust().verdict, CertificateTrust::Verdict::AcceptStored);
        QByteArray got;
        QTRY_VERIFY_WITH_TIMEOUT((got += s.GetData()).contains("\x1b[2K"), 10000);
        QVERIFY(got.contains("T A R N W Y C K"));
        s.SendData(raw("\xff\xfb\x18\xff\xfdZ"));
        QTRY_VERIFY_WITH_TIMEOUT((got += s.GetData()).contains(raw("\xff\xfa\x18\x01\xff\xf0")), 10000);
        QVERIFY(m_server->waitForOutput("Guest1 connected\n"));
    }
};
TW_REGISTER_TEST(OptionsTest)
#include "OptionsTest.moc"
