/*
 * Keeps one session's connection state and hands out the single shared session, whose Reset is
 * registered with the application-wide reset when it is first asked for.
 */
#include "net/Session.h"

#include "net/wskTCP.h"

#include <QTimer>

Session::Session() : m_socket(std::make_unique<wskTCP>()) {}

// Defined here, where wskTCP is a complete type, as deleting the owned socket requires.
Session::~Session() = default;

size_t Session::nextPartKey()
{
    static size_t next = 0;
    return next++;
}

namespace {
// The interval is set only on creation, so a later call returns the same timer with its settings
// and running state untouched.
QTimer &made(std::unique_ptr<QTimer> &timer, int interval)
{
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setInterval(interval);
    }
    return *timer;
}
}

QTimer &Session::ConnectTimer()
{
    return made(m_connectTimer, 100);
}

QTimer &Session::ClockTimer()
{
    return made(m_clockTimer, 1000);
}

void Session::Reset()
{
    m_stream = StreamState{};
    if (WaitTimer)
        WaitTimer->stop();
    WaitingSince.invalidate();
    WaitForProgram = true;
    WaitSink = {};
    IsConnected = false;
    ServerEcho = false;
    ModernServer = false;
    ConnectedSeconds = ConnectedMinutes = ConnectedHours = 0;
    LineBuffer.clear();
    // Tested directly, since going through ConnectTimer() would create a timer merely to stop it.
    if (m_connectTimer)
        m_connectTimer->stop();
    if (m_clockTimer)
        m_clockTimer->stop();
}

namespace Sessions {

Session &Current()
{
    static Session *session = [] {
        auto *s = new Session;  // lives until the process ends, as the widgets that hold its socket may
        // The callback must not run before this initializer returns: Current() would re-enter its
        // own static's initialization.
        OnResetApplicationState([] { Current().Reset(); });
        return s;
    }();
    return *session;
}

}
