#include "net/SendCommand.h"

#include "app/ApplicationState.h"
#include "net/Session.h"
#include "net/wskTCP.h"

namespace Globals {

namespace {
constexpr quint16 CR = 13;

void sendBytes(const QByteArray &bytes)
{
    wskTCP &socket = Sessions::Current().Socket();
    if (socket.State() == 7)
        socket.SendData(bytes);
}

// The end of one command: CR, or CR LF for a server that wants standard line ends.
void sendLineEnd()
{
    if (Sessions::Current().ModernServer)
        sendBytes(QByteArrayLiteral("\r\n"));
    else
        SendChar(CR);
}
}

void SendChar(quint16 code)
{
    sendBytes(QByteArray(1, code <= 0xFF ? char(code) : '?'));
}

namespace {
void sendLine(const QString &command, bool split)
{
    const QString separator = split ? App().EscChar : QString();
    const bool modern = Sessions::Current().ModernServer;
    const QStringView line(command);
    for (qsizetype i = 0; i < line.size();) {
        // A character outside the basic plane is one character of two code units.
        const qsizetype n = line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView c = line.sliced(i, n);
        i += n;
        if (c == separator)
            sendLineEnd();
        else if (modern)
            sendBytes(c.toUtf8());
        else
            SendChar(n == 1 ? c[0].unicode() : quint16(0xFFFF));  // what Latin-1 cannot hold goes as "?"
    }
    sendLineEnd();
}
}

void SendCommand(const QString &command)
{
    sendLine(command, true);
}

void SendSecret(const QString &line)
{
    sendLine(line, false);
}

}
