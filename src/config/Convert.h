#pragma once
#include <QString>
#include <optional>

// Number and flag conversions of the program's text files and dialogs.
namespace Convert {

// A number as typed: optional spaces, sign, digits with a decimal point and exponent, or "&H" with
// up to eight hexadecimal digits (a 32-bit pattern; four digits or fewer are a 16-bit pattern).
std::optional<double> ToNumber(const QString &text);

// The number rounded to the nearest whole (ties to even) when it fits -32768 to 32767.
std::optional<qint16> ToInt16(const QString &text);

// A TCP port as typed: a number, rounded to the nearest whole, from 1 to 65535. "&H" digits are the
// port's bit pattern, so "&HFFFF" is 65535.
std::optional<quint16> ToPort(const QString &text);

// A port as a MUD list holds it: as ToPort, and -32768 to -1 are read as their 16-bit pattern (65536
// plus the value), which is how ports of 32768 and more were kept in a signed 16-bit field.
std::optional<quint16> ToStoredPort(const QString &text);

// A 32-bit colour: "&H" digits as their bit pattern, otherwise a decimal number.
std::optional<quint32> ToColour(const QString &text);

// "True"/"False" in any case, or a number (0 false, anything else true).
std::optional<bool> ToBool(const QString &text);

inline QString BoolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Upper-case hexadecimal without leading zeros, prefixed "&H" ("&H0" for zero).
QString ColourText(quint32 colour);

// Removes leading and trailing spaces (only spaces).
QString TrimSpaces(const QString &text);

}
