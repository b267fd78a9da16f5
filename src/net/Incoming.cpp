#include "net/Incoming.h"

#include "app/ApplicationState.h"
#include "net/wskTCP.h"
#include "term/DisplayText.h"

// Plain pass-through until the telnet receiver and the decoder arrive with the protocol core.
namespace Incoming {
void HandleDataArrival(wskTCP &socket)
{
    App().IncomingText += QString::fromLatin1(socket.GetData());
    DispatchIncoming();
}

void DispatchIncoming()
{
    QString text;
    text.swap(App().IncomingText);
    Output::DisplayText(text);
}
}
