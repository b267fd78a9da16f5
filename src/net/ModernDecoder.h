#pragma once
#include "app/ColourTable.h"
#include "net/EscapeDecoder.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

// The decoding for servers that follow today's conventions: SGR parameters read one by one, every
// other escape sequence consumed up to its own final byte, UTF-8 text. Text in, results out; no I/O.
namespace ModernDecoder {

// A colour an SGR sequence selects: the default, an entry of the 256-colour palette (0 to 7 the ANSI
// colours, 8 to 15 their bright forms) or a true colour.
struct SgrColour {
    enum Kind : quint8 { None, Palette, True } kind = None;
    quint8 index = 0;
    quint32 rgb = 0;  // COLORREF layout
    bool operator==(const SgrColour &) const = default;
};

// The attributes SGR parameters set.
enum SgrAttribute : quint8 {
    Bold = 1, Dim = 2, Italic = 4, Underline = 8, Strike = 16, Reverse = 32,
};

// The state that SGR parameters change; it persists across sequences until reset.
struct Sgr {
    qint8 foreground = -1;  // -1 default, 0 to 7 the ANSI colours, 8 to 15 their bright forms (90 to 97)
    bool bright = false;
    SgrColour extended;    // a foreground from 38 (then foreground is -1)
    SgrColour background;  // 40 to 47, 100 to 107, 48
    quint8 attributes = 0;
    bool operator==(const Sgr &) const = default;
};

// How a state is drawn: colours resolved against the colour table, reverse and dim applied, never a
// foreground that vanishes into its background.
struct Drawn {
    quint32 foreground = 0;
    bool hasBackground = false;
    quint32 background = 0;
    quint8 attributes = 0;  // Bold, Italic, Underline, Strike
};
// The view's own background, under text that sets none.
constexpr quint32 kViewBackground = 0;
Drawn Draw(const Sgr &sgr, const Colours::Table &table);
// The colour of a palette index (16 to 255; 0 to 15 are the table's).
quint32 PaletteColour(int index);

// Applies one SGR parameter text (what lies between "ESC [" and "m").
void ApplySgr(QStringView parameters, Sgr &sgr);

// The colour-table entry for the state. Dark black shows as Grey, so that no text is invisible on
// the black view.
ColourName ColourOf(const Sgr &sgr);

// The escape sequence starting at text[from] (the escape character). A hyperlink (OSC 8) sets link to
// its address, or empties it at the link's end.
EscapeDecoder::Escape DecodeEscape(QStringView text, qsizetype from, Sgr &sgr, QString *link = nullptr);

// Decodes bytes (one character per byte, codes 0 to 255) as UTF-8 onto out. Bytes that are not valid
// UTF-8 become one character each; a sequence cut by the end of the bytes is kept in carry and finished
// by the next call.
void AppendUtf8(QString &carry, QStringView bytes, QString &out);

}
