// Web addresses in game text, against what an address is: in order, apart, inside the text, an http or
// https address with a host, never starting inside a word, holding no space or control character, and
// not ending in a sentence's punctuation.
#include "FuzzSupport.h"

#include "term/Links.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Latin-1 as the fixed decoding reads it, and UTF-16 pairs as the modern one may hand on.
    const QString latin = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString wide = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    for (const QString &text : {latin, wide}) {
        qsizetype after = 0;
        for (const Links::Link &l : Links::FindLinks(text)) {
            if (l.Start < after || l.Length <= 0 || l.Start + l.Length > text.size())
                FuzzSupport::Fail(QStringLiteral("a link out of order or outside the text"));
            after = l.Start + l.Length;
            const QString address = text.mid(l.Start, l.Length);
            if (!Links::MayOpen(address))
                FuzzSupport::Fail(QStringLiteral("a link that may not open: ") + address);
            if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
                !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
                FuzzSupport::Fail(QStringLiteral("a link of another scheme: ") + address);
            if (l.Start > 0 && text[l.Start - 1].isLetterOrNumber())
                FuzzSupport::Fail(QStringLiteral("a link inside a word: ") + address);
            for (const QChar c : address)
                if (c.unicode() <= 0x20 || c.isSpace() || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                    FuzzSupport::Fail(QStringLiteral("a space or control character in a link"));
            if (QStringView(u".,;:!?'").contains(address.back()))
                FuzzSupport::Fail(QStringLiteral("punctuation at a link's end: ") + address);
        }
    }
    return 0;
}
