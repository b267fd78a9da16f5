/*
 * Starts the twdemo server as a child process for the tests and plays the byte-level client
 * against it. The constructor reads the ports from the server's printed output, and tests hand
 * them to a Peer. A Peer gathers what arrives in one buffer, and its waits cut pieces off the
 * front, so texts must be awaited in the order they come.
 */
#include "DemoServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

DemoServer::DemoServer(const QStringList &extra)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardOutput);
    process.start(QStringLiteral(TW_BUILD_DIR "/demo/twdemo"),
                  QStringList{"--port", "0", "--http-port", "0", "--tls-port", "0", "--log"} + extra);
    if (!process.waitForStarted())
        return;
    // A slash before a line end closes the web address. The TLS port stays 0 unless its line is in
    // the output by then.
    if (!waitForOutput("/\n"))
        return;
    static const QRegularExpression ports(QStringLiteral("game on 127\\.0\\.0\\.1:(\\d+), web on http://127\\.0\\.0\\.1:(\\d+)/"));
    const auto m = ports.match(QString::fromLatin1(m_output));
    if (m.hasMatch()) {
        gamePort = quint16(m.captured(1).toUInt());
        webPort = quint16(m.captured(2).toUInt());
    }
    static const QRegularExpression tls(QStringLiteral("TLS game on 127\\.0\\.0\\.1:(\\d+)\n"));
    const auto t = tls.match(QString::fromLatin1(m_output));
    if (t.hasMatch())
        tlsPort = quint16(t.captured(1).toUInt());
}

DemoServer::~DemoServer()
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
}

QByteArray DemoServer::output()
{
    m_output += process.readAllStandardOutput();
    return m_output;
}

// Output is never discarded, so a text printed before the call matches at once.
bool DemoServer::waitForOutput(const QByteArray &text, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!output().contains(text)) {
        if (deadline.hasExpired() || process.state() != QProcess::Running)
            return false;
        QTest::qWait(5);
    }
    return true;
}

bool Peer::connectTo(quint16 port, const QHostAddress &from)
{
    if (!from.isNull() && !socket.bind(from))
        return false;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
}

void Peer::send(const QByteArray &bytes)
{
    socket.write(bytes);
    socket.flush();
}

bool Peer::pull()
{
    const QByteArray bytes = socket.readAll();
    if (!decompress) {
        received += bytes;
        return true;
    }
    bool ok = mccp.Feed(bytes, received);
    // Empty feeds drain what is still pending, so that the search in waitFor sees it.
    while (ok && mccp.Pending())
        ok = mccp.Feed({}, received);
    return ok;
}

bool Peer::waitFor(const QByteArray &text, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        if (!pull())
            return false;
        const qsizetype at = received.indexOf(text);
        if (at >= 0) {
            // With "abc\r\n> def" received and the prompt "\r\n> " awaited, at is 3: taken gets
            // seven bytes and "def" stays for the next wait.
            taken = received.left(at + text.size());
            received.remove(0, at + text.size());
            return true;
        }
        // Checked only after the search, so a text that came just before the connection closed is
        // still found.
        if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        QTest::qWait(5);  // the event loop also reads the server's output, which must never fill up
    }
}

bool Peer::login(bool sounds)
{
    if (!waitFor("\x1b[2K"))
        return false;
    send(QByteArray("\xff\xfb\x18") + (sounds ? "\xff\xfdZ" : "\xff\xfeZ"));
    if (!waitFor("\xff\xfa\x18\x01\xff\xf0"))
        return false;
    // The NUL after \x18 would end a plain C string, hence raw.
    send(raw("\xff\xfa\x18\x00" "DEC-VT100\xff\xf0" "TWClient2\r"));
    return waitFor("\r\n> ");
}

// An earlier prompt still in received would end this wait too soon, so take it first.
bool Peer::command(const QByteArray &line)
{
    send(line + "\r");
    return waitFor("\r\n> ");
}

bool Peer::waitForClose(int ms)
{
    QDeadlineTimer deadline(ms);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        QTest::qWait(5);
        // Pulling after each wait keeps the last bytes before the close in received.
        pull();
    }
    return socket.state() != QAbstractSocket::ConnectedState;
}
