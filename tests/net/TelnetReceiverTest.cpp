#include "Notation.h"
#include "TestRunner.h"
#include "net/TelnetReceiver.h"

#include <QTest>

// Bytes in, game text and answers out.
class TelnetReceiverTest : public QObject {
    Q_OBJECT

    static const QByteArray &mixedStream()
    {
        static const QByteArray s = bytes(QStringLiteral(
            "ab<IAC><253><24>c<IAC><250><24><1><IAC><240>d<IAC><IAC>e<IAC><251><201>f<IAC><249>"
            "<IAC><252><1><IAC><254><24>g<IAC><253><31><IAC><250><201><1>xy<IAC><240>h<IAC><253><90>"));
        return s;
    }

    static TelnetReceiver::Result feed(const QList<QByteArray> &blocks)
    {
        TelnetReceiver::State state;
        TelnetReceiver::Result all;
        for (const QByteArray &b : blocks)
            TelnetReceiver::Receive(state, b, all.text, all.replies);
        return all;
    }

private slots:
    // The server's echo request follows its last WILL or WONT ECHO, also across cut blocks.
    void serverEchoRequest_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<bool>("echoes");
        QTest::newRow("WILL ECHO") << QStringList{"Password: <IAC><251><1>"} << true;
        QTest::newRow("cut after IAC") << QStringList{"<IAC>", "<251><1>"} << true;
        QTest::newRow("cut before the option") << QStringList{"<IAC><251>", "<1>"} << true;
        QTest::newRow("then WONT ECHO") << QStringList{"<IAC><251><1>", "x<IAC><252><1>"} << false;
        QTest::newRow("DO ECHO is ours to do") << QStringList{"<IAC><253><1>"} << false;
        QTest::newRow("WILL of another option") << QStringList{"<IAC><251><3>"} << false;
        QTest::newRow("escaped IAC then 251 1") << QStringList{"<IAC><IAC><251><1>"} << false;
    }
    void serverEchoRequest()
    {
        QFETCH(QStringList, blocks);
        QFETCH(bool, echoes);
        TelnetReceiver::State state;
        QString text;
        QByteArray replies;
        for (const QString &b : blocks)
            TelnetReceiver::Receive(state, bytes(b), text, replies);
        QCOMPARE(state.serverEchoes, echoes);
    }

    void replies_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("replies");
        auto row = [](const char *name, QStringList blocks, const char *text, const char *replies) {
            QTest::newRow(name) << blocks << QString::fromLatin1(text) << QString::fromLatin1(replies);
        };
        row("plain", {"Hello<CR><LF>"}, "Hello<CR><LF>", "");
        row("do terminal type", {"<IAC><253><24>"}, "", "<IAC><251><24>");
        row("do binary, echo, msp", {"<IAC><253><0><IAC><253><1><IAC><253><90>"}, "",
            "<IAC><251><0><IAC><251><1><IAC><251><90>");
        row("do unknown", {"<IAC><253><31>"}, "", "<IAC><252><31>");
        row("will known", {"<IAC><251><1>"}, "", "<IAC><253><1>");
        row("will unknown", {"<IAC><251><201>"}, "", "<IAC><254><201>");
        row("wont and dont", {"a<IAC><252><1>b<IAC><254><24>c<IAC><252><201>"}, "abc", "");
        row("every request answered", {"<IAC><253><24><IAC><253><24>"}, "", "<IAC><251><24><IAC><251><24>");
        row("escaped 255", {"a<IAC><IAC>b"}, "a<IAC>b", "");
        row("terminal type send", {"x<IAC><250><24><1><IAC><240>y"}, "xy",
            "<IAC><250><24><0>DEC-VT100<IAC><240>");
        row("other subnegotiation", {"x<IAC><250><201><1>data<IAC><240>y"}, "xdatay", "");
        row("byte after option skipped unchecked", {"<IAC><250><24><IAC><240>z"}, "<240>z",
            "<IAC><250><24><0>DEC-VT100<IAC><240>");
        row("ga nop se dropped", {"a<IAC><249>b<IAC><241>c<IAC><240>d"}, "abcd", "");
        row("cut after iac", {"a<IAC>", "<253><24>b"}, "ab", "<IAC><251><24>");
        row("cut before option", {"<IAC><251>", "<201>"}, "", "<IAC><254><201>");
        row("cut iac iac", {"<IAC>", "<IAC>"}, "<IAC>", "");
        row("sb cut before option", {"<IAC><250>", "<24><1><IAC><240>ok"}, "ok",
            "<IAC><250><24><0>DEC-VT100<IAC><240>");
        row("sb cut before skipped byte", {"<IAC><250><24>", "<1><IAC><240>ok"}, "ok",
            "<IAC><250><24><0>DEC-VT100<IAC><240>");
        row("se cut", {"<IAC><250><24><1><IAC>", "<240>ok"}, "ok", "<IAC><250><24><0>DEC-VT100<IAC><240>");
        row("empty block keeps the cut", {"<IAC>", "", "<253>", "", "<1>"}, "", "<IAC><251><1>");
    }
    void replies()
    {
        QFETCH(QStringList, blocks);
        QFETCH(QString, text);
        QFETCH(QString, replies);
        QList<QByteArray> raw;
        for (const QString &b : blocks)
            raw << bytes(b);
        const auto r = feed(raw);
        QCOMPARE(notation(r.text), notation(bytes(text)));
        QCOMPARE(notation(r.replies), notation(bytes(replies)));
    }

    // Wherever the stream is cut, and even byte by byte, the result is that of the whole stream.
    void anyCutGivesTheSameResult()
    {
        const QByteArray s = mixedStream();
        const auto whole = feed({s});
        QCOMPARE(notation(whole.text), QStringLiteral("abcd<IAC>efgxyh"));  // sanity of the stream itself
        for (qsizetype cut = 0; cut <= s.size(); ++cut) {
            const auto r = feed({s.first(cut), s.sliced(cut)});
            QVERIFY2(r.text == whole.text && r.replies == whole.replies, qPrintable(QString::number(cut)));
        }
        QList<QByteArray> single;
        for (const char c : s)
            single << QByteArray(1, c);
        const auto r = feed(single);
        QCOMPARE(r.text, whole.text);
        QCOMPARE(r.replies, whole.replies);
    }

    void everyByteValueIsOneCharacter()
    {
        QByteArray all;
        for (int b = 0; b < 255; ++b)
            all += char(b);
        const auto r = feed({all});
        QCOMPARE(r.text.size(), 255);
        for (int b = 0; b < 255; ++b)
            QCOMPARE(r.text[b].unicode(), char16_t(b));
    }
};
TW_REGISTER_TEST(TelnetReceiverTest)
#include "TelnetReceiverTest.moc"
