#pragma once
#include <QByteArray>
#include <QObject>
#include <QTcpServer>

// The game's small web server: pages about the game for the client's browser, the client's version
// file and the sound files. One request per connection, answered and closed.
class Web : public QObject {
    Q_OBJECT
public:
    explicit Web(bool log = false, QObject *parent = nullptr);
    bool Listen(const QHostAddress &address, quint16 port);
    quint16 Port() const { return m_server.serverPort(); }

    struct Answer {
        int status = 200;
        QByteArray type;
        QByteArray body;
    };
    // The answer to one request head (request line and headers); plain so that it reads alone.
    static Answer Respond(const QByteArray &head, bool *headOnly = nullptr);
    // The version of this build as the client's update check reads it ("2.1").
    static QByteArray VersionText();

    static constexpr qsizetype kMaxHead = 8192;
    static constexpr int kTimeoutMs = 10000;
    static constexpr int kMaxOpen = 100;  // connections at once

private:
    void accept();
    QTcpServer m_server;
    bool m_log;
    int m_open = 0;
};
