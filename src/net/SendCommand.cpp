#include "net/SendCommand.h"

namespace Globals {
void SendCommand(const QString &) {}  // comes with the protocol core
}
