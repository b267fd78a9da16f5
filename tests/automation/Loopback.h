#pragma once
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

// A game server on 127.0.0.1 that the program's socket connects to; it keeps every byte it receives.
class Loopback {
public:
    Loopback();
    ~Loopback();

    // Connects the program's socket; false when it did not get connected.
    bool connectClient();
    // Every byte received up to now, in order. A marker command is sent behind what came before
    // and waited for, so the result holds everything sent before the call. Clears the buffer.
    QByteArray received();

private:
    QTcpServer m_server;
    QTcpSocket *m_peer = nullptr;
    QByteArray m_bytes;
};
