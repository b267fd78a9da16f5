#pragma once
#include <QString>
#include <QtGlobal>

class Session;

namespace Globals {
// Sends a command line to the MUD: each escape character becomes a line end, and a line end ends it
// (CR; CR LF for a modern server). Every character is its own send: one Latin-1 byte ("?" for what
// Latin-1 cannot hold), or its UTF-8 bytes for a modern server. Nothing is sent unless the socket is
// connected (state 7).
void SendCommand(Session &session, const QString &command);
// The same to the window's session (what the player typed).
void SendCommand(const QString &command);
// The same for a password: the escape character is sent as it is, so the line goes over whole.
void SendSecret(const QString &line);

// One byte: codes up to 255 as they are, "?" for any other. Nothing is sent unless the socket is
// connected.
void SendChar(quint16 code);
}
