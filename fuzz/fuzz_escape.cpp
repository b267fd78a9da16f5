// The escape decoder: colours against the plain rules, and a stream decoded as it arrives in pieces
// (the terminator search resuming where it got to) against a plain search at every step.
#include "FuzzSupport.h"

#include "app/ApplicationState.h"
#include "net/EscapeDecoder.h"


namespace {
constexpr QChar ESC(27);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzSupport::Reset();
    ApplicationState &a = App();
    a.ColourTable = Colours::Defaults;
    const unsigned seed = data[0];
    const QString text = QString(ESC) + QString::fromLatin1(FuzzSupport::Bytes(data + 1, size - 1));

    // The parameter text of a short input on its own.
    const QString whole = text.sliced(1);
    if (EscapeDecoder::ColourFor(whole) != FuzzSupport::PlainColour(whole))
        FuzzSupport::Fail(QStringLiteral("colour of \"%1\": %2, expected %3")
                              .arg(whole).arg(int(EscapeDecoder::ColourFor(whole)))
                              .arg(int(FuzzSupport::PlainColour(whole))));

    // As the dispatcher does it: the text arrives in pieces, consumed text leaves the front, and the
    // search for the terminator resumes where it got to. Each decode must agree with a plain search
    // over the text there at that moment: the first "m" after the escape, else the first "K".
    unsigned r = seed * 2654435761u + 7;
    for (qsizetype at = 0; at < text.size();) {
        r = r * 1103515245u + 12345u;
        const qsizetype n = std::min<qsizetype>(seed == 0 ? 1 : 1 + (r >> 16) % 9, text.size() - at);
        a.IncomingText += text.sliced(at, n);
        at += n;
        while (a.IncomingRead < a.IncomingText.size()) {
            const QString &t = a.IncomingText;
            const qsizetype from = a.IncomingRead;
            if (t[from] != ESC) {
                const qsizetype next = t.indexOf(ESC, from);
                a.IncomingRead = next < 0 ? t.size() : next;
                continue;
            }
            qsizetype end = t.indexOf(u'm', from);
            if (end < 0)
                end = t.indexOf(u'K', from);
            const quint32 colour = end < 0 ? a.ColourTable[White]
                                           : a.ColourTable[FuzzSupport::PlainColour(t.mid(from + 2, end - from - 1))];
            const bool done = EscapeDecoder::DecodeEscape();
            if (done != (end >= 0) || a.CurrentColour != colour || a.IncomingRead != (done ? end + 1 : from))
                FuzzSupport::Fail(QStringLiteral("escape at %1 of %2: decoded to %3, expected %4")
                                      .arg(from).arg(t.size()).arg(done ? a.IncomingRead : -1).arg(end));
            if (!done)
                break;
        }
        a.IncomingText.remove(0, a.IncomingRead);
        a.EscapeSearch.Shift(a.IncomingRead);
        a.IncomingRead = 0;
    }
    return 0;
}
