#include "net/SendCommand.h"

#include "app/ApplicationState.h"
#include "net/wskTCP.h"

namespace Globals {

namespace {
constexpr quint16 CR = 13;

void sendBytes(const QByteArray &bytes)
{
    wskTCP &socket = MudSocket();
    if (socket.State() == 7)
        socket.SendData(bytes);
}
}

void SendChar(quint16 code)
{
    if (code <= 0xFF) {
        sendBytes(QByteArray(1, char(code)));
    } else {
        const char pair[2] = {char(code >> 8), char(code & 0xFF)};
        sendBytes(QByteArray(pair, 2));
    }
}

void SendCommand(const QString &command)
{
    const QString &separator = App().EscChar;
    const QStringView line(command);
    for (qsizetype i = 0; i < line.size();) {
        // A character outside the basic plane is one character of two code units.
        const qsizetype n = line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView c = line.sliced(i, n);
        i += n;
        if (c == separator) {
            SendChar(CR);
            continue;
        }
        const QByteArray bytes = c.toLocal8Bit();
        if (bytes.size() == 1)
            SendChar(quint8(bytes[0]));
        else if (bytes.size() == 2)
            SendChar(quint16(quint8(bytes[0]) << 8 | quint8(bytes[1])));
        else
            sendBytes(bytes);  // wider encodings (UTF-8) go out as one send per character all the same
    }
    SendChar(CR);
}

}
