#pragma once
#include <QString>
#include <functional>

namespace Macros {
// Offered every key-down (virtual-key code) of the input line and the output window, before they
// update CtrlDown, AltDown and ShiftDown.
void HandleMacroKey(int keyCode);

// How HandleMacroKey puts a left-over piece into the input line: the text and the caret position.
using InputLineWriter = std::function<void(const QString &text, int caret)>;
void SetInputLineWriter(InputLineWriter writer);
}
