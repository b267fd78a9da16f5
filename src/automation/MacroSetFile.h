#pragma once

// The .mco files of the macro sets, one per set in the Macros folder.
namespace Macros {
void LoadAllMacroSets();
void SaveAllMacroSets();
}
