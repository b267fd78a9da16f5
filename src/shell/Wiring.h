#pragma once

// The receiving road and the connection wired to the program's windows and players: the dispatcher's
// sink (trigger lines, the view, the input line, the colour, the sound players, the identification
// answer) and the connection's events to the frame. Once per process; repeating it changes nothing.
namespace Wiring {
void Install();
}
