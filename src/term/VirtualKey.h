#pragma once

class QKeyEvent;

// Windows virtual-key codes, which the key macros are indexed by.
namespace VirtualKey {
// The code of the key behind a key event, 0 when it has none.
int FromKeyEvent(const QKeyEvent *event);

// Ctrl (17), Alt (18) and Shift (16) held, for the key macros: set on key-down, cleared on key-up.
void TrackModifier(int keyCode, bool down);

// Ctrl, Alt and Shift as the key event itself says, so that a release seen by another window
// (Alt+Tab, a menu, a click elsewhere) leaves none of them held.
void TakeModifiers(const QKeyEvent *event);

// True when the key runs a key macro of the current set: the macro wins over the frame's shortcuts
// and the menu access keys of the same key, and an empty slot leaves them be.
bool RunsMacro(const QKeyEvent *event);

// True once when the key macros asked for the next character to be swallowed (a keypad move).
bool TakeSwallowedKeyPress();
}
