#include "automation/MacroSetFile.h"

namespace Macros {
void LoadAllMacroSets() {}  // comes with the automation core
void SaveAllMacroSets() {}
}
