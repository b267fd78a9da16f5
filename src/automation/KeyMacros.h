#pragma once
#include <QString>
#include <functional>

namespace Macros {
// Offered every key-down (virtual-key code) of the input line and the output window, before they
// update CtrlDown, AltDown and ShiftDown. True when a macro of the current set ran.
bool HandleMacroKey(int keyCode);

// True when the current set holds an Alt macro for the key (a virtual-key code).
bool HasAltMacro(int keyCode);
// True when the key (a virtual-key code) with these modifiers held runs a macro of the current set:
// the group HandleMacroKey would choose holds a text for it.
bool HasMacro(int keyCode, bool ctrl, bool alt);

// How HandleMacroKey puts a left-over piece into the input line: the text and the caret position.
using InputLineWriter = std::function<void(const QString &text, int caret)>;
void SetInputLineWriter(InputLineWriter writer);
}
