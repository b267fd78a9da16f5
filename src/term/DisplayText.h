#pragma once
#include "term/OutputModel.h"

#include <QString>
#include <vector>

class Session;

namespace Output {

// The colour and the rest of the style new text takes, as the server's colour codes set them: one per
// session, white and plain until a code comes (the main window sets the white at load).
struct Pen {
    quint32 Colour = 0;
    OutputStyle Style;
};
Pen &PenOf(Session &session);

// The one routine that appends game text to the output view, in the pen of the window's session and
// the output font: its CRs removed, the view trimmed past its limit, the scroll bar following the end.
// It only appends: trigger lines and the input line are the business of whoever hands it the text
// (GameText).
void DisplayText(const QString &text);
// The same for a text that holds no CR, in the pen given. False when there is no frame to show it in.
bool AppendText(const Pen &pen, const QString &text);

// A stretch of a block of text: where it ends in the block, its colour, and the rest of its style as an
// index into the block's styles (0 and no styles: plain).
struct Run {
    qsizetype End;
    quint32 Colour;
    int Style = 0;
};

// A pen's style made one of attributes only, no background and no link.
void SetPlainStyle(OutputStyle &style, quint8 attributes);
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
