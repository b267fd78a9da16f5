#include "automation/KeyMacros.h"

#include "app/ApplicationState.h"
#include "net/SendCommand.h"

namespace Macros {

namespace {
InputLineWriter &inputLineWriter()
{
    static InputLineWriter writer;
    return writer;
}

// The numeric keypad's moves, by virtual-key code; keypad 0, ".", "*" and "/" send nothing.
const char *keypadCommand(int keyCode)
{
    switch (keyCode) {
    case 97: return "southwest";
    case 98: return "south";
    case 99: return "southeast";
    case 100: return "west";
    case 101: return "look";
    case 102: return "east";
    case 103: return "northwest";
    case 104: return "north";
    case 105: return "northeast";
    case 107: return "down";
    case 109: return "up";
    default: return nullptr;
    }
}

void runMacro(const QString &text)
{
    const QString &esc = App().EscChar;
    QString piece;
    for (QChar c : text) {
        // The whole separator text against one character, as SendCommand compares it.
        if (esc.size() == 1 && c == esc[0]) {
            Globals::SendCommand(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // Not sent: left in the input line for the user to finish.
    if (!piece.isEmpty() && inputLineWriter())
        inputLineWriter()(piece, int(piece.size()));
}
}

void SetInputLineWriter(InputLineWriter writer)
{
    inputLineWriter() = std::move(writer);
}

bool HasAltMacro(int keyCode)
{
    const ApplicationState &s = App();
    if (keyCode < 0 || keyCode >= MacroSet::KeyCount || s.CurrentMacroSet < 0 || s.CurrentMacroSet >= s.MacroSets.size())
        return false;
    return !s.MacroSets[s.CurrentMacroSet].AltKey[keyCode].isEmpty();
}

bool HasMacro(int keyCode, bool ctrl, bool alt)
{
    const ApplicationState &s = App();
    if (keyCode < 0 || keyCode >= MacroSet::KeyCount || s.CurrentMacroSet < 0 || s.CurrentMacroSet >= s.MacroSets.size())
        return false;
    const MacroSet &set = s.MacroSets[s.CurrentMacroSet];
    return !(ctrl ? set.CTRLkey : alt ? set.AltKey : set.NormKey)[keyCode].isEmpty();
}

bool HandleMacroKey(int keyCode)
{
    ApplicationState &s = App();
    bool ran = false;
    if (keyCode >= 0 && keyCode < MacroSet::KeyCount && s.CurrentMacroSet >= 0 &&
        s.CurrentMacroSet < s.MacroSets.size()) {
        const MacroSet &set = std::as_const(s.MacroSets)[s.CurrentMacroSet];
        // Ctrl wins over Alt; Shift plays no part.
        const MacroSet::KeyGroup &group = s.CtrlDown ? set.CTRLkey : s.AltDown ? set.AltKey : set.NormKey;
        const QString text = group[keyCode];  // a copy: sending may let events change the set
        if (!text.isEmpty()) {
            runMacro(text);
            ran = true;
        }
    }
    if (const char *move = keypadCommand(keyCode)) {
        Globals::SendCommand(QString::fromLatin1(move));
        s.SwallowKeyPress = true;
    }
    return ran;
}

}
