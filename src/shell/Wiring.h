#pragma once

// The receiving road and the connection wired to the program's windows and players: the dispatcher's
// sink (trigger lines, the view, the input line, the colour, the sound players, the identification
// answer) and the connection's events to the frame. The events are wired once per process; each call
// sets the dispatcher's sink back to the program's.
namespace Wiring {
void Install();
}
