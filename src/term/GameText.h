#pragma once
#include <QString>

// Game text on its way to the view, as the dispatcher and the input line's echo hand it on: the lines
// it completes go to the trigger matching first, then the text is appended to the view (DisplayText),
// then the input line is set as new output leaves it.
namespace GameText {
void Show(const QString &text);
}
