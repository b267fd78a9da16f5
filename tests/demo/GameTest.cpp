#include "DemoServer.h"
#include "TestRunner.h"

#include "app/ColourTable.h"
#include "net/EscapeDecoder.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// The game side of twdemo, byte by byte over a real socket.
class GameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;

    bool loggedIn(Peer &p, bool sounds = true) { return p.connectTo(m_server->gamePort) && p.login(sounds); }
    // A message unasked for, up to the prompt after it.
    static bool heard(Peer &p, const QByteArray &text) { return p.waitFor(text) && p.waitFor("\r\n> "); }

private slots:
    void init()
    {
        m_server = std::make_unique<DemoServer>(QStringList{"--hunger", "200"});
        QVERIFY(m_server->started());
    }
    void cleanup()
    {
        QVERIFY2(m_server->process.state() == QProcess::Running, "the server must outlive every test");
        m_server.reset();
    }

    // It asks before it says anything, holds everything after ESC [2K until the client has answered,
    // and shows what the client told it.
    void negotiation()
    {
        Peer p;
        QVERIFY(p.connectTo(m_server->gamePort));
        QVERIFY(p.waitFor("\x1b[2K"));
        QVERIFY(p.taken.startsWith(raw("\xff\xfd\x18\xff\xfbZ")));  // DO TTYPE, WILL MSP
        p.send(raw("\xff\xfb\x18\xff\xfdZ"));                        // WILL TTYPE, DO MSP
        QVERIFY(p.waitFor(raw("\xff\xfa\x18\x01\xff\xf0")));          // SB TTYPE SEND
        QCOMPARE(p.taken, raw("\xff\xfa\x18\x01\xff\xf0"));          // and nothing else meanwhile
        p.send(raw("\xff\xfa\x18\x00" "DEC-VT100\xff\xf0" "TWClient2\r"));
        QVERIFY(p.waitFor("\r\n> "));
        QVERIFY(p.taken.startsWith("\x1b[1;35mYour client introduces itself as TWClient2."));
        QVERIFY(p.taken.contains("Your terminal type is DEC-VT100."));
        QVERIFY(p.taken.contains("Village Square"));
        QVERIFY(m_server->waitForOutput("Guest1 terminal type DEC-VT100\n"));
    }

    // Options it did not ask about are refused; answers to its own questions get no answer back.
    void unknownOptions()
    {
        Peer p;
        QVERIFY(loggedIn(p));
        p.send(raw("\xff\xfd\x1f\xff\xfb\xc9\xff\xfc\x03\xff\xfe\x03\xff\xfd\x18\xff\xfb\x18"));
        QVERIFY(p.command("look"));
        QCOMPARE(p.taken.left(p.taken.indexOf("\r\n\x1b[")), raw("\xff\xfc\x1f\xff\xfe\xc9\xff\xfc\x18"));
    }

    // A client that says nothing is not waited for long.
    void silentClient()
    {
        Peer p;
        QVERIFY(p.connectTo(m_server->gamePort));
        QVERIFY(p.waitFor("\r\n> ", 5000));
        QVERIFY(p.taken.contains("Village Square"));
        QVERIFY(!p.taken.contains("!!SOUND"));
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<bool>("split");  // the line end's second byte in a later block
        QTest::newRow("CR") << QByteArray("\r") << false;
        QTest::newRow("LF") << QByteArray("\n") << false;
        QTest::newRow("CR LF") << QByteArray("\r\n") << false;
        QTest::newRow("CR NUL") << raw("\r\0") << false;
        QTest::newRow("CR | LF") << QByteArray("\r\n") << true;
        QTest::newRow("CR | NUL") << raw("\r\0") << true;
    }
    // Every line end ends one command, never two.
    void lineEnds()
    {
        QFETCH(QByteArray, end);
        QFETCH(bool, split);
        Peer p;
        QVERIFY(loggedIn(p));
        if (split) {
            p.send("say one" + end.left(1));
            QVERIFY(p.waitFor("\r\n> "));
            p.send(end.mid(1) + "say two" + end);
        } else {
            p.send("say one" + end + "say two" + end);
            QVERIFY(p.waitFor("\r\n> "));
        }
        QVERIFY(p.waitFor("\r\n> "));
        QVERIFY(p.taken.contains("You say, \"two\""));
        p.send("who\r");
        QVERIFY(p.waitFor("1 player."));
        QVERIFY(m_server->waitForOutput("Guest1: who\n"));
        QCOMPARE(m_server->output().count("Guest1:"), 3);  // say one, say two, who: no empty commands
    }

    // The ten directions of the keypad, each used once at least, through every room.
    void walking()
    {
        const QList<QPair<QByteArray, QByteArray>> steps = {
            {"northeast", "Foot of the Bell Tower"}, {"up", "The Belfry"}, {"down", "Foot of the Bell Tower"},
            {"southwest", "Village Square"}, {"northwest", "Old Library"}, {"north", "The Painted Gallery"},
            {"south", "Old Library"}, {"southeast", "Village Square"}, {"southeast", "Stables"},
            {"northwest", "Village Square"}, {"southwest", "Fountain Court"}, {"down", "Damp Cellar"},
            {"up", "Fountain Court"}, {"northeast", "Village Square"}, {"east", "The Crooked Lantern"},
            {"north", "Inn Kitchen"}, {"south", "The Crooked Lantern"}, {"up", "Minstrels' Loft"},
            {"down", "The Crooked Lantern"}, {"west", "Village Square"}, {"west", "Herb Garden"},
            {"east", "Village Square"}, {"south", "Old Bridge"}, {"north", "Village Square"},
            {"n", "Market Street"}, {"s", "Village Square"}, {"nw", "Old Library"}, {"n", "The Painted Gallery"},
            {"n", "The Colour Studio"}, {"s", "The Painted Gallery"}, {"e", "The Map Room"},
            {"w", "The Painted Gallery"}, {"s", "Old Library"}, {"se", "Village Square"}, {"look", "Village Square"},
        };
        Peer p;
        QVERIFY(loggedIn(p));
        QSet<QByteArray> rooms;
        for (const auto &[command, room] : steps) {
            QVERIFY(p.command(command));
            QVERIFY2(p.taken.startsWith("\r\n\x1b[1;36m" + room + "\x1b[0m\r\n"), command + " gave " + p.taken.left(60));
            rooms << room;
        }
        QCOMPARE(rooms.size(), 16);  // every room
        p.send("n\r");
        QVERIFY(p.waitFor("\r\n> "));
        QVERIFY(p.command("north"));
        QCOMPARE(p.taken, QByteArray("You cannot go north from here.\r\n> "));
    }

    void things()
    {
        Peer p;
        QVERIFY(loggedIn(p));
        const QList<QPair<QByteArray, QByteArray>> steps = {
            {"inventory", "You carry nothing."},
            {"get bread", "There is no bread here."},  // the market is north
            {"north", "A loaf of bread, a red apple lie here."},
            {"get bread", "You pick up a loaf of bread."},
            {"get bread", "There is no bread here."},
            {"i", "You carry \x1b[1;33ma loaf of bread\x1b[0m."},
            {"eat apple", "You have no apple; get it first."},
            {"get all", "You pick up a red apple."},
            {"eat bread", "You eat a loaf of bread. The crust crackles"},
            {"drop apple", "You drop a red apple."},
            {"look", "A red apple lies here."},
            {"s", "Village Square"},
            {"nw", "A book of old songs, a stub of candle lie here."},
            {"get book", "You pick up a book of old songs."},
            {"eat book", "You cannot eat a book of old songs."},
            {"inventory", "You carry \x1b[1;33m" "a book of old songs\x1b[0m."},
            {"drop all", "You drop a book of old songs."},
            {"frobnicate", "Huh? Type help for the commands."},
            {"help", "flood <N>"},
        };
        for (const auto &[command, expected] : steps) {
            QVERIFY(p.command(command));
            QVERIFY2(p.taken.contains(expected), command + ": " + p.taken);
        }
    }

    // Sound lines only to a client that agreed to the protocol, each on a line of its own, the
    // address on the game's own web server.
    void soundLines()
    {
        const QByteArray web = "http://localhost:" + QByteArray::number(m_server->webPort) + "/sounds/";
        Peer p;
        QVERIFY(loggedIn(p, true));
        QVERIFY(p.command("ne"));
        QVERIFY(p.command("up"));
        QVERIFY(p.taken.startsWith("\r\n\x1b[1;36mThe Belfry\x1b[0m\r\n!!SOUND(bell.wav V=100 U=" + web + "bell.wav)\r\n"));
        for (const char *c : {"down", "sw", "e", "up"})
            QVERIFY(p.command(c));
        QVERIFY(p.taken.contains("\r\n!!MUSIC(tavern.mid V=70 L=1 U=" + web + "tavern.mid)\r\n"));

        Peer plain;  // alone in the square now
        QVERIFY(loggedIn(plain, false));
        QVERIFY(plain.command("ne"));
        QVERIFY(plain.command("up"));
        QVERIFY(plain.taken.startsWith("\r\n\x1b[1;36mThe Belfry\x1b[0m\r\nWind whistles"));
    }

    // The gallery shows every colour code the client knows, each named after the colour the
    // client gives it.
    void paintedGallery()
    {
        Peer p;
        QVERIFY(loggedIn(p));
        QVERIFY(p.command("nw"));
        QVERIFY(p.command("n"));
        static const QRegularExpression row(QStringLiteral("^  (\\w+) *((?:\x1b\\[[0-9;]+m [0-9;]+m ?)+)$"),
                                            QRegularExpression::MultilineOption);
        QSet<QString> forms;
        int rows = 0;
        for (const QString &line : QString::fromLatin1(p.taken).split(QStringLiteral("\r\n"))) {
            const QString plainLine = line.startsWith(QStringLiteral("\x1b[0m")) ? line.mid(4) : line;
            const auto m = row.match(plainLine);
            if (!m.hasMatch())
                continue;
            ++rows;
            const auto it = std::find(Colours::Keys.begin(), Colours::Keys.end(), "TW" + m.captured(1).toStdString());
            QVERIFY2(it != Colours::Keys.end(), qPrintable(m.captured(1)));
            const auto colour = ColourName(it - Colours::Keys.begin());
            for (const QString &swatch : m.captured(2).split(u'\x1b', Qt::SkipEmptyParts)) {
                const QString code = swatch.section(u' ', 0, 0).mid(1);
                QCOMPARE(swatch.section(u' ', 1, 1), code);  // labelled with its own code
                QVERIFY2(EscapeDecoder::ColourFor(code) == colour, qPrintable(code));
                forms << code;
            }
        }
        QCOMPARE(rows, 16);
        QCOMPARE(forms.size(), 49);  // the decoder's whole table of colours (its one other form, 2K, opens the game)
        QVERIFY(p.taken.contains("Exits: north, \x1b[1;5;33msouth\x1b[0;33m, east."));
    }

    // North of the gallery, today's colour codes: the 256-colour palette, true colour, backgrounds
    // and the attributes, each code whole on its line.
    void colourStudio_data()
    {
        QTest::addColumn<QByteArray>("code");
        for (const char *code : {"\x1b[48;5;16m ", "\x1b[48;5;226m ", "\x1b[38;5;232m#", "\x1b[38;5;255m#",
                                 "\x1b[38;2;255;40;120m=", "\x1b[48;2;0;200;225m ", "\x1b[30;47m black on white",
                                 "\x1b[97;100m on grey", "\x1b[2mdim\x1b[22m", "\x1b[3mitalic\x1b[23m",
                                 "\x1b[4munderlined\x1b[24m", "\x1b[9mstruck\x1b[29m", "\x1b[7mreversed\x1b[27m"})
            QTest::newRow(code + 2) << QByteArray(code);
    }
    void colourStudio()
    {
        QFETCH(QByteArray, code);
        Peer p;
        QVERIFY(loggedIn(p));
        for (const char *way : {"nw", "n", "n"})
            QVERIFY(p.command(way));
        QVERIFY2(p.taken.startsWith("\r\n\x1b[1;36mThe Colour Studio\x1b[0m\r\n"), p.taken.left(60).constData());
        QVERIFY(p.taken.contains(code));
        QVERIFY(p.taken.contains("Exits: south."));
    }

    // East of the gallery, web addresses; a client that speaks UTF-8 gets hyperlinks too, each ended.
    void mapRoom_data()
    {
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<bool>("links");
        QTest::newRow("plain client") << QByteArray() << false;
        QTest::newRow("UTF-8 client") << QByteArray("utf-8") << true;
        QTest::newRow("asked for") << QByteArray("hyperlinks on") << true;
        QTest::newRow("asked for, then not") << QByteArray("hyperlinks off") << false;
    }
    void mapRoom()
    {
        QFETCH(QByteArray, asked);
        QFETCH(bool, links);
        Peer p;
        QVERIFY(loggedIn(p));
        if (asked.startsWith("hyperlinks")) {
            if (asked.endsWith("off"))
                QVERIFY(p.command("hyperlinks on"));
            QVERIFY(p.command(asked));
            QCOMPARE(p.taken, asked.endsWith("on") ? QByteArray("Hyperlinks on.\r\n> ") : QByteArray("Hyperlinks off.\r\n> "));
        } else if (asked == "utf-8") {
            p.send("\xff\xfd*");
            QVERIFY(p.waitFor("\xff\xfa*\x01;UTF-8\xff\xf0"));
            p.send("\xff\xfa*\x02UTF-8\xff\xf0");
            QVERIFY(heard(p, "Your client and the game speak UTF-8."));
        }
        for (const char *way : {"nw", "n", "e"})
            QVERIFY(p.command(way));
        const QByteArray web = "http://localhost:" + QByteArray::number(m_server->webPort);
        QVERIFY2(p.taken.contains("  The guide to Tarnwyck: " + web + "/\r\n"), p.taken.constData());
        QVERIFY(p.taken.contains("  The sounds of the village: " + web + "/sounds/"));
        const QByteArray hyperlinks = "\x1b]8;;" + web + "/\x1b\\the village map\x1b]8;;\x1b\\, and another: \x1b]8;id=bell;" + web
            + "/sounds/bell.wav\x07the bell\x1b]8;;\x07.";
        QCOMPARE(p.taken.contains(hyperlinks), links);
        QCOMPARE(p.taken.contains("\x1b]"), links);
    }

    // Two players see each other come, talk, go and leave.
    void twoPlayers()
    {
        Peer a, b;
        QVERIFY(loggedIn(a));
        QVERIFY(a.command("name rowan"));
        QVERIFY(a.taken.contains("You are now known as Rowan."));
        QVERIFY(loggedIn(b));
        QVERIFY(b.taken.contains("Rowan is here."));
        QVERIFY(heard(a, "Guest2 appears in a puff of smoke."));
        QVERIFY(b.command("name ROWAN"));
        QVERIFY(b.taken.contains("Someone of that name is already here."));
        QVERIFY(b.command("say well met"));
        QVERIFY(heard(a, "Guest2 says, \"well met\""));
        QVERIFY(a.command("who"));
        QVERIFY(a.taken.contains("Rowan") && a.taken.contains("Guest2") && a.taken.contains("2 players."));
        QVERIFY(a.command("north"));
        QVERIFY(heard(b, "Rowan\x1b[0m leaves north."));
        QVERIFY(b.command("n"));
        QVERIFY(heard(a, "Guest2\x1b[0m arrives from the south."));
        QVERIFY(b.taken.contains("Rowan is here."));
        a.send("quit\r");
        QVERIFY(a.waitFor("Farewell"));
        QVERIFY(a.waitForClose());
        QVERIFY(heard(b, "Rowan fades away."));
        QVERIFY(b.command("who"));
        QVERIFY(b.taken.contains("1 player."));
    }

    void hunger()
    {
        Peer p;
        QVERIFY(loggedIn(p));
        QVERIFY(p.command("e"));
        QVERIFY(!p.taken.contains("hungry"));
        QVERIFY(p.command("n"));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(p.waitFor("\r\n\x1b[0;31mYou are hungry.\r\n"));
        }
        QVERIFY(p.command("get pie"));
        QVERIFY(p.taken.contains("The cook slides another pie onto the sill."));
        QVERIFY(p.command("eat pie"));
        QVERIFY(p.taken.contains("You feel full."));
        QVERIFY(p.waitFor("You are hungry."));  // not for long
    }

    void flood_data()
    {
        QTest::addColumn<int>("kilobytes");
        QTest::newRow("1") << 1;
        QTest::newRow("3") << 3;
        QTest::newRow("2000") << 2000;  // far past what is kept unsent
    }
    void flood()
    {
        QFETCH(int, kilobytes);
        Peer p;
        QVERIFY(loggedIn(p));
        p.send("flood " + QByteArray::number(kilobytes) + "\r");
        QVERIFY(p.waitFor("Here comes a flood of " + QByteArray::number(kilobytes) + " KB:\r\n"));
        const QByteArray end = "\x1b[0mEnd of the flood: ";
        QVERIFY(p.waitFor(end, 60000));
        QCOMPARE(p.taken.size() - end.size(), qsizetype(kilobytes) * 1024);
        QVERIFY(p.taken.startsWith("\x1b[1;37m000001 "));
        QCOMPARE(p.taken.count("\r\n"), kilobytes * 16);
        QVERIFY(p.waitFor("KB.\r\n> "));
        QVERIFY(p.command("flood 0"));
        QVERIFY(p.taken.contains("Usage: flood <N>"));
    }

    // Over-long lines are refused, garbage is ignored, and neither hurts the player or the others.
    void badInput()
    {
        Peer p;
        QVERIFY(loggedIn(p));
        QVERIFY(p.command(QByteArray(1 << 20, 'x')));
        QVERIFY(p.taken.contains("That line is too long; the limit is 256 characters."));

        QRandomGenerator random(14);
        QByteArray garbage(256 * 1024, Qt::Uninitialized);
        for (char &c : garbage)
            c = char(random.bounded(256));
        for (qsizetype at = 0; at < garbage.size(); at += 1000)
            p.send(garbage.mid(at, 1000));
        // Ends whatever telnet sequence the garbage left open. (Its lines may have walked us anywhere.)
        p.send(raw("\xff\xf0\xff\xf0\r\nsay still here\r\n"));
        QVERIFY(p.waitFor("You say, \"still here\"", 20000));

        Peer q;
        QVERIFY(loggedIn(q));
        QVERIFY(q.command("look"));
    }

    // A line of exactly the limit is a command; one character more is refused.
    void lineLimit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        QTest::newRow("at the limit") << 256 << true;
        QTest::newRow("one past it") << 257 << false;
    }
    void lineLimit()
    {
        QFETCH(int, length);
        QFETCH(bool, taken);
        Peer p;
        QVERIFY(loggedIn(p));
        const QByteArray said(length - 4, 'y');
        QVERIFY(p.command("say " + said));
        QCOMPARE(p.taken.contains("You say, \"" + said + "\""), taken);
        QCOMPARE(p.taken.contains("That line is too long; the limit is 256 characters."), !taken);
    }

    // Connections that never send a line cannot fill the game: they are let go with a line saying
    // why, and a newcomer turned away meanwhile gets in afterwards. (Limits shortened from the
    // defaults of 60 s and 30 minutes.)
    void silentConnectionsAreLetGo()
    {
        DemoServer server({"--first-line-limit", "8", "--idle-limit", "3", "--max-per-address", "50"});
        QVERIFY(server.started());
        std::vector<std::unique_ptr<Peer>> silent;
        for (int i = 0; i < 50; ++i) {
            silent.push_back(std::make_unique<Peer>());
            QVERIFY(silent.back()->connectTo(server.gamePort));
            QVERIFY(silent.back()->waitFor("\x1b[2K"));
        }
        Peer turnedAway;
        QVERIFY(turnedAway.connectTo(server.gamePort));
        QVERIFY(turnedAway.waitFor("Tarnwyck is full; please come back later.\r\n"));
        QVERIFY(silent.front()->waitFor("Nothing came from you within 8 seconds; the connection is closed.", 30000));
        QVERIFY(silent.front()->waitForClose());
        QVERIFY(silent.back()->waitForClose(30000));
        Peer newcomer;
        QVERIFY(newcomer.connectTo(server.gamePort));
        QVERIFY(newcomer.waitFor("Village Square"));
        // A player who has spoken and then says nothing is let go after the idle limit.
        Peer quiet;
        QVERIFY(quiet.connectTo(server.gamePort) && quiet.login());
        QVERIFY(quiet.waitFor("You have been idle for 3 seconds; the connection is closed.", 30000));
        QVERIFY(quiet.waitForClose());
        QVERIFY(server.waitForOutput(" dropped: idle\n"));
    }

    // Connections that say one word and then nothing hold places until the idle limit, so one address
    // may hold only a few: the next from there is told why it is refused, while another address, and
    // the same one once a place is free, still get in. The total stays bounded too.
    void connectionsPerAddressAreBounded()
    {
        DemoServer server({"--max-per-address", "3", "--max-players", "5"});
        QVERIFY(server.started());
        std::vector<std::unique_ptr<Peer>> quiet;
        for (int i = 0; i < 3; ++i) {
            quiet.push_back(std::make_unique<Peer>());
            QVERIFY(quiet.back()->connectTo(server.gamePort) && quiet.back()->login());
            QVERIFY(quiet.back()->command("look"));
        }
        const QByteArray tooMany =
            "There are already 3 connections from your address, the most one address may have; close one and come back.\r\n";
        Peer refused;
        QVERIFY(refused.connectTo(server.gamePort));
        QVERIFY(refused.waitFor(tooMany));
        QVERIFY(!refused.received.contains("Village Square") && !refused.taken.contains("T A R N W Y C K"));
        QVERIFY(refused.waitForClose());
        QVERIFY(server.waitForOutput("turned away 127.0.0.1: too many from there\n"));

        Peer other;
        QVERIFY(other.connectTo(server.gamePort, QHostAddress(QStringLiteral("127.0.0.2"))) && other.login());
        Peer third;
        QVERIFY(third.connectTo(server.gamePort, QHostAddress(QStringLiteral("127.0.0.3"))) && third.login());
        Peer full;  // five in all
        QVERIFY(full.connectTo(server.gamePort, QHostAddress(QStringLiteral("127.0.0.4"))));
        QVERIFY(full.waitFor("Tarnwyck is full; please come back later.\r\n"));

        quiet.front()->send("quit\r");
        QVERIFY(quiet.front()->waitForClose());
        QVERIFY(server.waitForOutput(" left\n"));
        Peer newcomer;
        QVERIFY(newcomer.connectTo(server.gamePort) && newcomer.login());
        QVERIFY(newcomer.command("look"));
        QVERIFY(newcomer.taken.contains("Village Square"));
    }

    // The defaults are told in the help, and still let several players on this machine in.
    void limitsInTheHelp()
    {
        QProcess help;
        help.start(QStringLiteral(TW_BUILD_DIR "/demo/twdemo"), {"--help"});
        QVERIFY(help.waitForFinished(10000));
        const QByteArray text = help.readAllStandardOutput().simplified();
        QVERIFY2(text.contains("--max-players <n>") && text.contains("(default 50)"), text.constData());
        QVERIFY2(text.contains("--max-per-address <n>") && text.contains("(default 10)"), text.constData());
    }

    // A client that asks and never reads is let go before its answers pile up without end.
    void readerThatNeverReads()
    {
        Peer p;
        QVERIFY(loggedIn(p));
        p.socket.setReadBufferSize(4096);
        QByteArray asks;
        for (int i = 0; i < 20000; ++i)
            asks += "help\r";
        p.send(asks);
        QVERIFY(m_server->waitForOutput("Guest1 dropped: output not read\n", 30000));
        Peer q;
        QVERIFY(loggedIn(q));
    }

    void quit()
    {
        Peer p;
        QVERIFY(loggedIn(p));
        p.send("quit\r");
        QVERIFY(p.waitFor("Farewell, traveller."));
        QVERIFY(p.waitForClose());
        QVERIFY(m_server->waitForOutput("Guest1 left\n"));
    }
};

TW_REGISTER_TEST(GameTest)
#include "GameTest.moc"
