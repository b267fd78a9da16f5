#pragma once

class wskTCP;

// The road of received text: telnet answered at once, the rest appended to IncomingText and dispatched.
namespace Incoming {
// Data-arrival notification: takes every byte waiting on the socket.
void HandleDataArrival(wskTCP &socket);
// Walks IncomingText: line ends, sound triggers, colour sequences and plain runs to DisplayText.
void DispatchIncoming();
}
