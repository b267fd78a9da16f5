#pragma once
#include <QColor>
#include <QtGlobal>
#include <array>

// Seventeen colours in COLORREF layout (red in the low byte), in this fixed order.
enum ColourName : int {
    Black, Grey, LGrey, LRed, BRed, LGreen, BGreen, Yellow, Orange,
    LBlue, BBlue, LPurple, BPurple, LCyan, BCyan, White, Default,
    ColourCount
};

constexpr quint32 RGB(int r, int g, int b)
{
    return quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16);
}

namespace Colours {
inline QColor ToQColor(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

using Table = std::array<quint32, ColourCount>;

// The key of each entry in client.cfg, in table order.
extern const std::array<const char *, ColourCount> Keys;
// The built-in value of each entry.
extern const Table Defaults;
}
