#pragma once
#include "term/DisplayText.h"

#include <QString>
#include <QStringView>
#include <vector>

class Session;

// Game text on its way to the view, as the dispatcher and the input line's echo hand it on, per
// session (what a line held back or a prompt waiting to be spoken belongs to): the lines
// it completes go to the trigger matching first, then the text is appended to the view (DisplayText),
// then the input line is set as new output leaves it.
namespace GameText {
void Show(Session &session, const QString &text);
// The line break the input line writes after each Enter, so that output goes on on a new line. A
// modern server ends its answers with a line end of its own: there it is written only when the view
// is not at a line start already, or every answer would be double spaced.
void LineBreakAfterSend(Session &session);
// A prompt ended with no line end: the line so far is complete for the triggers; nothing is shown.
// A held line (see Block) is changed by its triggers and shown.
void PromptEnd(Session &session);
// Shows the unfinished line held back, as it is.
void ReleaseHeld(Session &session);

// Text on its way to a screen reader (Announcer) and the speech service (Speech): each line as it
// ends, and a line still open (a prompt) once no more text has followed for PromptWaitMs, when it is
// not the same as the prompt spoken before it. Whatever
// the view shows passes here once; nothing is kept while both are off, and an open line is held only
// up to OpenLineMax characters (a longer one is spoken in pieces).
constexpr int PromptWaitMs = 400;
constexpr qsizetype OpenLineMax = 4096;
void Hear(Session &session, QStringView text);
// A line of its own, not part of the text shown: what a trigger sent, heard command by command as
// the command separator parts it.
void HearLine(const QString &line);
// The open line's length now, for the memory bound.
qsizetype OpenLineLength(Session &session);

// Text gathered a run at a time, each run in the colour of its moment, and shown in one go: the same
// as showing the runs one by one, for the cost of one.
class Block {
public:
    // CRs are dropped here, as the view drops them.
    void Add(QStringView text, quint32 colour, const OutputStyle &style = OutputStyle());
    // Trigger lines, the view and the input line, as Show does; the block is empty again after it.
    // While triggers gag, colour or substitute (Macros::ChangesLines), lines are shown as they say, and
    // an unfinished line is held back until it ends, a prompt ends it, or PromptWaitMs pass.
    void Show(Session &session);

private:
    QString m_text;
    std::vector<Output::Run> m_runs;
    std::vector<OutputStyle> m_styles;  // the runs' styles past the plain one, at index 0
};
}
