#pragma once
#include <QString>
#include <QtGlobal>

namespace Globals {
// Sends a command line to the MUD: each escape character becomes CR, and a CR ends it. Every
// character is its own send. Nothing is sent unless the socket is connected (state 7).
void SendCommand(const QString &command);

// One character in the local 8-bit encoding: codes up to 255 are one byte; a double-byte code carries
// its lead byte in the high half. Nothing is sent unless the socket is connected.
void SendChar(quint16 code);
}
