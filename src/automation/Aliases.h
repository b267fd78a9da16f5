#pragma once
#include <QString>

namespace Macros {
// The line to send for a typed line: the first enabled alias it begins with is replaced. A Wildcard or
// Regex alias that matches makes the whole line its replacement, with the captures put in.
QString ExpandAlias(const QString &line);
}
