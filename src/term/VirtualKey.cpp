/*
 * Turns Qt key events into the numbers the key macros are looked up by, and keeps the Ctrl, Alt
 * and Shift flags in the shared ApplicationState. For a key press the input line calls
 * TakeModifiers, then FromKeyEvent, and after the macro had its turn TrackModifier; a release goes
 * to TrackModifier alone.
 */
#include "term/VirtualKey.h"

#include "app/ApplicationState.h"
#include "automation/KeyMacros.h"

#include <QKeyEvent>

namespace VirtualKey {

int FromKeyEvent(const QKeyEvent *event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    // Qt gives a keypad digit the same key value as the one in the main row, so the modifier has
    // to be checked first: keypad 5 becomes 101, the main row's 5 becomes 53. Keypad keys without
    // a case here, such as the arrows, go on to the general codes below.
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return 96 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        case Qt::Key_Enter: return 13;
        default: break;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    // Qt reports Shift+Tab as Backtab, so both give 9.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    case Qt::Key_QuoteLeft: return 192;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_Backslash: return 220;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_Apostrophe: return 222;
    default: return 0;
    }
}

void TrackModifier(int keyCode, bool down)
{
    ApplicationState &s = App();
    if (keyCode == 17)
        s.CtrlDown = down;
    else if (keyCode == 18)
        s.AltDown = down;
    else if (keyCode == 16)
        s.ShiftDown = down;
}

// Overwrites all three flags, so it must run before TrackModifier in a key press: an event for
// Ctrl itself need not list Ctrl among its modifiers.
void TakeModifiers(const QKeyEvent *event)
{
    ApplicationState &s = App();
    const Qt::KeyboardModifiers m = event->modifiers();
    s.CtrlDown = m & Qt::ControlModifier;
    s.AltDown = m & Qt::AltModifier;
    s.ShiftDown = m & Qt::ShiftModifier;
}

bool RunsMacro(const QKeyEvent *event)
{
    // Shift plays no part in the choice of the macro.
    const Qt::KeyboardModifiers m = event->modifiers();
    // The modifiers come from the event because ShortcutOverride arrives before the key press that
    // updates the flags.
    return Macros::HasMacro(FromKeyEvent(event), m & Qt::ControlModifier, m & Qt::AltModifier);
}

bool TakeSwallowedKeyPress()
{
    ApplicationState &s = App();
    if (!s.SwallowKeyPress)
        return false;
    // Cleared on reading, so one request swallows one key press.
    s.SwallowKeyPress = false;
    return true;
}

}
