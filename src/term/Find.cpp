#include "term/Find.h"

#include "term/OutputModel.h"

#include <QRegularExpression>

namespace {
// An expression that finds a match from `offset` on, skipping empty matches, which nothing can show.
Find::Match forward(const QRegularExpression &re, QStringView text, qint64 offset)
{
    while (offset <= text.size()) {
        const QRegularExpressionMatch m = re.match(text, qsizetype(offset));
        if (!m.hasMatch())
            return {};
        if (m.capturedLength() > 0)
            return {m.capturedStart(), m.capturedLength()};
        offset = m.capturedStart() + 1;
    }
    return {};
}

Find::Match regexNext(QStringView text, const QString &pattern, qint64 from, bool upwards, const Find::Options &o)
{
    QRegularExpression::PatternOptions flags = QRegularExpression::MultilineOption;
    if (!o.MatchCase)
        flags |= QRegularExpression::CaseInsensitiveOption;
    // One compiled expression for repeated finds with the same pattern, as F3 pressed again does.
    static QRegularExpression re;
    // Empty matches cannot be shown: the engine is told to skip them, rather than stepping over them
    // one position at a time through the whole text.
    const QString wanted = QStringLiteral("(*NOTEMPTY)") + pattern;
    if (re.pattern() != wanted || re.patternOptions() != flags) {
        re = QRegularExpression(wanted, flags);
        re.optimize();
    }
    if (!re.isValid())
        return {};
    if (!upwards)
        return forward(re, text, from + 1);
    // No expression engine searches backwards: the stretch before `from` is searched forwards, a
    // growing window at a time, and the last match starting in it is the one.
    qint64 window = 64 * 1024;
    for (qint64 end = from;;) {
        const qint64 begin = qMax<qint64>(0, end - window);
        Find::Match last;
        for (Find::Match m = forward(re, text, begin); m.Found() && m.Position < end;
             m = forward(re, text, m.Position + m.Length))
            last = m;
        if (last.Found() || begin == 0)
            return last;
        end = begin;
        window *= 2;
    }
}
}

namespace Find {

Match Next(QStringView text, const QString &pattern, qint64 from, bool upwards, const Options &options)
{
    if (pattern.isEmpty())
        return {};
    from = qBound<qint64>(-1, from, text.size());
    if (options.RegularExpression)
        return regexNext(text, pattern, from, upwards, options);
    const Qt::CaseSensitivity cs = options.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype at = -1;
    if (upwards) {
        // lastIndexOf takes a negative start as counted from the end: nothing lies before 0.
        if (from > 0)
            at = text.lastIndexOf(pattern, qsizetype(from - 1), cs);
    } else if (from + 1 <= text.size()) {
        at = text.indexOf(pattern, qsizetype(from + 1), cs);
    }
    return at < 0 ? Match{} : Match{at, pattern.size()};
}

Match InModel(const OutputModel &model, const QString &pattern, qint64 from, bool upwards, const Options &options)
{
    const QString text = model.Text();
    Match m = Next(text, pattern, from - model.Start(), upwards, options);
    if (m.Found())
        m.Position += model.Start();
    return m;
}

}
