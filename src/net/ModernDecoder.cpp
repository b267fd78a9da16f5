#include "net/ModernDecoder.h"

namespace ModernDecoder {

namespace {
constexpr char16_t ESC = 27, BEL = 7;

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

void decode(QStringView in, QString &out, QString &carry)
{
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t b = in[i].unicode();
        if (b < 0x80) {
            qsizetype j = i + 1;
            while (j < n && in[j].unicode() < 0x80)
                ++j;
            out.append(in.sliced(i, j - i));
            i = j;
            continue;
        }
        const int length = sequenceLength(b);
        int good = 1;
        while (good < length && i + good < n && validContinuation(b, good, in[i + good].unicode()))
            ++good;
        if (length > 0 && good < length && i + good == n) {
            carry = in.sliced(i).toString();  // cut by the end of the block
            return;
        }
        if (length == 0 || good < length) {
            out.append(QChar(b));  // not UTF-8: the byte as it is
            ++i;
            continue;
        }
        char32_t cp = b & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (in[i + k].unicode() & 0x3F);
        if (cp > 0xFFFF) {
            out.append(QChar::highSurrogate(cp));
            out.append(QChar::lowSurrogate(cp));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += length;
    }
}
}

void ApplySgr(QStringView parameters, Sgr &sgr)
{
    if (!parameters.isEmpty() && parameters[0].unicode() >= u'<')
        return;  // a private form
    qsizetype skip = 0;  // fields of an extended colour still to pass over
    bool afterExtended = false;  // the 5 or 2 after 38 or 48 comes next
    const qsizetype n = parameters.size();
    // One pass: each field's number is read as it is scanned (empty reads as 0, anything that is not
    // a number as -1), with whether it holds a sub-parameter.
    for (qsizetype i = 0;; ++i) {
        int v = 0;
        bool colon = false;
        qsizetype j = i;
        for (; j < n; ++j) {
            const char16_t c = parameters[j].unicode();
            if (c == u';')
                break;
            colon = colon || c == u':';
            if (v >= 0)
                v = c >= u'0' && c <= u'9' ? std::min(v * 10 + (c - u'0'), 100000) : -1;
        }
        if (afterExtended) {
            afterExtended = false;
            skip = v == 5 ? 1 : v == 2 ? 3 : 0;
        } else if (skip > 0) {
            --skip;
        } else if (colon) {
            // an extended colour written with sub-parameters
        } else if (v == 0) {
            sgr = Sgr{};
        } else if (v == 1) {
            sgr.bright = true;
        } else if (v == 22) {
            sgr.bright = false;
        } else if (v >= 30 && v <= 37) {
            sgr.foreground = qint8(v - 30);
        } else if (v == 39) {
            sgr.foreground = -1;
        } else if (v >= 90 && v <= 97) {
            sgr.foreground = qint8(8 + v - 90);
        } else if (v == 38 || v == 48) {
            afterExtended = true;
        }
        if (j >= n)
            break;
        i = j;
    }
}

ColourName ColourOf(const Sgr &sgr)
{
    if (sgr.foreground < 0)
        return White;
    if (sgr.foreground >= 8)
        return kBright[sgr.foreground - 8];
    return sgr.bright ? kBright[sgr.foreground] : kNormal[sgr.foreground];
}

EscapeDecoder::Escape DecodeEscape(QStringView text, qsizetype from, Sgr &sgr)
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
        const qsizetype params = i;
        while (i < n && isParameter(text[i].unicode()))
            ++i;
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
            ApplySgr(p, sgr);
            e.hasColour = true;
            e.colour = ColourOf(sgr);
        } else if (final == u'K' && p == u"2") {
            e.identify = true;
        }
        return e;
    }
    if (kind == u']' || kind == u'P' || kind == u'X' || kind == u'^' || kind == u'_') {
        // A string (a window title and the like), ended by BEL or ESC \.
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c == BEL) {
                e.status = Escape::Status::Complete;
                e.end = i + 1;
                return e;
            }
            if (c == ESC) {
                if (i + 1 >= n)
                    return e;
                e.status = Escape::Status::Complete;
                e.end = text[i + 1] == u'\\' ? i + 2 : i;  // another escape ends the string unfinished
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
