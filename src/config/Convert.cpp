/*
 * Turns setting texts into numbers, ports, colours and truth values, and returns no value when a
 * text does not fit, instead of clamping or defaulting. ToNumber is the shared parser: it trims,
 * sends "&H" texts to hexNumber and the rest to decimalNumber. The whole-number conversions round
 * its result first and check the range before narrowing. Colours read their hex digits separately
 * because they need them unsigned.
 */
#include "config/Convert.h"

#include <cmath>

namespace Convert {

// Strips only the space character, so tabs stay, unlike with trimmed(). A text of spaces alone
// becomes empty.
QString TrimSpaces(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b);
}

namespace {
bool isHexDigits(const QString &digits)
{
    // Eight digits are the most that fit 32 bits, so the later toUInt cannot overflow; a bare "&H"
    // is refused here.
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    for (QChar c : digits)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

// "&H" digits: value as the pattern of its width (16 bits up to four digits, else 32 bits).
std::optional<double> hexNumber(const QString &digits)
{
    if (!isHexDigits(digits))
        return std::nullopt;
    const quint32 v = digits.toUInt(nullptr, 16);
    // The digit count decides the sign: "FFFF" is -1, while "0FFFF" has five digits and is 65535.
    if (digits.size() <= 4)
        return double(qint16(quint16(v)));
    return double(qint32(v));
}

std::optional<double> decimalNumber(const QString &t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++digits; }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++digits; }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype exp = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++exp; }
        if (exp == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);  // C locale: "." is the decimal point
    // Catches well-formed numbers too large for a double, such as "1e999".
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
}

std::optional<double> ToNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(u"&H", Qt::CaseInsensitive))
        return hexNumber(t.mid(2));
    return decimalNumber(t);
}

std::optional<qint16> ToInt16(const QString &text)
{
    const auto v = ToNumber(text);
    if (!v)
        return std::nullopt;
    // Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5
    // becomes 4. Rounding comes before the range check, so 32767.5 becomes 32768 and is refused.
    const double r = std::nearbyint(*v);
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return qint16(r);
}

namespace {
std::optional<quint16> port(const QString &text, bool negativeAsPattern)
{
    const auto v = ToNumber(text);
    if (!v)
        return std::nullopt;
    double r = std::nearbyint(*v);
    const QString t = text.trimmed();
    const bool shortHex = t.startsWith(u"&H", Qt::CaseInsensitive) && t.size() <= 6;
    // Ports above 32767 can arrive as negative 16-bit values: "&HC350" reads as -15536, and adding
    // 65536 gives 50000. Up to four hex digits (six characters with "&H") are always mapped back
    // this way; a decimal "-1" becomes 65535 only for ToStoredPort.
    if (r < 0 && r >= -32768.0 && (negativeAsPattern || shortHex))
        r += 65536.0;
    if (r < 1.0 || r > 65535.0)
        return std::nullopt;
    return quint16(r);
}
}

std::optional<quint16> ToPort(const QString &text)
{
    return port(text, false);
}

std::optional<quint16> ToStoredPort(const QString &text)
{
    return port(text, true);
}

std::optional<quint32> ToColour(const QString &text)
{
    const QString t = text.trimmed();
    // Bypasses ToNumber, which would turn "&HA5FF" into -23041 and so set the upper 16 bits of the
    // colour.
    if (t.startsWith(u"&H", Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        if (!isHexDigits(digits))
            return std::nullopt;
        return digits.toUInt(nullptr, 16);
    }
    const auto v = decimalNumber(t);
    if (!v)
        return std::nullopt;
    const double r = std::nearbyint(*v);
    if (r < -2147483648.0 || r > 4294967295.0)
        return std::nullopt;
    // A negative value goes through qint32 first, because converting a negative double straight to
    // unsigned is undefined. -1 becomes FFFFFFFF in hexadecimal.
    return r < 0 ? quint32(qint32(r)) : quint32(r);
}

std::optional<bool> ToBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    const auto v = ToNumber(t);
    if (!v)
        return std::nullopt;
    // Any number but zero counts as true, so "-1" and "0.5" are true and "&H0" is false.
    return *v != 0.0;
}

// Writes no leading zeros; ToColour accepts one to eight digits, so the value reads back
// unchanged.
QString ColourText(quint32 colour)
{
    return QStringLiteral("&H") + QString::number(colour, 16).toUpper();
}

}
