#pragma once
#include "app/ColourTable.h"
#include "net/EscapeDecoder.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

// The decoding for servers that follow today's conventions: SGR parameters read one by one, every
// other escape sequence consumed up to its own final byte, UTF-8 text. Text in, results out; no I/O.
namespace ModernDecoder {

// The foreground state that SGR parameters change; it persists across sequences until reset.
struct Sgr {
    qint8 foreground = -1;  // -1 default, 0 to 7 the ANSI colours, 8 to 15 their bright forms (90 to 97)
    bool bright = false;
};

// Applies one SGR parameter text (what lies between "ESC [" and "m").
void ApplySgr(QStringView parameters, Sgr &sgr);

// The colour-table entry for the state. Dark black shows as Grey, so that no text is invisible on
// the black view.
ColourName ColourOf(const Sgr &sgr);

// The escape sequence starting at text[from] (the escape character).
EscapeDecoder::Escape DecodeEscape(QStringView text, qsizetype from, Sgr &sgr);

// Decodes bytes (one character per byte, codes 0 to 255) as UTF-8 onto out. Bytes that are not valid
// UTF-8 become one character each; a sequence cut by the end of the bytes is kept in carry and finished
// by the next call.
void AppendUtf8(QString &carry, QStringView bytes, QString &out);

}
