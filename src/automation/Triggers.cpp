#include "automation/Triggers.h"

namespace Macros {
void CheckTriggers(const QString &) {}  // comes with the automation core
}
