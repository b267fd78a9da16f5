#pragma once
#include <QByteArray>
#include <QByteArrayView>

class wskTCP;

// The road of received text: telnet answered at once, the rest appended to IncomingText and dispatched.
namespace Incoming {
// Data-arrival notification: takes every byte waiting on the socket.
void HandleDataArrival(wskTCP &socket);
// The receiving half on its own: appends the block's game text to IncomingText and returns the
// telnet answers to send; the caller dispatches.
QByteArray Receive(QByteArrayView block, quint32 connection);
// Walks IncomingText: line ends, sound triggers, colour sequences and plain runs to DisplayText.
void DispatchIncoming();
}
