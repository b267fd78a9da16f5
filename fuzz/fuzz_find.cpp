// Finding in the scroll-back, against a plain reading of what a match is: inside the text, on the
// asked side of the start, the nearest one there, the pattern itself (in any case unless asked),
// and for an expression the match the engine finds anchored at that place.
#include "FuzzSupport.h"

#include "term/Find.h"

#include <QRegularExpression>

namespace {
bool plainAt(QStringView text, qsizetype at, QStringView pattern, Qt::CaseSensitivity cs)
{
    return at + pattern.size() <= text.size() && text.sliced(at, pattern.size()).compare(pattern, cs) == 0;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const bool upwards = data[0] & 1, matchCase = data[0] & 2, regex = data[0] & 4;
    const size_t patternLength = qMin<size_t>(data[1] % 16, size - 3);
    const QString pattern = QString::fromLatin1(reinterpret_cast<const char *>(data) + 3, qsizetype(patternLength));
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data) + 3 + patternLength,
                                             qsizetype(size - 3 - patternLength));
    // -1 to one past the end: every start the bar can ask for.
    const qint64 from = qint64(data[2]) * (text.size() + 2) / 256 - 1;
    const Find::Match m = Find::Next(text, pattern, from, upwards, Find::Options{matchCase, regex});
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;

    if (m.Found()) {
        if (m.Length <= 0 || m.Position < 0 || m.Position + m.Length > text.size())
            FuzzSupport::Fail(QStringLiteral("a match outside the text"));
        if (upwards ? m.Position >= from : m.Position <= from)
            FuzzSupport::Fail(QStringLiteral("a match on the wrong side of the start"));
    }
    if (pattern.isEmpty()) {
        if (m.Found())
            FuzzSupport::Fail(QStringLiteral("an empty pattern found something"));
        return 0;
    }
    if (!regex) {
        // The nearest place on that side where the pattern stands.
        qint64 nearest = -1;
        if (upwards) {
            for (qint64 at = qMin<qint64>(from - 1, text.size()); at >= 0 && nearest < 0; --at)
                if (plainAt(text, at, pattern, cs))
                    nearest = at;
        } else {
            for (qint64 at = from + 1; at < text.size() && nearest < 0; ++at)
                if (plainAt(text, at, pattern, cs))
                    nearest = at;
        }
        if (m.Position != nearest || (m.Found() && m.Length != pattern.size()))
            FuzzSupport::Fail(QStringLiteral("plain: found %1, nearest %2").arg(m.Position).arg(nearest));
        return 0;
    }
    if (m.Found()) {
        QRegularExpression::PatternOptions o = QRegularExpression::MultilineOption;
        if (!matchCase)
            o |= QRegularExpression::CaseInsensitiveOption;
        const QRegularExpression re(pattern, o);
        if (!re.isValid())
            FuzzSupport::Fail(QStringLiteral("regex: a match from an invalid expression"));
        if (pattern.contains(QLatin1String("\\K"))) {
            // \K moves the reported start past where the engine began: some earlier start must
            // report exactly this match.
            const QRegularExpression notEmpty(QStringLiteral("(*NOTEMPTY)") + pattern, o);
            bool reported = false;
            for (qint64 begin = m.Position; begin >= 0 && !reported; --begin) {
                const QRegularExpressionMatch at = notEmpty.match(
                    text, qsizetype(begin), QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
                reported = at.hasMatch() && at.capturedStart() == m.Position && at.capturedLength() == m.Length;
            }
            if (!reported)
                FuzzSupport::Fail(QStringLiteral("regex: no start reports the match found"));
            return 0;
        }
        const QRegularExpressionMatch at =
            re.match(text, qsizetype(m.Position), QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!at.hasMatch())
            FuzzSupport::Fail(QStringLiteral("regex: no match where one was found"));
        if (at.capturedLength() > 0 && at.capturedLength() != m.Length)
            FuzzSupport::Fail(QStringLiteral("regex: another length where one was found"));
    }
    return 0;
}
