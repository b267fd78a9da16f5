#pragma once
#include <QString>

class QTimer;
class Session;

// The connection to the selected MUD: opened and closed on the user's request, followed through
// the socket's states in the status bar, its connected time counted by its clock. It tells the frame
// what happened through ConnectionEvents; the socket's notifications reach it while it is in use.
namespace Globals {
void ConnectToMud();
void DisconnectFromMud();
// The status bar text of the socket's present state.
QString StatusText();
}

namespace Connection {
// The text for a socket state (0 to 9) with the MUD's name; empty for any other state.
QString StatusTextFor(int state, const QString &mudName);
// True from the start of a connection until it has ended: connecting, connected, or closed by the
// peer with its last text still being shown.
bool InUse(const Session &session);
// "Connected h:mm:ss".
QString ConnectedTimeText(int hours, int minutes, int seconds);

// The connection's status poll (100 ms) and its connected-time clock (1 s).
QTimer &tmrConnect(Session &session);
QTimer &tmrLog(Session &session);
// The answer to a server that asks who we are.
void SendIdentification(Session &session);

// The session's socket notifications and the two timers.
void wskTCP_Connect(Session &session);
void wskTCP_Close(Session &session);
void wskTCP_Error(Session &session, int number, const QString &description);
void wskTCP_DataArrival(Session &session);
void tmrConnect_Timer(Session &session);
void tmrLog_Timer(Session &session);
}
