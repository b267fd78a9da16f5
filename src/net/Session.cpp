#include "net/Session.h"

#include "app/ApplicationState.h"
#include "net/wskTCP.h"

#include <QTimer>

Session::Session() : m_socket(std::make_unique<wskTCP>()) {}

Session::~Session() = default;

void Session::ResetStream()
{
    m_stream = StreamState{};
    if (WaitTimer)
        WaitTimer->stop();
    WaitingSince.invalidate();
    WaitForProgram = true;
    WaitSink = {};
}

namespace Sessions {

Session &Current()
{
    static Session *session = [] {
        auto *s = new Session;  // lives until the process ends, as the widgets that hold its socket may
        OnResetApplicationState([] { Current().ResetStream(); });
        return s;
    }();
    return *session;
}

}
