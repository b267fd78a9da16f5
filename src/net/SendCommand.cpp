#include "net/SendCommand.h"

#include "app/ApplicationState.h"
#include "net/Session.h"
#include "net/wskTCP.h"

namespace Globals {

namespace {
constexpr quint16 CR = 13;

void sendBytes(Session &session, const QByteArray &bytes)
{
    wskTCP &socket = session.Socket();
    if (socket.State() == 7)
        socket.SendData(bytes);
}

void sendChar(Session &session, quint16 code)
{
    sendBytes(session, QByteArray(1, code <= 0xFF ? char(code) : '?'));
}

// The end of one command: CR, or CR LF for a server that wants standard line ends.
void sendLineEnd(Session &session)
{
    if (session.ModernServer)
        sendBytes(session, QByteArrayLiteral("\r\n"));
    else
        sendChar(session, CR);
}

void sendLine(Session &session, const QString &command, bool split)
{
    const QString separator = split ? App().EscChar : QString();
    const bool modern = session.ModernServer;
    const QStringView line(command);
    for (qsizetype i = 0; i < line.size();) {
        // A character outside the basic plane is one character of two code units.
        const qsizetype n = line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView c = line.sliced(i, n);
        i += n;
        if (c == separator)
            sendLineEnd(session);
        else if (modern)
            sendBytes(session, c.toUtf8());
        else
            sendChar(session, n == 1 ? c[0].unicode() : quint16(0xFFFF));  // what Latin-1 cannot hold goes as "?"
    }
    sendLineEnd(session);
}
}

void SendChar(quint16 code)
{
    sendChar(Sessions::Current(), code);
}

void SendCommand(Session &session, const QString &command)
{
    sendLine(session, command, true);
}

void SendCommand(const QString &command)
{
    SendCommand(Sessions::Current(), command);
}

void SendSecret(const QString &line)
{
    sendLine(Sessions::Current(), line, false);
}

}
