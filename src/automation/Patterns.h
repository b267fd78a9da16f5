#pragma once
#include "app/MacroSet.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

// Wildcard and regular-expression entries: their compiled form (PCRE2, compiled to machine code where
// the platform allows), and the captures they hand to actions. A match is bounded: a pattern that
// backtracks without end (such as "(a+)+$" on a long line) stops at a fixed budget and reports it.
namespace Patterns {

// The kind's name as the editors and the companion file spell it ("Text", "Wildcard",
// "Regular expression"), and back; an unknown name gives nothing.
QString KindName(PatternKind kind);
std::optional<PatternKind> KindFromName(const QString &name);

// The regular expression a wildcard pattern stands for: the whole text, "*" any run (a capture
// group each), "?" one character, everything else literal.
QString WildcardExpression(const QString &wildcard);

struct Code;

// What one match took: the subject and, per group, where it starts and ends (-1 when the group took
// no part).
struct Captures {
    QStringView Subject;
    std::vector<qsizetype> Spans;  // start and end of group 0, then of group 1...
    std::shared_ptr<const Code> From;

    qsizetype Start(int group) const { return size_t(2 * group) < Spans.size() ? Spans[size_t(2 * group)] : -1; }
    qsizetype End(int group) const { return size_t(2 * group + 1) < Spans.size() ? Spans[size_t(2 * group + 1)] : -1; }
    QString Captured(int group) const;
    // -1 when the expression has no group of that name.
    int GroupNumber(const QString &name) const;
};

enum class Result { NoMatch, Match, Failed };

class Pattern {
public:
    bool IsValid() const { return m_code != nullptr; }
    // PCRE2's words for what is wrong, and the position (in the pattern as written) it points at.
    QString ErrorMessage() const { return m_error; }
    qsizetype ErrorOffset() const { return m_offset; }
    // Failed: the match ran out of its budget (or another match error); the subject is not matched.
    Result Match(QStringView subject, Captures *captures = nullptr) const;

private:
    friend Pattern Compiled(PatternKind kind, const QString &pattern, bool matchCase);
    std::shared_ptr<const Code> m_code;
    QString m_error;
    qsizetype m_offset = -1;
};

// The compiled pattern of a Wildcard or Regex entry (shared: compiling the same text again costs a
// lookup).
Pattern Compiled(PatternKind kind, const QString &pattern, bool matchCase);

// The budget of one match, in PCRE2's units: enough for any pattern players write, small enough that a
// runaway one stops in milliseconds.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;

// An action with its captures put in: %0 the whole match, %1 to %9 the groups, %<name> a named
// group, %% a percent sign. A group that took no part gives the empty text; any other "%" stands.
QString ExpandCaptures(const QString &action, const Captures &match);

// The text a received line is matched on: without its line end.
inline QStringView LineText(QStringView line)
{
    while (!line.isEmpty() && (line.back() == u'\n' || line.back() == u'\r'))
        line.chop(1);
    return line;
}

}

namespace Patterns {
// What an entry being edited would do with a sample line, in words for the editor's "Test" box:
// whether it fires (a trigger: the text occurs in the line, or the pattern matches; an alias: the line
// begins with the text, or the pattern matches), what it captured, and what it would send. An invalid
// expression gives PCRE2's message and the position.
QString TestDescription(PatternKind kind, const QString &pattern, bool matchCase, const QString &action,
                        const QString &sample, bool alias);
// PCRE2's message for an invalid pattern, with its position ("missing closing parenthesis at
// position 10"); empty when the pattern compiles or is plain text.
QString PatternError(PatternKind kind, const QString &pattern, bool matchCase);
}
