#pragma once
#include "app/MacroSet.h"

#include <QRegularExpression>
#include <QString>

// Wildcard and regular-expression entries: their compiled form, and the captures they hand to actions.
namespace Patterns {

// The kind's name as the editors and the companion file spell it ("Text", "Wildcard",
// "Regular expression"), and back; an unknown name gives nothing.
QString KindName(PatternKind kind);
std::optional<PatternKind> KindFromName(const QString &name);

// The regular expression a wildcard pattern stands for: the whole text, "*" any run (a capture
// group each), "?" one character, everything else literal.
QString WildcardExpression(const QString &wildcard);

// The compiled pattern of a Wildcard or Regex entry (shared: compiling the same text again costs a
// lookup). Check isValid(); errorString() and patternErrorOffset() say what is wrong.
QRegularExpression Compiled(PatternKind kind, const QString &pattern, bool matchCase);

// An action with its captures put in: %0 the whole match, %1 to %9 the groups, %<name> a named
// group, %% a percent sign. A group that took no part gives the empty text; any other "%" stands.
QString ExpandCaptures(const QString &action, const QRegularExpressionMatch &match);

// The text a received line is matched on: without its line end.
inline QStringView LineText(QStringView line)
{
    while (!line.isEmpty() && (line.back() == u'\n' || line.back() == u'\r'))
        line.chop(1);
    return line;
}

}
