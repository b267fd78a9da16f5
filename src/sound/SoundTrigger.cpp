#include "sound/SoundTrigger.h"

#include <cmath>
#include <limits>

namespace SoundTrigger {

namespace {
// A parameter value that reads as a number, rounded; values out of the field's range are ignored
// like any other text that is not a number.
template <class Int>
void readNumber(const QString &value, Int &field)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return;
    const double r = std::round(d);
    if (r < double(std::numeric_limits<Int>::min()) || r > double(std::numeric_limits<Int>::max()))
        return;
    field = Int(r);
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}
}

Trigger Parse(QStringView text)
{
    Trigger t;
    const bool music = text.startsWith(u"!!MUSIC");
    if (!music && !text.startsWith(u"!!SOUND"))
        return t;

    // The eighth character is taken to be "(" unchecked; the trigger ends at the first ")" after it.
    const QStringView window = text.first(std::min(text.size(), kMaxLength));
    const qsizetype close = window.size() > 8 ? window.indexOf(u')', 8) : -1;
    if (close < 0) {
        t.status = text.size() < kMaxLength ? Status::Incomplete : Status::NotTrigger;
        return t;
    }

    const QStringView body = text.sliced(8, close - 8);
    qsizetype nameEnd = body.indexOf(u' ');
    if (nameEnd < 0)
        nameEnd = body.size();
    t.fileName = body.first(nameEnd).toString();

    for (qsizetype i = nameEnd; i < body.size();) {
        if (body[i] == u' ') {
            ++i;
            continue;
        }
        qsizetype j = body.indexOf(u' ', i);
        if (j < 0)
            j = body.size();
        const QStringView token = body.sliced(i, j - i);
        i = j;
        const QChar key = token[0];
        if (key != u'V' && key != u'L' && key != u'P' && key != u'T' && key != u'U')
            continue;
        QString value = token.sliced(1).toString();
        value.remove(u'=');
        if (key == u'V')
            readNumber(value, t.volume);
        else if (key == u'P')
            readNumber(value, t.priority);
        else if (key == u'U')
            t.url = value;
        else if (key == u'T')
            t.type = value;
        // L (loops) is accepted and ignored: every sound plays once.
    }

    qsizetype end = close + 1;
    while (end < text.size() && isLineEnd(text[end]))
        ++end;
    t.length = end;
    t.lineBreak = end > close + 1;

    t.music = music || text.first(close + 1).contains(u".mid");
    const QString extension = t.music ? QStringLiteral(".mid") : QStringLiteral(".wav");
    if (!t.fileName.contains(extension))
        t.fileName += extension;
    if (!t.url.isEmpty() && !t.url.contains(extension))
        t.url += extension;
    t.status = Status::Complete;
    return t;
}

}
