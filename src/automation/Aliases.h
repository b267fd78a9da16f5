#pragma once
#include <QString>

namespace Macros {
// The line to send for a typed line: the first enabled alias it begins with is replaced.
QString ExpandAlias(const QString &line);
}
