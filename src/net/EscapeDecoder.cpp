#include "net/EscapeDecoder.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace EscapeDecoder {

namespace {
struct Entry {
    const char *text;
    ColourName colour;
};

// The fixed forms of select-graphic-rendition we know: 0 resets, 1 brightens, 5 (blink) is ignored.
constexpr Entry kTable[] = {
    {"0m", White},
    {"30m", Black}, {"0;30m", Black}, {"0;0;30m", Black}, {"0;5;30m", Black},
    {"0;31m", LRed}, {"0;0;31m", LRed}, {"0;5;31m", LRed},
    {"0;32m", LGreen}, {"0;0;32m", LGreen}, {"0;5;32m", LGreen},
    {"0;33m", Orange}, {"0;0;33m", Orange}, {"0;5;33m", Orange},
    {"0;34m", LBlue}, {"0;0;34m", LBlue}, {"0;5;34m", LBlue},
    {"0;35m", LPurple}, {"0;0;35m", LPurple}, {"0;5;35m", LPurple},
    {"0;36m", LCyan}, {"0;0;36m", LCyan}, {"0;5;36m", LCyan},
    {"0;37m", LGrey}, {"0;0;37m", LGrey}, {"0;5;37m", LGrey},
    {"0;1;30m", Grey}, {"1;5;30m", Grey},
    {"1;31m", BRed}, {"0;1;31m", BRed}, {"1;5;31m", BRed},
    {"1;32m", BGreen}, {"0;1;32m", BGreen}, {"1;5;32m", BGreen},
    {"1;33m", Yellow}, {"0;1;33m", Yellow}, {"1;5;33m", Yellow},
    {"1;34m", BBlue}, {"0;1;34m", BBlue}, {"1;5;34m", BBlue},
    {"1;35m", BPurple}, {"0;1;35m", BPurple}, {"1;5;35m", BPurple},
    {"1;36m", BCyan}, {"0;1;36m", BCyan}, {"1;5;36m", BCyan},
    {"1;37m", White}, {"0;1;37m", White}, {"1;5;37m", White},
};
constexpr qsizetype kLongest = 7;

// Texts of up to eight ASCII characters packed into one number, so a lookup is a binary search
// over integers.
quint64 pack(const char *s)
{
    quint64 key = 0;
    for (int i = 0; s[i]; ++i)
        key |= quint64(quint8(s[i])) << (8 * i);
    return key;
}

// Open addressing over the packed keys: a lookup is a multiply, a shift and one or two compares.
class Lookup {
public:
    Lookup()
    {
        for (const Entry &e : kTable) {
            const quint64 key = pack(e.text);
            size_t i = slot(key);
            while (m_keys[i])
                i = (i + 1) % kSlots;
            m_keys[i] = key;
            m_colours[i] = e.colour;
        }
    }
    ColourName find(quint64 key) const
    {
        for (size_t i = slot(key); m_keys[i]; i = (i + 1) % kSlots)
            if (m_keys[i] == key)
                return m_colours[i];
        return White;
    }

private:
    static constexpr size_t kSlots = 256;  // well over the table's size, so chains stay short
    static size_t slot(quint64 key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 56); }
    std::array<quint64, kSlots> m_keys{};
    std::array<ColourName, kSlots> m_colours{};
};

const Lookup kLookup;

qsizetype findFrom(QStringView text, char16_t c, qsizetype from, qsizetype &at, qsizetype &scanned)
{
    if (at >= from) {
        if (at < text.size() && text[at] == c)
            return at;  // still the first one at or after from: nothing before it was searched over
        scanned = from;  // the text was replaced behind our back: search again
    }
    qsizetype start = std::max(from, scanned);
    if (start > text.size())
        start = from;
    at = text.indexOf(QChar(c), start);
    scanned = at >= 0 ? at + 1 : text.size();
    return at;
}
}

ColourName ColourFor(QStringView parameters)
{
    if (parameters.size() > kLongest || parameters.isEmpty())
        return White;
    quint64 key = 0;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const char16_t c = parameters[i].unicode();
        if (c == 0 || c > 0x7F)
            return White;
        key |= quint64(c) << (8 * i);
    }
    return kLookup.find(key);
}

bool CanComplete(QStringView text, qsizetype from)
{
    const qsizetype first = from + 2;  // the character after the escape is not looked at
    if (text.size() - first >= kLongest)
        return false;  // even the longest form would have its terminator by now
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u';' && (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

bool IsIdentify(QStringView parameters)
{
    return parameters == u"2K";
}

void TerminatorCache::Shift(qsizetype n)
{
    mAt = mAt >= n ? mAt - n : -1;
    kAt = kAt >= n ? kAt - n : -1;
    mScanned = std::max<qsizetype>(0, mScanned - n);
    kScanned = std::max<qsizetype>(0, kScanned - n);
}

qsizetype FindTerminator(QStringView text, qsizetype from, TerminatorCache &cache)
{
    const qsizetype m = findFrom(text, u'm', from, cache.mAt, cache.mScanned);
    if (m >= 0)
        return m;
    return findFrom(text, u'K', from, cache.kAt, cache.kScanned);
}

}
