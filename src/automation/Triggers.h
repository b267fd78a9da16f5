#pragma once
#include <QString>

namespace Macros {
// Fires, in index order and once each, every trigger of the current set whose text occurs in line.
void CheckTriggers(const QString &line);
}
