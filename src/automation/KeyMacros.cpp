#include "automation/KeyMacros.h"

namespace Macros {
void HandleMacroKey(int) {}  // comes with the automation core
void SetInputLineWriter(InputLineWriter) {}
}
