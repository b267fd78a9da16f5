#include "net/ModernDecoder.h"

#include "config/Contrast.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ModernDecoder {

namespace {
constexpr char16_t ESC = 27, BEL = 7;
constexpr qsizetype kMaxLink = 512;

constexpr ColourName kNormal[8] = {Grey, LRed, LGreen, Orange, LBlue, LPurple, LCyan, LGrey};
constexpr ColourName kBright[8] = {Grey, BRed, BGreen, Yellow, BBlue, BPurple, BCyan, White};

bool isParameter(char16_t c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediate(char16_t c) { return c >= 0x20 && c <= 0x2F; }

// The expected length of a UTF-8 sequence from its lead byte, 0 for a byte that cannot lead one.
int sequenceLength(char16_t b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    return 0;
}

// Whether b may stand at position i (1 to 3) of a sequence led by lead: overlong forms, surrogates
// and code points above U+10FFFF are not valid.
bool validContinuation(char16_t lead, int i, char16_t b)
{
    if (b < 0x80 || b > 0xBF)
        return false;
    if (i != 1)
        return true;
    switch (lead) {
    case 0xE0: return b >= 0xA0;
    case 0xED: return b <= 0x9F;
    case 0xF0: return b >= 0x90;
    case 0xF4: return b <= 0x8F;
    default: return true;
    }
}

// Whether none of the eight characters at p is above 0x7F.
Q_ALWAYS_INLINE bool eightAscii(const char16_t *p)
{
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)), _mm_setzero_si128())) == 0xFFFF;
#else
    char16_t any = 0;
    for (int k = 0; k < 8; ++k)
        any |= p[k];
    return any < 0x80;
#endif
}

// The bytes are appended as they are, which grows out as appending does (using the room a dropped front
// left), and then decoded in place from the first one that is not ASCII: UTF-8 never gives more
// characters than it has bytes, and game text is mostly ASCII, left as it was copied.
void decode(QStringView in, QString &out, QString &carry)
{
    const qsizetype n = in.size();
    const qsizetype base = out.size();
    out.append(in);
    const char16_t *p = in.utf16();
    qsizetype i = 0;
    while (i + 8 <= n && eightAscii(p + i))
        i += 8;
    while (i < n && p[i] < 0x80)
        ++i;
    if (i == n)
        return;
    char16_t *const first = reinterpret_cast<char16_t *>(out.data()) + base;
    char16_t *o = first + i;
    while (i < n) {
        while (i + 8 <= n && eightAscii(p + i)) {
            std::copy_n(p + i, 8, o);
            i += 8;
            o += 8;
        }
        if (i == n)
            break;
        const char16_t b = p[i];
        if (b < 0x80) {
            *o++ = b;
            ++i;
            continue;
        }
        const int length = sequenceLength(b);
        int good = 1;
        while (good < length && i + good < n && validContinuation(b, good, p[i + good]))
            ++good;
        if (length > 0 && good < length && i + good == n) {
            carry = in.sliced(i).toString();  // cut by the end of the block
            break;
        }
        if (length == 0 || good < length) {
            *o++ = b;  // not UTF-8: the byte as it is
            ++i;
            continue;
        }
        char32_t cp = b & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (p[i + k] & 0x3F);
        if (cp > 0xFFFF) {
            *o++ = QChar::highSurrogate(cp);
            *o++ = QChar::lowSurrogate(cp);
        } else {
            *o++ = char16_t(cp);
        }
        i += length;
    }
    out.resize(base + (o - first));
}
}

namespace {
constexpr ColourName kBackground[8] = {Black, LRed, LGreen, Orange, LBlue, LPurple, LCyan, LGrey};

// One field of a parameter text: its number (empty reads as 0, anything that is not a number as -1)
// and, when it holds sub-parameters (38:5:n), those too.
struct Field {
    int value = 0;
    QVarLengthArray<int, 6> subs;  // the numbers of a field with ":", its first one included
};

int number(QStringView text)
{
    int v = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = std::min(v * 10 + (c - u'0'), 100000);
    }
    return v;
}

// An extended colour from the numbers after 38 or 48 (5;n or 2;r;g;b), or None when they are not one.
SgrColour extendedColour(const int *v, qsizetype count, qsizetype &used)
{
    SgrColour c;
    used = 0;
    if (count >= 2 && v[0] == 5) {
        used = 2;
        if (v[1] >= 0 && v[1] <= 255) {
            c.kind = SgrColour::Palette;
            c.index = quint8(v[1]);
        }
    } else if (count >= 4 && v[0] == 2) {
        used = 4;
        if (v[1] >= 0 && v[1] <= 255 && v[2] >= 0 && v[2] <= 255 && v[3] >= 0 && v[3] <= 255) {
            c.kind = SgrColour::True;
            c.rgb = RGB(v[1], v[2], v[3]);
        }
    } else {
        used = count > 0 && (v[0] == 5 || v[0] == 2) ? count : std::min<qsizetype>(count, 1);
    }
    return c;
}

void setForeground(Sgr &sgr, const SgrColour &c)
{
    if (c.kind == SgrColour::None)
        return;
    // The first sixteen palette entries are the basic colours, drawn from the colour table.
    if (c.kind == SgrColour::Palette && c.index < 16) {
        sgr.foreground = qint8(c.index);
        sgr.extended = {};
    } else {
        sgr.foreground = -1;
        sgr.extended = c;
    }
}

void setBackground(Sgr &sgr, const SgrColour &c)
{
    if (c.kind != SgrColour::None)
        sgr.background = c;
}

// Written field by field or copied from constants: a temporary built on the stack with byte stores and
// copied in wide ones makes the processor wait at every code.
constexpr Sgr kReset{};
constexpr SgrColour kNoColour{};

Q_ALWAYS_INLINE void applyOne(int v, Sgr &sgr)
{
    // The plain foregrounds and the reset first: most codes are those.
    if (unsigned(v - 30) <= 7) {
        sgr.foreground = qint8(v - 30);
        sgr.extended = kNoColour;
        return;
    }
    switch (v) {
    case 0: sgr = kReset; return;
    case 1: sgr.bright = true; sgr.attributes |= Bold; return;
    case 2: sgr.attributes |= Dim; return;
    case 3: sgr.attributes |= Italic; return;
    case 4: case 21: sgr.attributes |= Underline; return;
    case 7: sgr.attributes |= Reverse; return;
    case 9: sgr.attributes |= Strike; return;
    case 22: sgr.bright = false; sgr.attributes &= quint8(~(Bold | Dim)); return;
    case 23: sgr.attributes &= quint8(~Italic); return;
    case 24: sgr.attributes &= quint8(~Underline); return;
    case 27: sgr.attributes &= quint8(~Reverse); return;
    case 29: sgr.attributes &= quint8(~Strike); return;
    case 39: sgr.foreground = -1; sgr.extended = kNoColour; return;
    case 49: sgr.background = kNoColour; return;
    default: break;
    }
    if (v >= 90 && v <= 97) {
        sgr.foreground = qint8(8 + v - 90);
        sgr.extended = kNoColour;
    } else if (v >= 40 && v <= 47) {
        sgr.background.kind = SgrColour::Palette;
        sgr.background.index = quint8(v - 40);
        sgr.background.rgb = 0;
    } else if (v >= 100 && v <= 107) {
        sgr.background.kind = SgrColour::Palette;
        sgr.background.index = quint8(8 + v - 100);
        sgr.background.rgb = 0;
    }
}

// Contrast::Ratio with the channels' linear values from a table: it is asked for every colour code.
double luminance(quint32 c)
{
    static const auto linear = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[size_t(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return 0.2126 * linear[c & 0xFF] + 0.7152 * linear[(c >> 8) & 0xFF] + 0.0722 * linear[(c >> 16) & 0xFF];
}

double ratio(quint32 a, quint32 b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Contrast::Readable, remembered for the pairs met lately: a flood of 256 or true colours on
// backgrounds of their own meets the same few pairs again and again, and each search takes many powers.
quint32 readable(quint32 colour, quint32 background)
{
    struct Pair {
        quint32 colour, background, readable;
        bool known = false;
    };
    static std::array<Pair, 1024> pairs{};
    Pair &p = pairs[(colour * 0x9E3779B1u ^ background * 0x85EBCA77u) >> 22];
    if (!p.known || p.colour != colour || p.background != background)
        p = {colour, background, Contrast::Readable(colour, background), true};
    return p.readable;
}

quint32 blend(quint32 a, quint32 b, int aParts, int bParts)
{
    const int total = aParts + bParts;
    auto ch = [&](int shift) { return ((int((a >> shift) & 0xFF) * aParts + int((b >> shift) & 0xFF) * bParts) / total) & 0xFF; };
    return RGB(ch(0), ch(8), ch(16));
}
}

namespace {
Q_ALWAYS_INLINE ColourName colourOf(const Sgr &sgr)
{
    if (sgr.foreground < 0)
        return White;
    if (sgr.foreground >= 8)
        return kBright[sgr.foreground - 8];
    return sgr.bright ? kBright[sgr.foreground] : kNormal[sgr.foreground];
}

// Parameters read as numbers (-1 for a field that is none) applied in turn; 38 and 48 take the numbers of
// their colour after them.
Q_ALWAYS_INLINE void applyNumbers(const int *v, qsizetype count, Sgr &sgr)
{
    for (qsizetype k = 0; k < count; ++k) {
        if (v[k] == 38 || v[k] == 48) {
            qsizetype used = 0;
            const SgrColour c = extendedColour(v + k + 1, std::min<qsizetype>(4, count - k - 1), used);
            if (v[k] == 38)
                setForeground(sgr, c);
            else
                setBackground(sgr, c);
            k += used;
        } else {
            applyOne(v[k], sgr);
        }
    }
}
}

void ApplySgr(QStringView parameters, Sgr &sgr)
{
    const qsizetype size = parameters.size();
    const char16_t *p = parameters.utf16();
    if (size > 0 && p[0] >= u'<')
        return;  // a private form
    {
        // The common form, a few numbers and ";": read in one pass. A ":" or many fields go the long way.
        constexpr qsizetype kFew = 16;
        int v[kFew];
        qsizetype count = 0;
        int n = 0;
        bool isNumber = true;
        qsizetype i = 0;
        for (; i < size; ++i) {
            const char16_t c = p[i];
            if (c >= u'0' && c <= u'9') {
                n = std::min(n * 10 + (c - u'0'), 100000);
            } else if (c == u';') {
                if (count == kFew - 1)
                    break;
                v[count++] = isNumber ? n : -1;
                n = 0;
                isNumber = true;
            } else if (c == u':') {
                break;
            } else {
                isNumber = false;
            }
        }
        if (i == size) {
            v[count++] = isNumber ? n : -1;
            applyNumbers(v, count, sgr);
            return;
        }
    }
    if (!parameters.contains(u':')) {
        // Numbers and ";" only, but many of them.
        QVarLengthArray<int, 32> v;
        int n = 0;
        bool isNumber = true;
        for (const QChar ch : parameters) {
            const char16_t c = ch.unicode();
            if (c == u';') {
                v.append(isNumber ? n : -1);
                n = 0;
                isNumber = true;
            } else if (c >= u'0' && c <= u'9') {
                n = std::min(n * 10 + (c - u'0'), 100000);
            } else {
                isNumber = false;
            }
        }
        v.append(isNumber ? n : -1);
        applyNumbers(v.data(), v.size(), sgr);
        return;
    }
    QVarLengthArray<Field, 16> fields;
    for (qsizetype i = 0;;) {
        qsizetype j = parameters.indexOf(u';', i);
        if (j < 0)
            j = parameters.size();
        const QStringView text = parameters.sliced(i, j - i);
        Field f;
        if (text.contains(u':')) {
            for (const QStringView sub : text.tokenize(u':'))
                f.subs.append(number(sub));
            f.value = f.subs.value(0, -1);
        } else {
            f.value = number(text);
        }
        fields.append(f);
        if (j >= parameters.size())
            break;
        i = j + 1;
    }
    for (qsizetype k = 0; k < fields.size(); ++k) {
        const Field &f = fields[k];
        if (!f.subs.isEmpty()) {
            // Sub-parameters: 38:5:n, 38:2:r:g:b, 38:2:space:r:g:b; 4:n the underline's style.
            if ((f.value == 38 || f.value == 48) && f.subs.size() >= 3) {
                QVarLengthArray<int, 6> rest(f.subs.begin() + 1, f.subs.end());
                if (rest[0] == 2 && rest.size() >= 5)
                    rest.remove(1);  // the colour space's field
                qsizetype used = 0;
                const SgrColour c = extendedColour(rest.data(), rest.size(), used);
                if (f.value == 38)
                    setForeground(sgr, c);
                else
                    setBackground(sgr, c);
            } else if (f.value == 4 && f.subs.size() == 2) {
                applyOne(f.subs[1] == 0 ? 24 : 4, sgr);
            }
            continue;
        }
        if (f.value == 38 || f.value == 48) {
            QVarLengthArray<int, 6> rest;
            // A field with sub-parameters is no number here, and is passed over as one.
            for (qsizetype m = k + 1; m < fields.size() && rest.size() < 4; ++m)
                rest.append(fields[m].subs.isEmpty() ? fields[m].value : -1);
            qsizetype used = 0;
            const SgrColour c = extendedColour(rest.data(), rest.size(), used);
            if (f.value == 38)
                setForeground(sgr, c);
            else
                setBackground(sgr, c);
            k += used;
            continue;
        }
        applyOne(f.value, sgr);
    }
}

quint32 PaletteColour(int index)
{
    if (index >= 232)
        return RGB(8 + 10 * (index - 232), 8 + 10 * (index - 232), 8 + 10 * (index - 232));
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int i = std::clamp(index, 16, 231) - 16;
    return RGB(kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]);
}

Drawn Draw(const Sgr &sgr, const Colours::Table &table)
{
    Drawn d;
    if (sgr.extended.kind == SgrColour::True)
        d.foreground = sgr.extended.rgb;
    else if (sgr.extended.kind == SgrColour::Palette)
        d.foreground = PaletteColour(sgr.extended.index);
    else if (sgr.foreground == 0 && !sgr.bright && sgr.background.kind != SgrColour::None)
        d.foreground = table[Black];  // black shows as grey only on the view's own black
    else
        d.foreground = table[ColourOf(sgr)];
    d.hasBackground = sgr.background.kind != SgrColour::None;
    if (sgr.background.kind == SgrColour::True)
        d.background = sgr.background.rgb;
    else if (sgr.background.kind == SgrColour::Palette)
        d.background = sgr.background.index < 8 ? table[kBackground[sgr.background.index]]
            : sgr.background.index < 16             ? table[kBright[sgr.background.index - 8]]
                                                    : PaletteColour(sgr.background.index);
    else
        d.background = kViewBackground;
    if (sgr.attributes & Reverse) {
        std::swap(d.foreground, d.background);
        d.hasBackground = true;
    }
    if (sgr.attributes & Dim)
        d.foreground = blend(d.foreground, d.background, 3, 2);
    // Text in its own background's colour (black on black, reverse of a colour on itself) is drawn in
    // the nearest readable one. A table colour on the view's background is the player's own choice.
    const bool tableOnView = sgr.extended.kind == SgrColour::None && !d.hasBackground;
    if (!tableOnView && ratio(d.foreground, d.background) < 1.25)
        d.foreground = readable(d.foreground, d.background);
    d.attributes = sgr.attributes & (Bold | Italic | Underline | Strike);
    return d;
}

ColourName ColourOf(const Sgr &sgr)
{
    return colourOf(sgr);
}

EscapeDecoder::Escape DecodeEscape(QStringView text, qsizetype from, Sgr &sgr, QString *link)
{
    using EscapeDecoder::Escape;
    Escape e;
    const qsizetype n = text.size();
    qsizetype i = from + 1;
    if (i >= n)
        return e;  // incomplete
    const char16_t kind = text[i].unicode();
    ++i;
    if (kind == u'[') {
        // The commonest codes first: one or two numbers of one or two digits, then "m" ("0", "33",
        // "1;32"). What does not have that form is read below.
        if (i + 2 < n) {
            const char16_t *t = text.utf16();
            auto digit = [&](qsizetype k) { return t[k] >= u'0' && t[k] <= u'9'; };
            int first = -1, second = -1;
            qsizetype k = i;
            if (digit(k)) {
                first = t[k++] - u'0';
                if (k < n && digit(k))
                    first = first * 10 + (t[k++] - u'0');
                if (k + 1 < n && t[k] == u';' && digit(k + 1)) {
                    ++k;
                    second = t[k++] - u'0';
                    if (k < n && digit(k))
                        second = second * 10 + (t[k++] - u'0');
                }
                if (k < n && t[k] == u'm') {
                    // 38 and 48 take the number after them as the start of their colour, which a lone
                    // number never completes: neither changes anything then.
                    if (first != 38 && first != 48) {
                        applyOne(first, sgr);
                        if (second >= 0)
                            applyOne(second, sgr);
                    }
                    e.status = Escape::Status::Complete;
                    e.end = k + 1;
                    e.hasColour = true;
                    e.colour = colourOf(sgr);
                    return e;
                }
            }
        }
        const qsizetype params = i;
        // Numbers and ";" are read as the sequence is scanned: the common colour codes take no second
        // pass. A private form, a ":" or many fields are read by ApplySgr.
        constexpr int kFew = 16;
        int v[kFew];
        int count = 0, number = 0;
        bool isNumber = true;
        bool numbers = i >= n || text[i].unicode() < u'<';
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c >= u'0' && c <= u'9') {
                number = std::min(number * 10 + (c - u'0'), 100000);
            } else if (c == u';') {
                if (count == kFew - 1)
                    numbers = false;
                else
                    v[count++] = isNumber ? number : -1;
                number = 0;
                isNumber = true;
            } else if (isParameter(c)) {
                if (c == u':')
                    numbers = false;
                isNumber = false;
            } else {
                break;
            }
        }
        const qsizetype paramsEnd = i;
        while (i < n && isIntermediate(text[i].unicode()))
            ++i;
        if (i >= n)
            return e;
        const char16_t final = text[i].unicode();
        if (final < 0x40 || final > 0x7E) {
            // Not a sequence after all: what was read is dropped, the character that broke it is kept.
            e.status = Escape::Status::Complete;
            e.end = i;
            return e;
        }
        e.status = Escape::Status::Complete;
        e.end = i + 1;
        const QStringView p = text.sliced(params, paramsEnd - params);
        if (final == u'm' && paramsEnd == i) {
            if (numbers) {
                v[count++] = isNumber ? number : -1;
                applyNumbers(v, count, sgr);
            } else {
                ApplySgr(p, sgr);
            }
            e.hasColour = true;
            e.colour = colourOf(sgr);
        } else if (final == u'K' && p == u"2") {
            e.identify = true;
        }
        return e;
    }
    if (kind == u']' || kind == u'P' || kind == u'X' || kind == u'^' || kind == u'_') {
        // A string (a window title and the like), ended by BEL or ESC \.
        const qsizetype body = i;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c == BEL || (c == ESC && i + 1 < n && text[i + 1] == u'\\')) {
                e.status = Escape::Status::Complete;
                e.end = c == BEL ? i + 1 : i + 2;
                // A hyperlink: "8;parameters;address", an empty address ending it.
                const QStringView s = text.sliced(body, i - body);
                if (kind == u']' && link && s.startsWith(u"8;")) {
                    const qsizetype semi = s.indexOf(u';', 2);
                    if (semi >= 0) {
                        // Each address is held with the text it marks: one too long for an address
                        // marks nothing.
                        const QStringView address = s.sliced(semi + 1);
                        *link = address.size() <= kMaxLink ? address.toString() : QString();
                        e.hasLink = true;
                    }
                }
                return e;
            }
            if (c == ESC) {
                if (i + 1 >= n)
                    return e;
                e.status = Escape::Status::Complete;
                e.end = i;  // another escape ends the string unfinished
                return e;
            }
        }
        return e;
    }
    // A two-character escape, maybe with intermediates: ESC ( B, ESC 7, ESC =.
    --i;
    while (i < n && isIntermediate(text[i].unicode()))
        ++i;
    if (i >= n)
        return e;
    const char16_t final = text[i].unicode();
    e.status = Escape::Status::Complete;
    e.end = final >= 0x30 && final <= 0x7E ? i + 1 : i;
    return e;
}

void AppendUtf8(QString &carry, QStringView bytes, QString &out)
{
    if (carry.isEmpty()) {
        decode(bytes, out, carry);
        return;
    }
    QString joined = carry;
    joined += bytes;
    carry.clear();
    decode(joined, out, carry);
}

}
