/*
 * Runs a small telnet village for many players on one event loop, over plain and TLS connections.
 * accept() makes a Player for a connection; received() then feeds its bytes to the telnet parser,
 * writes the protocol answers and passes finished lines to command(). Text goes back through
 * send(), which holds it until release(), limits the queue and encodes it, and then through
 * write(), which compresses it. Inside the game text is Latin-1. A player who leaves is marked
 * gone at once but erased on a later turn of the event loop, so handlers test that mark before
 * doing anything.
 */
#include "Game.h"

#include "Compress.h"
#include "Tls.h"
#include "World.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

using World::Ansi;
namespace Colour = World::Colour;

// Owned through a unique_ptr in m_players, so its address stays the same while that list grows;
// the signal handlers made in accept() capture it by reference and rely on this. The socket
// belongs to the Game and the timers to the socket.
struct Game::Player {
    QTcpSocket *socket = nullptr;
    QString name;
    // Index into both World::Rooms() and m_roomItems, which must stay in step.
    int room = World::StartRoom();
    // Words that World::FindItem() knows, not the texts shown to players.
    QStringList carried;
    Telnet::State telnet;
    bool sounds = false;        // the client agreed to MSP
    bool typeDone = false;      // the terminal type was told or refused
    QByteArray terminalType;
    QByteArray identity;        // what the client answered to ESC [2K
    bool holding = true;        // output waits until the client has identified itself
    // Still Latin-1 without prompt marks: send() encodes it at release, when the client's options
    // are better known.
    QByteArray held;
    QTimer *holdTimer = nullptr;
    QTimer *hunger = nullptr;
    QTimer *idle = nullptr;     // closes a connection that sends no line
    bool spoke = false;         // a line has come since connecting
    int fullTicks = 0;          // hunger ticks skipped after a meal
    // Lines still to be sent and lines asked for. A floodLines above 0 means a flood is under way.
    int floodLines = 0, floodTotal = 0;
    bool gone = false;
    // What today's clients agree to.
    std::unique_ptr<Compress> compress;  // everything written goes out compressed
    int columns = 0, rows = 0;           // the window size the client told, 0 when it did not
    bool utf8 = false;                   // text both ways in UTF-8 instead of Latin-1
    bool hyperlinks = false;             // asked for hyperlinks (UTF-8 brings them anyway)
    bool eor = false;                    // a prompt ends with IAC EOR
    QString address;                     // where the connection comes from
};

namespace {
// Longest wait for the client's answers; a client that gives none sees the first room after this
// time.
constexpr int kHoldMs = 1500;
constexpr int kFloodLine = 64;   // bytes of one flood line, line end and colour code included
// The flood is topped up while fewer bytes than this wait in the socket.
constexpr qint64 kFloodWindow = 64 * 1024;

// The address a connection comes from, an IPv4 address mapped into IPv6 written as IPv4.
QString addressOf(const QTcpSocket &socket)
{
    // One spelling per address also matters for counting: accept() compares these strings to limit
    // the connections from one place.
    const QHostAddress a = socket.peerAddress();
    bool v4 = false;
    const quint32 ip = a.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : a.toString();
}

QByteArray latin1(const QString &s)
{
    return s.toLatin1();
}

// Raises the first letter and leaves the rest alone. Empty text is returned early because at(0)
// needs a character.
QString article(const QString &text)
{
    return text.isEmpty() ? text : text.at(0).toUpper() + text.mid(1);
}

QByteArray helpText()
{
    return Ansi(Colour::Title) + "Commands" + Ansi(Colour::Reset) +
           "\r\n"
           "  north south east west northeast northwest southeast southwest up down\r\n"
           "      (or n s e w ne nw se sw u d; the keypad of your client sends them too)\r\n"
           "  look                 what is around you\r\n"
           "  say <text>           speak to everyone in the room (also ' <text>)\r\n"
           "  who                  who is playing, and where\r\n"
           "  inventory            what you carry (also i)\r\n"
           "  get <thing>, drop <thing>, eat <thing>   (get all and drop all work too)\r\n"
           "  name <word>          choose the name others see\r\n"
           "  flood <N>            N kilobytes of coloured text, to try your scroll-back\r\n"
           "  hyperlinks on|off    labels a click opens, for clients of today (UTF-8 turns them on)\r\n"
           "  help                 this list\r\n"
           "  quit                 leave the game\r\n"
           "The kitchen of the inn makes you hungry; the belfry, the library, the fountain, the bridge,\r\n"
           "the kitchen and the minstrels' loft have sounds. The Painted Gallery shows every colour.\r\n";
}

// One flood line of exactly kFloodLine bytes: a colour code, a number and filler text.
QByteArray floodLine(int n)
{
    // Collected once, then used in turn by line number.
    static const QStringList codes = [] {
        QStringList all;
        for (const auto &group : World::AllColourForms())
            if (group.first != u"Black")  // unreadable on the usual black screen
                all += group.second;
        return all;
    }();
    static const QByteArray filler = "the quick brown fox jumps over the lazy dog and runs far away ";
    QByteArray line = Ansi(latin1(codes[n % codes.size()]).constData()) + QByteArray::number(n).rightJustified(6, '0') + ' ';
    // The filler takes up whatever the code and number leave. With a colour code of 10 bytes, the
    // 6 digits and space make 17, so 45 bytes of filler and the line end give 64. pumpFlood()
    // counts kilobytes on this exact length.
    line += filler.left(kFloodLine - 2 - line.size());
    return line + "\r\n";
}
}

Game::Game(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(m_server); });
    // A working copy of what lies in each room, in the order of World::Rooms(). Players change
    // this copy; restock() compares it with the original lists.
    for (const World::Room &r : World::Rooms())
        m_roomItems.append(r.items);
    auto *restocking = new QTimer(this);
    connect(restocking, &QTimer::timeout, this, &Game::restock);
    restocking->start(60000);
}

// Sockets are children of the Game, so QObject's destructor deletes them after m_players has
// already been destroyed. Their signals are cut here, while the players still exist.
Game::~Game()
{
    for (const auto &p : m_players)
        p->socket->disconnect(this);  // sockets closing with the game must not reach freed players
}

bool Game::Listen(const QHostAddress &address, quint16 port)
{
    m_server.setMaxPendingConnections(m_options.maxPlayers);
    return m_server.listen(address, port);
}

// Gives false when the TLS server is not ready or cannot listen. TlsPort() then still returns 0,
// because a server that is not listening has port 0. Its connections go through the same accept()
// as the plain ones.
bool Game::ListenTls(const QHostAddress &address, quint16 port)
{
    m_tls = std::make_unique<TlsServer>();
    if (!m_tls->Ready())
        return false;
    connect(m_tls.get(), &QTcpServer::newConnection, this, [this] { accept(*m_tls); });
    m_tls->setMaxPendingConnections(m_options.maxPlayers);
    return m_tls->listen(address, port);
}

quint16 Game::TlsPort() const
{
    return m_tls ? m_tls->serverPort() : 0;
}

// Loops because several connections may be waiting when the signal comes. Each is either refused
// with a reason or given a Player, its timers and its signal handlers.
void Game::accept(QTcpServer &server)
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        const QString address = addressOf(*socket);
        // Players marked gone may still be in the list for a moment; they no longer take a place.
        const auto active = std::count_if(m_players.begin(), m_players.end(), [](auto &p) { return !p->gone; });
        const auto fromThere =
            std::count_if(m_players.begin(), m_players.end(), [&](auto &p) { return !p->gone && p->address == address; });
        // Connections that say a word and then nothing would hold their places until the idle limit:
        // one address may hold only a few of them, so the others still get in.
        QByteArray refusal;
        const char *why = nullptr;
        // The newcomer is not yet counted, hence the >=: with a limit of 3, three active players
        // mean that the fourth connection is refused.
        if (active >= m_options.maxPlayers) {
            refusal = "Tarnwyck is full; please come back later.\r\n";
            why = "full";
        } else if (fromThere >= m_options.maxPerAddress) {
            refusal = "There are already " + QByteArray::number(fromThere) +
                      " connections from your address, the most one address may have; close one and come back.\r\n";
            why = "too many from there";
        }
        if (why) {
            if (m_options.log) {
                std::fprintf(stdout, "turned away %s: %s\n", qPrintable(address), why);
                std::fflush(stdout);
            }
            // A refused connection gets no Player, so the text is written straight to the socket.
            // disconnectFromHost() lets it go out before closing, and the socket then deletes
            // itself.
            socket->write(refusal);
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        // Taken over from the server that accepted it, so the lifetime no longer depends on which
        // of the two servers that was.
        socket->setParent(this);
        socket->setReadBufferSize(64 * 1024);  // read on as it is handled, never piled up
        auto owned = std::make_unique<Player>();
        Player &p = *owned;
        m_players.push_back(std::move(owned));
        p.socket = socket;
        p.address = address;
        // The counter only moves forward here, so the number of a guest who left is not handed out
        // again.
        while (byName(QStringLiteral("Guest%1").arg(m_nextGuest)))
            ++m_nextGuest;
        p.name = QStringLiteral("Guest%1").arg(m_nextGuest++);
        // This timer and the next two are children of the socket and are deleted with it.
        p.holdTimer = new QTimer(socket);
        p.holdTimer->setSingleShot(true);
        connect(p.holdTimer, &QTimer::timeout, this, [this, &p] { release(p); });
        p.hunger = new QTimer(socket);
        connect(p.hunger, &QTimer::timeout, this, [this, &p] { hungerTick(p); });
        // Idle connections would fill the game: without a line in time, the player is let go.
        p.idle = new QTimer(socket);
        p.idle->setSingleShot(true);
        connect(p.idle, &QTimer::timeout, this, [this, &p] { idleTimeout(p); });
        // Starts with the limit for the first line; received() changes over to idleSeconds as soon
        // as a line comes.
        p.idle->start(m_options.firstLineSeconds * 1000);
        connect(socket, &QTcpSocket::readyRead, this, [this, &p] { received(p); });
        connect(socket, &QTcpSocket::disconnected, this, [this, &p] { disconnected(p); });
        // Keeps a flood going: whenever the client has taken some bytes, pumpFlood() may add more.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, &p] { pumpFlood(p); });

        // Asked before anything else, and the output held back until the client has answered, so
        // that no later text can be taken for the end of the ESC [2K question.
        socket->write(Telnet::Greeting());
        socket->write("\r\n" + Ansi(Colour::Title) + "        ~~~  T A R N W Y C K  ~~~" + Ansi(Colour::Reset) +
                      "\r\n"
                      "A small village of our own, for trying out your client.\r\n"
                      "You are " +
                      latin1(p.name) +
                      ". Type help for the commands, or name <word> to choose a name of your own.\r\n" +
                      Ansi("2K"));
        // Started after the questions are written. received() ends the wait earlier if the client
        // has answered both for its name and for its terminal type.
        p.holdTimer->start(kHoldMs);
        log(p, QStringLiteral("connected"));
        toRoom(p.room, &p, Ansi(Colour::People) + latin1(p.name) + " appears in a puff of smoke." + Ansi(Colour::Reset));
    }
}

namespace {
QByteArray windowText(int columns, int rows)
{
    return "Your window is " + QByteArray::number(columns) + " x " + QByteArray::number(rows) + ".";
}
}

// Ends the holding phase: tells what was learned of the client, shows the room, then sends the
// text held meanwhile. It may be called from the timer, from received(), and before a farewell;
// after the first time it does nothing.
void Game::release(Player &p)
{
    if (!p.holding || p.gone)
        return;
    // Must be cleared before the sends below, or send() would put their text back into the held
    // buffer.
    p.holding = false;
    p.holdTimer->stop();
    QByteArray first;
    if (!p.identity.isEmpty())
        first += Ansi(Colour::Notice) + "Your client introduces itself as " + p.identity + "." + Ansi(Colour::Reset) + "\r\n";
    if (p.telnet.types.size() > 1)
        first += Ansi(Colour::Notice) + "Your client tells its terminal types: " + p.telnet.types.join(", ").left(120) +
                 "." + Ansi(Colour::Reset) + "\r\n";
    else if (!p.terminalType.isEmpty())
        first += Ansi(Colour::Notice) + "Your terminal type is " + p.terminalType + "." + Ansi(Colour::Reset) + "\r\n";
    if (p.columns > 0)
        first += Ansi(Colour::Notice) + windowText(p.columns, p.rows) + Ansi(Colour::Reset) + "\r\n";
    if (p.utf8)
        first += Ansi(Colour::Notice) + "Your client and the game speak UTF-8." + Ansi(Colour::Reset) + "\r\n";
    if (p.compress)
        first += Ansi(Colour::Notice) + "What the game sends you is compressed." + Ansi(Colour::Reset) + "\r\n";
    // Taken out first, so the buffer is empty and the room text can go ahead of what was waiting.
    const QByteArray held = std::exchange(p.held, {});
    send(p, first);
    look(p);  // once the window size is known, so the room text fits it
    send(p, held);
}

// Order matters here: protocol answers go out first, then options are applied, then lines are run,
// so that a line arriving together with an agreed option is already read under it.
void Game::received(Player &p)
{
    if (p.gone)
        return;
    Telnet::Result r;
    Telnet::Feed(p.telnet, p.socket->readAll(), r);
    // Protocol answers never wait behind held text; compression starts right after its start sequence.
    if (r.compressAt >= 0) {
        // Replies are cut at the point where compression starts. With compressAt at 5, the first 5
        // bytes go out plain, then the compressor is made, and the rest passes through it.
        write(p, r.replies.first(r.compressAt));
        p.compress = std::make_unique<Compress>();
        log(p, QStringLiteral("compressed"));
        write(p, r.replies.sliced(r.compressAt));
    } else if (!r.replies.isEmpty()) {
        write(p, r.replies);
    }
    options(p, r);
    if (r.soundsOn)
        p.sounds = true;
    if (r.soundsOff)
        p.sounds = false;
    for (const QByteArray &type : r.terminalTypes) {
        // A client may tell several types; the first is kept, cut to 40 characters, and the others
        // are just logged.
        if (p.terminalType.isEmpty())
            p.terminalType = type.left(40);
        log(p, QStringLiteral("terminal type ") + QString::fromLatin1(type.left(40)));
    }
    if (r.typesDone)
        p.typeDone = true;
    if (r.typeRefused)
        p.typeDone = true;
    // Only finished lines count as a sign of life. Option traffic alone does not restart the idle
    // timer, so a client that merely negotiates is still let go.
    if (!r.lines.isEmpty()) {
        p.spoke = true;
        p.idle->start(m_options.idleSeconds * 1000);
    }
    for (const Telnet::Line &line : r.lines) {
        // A command may drop its own player, for example when send() aborts a full connection. The
        // Player still exists then, because erasing waits for the event loop, and the remaining
        // lines are left unread.
        if (p.gone)
            return;
        if (line.tooLong) {
            send(p, Ansi(Colour::Notice) + "That line is too long; the limit is " +
                        QByteArray::number(Telnet::kMaxLine) + " characters." + Ansi(Colour::Reset) + "\r\n> ");
            continue;
        }
        // The answer to the identity question comes in as an ordinary line. The first one with
        // this prefix is stored and not run as a command; once an identity is known, such a line
        // is treated like any other.
        if (p.identity.isEmpty() && line.text.trimmed().startsWith("TWClient")) {
            p.identity = line.text.trimmed().left(40);
            log(p, QStringLiteral("client ") + QString::fromLatin1(p.identity));
            if (!p.holding)  // came after we stopped waiting for it
                message(p, Ansi(Colour::Notice) + "Your client introduces itself as " + p.identity + "." + Ansi(Colour::Reset));
            continue;
        }
        // Commands are handled in Latin-1 whatever the client speaks; send() turns the answers
        // back into UTF-8.
        command(p, p.utf8 ? QString::fromUtf8(line.text).toLatin1() : line.text);
    }
    // Checked after the loop, so the output of lines from this same read is still held and follows
    // the room text.
    if (p.holding && !p.identity.isEmpty() && p.typeDone)
        release(p);
}

// Runs one line typed by the player. Most branches end with a prompt, since the player's screen is
// left waiting for the next command and send() marks the prompt's end for clients that asked for
// it.
void Game::command(Player &p, const QByteArray &bytes)
{
    // Trims the ends and reduces runs of spaces to one, so the first space cleanly separates the
    // verb from the rest.
    const QString line = QString::fromLatin1(bytes).simplified();
    log(p, QStringLiteral(": ") + line.left(100));
    QString verb = line.section(u' ', 0, 0).toLower();
    QString rest = line.section(u' ', 1);
    // No space is needed after the apostrophe: 'hello there becomes say with the text hello there.
    if (line.startsWith(u'\'')) {
        verb = QStringLiteral("say");
        rest = line.mid(1).trimmed();
    }
    // Taken before any branch runs, so the name command can still tell the room the old name.
    const QByteArray who = latin1(p.name);
    auto reply = [&](const QByteArray &text) { send(p, text + "\r\n> "); };

    if (verb.isEmpty()) {
        send(p, "> ");
    } else if (verb == u"look" || verb == u"l") {
        look(p);
    } else if (World::DirectionOf(verb) >= 0) {
        move(p, World::DirectionOf(verb));
    } else if (verb == u"go" && World::DirectionOf(rest.toLower()) >= 0) {
        move(p, World::DirectionOf(rest.toLower()));
    } else if (verb == u"say") {
        if (rest.isEmpty())
            return reply("Say what?");
        const QByteArray said = latin1(rest);
        reply(Ansi(Colour::Speech) + "You say, \"" + said + "\"" + Ansi(Colour::Reset));
        toRoom(p.room, &p, Ansi(Colour::Speech) + who + " says, \"" + said + "\"" + Ansi(Colour::Reset));
    } else if (verb == u"who") {
        QByteArray list = Ansi(Colour::Title) + "Playing in Tarnwyck now:" + Ansi(Colour::Reset) + "\r\n";
        int n = 0;
        for (const auto &other : m_players) {
            if (other->gone)
                continue;
            ++n;
            // A chosen name has at most 12 letters, so 14 columns leave at least two spaces before
            // the room.
            list += "  " + Ansi(Colour::People) + latin1(other->name).leftJustified(14) + Ansi(Colour::Reset) +
                    latin1(World::Rooms()[other->room].name) + (other.get() == &p ? " (you)" : "") + "\r\n";
        }
        reply(list + QByteArray::number(n) + (n == 1 ? " player." : " players."));
    } else if (verb == u"hyperlinks" && (rest == u"on" || rest == u"off")) {
        p.hyperlinks = rest == u"on";
        reply(p.hyperlinks ? "Hyperlinks on." : "Hyperlinks off.");
    } else if (verb == u"help" || verb == u"?") {
        send(p, helpText() + "> ");
    } else if (verb == u"quit") {
        // Sends the held text first; while the player was still being held, the farewell would go
        // into the buffer and be lost on closing.
        release(p);
        // The compressed stream ends first, so the farewell also shows that plain text may follow it.
        if (p.compress)
            p.socket->write(std::exchange(p.compress, {})->Finish());
        // Compression was taken away from the player above, so write() sends this as it is. The
        // connection closes once it has gone out.
        send(p, "Farewell, traveller. Come back soon.\r\n");
        p.socket->disconnectFromHost();
    } else if (verb == u"inventory" || verb == u"inv" || verb == u"i") {
        if (p.carried.isEmpty())
            return reply("You carry nothing.");
        // FindItem() is used here without a check. Carried words come from the room lists, which
        // start from World's own data, so a word put into a room there needs an item of its own.
        QStringList texts;
        for (const QString &w : std::as_const(p.carried))
            texts << World::FindItem(w)->shortText;
        reply("You carry " + Ansi(Colour::Things) + latin1(texts.join(QStringLiteral(", "))) + Ansi(Colour::Reset) + ".");
    } else if (verb == u"get" || verb == u"take") {
        QStringList &here = m_roomItems[p.room];
        if (rest.isEmpty())
            return reply("Get what?");
        // A copy even for all, because the loop takes things out of the room's list while walking
        // through this one.
        const QStringList wanted = rest.toLower() == u"all" ? here : QStringList{rest.toLower()};
        if (wanted.isEmpty())
            return reply("There is nothing here to take.");
        QByteArray out;
        for (const QString &w : wanted) {
            if (!here.contains(w)) {
                out += "There is no " + latin1(w) + " here.\r\n";
                continue;
            }
            // Stops at the first thing too many: what was picked up before it is kept, and the
            // rest stays in the room.
            if (p.carried.size() >= kMaxCarried) {
                out += "Your hands are full.\r\n";
                break;
            }
            here.removeOne(w);
            p.carried << w;
            const QByteArray text = latin1(World::FindItem(w)->shortText);
            out += "You pick up " + text + ".\r\n";
            toRoom(p.room, &p, who + " picks up " + text + ".");
            log(p, QStringLiteral(" takes ") + w);
            // Replaced when the last pie is taken, so the kitchen need not wait for restock().
            // Since the loop runs over a copy, get all does not pick up the new pie as well.
            if (World::Rooms()[p.room].kitchen && w == u"pie" && !here.contains(w)) {
                here << w;
                out += "The cook slides another pie onto the sill.\r\n";
            }
        }
        send(p, out + "> ");
    } else if (verb == u"drop") {
        if (rest.isEmpty())
            return reply("Drop what?");
        // Also a copy, since dropping shortens the carried list during the loop.
        const QStringList wanted = rest.toLower() == u"all" ? p.carried : QStringList{rest.toLower()};
        if (wanted.isEmpty())
            return reply("You carry nothing.");
        QByteArray out;
        for (const QString &w : wanted) {
            // Removes one thing of that word, so a player with two of a kind drops one unless the
            // command was for all.
            if (!p.carried.removeOne(w)) {
                out += "You have no " + latin1(w) + ".\r\n";
                continue;
            }
            m_roomItems[p.room] << w;
            const QByteArray text = latin1(World::FindItem(w)->shortText);
            out += "You drop " + text + ".\r\n";
            toRoom(p.room, &p, who + " drops " + text + ".");
        }
        send(p, out + "> ");
    } else if (verb == u"eat") {
        const QString w = rest.toLower();
        if (w.isEmpty())
            return reply("Eat what?");
        if (!p.carried.contains(w))
            return reply("You have no " + latin1(w) + (m_roomItems[p.room].contains(w) ? "; get it first." : "."));
        const World::Item *item = World::FindItem(w);
        if (!item->edible)
            return reply("You cannot eat " + latin1(item->shortText) + ".");
        p.carried.removeOne(w);
        // The next two hunger ticks pass in silence, and the third complains again.
        p.fullTicks = 2;
        log(p, QStringLiteral(" eats ") + w);
        reply("You eat " + latin1(item->shortText) + ". " + latin1(item->taste) + "\r\nYou feel full.");
        toRoom(p.room, &p, who + " eats " + latin1(item->shortText) + ".");
    } else if (verb == u"name") {
        // Letters only, so nobody can choose a name that looks like Guest with a number.
        static const QRegularExpression valid(QStringLiteral("^[A-Za-z]{2,12}$"));
        if (!valid.match(rest).hasMatch())
            return reply("A name is one word of 2 to 12 letters, such as: name Rowan");
        // Written one way for all: rOWAN becomes Rowan.
        const QString name = rest.at(0).toUpper() + rest.mid(1).toLower();
        Player *other = byName(name);
        // Finding oneself is allowed, so choosing the name one already has is not refused.
        if (other && other != &p)
            return reply("Someone of that name is already here.");
        toRoom(p.room, &p, Ansi(Colour::People) + who + " is now known as " + latin1(name) + "." + Ansi(Colour::Reset));
        log(p, QStringLiteral(" is now ") + name);
        p.name = name;
        reply("You are now known as " + latin1(name) + ".");
    } else if (verb == u"flood") {
        bool ok = false;
        // The whole rest must be a number: flood 5 is taken, flood 5 KB gets the usage line.
        const int kb = rest.toInt(&ok);
        if (!ok || kb < 1 || kb > kMaxFloodKB)
            return reply("Usage: flood <N>, N kilobytes from 1 to " + QByteArray::number(kMaxFloodKB) + ".");
        // A player has one pair of counters, so a second flood would overwrite the first.
        if (p.floodLines > 0)
            return reply("A flood is already under way.");
        send(p, "Here comes a flood of " + QByteArray::number(kb) + " KB:\r\n");
        // 64 bytes a line makes 16 lines a kilobyte, so flood 10 asks for 160 lines.
        p.floodTotal = p.floodLines = kb * 1024 / kFloodLine;
        pumpFlood(p);
    } else {
        reply("Huh? Type help for the commands.");
    }
}

// Sends as much of the flood as the window allows and returns; the socket's bytesWritten signal
// calls it again until no lines are left.
void Game::pumpFlood(Player &p)
{
    // A flood asked for while output is held waits here. It gets going when release() has written
    // something and the socket reports it.
    if (p.gone || p.floodLines <= 0 || p.holding)
        return;
    // Written as the client reads it, so a big flood never sits in memory whole.
    while (p.floodLines > 0 && p.socket->bytesToWrite() < kFloodWindow) {
        QByteArray chunk;
        // Up to 256 lines, 16 KB, are joined for each write. Numbering runs from 1: with 160 asked
        // for and 160 left the line is number 1, with 1 left it is number 160.
        for (int i = 0; i < 256 && p.floodLines > 0; ++i, --p.floodLines)
            chunk += floodLine(p.floodTotal - p.floodLines + 1);
        // Bypasses send(), whose queue limit would drop the player; the window above already
        // bounds what waits.
        write(p, chunk);
    }
    // Reached once per flood, because later calls return at the top when no lines are left. The
    // size is worked back from the lines: 160 lines of 64 bytes are 10 KB.
    if (p.floodLines == 0) {
        const int kb = p.floodTotal * kFloodLine / 1024;
        p.floodTotal = 0;
        send(p, Ansi(Colour::Reset) + "End of the flood: " + QByteArray::number(kb) + " KB.\r\n> ");
    }
}

// Builds the whole view as one text and sends it once, so the prompt comes at the very end and the
// queue limit is checked for the view as a whole.
void Game::look(Player &p)
{
    const World::Room &r = World::Rooms()[p.room];
    // On a line of its own also after a keypad move, which puts no line break on the player's screen.
    QByteArray out = "\r\n" + Ansi(Colour::Title) + latin1(r.name) + Ansi(Colour::Reset) + "\r\n";
    if (p.sounds) {
        // At the start of a line, as the sound protocol wants.
        for (const World::Sound &s : r.sounds)
            out += QByteArray(s.music ? "!!MUSIC(" : "!!SOUND(") + latin1(s.file) + " V=" + QByteArray::number(s.volume) +
                   (s.music ? " L=1" : "") + " U=http://" + latin1(m_options.webHost) + ':' +
                   QByteArray::number(m_options.webPort) + "/sounds/" + latin1(s.file) + ")\r\n";
    }
    // A copy, because the placeholder is replaced in place below and the room's own text has to
    // stay as it is for the next player.
    QByteArray description = r.description;
    if ((p.utf8 || p.hyperlinks) && !r.modernLines.isEmpty())
        description += "\r\n" + r.modernLines;
    const QByteArray web = "http://" + latin1(m_options.webHost) + ':' + QByteArray::number(m_options.webPort);
    // Addresses are filled in before the text is reflowed, so lines are broken by what the player
    // will really see.
    out += World::Reflow(description.replace("{web}", web), p.columns) + Ansi(Colour::Reset) + "\r\n";
    QByteArray exits;
    for (int d = 0; d < World::DirectionCount; ++d) {
        if (r.exits[d] < 0)
            continue;
        if (!exits.isEmpty())
            exits += ", ";
        const QByteArray name = latin1(World::DirectionName(World::Direction(d)));
        const QByteArray &c = r.exitColours[d];
        // After an exit with its own colour the colour of the list is set again, not a reset, so
        // the commas and later names keep it.
        exits += c.isEmpty() ? name : Ansi(c.constData()) + name + Ansi(Colour::Exits);
    }
    out += Ansi(Colour::Exits) + "Exits: " + exits + "." + Ansi(Colour::Reset) + "\r\n";
    const QStringList &items = m_roomItems[p.room];
    if (!items.isEmpty()) {
        QStringList texts;
        for (const QString &w : items)
            texts << World::FindItem(w)->shortText;
        // All things form one sentence, so just the first gets a capital, and the verb follows
        // their number.
        out += Ansi(Colour::Things) + latin1(article(texts.join(QStringLiteral(", ")))) + (items.size() == 1 ? " lies" : " lie") +
               " here." + Ansi(Colour::Reset) + "\r\n";
    }
    for (const auto &other : m_players)
        if (!other->gone && other.get() != &p && other->room == p.room)
            out += Ansi(Colour::People) + latin1(other->name) + " is here." + Ansi(Colour::Reset) + "\r\n";
    send(p, out + "> ");
}

// The direction must be a valid World::Direction, as it is used as an index; command() passes on
// only what DirectionOf() recognised.
void Game::move(Player &p, int direction)
{
    const auto d = World::Direction(direction);
    const int to = World::Rooms()[p.room].exits[d];
    if (to < 0) {
        send(p, "You cannot go " + latin1(World::DirectionName(d)) + " from here.\r\n> ");
        return;
    }
    const QByteArray who = latin1(p.name);
    // Told while p.room is still the old room; the arrival is told after the change. Swapped
    // around, each message would reach the wrong people.
    toRoom(p.room, &p, Ansi(Colour::People) + who + Ansi(Colour::Reset) + " leaves " + latin1(World::DirectionName(d)) + ".");
    p.room = to;
    toRoom(p.room, &p, Ansi(Colour::People) + who + Ansi(Colour::Reset) + " arrives from " + latin1(World::ArrivingFrom(d)) + ".");
    // Entering the kitchen starts hunger afresh and forgets an earlier meal, so the first
    // complaint comes after one full interval. In any other room the timer is stopped.
    if (World::Rooms()[to].kitchen) {
        p.fullTicks = 0;
        p.hunger->start(m_options.hungerMs);
    } else {
        p.hunger->stop();
    }
    look(p);
}

void Game::hungerTick(Player &p)
{
    if (p.gone)
        return;
    // Each skipped tick uses up one of those a meal has granted, so the timer itself need not be
    // changed by eating.
    if (p.fullTicks > 0) {
        --p.fullTicks;
        return;
    }
    send(p, "\r\n" + Ansi(Colour::Hunger) + "You are hungry.\r\n" + Ansi(Colour::Reset) + "> ");
}

void Game::idleTimeout(Player &p)
{
    if (p.gone)
        return;
    // Whole minutes are told as minutes, anything else as seconds: 60 gives 1 minute, 300 gives 5
    // minutes, 90 gives 90 seconds.
    auto span = [](int seconds) {
        if (seconds % 60 == 0)
            return QByteArray::number(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
        return QByteArray::number(seconds) + (seconds == 1 ? " second" : " seconds");
    };
    const QByteArray why = p.spoke ? "You have been idle for " + span(m_options.idleSeconds)
                                   : "Nothing came from you within " + span(m_options.firstLineSeconds);
    log(p, QStringLiteral(" dropped: idle"));
    // Without this a player still being held would never see why the connection closes, since the
    // text would stay in the buffer.
    release(p);
    send(p, "\r\n" + Ansi(Colour::Notice) + why + "; the connection is closed." + Ansi(Colour::Reset) + "\r\n");
    p.socket->disconnectFromHost();
}

void Game::restock()
{
    // What was eaten or carried off comes back to where it was, one of each kind.
    for (int r = 0; r < World::Rooms().size(); ++r) {
        for (const QString &w : World::Rooms()[r].items) {
            // Searches all rooms and the hands of all present players. A lamp dropped far from its
            // room still counts as being there, so it is not doubled; a thing that is found
            // nowhere returns to the room that lists it.
            bool somewhere = false;
            for (const QStringList &items : std::as_const(m_roomItems))
                somewhere = somewhere || items.contains(w);
            for (const auto &p : m_players)
                somewhere = somewhere || (!p->gone && p->carried.contains(w));
            if (!somewhere)
                m_roomItems[r] << w;
        }
    }
}

// The way out for all game text. Abort, here and below, can run disconnected() before it returns,
// so callers that go on using the player must expect the gone mark to be set.
void Game::send(Player &p, const QByteArray &text)
{
    if (p.gone)
        return;
    if (p.holding) {
        // The held text has a limit too, as a client could otherwise fill the memory with commands
        // before it is released.
        p.held += text;
        if (p.held.size() > kMaxQueued)
            p.socket->abort();
        return;
    }
    // A client that stops reading is let go rather than buffered for without end.
    if (p.socket->bytesToWrite() + text.size() > kMaxQueued) {
        // Size is judged before encoding and compression, against what the socket has not yet
        // passed on. Abort throws the queue away, since a client that does not read would never
        // let a normal close finish.
        log(p, QStringLiteral(" dropped: output not read"));
        p.socket->abort();
        return;
    }
    QByteArray bytes = p.utf8 ? QString::fromLatin1(text).toUtf8() : text;
    // The mark is added after the encoding, since its bytes are telnet codes and must not be
    // turned into UTF-8. Starting from an empty QByteArray makes the two codes be appended as
    // bytes instead of summed as numbers.
    if (p.eor && bytes.endsWith("> "))  // every prompt ends a send
        bytes += QByteArray() + Telnet::IAC + Telnet::EOR_MARK;
    write(p, bytes);
}

// Once compression runs, everything must pass through here: bytes put straight into the socket
// would land in the middle of the compressed stream. Empty text is dropped before it reaches the
// compressor.
void Game::write(Player &p, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    p.socket->write(p.compress ? p.compress->Deflate(bytes) : bytes);
}

void Game::options(Player &p, const Telnet::Result &r)
{
    if (r.eorOn)
        p.eor = true;
    if (r.eorOff)
        p.eor = false;
    // UTF-8 is switched on once and never off again here, so the notice comes a single time. While
    // output is held nothing is said, because release() tells it.
    if (r.utf8 && !p.utf8) {
        p.utf8 = true;
        log(p, QStringLiteral("utf-8"));
        if (!p.holding)
            message(p, Ansi(Colour::Notice) + "Your client and the game speak UTF-8." + Ansi(Colour::Reset));
    }
    for (const auto &[columns, rows] : r.windowSizes) {
        // Clients may repeat their size; an unchanged one is passed over, so the player is not
        // told again.
        if ((columns == p.columns && rows == p.rows) || columns == 0 || rows == 0)
            continue;  // a size of 0 is no size (some clients send it while a window is being made)
        p.columns = columns;
        p.rows = rows;
        log(p, QStringLiteral("window %1 x %2").arg(columns).arg(rows));
        if (!p.holding)
            message(p, Ansi(Colour::Notice) + windowText(columns, rows) + Ansi(Colour::Reset));
    }
}

// For text that arrives unasked: it breaks away from the prompt the player is looking at and puts
// a new one after itself.
void Game::message(Player &p, const QByteArray &text)
{
    send(p, "\r\n" + text + "\r\n> ");
}

// A message may drop its receiver, which runs disconnected() and, through it, this method again
// inside the loop. That works because players are only marked there, so no entry moves or vanishes
// while the loop runs.
void Game::toRoom(int room, const Player *except, const QByteArray &text)
{
    for (size_t i = 0; i < m_players.size(); ++i) {
        Player &other = *m_players[i];
        if (!other.gone && &other != except && other.room == room)
            message(other, text);
    }
}

void Game::disconnected(Player &p)
{
    if (p.gone)
        return;
    // Set before anything else, so that the messages below skip this player and a second call
    // returns at once.
    p.gone = true;
    p.hunger->stop();
    p.holdTimer->stop();
    p.idle->stop();
    // No signal of the socket or its timers may call back with this Player any more, since it is
    // freed before or after them in no fixed order.
    for (QObject *o : {static_cast<QObject *>(p.socket), static_cast<QObject *>(p.hunger), static_cast<QObject *>(p.holdTimer),
                       static_cast<QObject *>(p.idle)})
        o->disconnect(this);
    log(p, QStringLiteral(" left"));
    // The player's things stay where he stood.
    m_roomItems[p.room] += p.carried;
    p.carried.clear();
    toRoom(p.room, &p, Ansi(Colour::People) + latin1(p.name) + " fades away." + Ansi(Colour::Reset));
    // Deleted later because this method usually runs inside a signal of that very socket.
    p.socket->deleteLater();
    // Removed once nothing on the stack can still refer to it.
    QTimer::singleShot(0, this, [this] {
        // Clears out all players marked by now, so several leaving together need no bookkeeping; a
        // later call that finds none does no harm.
        std::erase_if(m_players, [](const std::unique_ptr<Player> &q) { return q->gone; });
    });
}

// Ignores case, so Rowan and rowan are one name. The name of a player who has left is free at
// once, before the entry is erased.
Game::Player *Game::byName(const QString &name)
{
    for (const auto &p : m_players)
        if (!p->gone && p->name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

void Game::log(const Player &p, const QString &what) const
{
    if (!m_options.log)
        return;
    // Text that begins with a colon or a space is joined directly, as in Rowan: look; other text
    // gets a space, as in Rowan connected.
    const QString text = p.name + (what.startsWith(u':') || what.startsWith(u' ') ? what : u' ' + what);
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    // Flushed line by line, so the log is up to date even when the output goes to a file or a
    // pipe.
    std::fflush(stdout);
}
