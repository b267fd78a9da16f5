#pragma once
#include "term/OutputModel.h"

#include <QString>
#include <vector>

namespace Output {

// The one routine that appends game text to the output view, in CurrentColour and the output font:
// its CRs removed, the view trimmed past its limit, the scroll bar following the end. It only appends:
// trigger lines and the input line are the business of whoever hands it the text (GameText).
void DisplayText(const QString &text);
// The same for a text that holds no CR. False when there is no frame to show it in.
bool AppendText(const QString &text);

// A stretch of a block of text: where it ends in the block, its colour, and the rest of its style as an
// index into the block's styles (0 and no styles: plain).
struct Run {
    qsizetype End;
    quint32 Colour;
    int Style = 0;
};

// The style new text takes besides CurrentColour: set by a modern server's codes, plain otherwise.
const OutputStyle &CurrentStyle();
void SetStyle(const OutputStyle &style);
// The same for a style of attributes only, no background and no link.
void SetPlainStyle(quint8 attributes);
// A block of text without CR, each run in its own colour, appended as the runs would be one by one,
// with the window found, the scroll bar told and the view scheduled once for the block.
bool AppendRuns(const QString &text, const std::vector<Run> &runs, const std::vector<OutputStyle> &styles = {});

// A text without its CRs, with where its first and last LF are (-1 when it has none), found in one
// pass. A text without CR is not copied; otherwise the copy is made into `buffer`.
struct Prepared {
    const QString &text;
    qsizetype firstLF = -1;
    qsizetype lastLF = -1;
};
Prepared WithoutCR(const QString &text, QString &buffer);

}
