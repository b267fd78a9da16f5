#pragma once
#include <QString>

// The family the output view draws a font name with. A name that no installed font carries (such as
// the default "Courier" on many systems) would fall back to a proportional face and break the MUD's
// columns, so it becomes the system's fixed-width family instead.
namespace OutputFont {
QString Family(const QString &fontName);
}
