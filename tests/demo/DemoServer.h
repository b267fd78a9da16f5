#pragma once
#include "net/Mccp.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>

// Bytes of a literal, NULs included.
template <qsizetype N>
QByteArray raw(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

// The built twdemo on free ports of 127.0.0.1, with what players do printed to its output.
class DemoServer {
public:
    explicit DemoServer(const QStringList &extra = {});
    ~DemoServer();

    bool started() const { return gamePort != 0 && webPort != 0; }
    // Everything the server printed so far.
    QByteArray output();
    // Waits until the server printed the text.
    bool waitForOutput(const QByteArray &text, int ms = 10000);

    quint16 gamePort = 0;
    quint16 webPort = 0;
    quint16 tlsPort = 0;
    QProcess process;

private:
    QByteArray m_output;
};

// A player at the byte level: what the server sent is collected, and the test waits for texts in it.
class Peer {
public:
    // From the given loopback address when one is given (the whole of 127/8 reaches this machine).
    bool connectTo(quint16 port, const QHostAddress &from = QHostAddress());
    void send(const QByteArray &bytes);
    // Waits until the text arrived; what came up to its end is then taken off the front into taken.
    bool waitFor(const QByteArray &text, int ms = 10000);
    // Answers the negotiation as the client does and waits for the first prompt.
    bool login(bool sounds = true);
    // Sends a command line and waits for the prompt that ends the answer; the answer is in taken.
    bool command(const QByteArray &line);
    bool waitForClose(int ms = 10000);

    QTcpSocket socket;
    bool decompress = false;  // what arrives passes the client's decompressor first
    Mccp mccp;
    QByteArray received;  // not yet taken
    QByteArray taken;     // up to the end of the text last waited for

private:
    bool pull();  // what arrived, into received; false on a broken compressed stream
};
