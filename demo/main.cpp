/*
 * Starts a small game on the local machine: it reads the command line, opens a web port, a game
 * port and if possible a TLS port, then hands control to Qt's event loop. The web server comes up
 * first because the game is given the port it really got. The game's limits travel in one options
 * struct, filled from checked numbers before the game is built. Failing to open the web or game
 * port ends the program.
 */
#include "Game.h"
#include "Web.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <csignal>
#include <cstdio>

// Exit status is 2 for a number out of range and 1 for a port that cannot be opened; otherwise it
// is what the event loop returns.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("twdemo"));
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Tarnwyck, a small game to try the client on, on 127.0.0.1."));
    options.addHelpOption();
    const QCommandLineOption gamePort(QStringLiteral("port"), QStringLiteral("Game port (0: any free one)."),
                                      QStringLiteral("port"), QStringLiteral("1234"));
    const QCommandLineOption webPort(QStringLiteral("http-port"), QStringLiteral("Web port (0: any free one)."),
                                     QStringLiteral("port"), QStringLiteral("1235"));
    const QCommandLineOption tlsPort(QStringLiteral("tls-port"), QStringLiteral("TLS game port (0: any free one)."),
                                     QStringLiteral("port"), QStringLiteral("1236"));
    const QCommandLineOption hunger(QStringLiteral("hunger"),
                                    QStringLiteral("Milliseconds between the kitchen's hunger messages."),
                                    QStringLiteral("ms"), QStringLiteral("6000"));
    const QCommandLineOption firstLine(QStringLiteral("first-line-limit"),
                                       QStringLiteral("Seconds a new connection has to send its first line."),
                                       QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption idle(QStringLiteral("idle-limit"),
                                  QStringLiteral("Seconds a player may send nothing before the connection is closed."),
                                  QStringLiteral("s"), QStringLiteral("1800"));
    // Help text and default both come from the same constant, so they cannot drift apart.
    const QCommandLineOption maxPlayers(QStringLiteral("max-players"), QStringLiteral("Connections the game takes at once (default %1).").arg(Game::kMaxPlayers),
                                        QStringLiteral("n"), QString::number(Game::kMaxPlayers));
    const QCommandLineOption maxPerAddress(QStringLiteral("max-per-address"),
                                           QStringLiteral("Connections one address may hold at once (default %1).").arg(Game::kMaxPerAddress),
                                           QStringLiteral("n"),
                                           QString::number(Game::kMaxPerAddress));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Print what players do."));
    options.addOptions({gamePort, tlsPort, webPort, hunger, firstLine, idle, maxPlayers, maxPerAddress, log});
    // Ends the program itself on --help or an unknown option, so the code below sees only options
    // that parsed.
    options.process(app);

    auto number = [&](const QCommandLineOption &o, int low, int high) {
        bool ok = false;
        // An option not given yields its default text, so defaults pass the same check. Words,
        // empty text and numbers too big for an int leave ok false.
        const int v = options.value(o).toInt(&ok);
        if (!ok || v < low || v > high) {
            std::fprintf(stderr, "twdemo: --%s wants a number from %d to %d\n", qPrintable(o.names().first()), low, high);
            std::exit(2);
        }
        return v;
    };
    // The range is checked before narrowing: 65536 cast to quint16 would become 0 and quietly mean
    // any free port.
    const auto port = quint16(number(gamePort, 0, 65535));
    const auto httpPort = quint16(number(webPort, 0, 65535));
    const auto securePort = quint16(number(tlsPort, 0, 65535));

    // Loopback only: the game is for trying the client on this machine, not for the network.
    Web web(options.isSet(log));
    if (!web.Listen(QHostAddress::LocalHost, httpPort)) {
        std::fprintf(stderr, "twdemo: cannot listen on 127.0.0.1:%d\n", int(httpPort));
        return 1;
    }
    Game::Options o;
    o.hungerMs = number(hunger, 100, 3600000);
    o.firstLineSeconds = number(firstLine, 1, 86400);
    o.idleSeconds = number(idle, 1, 86400);
    o.maxPlayers = number(maxPlayers, 1, 1000);
    o.maxPerAddress = number(maxPerAddress, 1, 1000);
    // Asks the server, not the option: with --http-port 0 the system picks the port, known only
    // after listening.
    o.webPort = web.Port();
    o.log = options.isSet(log);
    Game game(o);
    if (!game.Listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "twdemo: cannot listen on 127.0.0.1:%d\n", int(port));
        return 1;
    }
    // The TLS port is an extra: when its default is taken the game runs without it.
    if (game.ListenTls(QHostAddress::LocalHost, securePort)) {
        std::printf("twdemo: TLS game on 127.0.0.1:%d\n", int(game.TlsPort()));
    } else if (options.isSet(tlsPort)) {
        // A TLS port asked for explicitly must work: --tls-port 1236 with 1236 taken ends here,
        // while the same clash without the option only prints a notice.
        std::fprintf(stderr, "twdemo: cannot listen for TLS on 127.0.0.1:%d\n", int(securePort));
        return 1;
    } else {
        std::fprintf(stderr, "twdemo: no TLS port: cannot listen on 127.0.0.1:%d\n", int(securePort));
    }
    // Writing to a connection the other side has closed can raise SIGPIPE, which by default kills
    // the process; ignored, the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("twdemo: game on 127.0.0.1:%d, web on http://127.0.0.1:%d/\n", int(game.Port()), int(web.Port()));
    // Output to a pipe or file is buffered, and the event loop may run for hours; without the
    // flush a program waiting to read the ports would see nothing.
    std::fflush(stdout);
    return app.exec();
}
