#pragma once
#include <QString>

namespace Globals {
// Sends a command line to the MUD: each escape character becomes CR, and a CR ends it.
// Nothing is sent unless the socket is connected (state 7).
void SendCommand(const QString &command);
}
