#pragma once
#include "Telnet.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <memory>
#include <vector>

class QTcpSocket;
class QTimer;
class TlsServer;

// The game side: players connected over telnet, walking the rooms of World and seeing each other.
class Game : public QObject {
    Q_OBJECT
public:
    struct Options {
        int hungerMs = 6000;      // how often the kitchen makes its guests hungry
        quint16 webPort = 1235;   // where the sound files are fetched from
        QString webHost = QStringLiteral("localhost");
        bool log = false;         // what players do, one line each on standard output
        int firstLineSeconds = 60;   // a connection that has sent no line by then is closed
        int idleSeconds = 30 * 60;   // and one that has sent none for this long
        int maxPlayers = kMaxPlayers;        // connections at once, in all
        int maxPerAddress = kMaxPerAddress;  // and from one address
    };
    explicit Game(Options options, QObject *parent = nullptr);
    ~Game() override;

    bool Listen(const QHostAddress &address, quint16 port);
    quint16 Port() const { return m_server.serverPort(); }
    // The same game over TLS, with a certificate made at start.
    bool ListenTls(const QHostAddress &address, quint16 port);
    quint16 TlsPort() const;

    static constexpr int kMaxPlayers = 50;
    // Enough for several players on this machine; one address cannot hold the game by itself.
    static constexpr int kMaxPerAddress = 10;
    static constexpr qint64 kMaxQueued = 1 << 20;  // unread output past which a player is dropped
    static constexpr int kMaxCarried = 10;
    static constexpr int kMaxFloodKB = 10240;

private:
    struct Player;

    void accept(QTcpServer &server);
    void received(Player &p);
    void command(Player &p, const QByteArray &line);
    void disconnected(Player &p);
    void release(Player &p);
    void send(Player &p, const QByteArray &text);
    void write(Player &p, const QByteArray &bytes);  // the wire: compressed once agreed
    void options(Player &p, const Telnet::Result &r);
    void message(Player &p, const QByteArray &text);  // unasked: on its own line, prompt after
    void toRoom(int room, const Player *except, const QByteArray &text);
    void look(Player &p);
    void move(Player &p, int direction);
    void pumpFlood(Player &p);
    void hungerTick(Player &p);
    void idleTimeout(Player &p);
    void restock();
    void log(const Player &p, const QString &what) const;
    Player *byName(const QString &name);

    Options m_options;
    QTcpServer m_server;
    std::unique_ptr<TlsServer> m_tls;
    std::vector<std::unique_ptr<Player>> m_players;
    QList<QStringList> m_roomItems;
    int m_nextGuest = 1;
};
