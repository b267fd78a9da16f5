#include "net/SendCommand.h"

#include "app/ApplicationState.h"
#include "net/wskTCP.h"

namespace Globals {

void SendCommand(const QString &command)
{
    wskTCP &socket = MudSocket();
    const QString &esc = App().EscChar;
    for (QChar c : command) {
        if (socket.State() != 7)
            return;
        if (esc.size() == 1 && c == esc[0])
            socket.SendData(QByteArrayLiteral("\r"));
        else
            socket.SendData(QString(c).toLocal8Bit());
    }
    if (socket.State() == 7)
        socket.SendData(QByteArrayLiteral("\r"));
}

}
