/*
 * Answers small HTTP requests with pages built on the spot, the sound files and a version text. A
 * connection's bytes are gathered in accept() until the request head is complete, Respond()
 * chooses an answer from the method and path alone, and encode() puts the status and headers in
 * front. Each connection gets at most one answer and is then closed. The count of open connections
 * is shared by all of them and goes up in accept() and down when a socket disconnects.
 */
#include "Web.h"

#include "Sounds.h"
#include "World.h"

#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {
// Title and body go in as they are, so text that may hold HTML characters has to pass through
// escaped() first.
QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title>\n<style>body{font-family:sans-serif;max-width:46em;margin:2em auto;background:#1d1b16;"
           "color:#e8e0c8}a{color:#f0c060}h1{color:#80d0d0}code{color:#a0e0a0}</style></head>\n<body>\n"
           "<p><a href=\"/\">Home</a> | <a href=\"/rooms.html\">The village</a> | "
           "<a href=\"/commands.html\">Commands</a> | <a href=\"/sounds/\">Sounds</a></p>\n<h1>" +
           title + "</h1>\n" + body + "\n</body></html>\n";
}

QByteArray escaped(const QString &s)
{
    return s.toHtmlEscaped().toUtf8();
}

QByteArray home()
{
    return page("Tarnwyck",
                "<p>Tarnwyck is a small village to play in while you try out your client: a dozen rooms,\n"
                "a few things to pick up and eat, sounds, colours and other players to talk to.</p>\n"
                "<p>Connect to <code>localhost</code>, port <code>1234</code>: the built-in entry "
                "&quot;Tarnwyck&quot; of the client does just that.</p>\n"
                "<ul><li>Walk with the numeric keypad: 8 north, 2 south, 4 west, 6 east, 7, 9, 1 and 3 the\n"
                "diagonals, + down, - up, 5 looks around.</li>\n"
                "<li>Go to the inn's kitchen (east, then north) and wait: &quot;You are hungry.&quot; comes\n"
                "every few seconds. Make a trigger on it that answers <code>get pie;eat pie</code>.</li>\n"
                "<li>Allow sounds and downloads for the MUD: the belfry, the library, the fountain, the bridge,\n"
                "the kitchen and the minstrels' loft send sounds, fetched from this server.</li>\n"
                "<li>The Painted Gallery, north of the library, shows every colour the client knows.</li>\n"
                "<li><code>flood 500</code> sends 500 KB of coloured text to try the scroll-back.</li></ul>\n");
}

QByteArray rooms()
{
    QByteArray b = "<p>The rooms of the village and their ways out:</p>\n<dl>\n";
    for (const World::Room &r : World::Rooms()) {
        b += "<dt><b>" + escaped(r.name) + "</b></dt><dd>";
        QStringList exits;
        // A negative exit means no way in that direction; any other value is an index into
        // World::Rooms().
        for (int d = 0; d < World::DirectionCount; ++d)
            if (r.exits[d] >= 0)
                exits << World::DirectionName(World::Direction(d)) + QStringLiteral(": ") + World::Rooms()[r.exits[d]].name;
        // Escaping once after joining covers the room names as well; the separators are not
        // changed by it.
        b += escaped(exits.join(QStringLiteral("; "))) + "</dd>\n";
    }
    return page("The village", b + "</dl>\n");
}

QByteArray commands()
{
    return page("Commands",
                "<table>\n"
                "<tr><td><code>north</code> ... <code>down</code></td><td>walk (or n, s, e, w, ne, nw, se, sw, u, d)</td></tr>\n"
                "<tr><td><code>look</code></td><td>what is around you</td></tr>\n"
                "<tr><td><code>say</code> text</td><td>speak to the room</td></tr>\n"
                "<tr><td><code>who</code></td><td>who is playing</td></tr>\n"
                "<tr><td><code>inventory</code></td><td>what you carry</td></tr>\n"
                "<tr><td><code>get</code>, <code>drop</code>, <code>eat</code> thing</td><td>things</td></tr>\n"
                "<tr><td><code>name</code> word</td><td>your name</td></tr>\n"
                "<tr><td><code>flood</code> N</td><td>N kilobytes of coloured text</td></tr>\n"
                "<tr><td><code>help</code></td><td>the list in the game</td></tr>\n"
                "<tr><td><code>quit</code></td><td>leave</td></tr>\n"
                "</table>\n");
}

QByteArray soundList()
{
    QByteArray b = "<ul>\n";
    for (const QString &n : Sounds::Names())
        b += "<li><a href=\"/sounds/" + escaped(n) + "\">" + escaped(n) + "</a></li>\n";
    return page("Sounds", b + "</ul>\n");
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

QByteArray encode(const Web::Answer &a, bool headOnly)
{
    // Content-Length is the size of the full body even when only the head is sent, since HEAD
    // describes what GET would return.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) +
                     "\r\nContent-Type: " + a.type + "\r\nContent-Length: " + QByteArray::number(a.body.size()) +
                     "\r\nConnection: close\r\n\r\n";
    return headOnly ? out : out + a.body;
}

Web::Answer error(int status)
{
    return {status, "text/plain; charset=utf-8", QByteArray::number(status) + ' ' + reason(status) + '\n'};
}
}

Web::Web(bool log, QObject *parent) : QObject(parent), m_log(log)
{
    connect(&m_server, &QTcpServer::newConnection, this, &Web::accept);
}

bool Web::Listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

QByteArray Web::VersionText()
{
    // Minor and revision become decimal digits, so 1.2.3 gives 1.23; each has to stay below 10 to
    // keep a digit of its own. Seven significant digits hide the rounding of the float, and
    // trailing zeros are dropped: 1.2.0 gives 1.2.
    const float v = float(TWDEMO_VERSION_MAJOR + TWDEMO_VERSION_MINOR / 10.0 + TWDEMO_VERSION_REVISION / 100.0);
    return QByteArray::number(double(v), 'g', 7);
}

Web::Answer Web::Respond(const QByteArray &head, bool *headOnly)
{
    // Only the first line is looked at; header fields are ignored. Trimming removes the CR. The
    // split is at single spaces, so "GET / HTTP/1.1" gives three parts, while a doubled space
    // gives an empty fourth and thus a 400.
    const qsizetype eol = head.indexOf('\n');
    const QList<QByteArray> request = head.left(eol < 0 ? head.size() : eol).trimmed().split(' ');
    if (request.size() != 3 || !request[2].startsWith("HTTP/1.") || !request[1].startsWith('/'))
        return error(400);
    const QByteArray &method = request[0];
    // Set before the method and path are judged, so a HEAD for an unknown path gets its 404
    // without a body. A malformed request line returns earlier and leaves the caller's value
    // alone.
    if (headOnly)
        *headOnly = method == "HEAD";
    if (method != "GET" && method != "HEAD")
        return error(405);
    // The query plays no part in the choice: "/sounds/bell.wav?x=1" finds the same file as without
    // it.
    QByteArray path = request[1];
    if (const qsizetype q = path.indexOf('?'); q >= 0)
        path.truncate(q);
    const QByteArray html = "text/html; charset=utf-8";
    if (path == "/" || path == "/index.html")
        return {200, html, home()};
    if (path == "/rooms.html")
        return {200, html, rooms()};
    if (path == "/commands.html")
        return {200, html, commands()};
    // The list is matched before the prefix test further down, which would take "/sounds/" as a
    // file with an empty name.
    if (path == "/sounds/" || path == "/sounds")
        return {200, html, soundList()};
    if (path == "/client/clientver.txt")
        return {200, "text/plain", VersionText()};
    if (path.startsWith("/sounds/")) {
        // Skips the 8 characters of "/sounds/". The rest is a key into the table of generated
        // files, not a path on disk, and percent escapes are not decoded.
        const QString name = QString::fromLatin1(path.mid(8));
        const QByteArray file = Sounds::File(name);
        // An empty result means no file of that name, and control falls through to the 404.
        if (!file.isEmpty())
            return {200, name.endsWith(u".mid") ? "audio/midi" : "audio/wav", file};
    }
    return error(404);
}

void Web::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Past the limit the connection is dropped without an answer. It has not been counted and
        // has no disconnected handler yet, so m_open stays right.
        if (m_open >= kMaxOpen) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        socket->setParent(this);
        // Shared by the two handlers below and owned by neither; the disconnected handler frees
        // it, along with giving back the place in m_open.
        auto *buffer = new QByteArray;
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QTcpSocket::abort);
        // One deadline for the whole exchange: arriving bytes do not restart it, so a client that
        // sends its head a byte at a time is cut off too. As a child of the socket the timer goes
        // when the socket does.
        timer->start(kTimeoutMs);
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket, buffer] {
            --m_open;
            delete buffer;
            socket->deleteLater();
        });
        // Limits what Qt holds unread for this socket, apart from what is kept in buffer.
        socket->setReadBufferSize(kMaxHead);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            // Read whole so that closing never finds unread bytes (which would reset the connection
            // before the answer is read), but kept only up to the limit.
            const QByteArray bytes = socket->readAll();
            // A size above kMaxHead doubles as the mark that this connection has been answered;
            // any block that takes the buffer past it gets an answer in the same call.
            if (buffer->size() > kMaxHead)
                return;  // answered already: what comes after is not looked at
            *buffer += bytes.left(kMaxHead + 4 - buffer->size());
            // Searches the whole buffer each time, so a blank line cut between two blocks is still
            // found. Bare LF line ends, as typed by hand, are accepted as well.
            qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                end = buffer->indexOf("\n\n");
            Answer answer;
            bool headOnly = false;
            if (end >= 0)
                answer = Respond(buffer->left(end), &headOnly);
            else if (buffer->size() > kMaxHead)
                answer = error(431);
            else
                return;  // the head is not complete yet
            if (m_log) {
                // Must run before the buffer is overwritten below. Percent-encoding keeps control
                // bytes out of the output, so a request stays on one line.
                const QByteArray line = buffer->left(buffer->indexOf('\n')).trimmed().left(100);
                std::printf("web %s: %d\n", line.toPercentEncoding(" /:.?=&").constData(), answer.status);
                std::fflush(stdout);
            }
            // Resizes the buffer to one past the limit, which sets the mark tested at the top of
            // this handler; the content no longer matters.
            buffer->fill('x', kMaxHead + 1);  // one answer per connection
            socket->write(encode(answer, headOnly));
            // Closes only after the queued answer has been written, where abort() would throw it
            // away.
            socket->disconnectFromHost();
        });
    }
}
