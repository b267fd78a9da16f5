/*
 * Feeds telnet byte streams to TelnetReceiver and checks the game text, the answers for the
 * server, the prompt positions and the GMCP messages that come out. Streams and expectations are
 * written in a notation where IAC stands for 255 and other bytes are given by number: bytes()
 * makes the raw bytes, and notation() spells results so that a failure can be read. Blocks of one
 * connection go through one State, which carries a sequence cut at a block's end into the next
 * block. Without the modern option the receiver keeps its classic answers, so several requests are
 * tested in both modes.
 */
#include "Notation.h"
#include "TestRunner.h"
#include "net/Gmcp.h"
#include "net/TelnetReceiver.h"

#include <QTest>

// Bytes in, game text and answers out.
class TelnetReceiverTest : public QObject {
    Q_OBJECT

    static const QByteArray &mixedStream()
    {
        // Text is mixed with agreed and refused options, a terminal type request, a doubled 255
        // and a go-ahead, so that a cut can fall inside many kinds of sequence. Classic mode skips
        // the byte after option 201 and shows the xy behind it, which is why xy belongs to the
        // expected text.
        static const QByteArray s = bytes(QStringLiteral(
            "ab<IAC><253><24>c<IAC><250><24><1><IAC><240>d<IAC><IAC>e<IAC><251><201>f<IAC><249>"
            "<IAC><252><1><IAC><254><24>g<IAC><253><31><IAC><250><201><1>xy<IAC><240>h<IAC><253><90>"));
        return s;
    }

    // Runs the blocks through the Receive that takes no options, which behaves as classic. The
    // state lives for one call, so each call is a new connection and nothing agreed in one reaches
    // the next.
    static TelnetReceiver::Result feed(const QList<QByteArray> &blocks)
    {
        TelnetReceiver::State state;
        TelnetReceiver::Result all;
        for (const QByteArray &b : blocks)
            TelnetReceiver::Receive(state, b, all.text, all.replies);
        return all;
    }
    static TelnetReceiver::Result feed(const TelnetReceiver::Options &o, const QList<QByteArray> &blocks)
    {
        TelnetReceiver::State state;
        TelnetReceiver::Result all;
        // One Result takes all the blocks, so a prompt position counts from the start of the whole
        // text: a go-ahead that ends in the second block after eleven characters is recorded as
        // 11, not as 0.
        for (const QByteArray &b : blocks)
            TelnetReceiver::Receive(state, o, b, all);
        return all;
    }
    // The client's GMCP hello in notation: Core.Hello with its name and version, then what it reads.
    static QString gmcpHello()
    {
        const QString version = QStringLiteral("%1.%2.%3").arg(TW_VERSION_MAJOR).arg(TW_VERSION_MINOR).arg(TW_VERSION_REVISION);
        return QStringLiteral("<IAC><250><201>Core.Hello {\"client\":\"TWClient\",\"version\":\"%1\"}<IAC><240>"
                              "<IAC><250><201>Core.Supports.Set [\"Char 1\",\"Char.Vitals 1\",\"Room 1\",\"Comm 1\"]<IAC><240>")
            .arg(version);
    }
    // "modern 80x24 tls reader": the options of a row.
    static TelnetReceiver::Options options(const QString &words)
    {
        // An option whose word is left out keeps its default. A word that is not known and has no
        // x in it is passed over without a failure, so a misspelt word tests the defaults.
        TelnetReceiver::Options o;
        for (const QString &w : words.split(u' ', Qt::SkipEmptyParts)) {
            if (w == u"modern")
                o.modern = true;
            else if (w == u"tls")
                o.secure = true;
            else if (w == u"reader")
                o.screenReader = true;
            else if (w.contains(u'x')) {
                // The size is split at the x and not read as one number: 0x24 gives 0 columns and
                // 24 rows, not a hexadecimal 36. A side that is no number becomes 0.
                o.columns = w.section(u'x', 0, 0).toInt();
                o.rows = w.section(u'x', 1, 1).toInt();
            }
        }
        return o;
    }
    static const QByteArray &modernStream()
    {
        // The three terminal type requests get three different names, so a request lost or counted
        // twice at a cut would change the replies. The body of option 201, with its doubled 255,
        // has to stay out of the text although GMCP was not agreed.
        static const QByteArray s = bytes(QStringLiteral(
            "a<IAC><251><86><IAC><253><31><IAC><250><24><1><IAC><240>b<IAC><251><42>"
            "<IAC><250><42><1>;UTF-8<IAC><240>HP: 20><IAC><239>c<IAC><250><201>x<IAC><IAC>y<IAC><240>"
            "d<IAC><249><IAC><250><24><1><IAC><240><IAC><250><24><1><IAC><240>e"));
        return s;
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
        // DO asks the client to echo, while ServerEchoes() tells of the server's side; the two
        // directions of option 1 must be kept apart.
        QTest::newRow("DO ECHO is ours to do") << QStringList{"<IAC><253><1>"} << false;
        QTest::newRow("WILL of another option") << QStringList{"<IAC><251><3>"} << false;
        // The doubled 255 is one text character, so the 251 and the 1 after it are text too and
        // not WILL ECHO.
        QTest::newRow("escaped IAC then 251 1") << QStringList{"<IAC><IAC><251><1>"} << false;
        QTest::newRow("asked again after WONT") << QStringList{"<IAC><251><1>", "<IAC><252><1>", "<IAC><251><1>"} << true;
    }
    void serverEchoRequest()
    {
        QFETCH(QStringList, blocks);
        QFETCH(bool, echoes);
        TelnetReceiver::State state;
        QString text;
        QByteArray replies;
        // The state is kept outside the loop because the echo flag is read from it after the last
        // block; the text and the replies are collected but not compared here.
        for (const QString &b : blocks)
            TelnetReceiver::Receive(state, bytes(b), text, replies);
        QCOMPARE(state.ServerEchoes(), echoes);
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
        // Answering a change and not a repetition keeps the two ends from confirming each other
        // without end: the second DO 24 finds the option on, so one WILL goes out for two
        // requests.
        row("an offer of what is in force is not answered", {"<IAC><253><24><IAC><253><24><IAC><251><1><IAC><251><1>"},
            "", "<IAC><251><24><IAC><253><1>");
        // A refused option stays off, so the second DO asks for a change again and gets its own
        // WONT.
        row("a refusal is repeated", {"<IAC><253><31><IAC><253><31>"}, "", "<IAC><252><31><IAC><252><31>");
        row("dont answered wont when on", {"<IAC><253><24>a<IAC><254><24>b<IAC><254><24>"}, "ab",
            "<IAC><251><24><IAC><252><24>");
        row("wont answered dont when on", {"<IAC><251><1><IAC><252><1><IAC><252><1>"}, "", "<IAC><253><1><IAC><254><1>");
        row("password asked twice", {"<IAC><251><1>", "<IAC><252><1>", "<IAC><251><1>"}, "",
            "<IAC><253><1><IAC><254><1><IAC><253><1>");
        // Eight commands get four answers: WILL 1, DO 0, WILL 201 and DO 31 are answered, and the
        // command after each, which only confirms the state reached, is met with silence.
        row("acknowledging every acknowledgement ends", {"<IAC><251><1><IAC><251><1><IAC><253><0><IAC><253><0>"
            "<IAC><251><201><IAC><252><201><IAC><253><31><IAC><254><31>"}, "", "<IAC><253><1><IAC><251><0><IAC><254><201><IAC><252><31>");
        row("escaped 255", {"a<IAC><IAC>b"}, "a<IAC>b", "");
        row("terminal type send", {"x<IAC><250><24><1><IAC><240>y"}, "xy",
            "<IAC><250><24><0>DEC-VT100<IAC><240>");
        // Classic mode skips one byte after the option and then reads text again, so the body is
        // shown. The IAC SE at its end is dropped like a stray one.
        row("other subnegotiation", {"x<IAC><250><201><1>data<IAC><240>y"}, "xdatay", "");
        // The skipped byte is the 255 itself, so the 240 after it is no longer part of a command
        // and comes out as text. The terminal type is sent all the same, as the byte is not
        // compared with 1.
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
        // An empty block must not end or reset a sequence: IAC, DO and ECHO come in three blocks
        // with empty ones between them and still make one command.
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
        // The expected string goes to bytes and back, so both sides are spelled by the same
        // function.
        QCOMPARE(notation(r.text), notation(bytes(text)));
        QCOMPARE(notation(r.replies), notation(bytes(replies)));
        // Options with modern off answer the same, byte for byte, and mark no prompts.
        const auto o = feed(options(u"80x24 tls reader"_qs), raw);
        QCOMPARE(notation(o.text), notation(r.text));
        QCOMPARE(notation(o.replies), notation(r.replies));
        QVERIFY(o.promptEnds.isEmpty());
    }

    void optionAnswers_data()
    {
        QTest::addColumn<QString>("with");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("replies");
        QTest::addColumn<QList<qsizetype>>("prompts");
        // The replies come as a QByteArray so that a row can join the GMCP hello to its literals;
        // they are still notation, not raw bytes. A row that names no prompts expects none.
        auto row = [](const char *name, const char *with, QStringList blocks, const char *text, QByteArray replies,
                      QList<qsizetype> prompts = {}) {
            QTest::newRow(name) << QString::fromLatin1(with) << blocks << QString::fromLatin1(text)
                                << QString::fromLatin1(replies) << prompts;
        };
        row("compression refused", "80x24", {"<IAC><251><86>"}, "", "<IAC><254><86>");
        row("compression accepted", "modern", {"<IAC><251><86>"}, "", "<IAC><253><86>");
        row("window size refused", "80x24", {"<IAC><253><31>"}, "", "<IAC><252><31>");
        // The size follows the WILL at once, with two bytes for each side, high byte first: 80
        // columns are 0 80 and 24 rows are 0 24.
        row("window size with the agreement", "modern 80x24", {"<IAC><253><31>"}, "",
            "<IAC><251><31><IAC><250><31><0><80><0><24><IAC><240>");
        row("never a zero size", "modern 0x24", {"<IAC><253><31>"}, "", "<IAC><251><31>");
        // 255 columns are 0 255, and the 255 is doubled because a single one would start a command
        // inside the subnegotiation. 300 rows are 1 44, as 1 * 256 + 44 = 300.
        row("255 doubled in the size", "modern 255x300", {"<IAC><253><31>"}, "",
            "<IAC><251><31><IAC><250><31><0><IAC><IAC><1><44><IAC><240>");
        // Each request moves one name on, and past the end the last name is repeated, which tells
        // a server that it has the whole list.
        row("terminal types in turn", "modern", {"<IAC><253><24>", "<IAC><250><24><1><IAC><240>",
            "<IAC><250><24><1><IAC><240>", "<IAC><250><24><1><IAC><240>", "<IAC><250><24><1><IAC><240>"}, "",
            "<IAC><251><24><IAC><250><24><0>TWCLIENT<IAC><240><IAC><250><24><0>XTERM-256COLOR<IAC><240>"
            "<IAC><250><24><0>MTTS 269<IAC><240><IAC><250><24><0>MTTS 269<IAC><240>");
        // The secure connection adds the flag 2048 and the screen reader 64, so 269 + 2048 + 64 =
        // 2381. The requests are answered although no DO 24 came first.
        row("mtts flags of a secure connection with a screen reader", "modern tls reader",
            {"<IAC><250><24><1><IAC><240><IAC><250><24><1><IAC><240><IAC><250><24><1><IAC><240>"}, "",
            "<IAC><250><24><0>TWCLIENT<IAC><240><IAC><250><24><0>XTERM-256COLOR<IAC><240><IAC><250><24><0>MTTS 2381<IAC><240>");
        row("classic terminal type every time", "", {"<IAC><250><24><1><IAC><240><IAC><250><24><1><IAC><240>"}, "",
            "<IAC><250><24><0>DEC-VT100<IAC><240><IAC><250><24><0>DEC-VT100<IAC><240>");
        row("charset offered", "modern", {"<IAC><251><42>"}, "", "<IAC><253><42>");
        row("charset asked for", "modern", {"<IAC><253><42>"}, "", "<IAC><251><42>");
        row("charset refused classic", "", {"<IAC><251><42><IAC><253><42>"}, "", "<IAC><254><42><IAC><252><42>");
        // The byte after the request code 1 is the separator of the server's choice, a semicolon
        // here and a space in the next row. The name is matched in either case and answered as
        // UTF-8.
        row("utf-8 among others", "modern", {"<IAC><250><42><1>;ISO-8859-1;utf-8<IAC><240>"}, "",
            "<IAC><250><42><2>UTF-8<IAC><240>");
        row("utf-8 in a translation table request", "modern", {"<IAC><250><42><1>[TTABLE]<1> UTF-8 US-ASCII<IAC><240>"},
            "", "<IAC><250><42><2>UTF-8<IAC><240>");
        // UTF-16 must not pass for UTF-8. The request is still answered, with the rejection code
        // 3, so that the server is not left waiting.
        row("no utf-8 on offer", "modern", {"<IAC><250><42><1>;ISO-8859-1;UTF-16<IAC><240>"}, "",
            "<IAC><250><42><3><IAC><240>");
        row("eor accepted", "modern", {"<IAC><251><25>"}, "", "<IAC><253><25>");
        row("eor refused classic", "", {"<IAC><251><25>"}, "", "<IAC><254><25>");
        // A position is the length of the text so far: the first prompt has 7 characters, and the
        // four of the next word bring it to 11. The go-ahead is cut between its two bytes and
        // still marks 11.
        row("eor and ga end prompts", "modern", {"HP: 20><IAC><239>more<IAC>", "<249>"}, "HP: 20>more", "", {7, 11});
        row("classic drops them unmarked", "", {"HP: 20><IAC><239>more<IAC><249>"}, "HP: 20>more", "");
        row("subnegotiation cut anywhere", "modern", {"<IAC><250>", "<24>", "<1><IAC>", "<240>x"}, "x",
            "<IAC><250><24><0>TWCLIENT<IAC><240>");
        row("other subnegotiations hidden", "modern", {"a<IAC><250><201>data<IAC><IAC><IAC><240>b"}, "ab", "");
        // A command other than SE breaks the subnegotiation off: the charset request gets no
        // answer, the DO 24 that interrupted it is carried out, and the z is text again.
        row("command inside a subnegotiation ends it", "modern", {"<IAC><250><42><1>;UTF-8<IAC><253><24>z"}, "z",
            "<IAC><251><24>");
        // Each of these is agreed to in one direction only: compression and end of record are for
        // the server to do, the window size for the client. The request the other way round is
        // refused.
        row("what a server may not ask", "modern", {"<IAC><253><86><IAC><251><31><IAC><253><25>"}, "",
            "<IAC><252><86><IAC><254><31><IAC><252><25>");
        row("our echo refused", "modern", {"<IAC><253><1><IAC><251><1>"}, "", "<IAC><252><1><IAC><253><1>");
        row("classic agrees to echo", "", {"<IAC><253><1>"}, "", "<IAC><251><1>");
        // The second DO brings no second size and the second DONT no second WONT, but the DO after
        // them is a new agreement, so the size is sent again.
        row("window size once, ended, agreed again", "modern 80x24",
            {"<IAC><253><31><IAC><253><31>", "<IAC><254><31><IAC><254><31><IAC><253><31>"}, "",
            "<IAC><251><31><IAC><250><31><0><80><0><24><IAC><240><IAC><252><31>"
            "<IAC><251><31><IAC><250><31><0><80><0><24><IAC><240>");
        const QByteArray hello = gmcpHello().toLatin1();
        row("gmcp agreed with the hello", "modern", {"<IAC><251><201>"}, "", "<IAC><253><201>" + hello);
        row("gmcp refused classic", "", {"<IAC><251><201>"}, "", "<IAC><254><201>");
        // That the hello was sent is remembered apart from the option's state: WONT switches GMCP
        // off, and when it is agreed again DO 201 goes out alone.
        row("gmcp hello once per connection", "modern",
            {"<IAC><251><201><IAC><251><201>", "<IAC><252><201><IAC><251><201>"}, "",
            "<IAC><253><201>" + hello + "<IAC><254><201><IAC><253><201>");
        row("gmcp messages hidden", "modern", {"a<IAC><251><201><IAC><250><201>Room.Info {}<IAC><240>b"}, "ab",
            "<IAC><253><201>" + hello);
        // DONT 24 also resets the place in the list, so the request after the new agreement gets
        // the first name and not the third.
        row("dont ttype starts the names over", "modern",
            {"<IAC><253><24><IAC><250><24><1><IAC><240><IAC><250><24><1><IAC><240>",
             "<IAC><254><24><IAC><253><24><IAC><250><24><1><IAC><240>"}, "",
            "<IAC><251><24><IAC><250><24><0>TWCLIENT<IAC><240><IAC><250><24><0>XTERM-256COLOR<IAC><240>"
            "<IAC><252><24><IAC><251><24><IAC><250><24><0>TWCLIENT<IAC><240>");
    }
    void optionAnswers()
    {
        QFETCH(QString, with);
        QFETCH(QStringList, blocks);
        QFETCH(QString, text);
        QFETCH(QString, replies);
        QFETCH(QList<qsizetype>, prompts);
        QList<QByteArray> raw;
        for (const QString &b : blocks)
            raw << bytes(b);
        const auto r = feed(options(with), raw);
        QCOMPARE(notation(r.text), notation(bytes(text)));
        QCOMPARE(notation(r.replies), notation(bytes(replies)));
        QCOMPARE(r.promptEnds, prompts);
    }

    void modernCutGivesTheSameResult()
    {
        const QByteArray s = modernStream();
        const auto o = options(u"modern 100x40"_qs);
        // The whole run is compared with known values before it serves as the measure, as two
        // results could be equal and both wrong.
        const auto whole = feed(o, {s});
        QCOMPARE(notation(whole.text), QStringLiteral("abHP: 20>cde"));
        // The first end is 9, the two letters ab and the seven characters of the prompt; c and d
        // bring the second to 11.
        QCOMPARE(whole.promptEnds, (QList<qsizetype>{9, 11}));
        for (qsizetype cut = 0; cut <= s.size(); ++cut) {
            const auto r = feed(o, {s.first(cut), s.sliced(cut)});
            QVERIFY2(r.text == whole.text && r.replies == whole.replies && r.promptEnds == whole.promptEnds,
                     qPrintable(QString::number(cut)));
        }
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
        // One byte per block puts a block end inside each sequence of the stream in the same run,
        // which a single cut cannot do.
        QList<QByteArray> single;
        for (const char c : s)
            single << QByteArray(1, c);
        const auto r = feed(single);
        QCOMPARE(r.text, whole.text);
        QCOMPARE(r.replies, whole.replies);
    }

    // A subnegotiation that never ends is given up at its size cap; what follows is the stream again.
    void unendedSubnegotiationIsAbandoned_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        const QByteArray lines = "Line one.\r\nLine two.\r\n";
        // The x bytes fill the body exactly to its cap, and the lines begin with the next byte. A
        // cap off by one would show an x or lose the first letter.
        QTest::newRow("plain body") << QByteArray(TelnetReceiver::kMaxSubnegotiation, 'x') + lines << QString::fromLatin1(lines);
        // The pair begins right behind the cap, so it is read by the rules of the stream and gives
        // one character 255.
        QTest::newRow("escaped 255 at the cap") << QByteArray(TelnetReceiver::kMaxSubnegotiation, 'x') + "\xff\xff" + lines
                                                << QChar(255) + QString::fromLatin1(lines);
        QTest::newRow("commands after it") << QByteArray(TelnetReceiver::kMaxSubnegotiation, 'x') + "ok\xff\xfd\x18" + lines
                                           << "ok" + QString::fromLatin1(lines);
    }
    void unendedSubnegotiationIsAbandoned()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        const QByteArray s = "Before." + bytes(QStringLiteral("<IAC><250><200>")) + body;
        const auto whole = feed(options(u"modern"_qs), {s});
        QCOMPARE(whole.text, "Before." + shown);
        QList<QByteArray> single;
        for (const char c : s)
            single << QByteArray(1, c);
        // Byte by byte, the size has to be counted across blocks for the cap to be met at the same
        // place.
        QCOMPARE(feed(options(u"modern"_qs), single).text, whole.text);
    }

    // Our own requests, and the server's answers to them, through the queue bit.
    void ownRequests_data()
    {
        QTest::addColumn<QStringList>("steps");  // "him+ 1" asks, "us- 24" withdraws; anything else is received
        QTest::addColumn<QString>("replies");
        QTest::addColumn<int>("q");  // the state of option 1 or 24 at the end
        using Q = TelnetReceiver::Q;
        QTest::newRow("asked, agreed") << QStringList{"him+ 1", "<IAC><251><1>"} << QStringLiteral("<IAC><253><1>") << int(Q::Yes);
        QTest::newRow("asked, refused") << QStringList{"him+ 1", "<IAC><252><1>"} << QStringLiteral("<IAC><253><1>") << int(Q::No);
        QTest::newRow("asked twice") << QStringList{"him+ 1", "him+ 1"} << QStringLiteral("<IAC><253><1>") << int(Q::WantYes);
        // The withdrawal is queued and not sent while the DO is unanswered. The WILL that comes is
        // then answered with DONT, and the option waits for the server's WONT.
        QTest::newRow("asked on, then off before the answer")
            << QStringList{"him+ 1", "him- 1", "<IAC><251><1>"} << QStringLiteral("<IAC><253><1><IAC><254><1>") << int(Q::WantNo);
        QTest::newRow("and the server lets go")
            << QStringList{"him+ 1", "him- 1", "<IAC><251><1>", "<IAC><252><1>"} << QStringLiteral("<IAC><253><1><IAC><254><1>") << int(Q::No);
        // Here the renewed request waits until WONT settles the withdrawal; then DO goes out and
        // the option is left at WantYes.
        QTest::newRow("off, on again before the answer")
            << QStringList{"<IAC><251><1>", "him- 1", "him+ 1", "<IAC><252><1>"} << QStringLiteral("<IAC><253><1><IAC><254><1><IAC><253><1>")
            << int(Q::WantYes);
        // The third step cancels the queued second one, so a single DO serves for all three and
        // the WILL settles the option at Yes.
        QTest::newRow("on, off, on before the answer")
            << QStringList{"him+ 1", "him- 1", "him+ 1", "<IAC><251><1>"} << QStringLiteral("<IAC><253><1>") << int(Q::Yes);
        QTest::newRow("offered, taken") << QStringList{"us+ 24", "<IAC><253><24>"} << QStringLiteral("<IAC><251><24>") << int(Q::Yes);
        QTest::newRow("withdrawn") << QStringList{"<IAC><253><24>", "us- 24", "<IAC><254><24>"}
                                   << QStringLiteral("<IAC><251><24><IAC><252><24>") << int(Q::No);
        QTest::newRow("offered, declined") << QStringList{"us+ 24", "<IAC><254><24>"} << QStringLiteral("<IAC><251><24>") << int(Q::No);
    }
    void ownRequests()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, replies);
        QFETCH(int, q);
        TelnetReceiver::State state;
        QString text;
        QByteArray sent;
        quint8 option = 0;
        bool him = true;
        for (const QString &step : steps) {
            if (step.startsWith(u"him") || step.startsWith(u"us")) {
                him = step.startsWith(u"him");
                option = quint8(step.section(u' ', 1).toInt());
                TelnetReceiver::Request(state, him, option, step.contains(u'+'), sent);
            } else {
                const QByteArray b = bytes(step);
                // A received step has to be one command of three bytes: the option is taken from
                // the last and the command from the second.
                option = quint8(b.back());
                // WILL (251) and WONT (252) speak of the server's side, DO and DONT of ours. The
                // last step decides which side and option are compared at the end.
                him = quint8(b[1]) == 251 || quint8(b[1]) == 252;
                TelnetReceiver::Receive(state, b, text, sent);
            }
        }
        QCOMPARE(notation(sent), notation(bytes(replies)));
        QCOMPARE(int((him ? state.him : state.us)[option].q), q);
        QVERIFY(text.isEmpty());
    }

    // What may be dropped when the server does not read: refusals and subnegotiation answers, which a
    // repeated request asks for again; never an answer that changes an option.
    // What a modern server sends as GMCP once it is agreed: each message's bytes, undoubled, in order;
    // none before the agreement, and none for a classic MUD, which shows the body as it always did.
    void gmcpMessages_data()
    {
        QTest::addColumn<QString>("with");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages");
        const QString on = QStringLiteral("<IAC><251><201>");
        QTest::newRow("two messages") << u"modern"_qs << QStringList{on + "<IAC><250><201>Char.Vitals {\"hp\":5}<IAC><240>x<IAC><250><201>Core.Ping<IAC><240>"}
                                      << u"x"_qs << QStringList{u"Char.Vitals {\"hp\":5}"_qs, u"Core.Ping"_qs};
        QTest::newRow("cut anywhere") << u"modern"_qs << QStringList{on + "<IAC><250>", "<201>Ro", "om 1<IAC>", "<240>y"}
                                      << u"y"_qs << QStringList{u"Room 1"_qs};
        QTest::newRow("255 undoubled") << u"modern"_qs << QStringList{on + "<IAC><250><201>A \"<IAC><IAC>\"<IAC><240>"}
                                       << u""_qs << QStringList{u"A \"<IAC>\""_qs};
        QTest::newRow("before the agreement") << u"modern"_qs << QStringList{"<IAC><250><201>A 1<IAC><240>z"}
                                              << u"z"_qs << QStringList{};
        // A go-ahead in place of SE breaks the message off, and the part read so far must not be
        // handed on as if it were whole.
        QTest::newRow("ended by a command") << u"modern"_qs << QStringList{on + "<IAC><250><201>A 1<IAC><249>z"}
                                            << u"z"_qs << QStringList{};
        // Classic mode refuses GMCP and skips the byte after the option, here the A, so a space
        // and the 1 are left as text.
        QTest::newRow("classic") << u""_qs << QStringList{on + "<IAC><250><201>A 1<IAC><240>"}
                                 << u" 1"_qs << QStringList{};
    }
    void gmcpMessages()
    {
        QFETCH(QString, with);
        QFETCH(QStringList, blocks);
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        QList<QByteArray> raw;
        for (const QString &b : blocks)
            raw << bytes(b);
        const auto r = feed(options(with), raw);
        QCOMPARE(notation(r.text), notation(bytes(text)));
        QStringList got;
        for (const QByteArray &m : r.gmcp)
            got << notation(m);
        QStringList want;
        for (const QString &m : messages)
            want << notation(bytes(m));
        QCOMPARE(got, want);
    }

    // A GMCP message longer than the largest kept is read to its end unkept, however long: the text
    // after it is the stream's, and the message is handed on cut just past the size, for the parser
    // to refuse.
    void oversizedGmcpIsSkippedToItsEnd()
    {
        TelnetReceiver::State state;
        const auto o = options(u"modern"_qs);
        TelnetReceiver::Result r;
        TelnetReceiver::Receive(state, o, bytes(u"<IAC><251><201>before<IAC><250><201>Big \""_qs), r);
        // Five rounds add 5 * (262144 + 500) = 1313220 bytes to the message. The run of 255s is
        // even, so each block ends between pairs and not on half a command.
        const QByteArray chunk(256 * 1024, 'x');
        const QByteArray escaped(1000, char(255));  // doubled, 500 255s
        for (int i = 0; i < 5; ++i)
            TelnetReceiver::Receive(state, o, chunk + escaped, r);
        TelnetReceiver::Receive(state, o, bytes(u"\"<IAC><240>after<IAC><250><201>Small 1<IAC><240>"_qs), r);
        QCOMPARE(r.text, u"beforeafter"_qs);
        QCOMPARE(r.gmcp.size(), 2);
        QCOMPARE(r.gmcp[0].size(), Gmcp::kMaxMessage + 1);
        // The short message shows that the skipping stopped at its own IAC SE and left nothing
        // behind for the next one.
        QCOMPARE(r.gmcp[1], QByteArray("Small 1"));
    }

    void droppableAnswers_data()
    {
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("dropped");
        // WONT 31 refuses an option that was not on and may be dropped; WONT 24 ends one that was
        // agreed and must be kept, or the server would go on believing it is on.
        QTest::newRow("classic") << QStringLiteral("") << QStringLiteral("<IAC><253><24><IAC><250><24><1><IAC><240><IAC><253><31><IAC><254><24>")
                                 << QStringLiteral("<IAC><251><24><IAC><252><24>") << QStringLiteral("<IAC><250><24><0>DEC-VT100<IAC><240><IAC><252><31>");
        // The window size is a subnegotiation too, but it is kept with the WILL 31 that it
        // follows.
        QTest::newRow("modern") << QStringLiteral("modern 80x24") << QStringLiteral("<IAC><253><31><IAC><250><24><1><IAC><240><IAC><251><200><IAC><254><31>")
                                << QStringLiteral("<IAC><251><31><IAC><250><31><0><80><0><24><IAC><240><IAC><252><31>")
                                << QStringLiteral("<IAC><250><24><0>TWCLIENT<IAC><240><IAC><254><200>");
    }
    void droppableAnswers()
    {
        QFETCH(QString, with);
        QFETCH(QString, in);
        QFETCH(QString, kept);
        QFETCH(QString, dropped);
        TelnetReceiver::State state;
        const auto r = TelnetReceiver::Receive(state, options(with), bytes(in));
        // The list holds pairs of offsets into the replies, a start and the end just past the
        // range, so an odd count would leave a range open.
        QVERIFY(r.droppable.size() % 2 == 0);
        QByteArray keep, drop;
        qsizetype at = 0;
        for (qsizetype i = 0; i < r.droppable.size(); i += 2) {
            // Ranges must be in order, apart from each other and not empty; otherwise the slices
            // below would take bytes twice or get a negative length.
            QVERIFY(r.droppable[i] >= at && r.droppable[i + 1] > r.droppable[i]);
            keep += r.replies.sliced(at, r.droppable[i] - at);
            drop += r.replies.sliced(r.droppable[i], r.droppable[i + 1] - r.droppable[i]);
            at = r.droppable[i + 1];
        }
        keep += r.replies.sliced(at);
        QCOMPARE(notation(keep), notation(bytes(kept)));
        QCOMPARE(notation(drop), notation(bytes(dropped)));
    }

    void everyByteValueIsOneCharacter()
    {
        QByteArray all;
        // 255 is left out because it starts a command. The values from 128 up must each stay one
        // character, which a UTF-8 decoder would not give.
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
