#pragma once
#include "app/ColourTable.h"

#include <QStringView>

#include <algorithm>
#include <QtGlobal>

// ANSI colour sequences: only the foreground colour is kept, from a fixed table of parameter texts.
namespace EscapeDecoder {

// The colour-table entry of a whole parameter text such as "1;32m"; White for anything not in the table.
ColourName ColourFor(QStringView parameters);

// The parameter text that makes us identify ourselves to the game server.
bool IsIdentify(QStringView parameters);

// Where earlier searches for the terminator got to, so that a sequence waiting for its "m" over many
// blocks, or text with no "m" at all, is not searched again from the start each time. Positions are
// indexes into IncomingText.
struct TerminatorCache {
    qsizetype mAt = -1, mScanned = 0;
    qsizetype kAt = -1, kScanned = 0;
    // The text lost its first n characters.
    void Shift(qsizetype n);
};

// The terminator of a sequence starting at from: the first "m" at or after it, or when there is none
// the first "K"; -1 when there is neither. The search does not stop at the end of the sequence.
qsizetype FindTerminator(QStringView text, qsizetype from, TerminatorCache &cache);

// Whether the sequence starting at text[from], with no terminator yet, can still become one of the
// fixed forms: after the character that follows the escape, only digits and ";", no more of them than
// the longest form holds.
bool CanComplete(QStringView text, qsizetype from);

// What one escape sequence comes to.
struct Escape {
    enum class Status { Incomplete, Complete } status = Status::Incomplete;
    qsizetype end = 0;        // one past its last character (Complete)
    bool hasColour = false;   // it selects colour
    ColourName colour = White;
    bool identify = false;    // the server asks who we are
    bool hasLink = false;     // a hyperlink starts or ends (modern servers)
};

// The sequence starting with the escape character at text[from], by the fixed table: the parameter text
// runs from the third character to the terminator. Incomplete (selecting White) when there is no
// terminator yet.
// Inline: the dispatcher calls it for every colour code.
inline Escape Decode(QStringView text, qsizetype from, TerminatorCache &cache)
{
    Escape e;
    e.hasColour = true;
    // The common forms are read in one pass: digits and ";" up to an "m" close by are the sequence,
    // for no "m" can come before that one. Anything else takes the search.
    qsizetype end = -1;
    const qsizetype limit = std::min(text.size(), from + 10);
    for (qsizetype i = from + 1; i < limit; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'm') {
            end = i;
            break;
        }
        if (c == u'K' || (i > from + 1 && c != u';' && (c < u'0' || c > u'9')))
            break;
    }
    if (end < 0)
        end = FindTerminator(text, from, cache);
    if (end < 0)
        return e;
    // The character after the escape (normally "[") is skipped unchecked; the terminator belongs to
    // the parameter text.
    const QStringView parameters = text.sliced(std::min(from + 2, end + 1), std::max<qsizetype>(0, end - from - 1));
    e.status = Escape::Status::Complete;
    e.end = end + 1;
    e.colour = ColourFor(parameters);
    e.identify = parameters.size() == 2 && IsIdentify(parameters);
    return e;
}

}
