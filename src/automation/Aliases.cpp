#include "automation/Aliases.h"

namespace Macros {
QString ExpandAlias(const QString &line) { return line; }  // comes with the automation core
}
