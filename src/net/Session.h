#pragma once
#include "app/ApplicationState.h"
#include "net/Incoming.h"
#include "net/StreamState.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>

#include <memory>
#include <vector>

class QTimer;
class wskTCP;

// One connection to a MUD and everything kept of it: the socket, the stream's state (telnet options,
// decompression, what waits for its end), where the dispatcher hands what it finds and the clock of
// what waits, the connection's own state and timers, the trigger feed's unfinished line, and the parts
// the stages above keep per connection. The road's stages take it as a parameter; nothing of it is
// process-wide, so that several can run side by side.
class Session {
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    wskTCP &Socket() { return *m_socket; }
    const wskTCP &Socket() const { return *m_socket; }
    StreamState &Stream() { return m_stream; }
    const StreamState &Stream() const { return m_stream; }

    // Where the dispatcher hands what it finds: the program's road, set by the program.
    Incoming::Sink Sink;

    // What waits for its end is released by one single-shot timer, made at first use (it needs the
    // event loop): the sink it goes to (the program's, or the one of the dispatch that left it) and
    // since when it waits.
    std::unique_ptr<QTimer> WaitTimer;
    QElapsedTimer WaitingSince;
    bool WaitForProgram = true;
    Incoming::Sink WaitSink;

    // The socket's notifications, wired while a connection of the program's is in use.
    QList<QMetaObject::Connection> SocketWiring;

    QString MudName;  // the MUD of its last connection
    bool IsConnected = false;
    ServerEchoFlag ServerEcho;
    // The MUD's "Modern Server" choice, taken when the connection starts: CR LF line ends, SGR
    // parameters one by one, UTF-8 both ways.
    bool ModernServer = false;
    quint8 ConnectedSeconds = 0;
    quint8 ConnectedMinutes = 0;
    quint8 ConnectedHours = 0;

    // The line the triggers have been fed so far and that has not ended yet.
    QString LineBuffer;

    // The status poll (100 ms) and the connected-time clock (1 s), made at first use.
    QTimer &ConnectTimer();
    QTimer &ClockTimer();
    bool ConnectTimerWired = false, ClockTimerWired = false;  // their ticks reach the connection

    // Back to a fresh session: nothing received, nothing waiting, not connected.
    void Reset();

    // What a stage above the road keeps per connection (the text on its way to the view, the pen,
    // the log, the running timers): one T per session, made at first use, gone with the session. The reference
    // stays valid as long as the session lives.
    template <class T>
    T &Part()
    {
        static const size_t key = nextPartKey();
        if (key >= m_parts.size())
            m_parts.resize(key + 1);
        if (!m_parts[key])
            m_parts[key] = std::make_shared<T>();
        return *static_cast<T *>(m_parts[key].get());
    }

private:
    static size_t nextPartKey();

    std::unique_ptr<wskTCP> m_socket;
    std::vector<std::shared_ptr<void>> m_parts;
    StreamState m_stream;
    std::unique_ptr<QTimer> m_connectTimer, m_clockTimer;
};

namespace Sessions {
// The session of the game window: made at first use, alive until the process ends.
Session &Current();
}
