#pragma once

// The receiving road and the connection wired to the program's windows and players: the dispatcher's
// sink (trigger lines, the view, the input line, the colour, the sound players, the identification
// answer) and the connection's events to the frame. The events are wired once per process; each call
// sets the dispatcher's sink back to the program's.
class Session;

namespace Wiring {
void Install();
// The program's road for one session: its dispatcher hands on to the trigger feed, the view and the
// sound players, and answers the server from that session.
void Attach(Session &session);
}
