// The escape decoder in both decodings, against plain readings of their rules. The fixed table: colours,
// and a stream decoded as it arrives in pieces (the terminator search resuming where it got to) against a
// plain search at every step. The modern one: sequence ends, SGR colours kept across sequences, and a
// sequence cut anywhere before its end waiting for the rest.
#include "FuzzSupport.h"

#include "app/ApplicationState.h"
#include "net/EscapeDecoder.h"
#include "net/Session.h"
#include "net/ModernDecoder.h"
#include "net/StreamState.h"

using EscapeDecoder::Escape;

namespace {
constexpr char16_t ESC = 27, BEL = 7;

// Cut sizes from the seed: one character at a time for 0, else 1 to 9.
struct Cuts {
    unsigned seed, r;
    explicit Cuts(unsigned s) : seed(s), r(s * 2654435761u + 7) {}
    qsizetype next()
    {
        r = r * 1103515245u + 12345u;
        return seed == 0 ? 1 : 1 + (r >> 16) % 9;
    }
    bool coin()
    {
        r = r * 1103515245u + 12345u;
        return (r >> 20) & 1;
    }
};

QString describe(const Escape &e)
{
    return QStringLiteral("%1 end %2 colour %3/%4 identify %5")
        .arg(e.status == Escape::Status::Complete ? u"complete" : u"incomplete")
        .arg(e.end).arg(e.hasColour).arg(int(e.colour)).arg(e.identify);
}

bool same(const Escape &a, const Escape &b)
{
    if (a.status != b.status || a.hasColour != b.hasColour || (a.hasColour && a.colour != b.colour))
        return false;
    return a.status == Escape::Status::Incomplete || (a.end == b.end && a.identify == b.identify);
}

void fixedTable(const QString &text, Cuts cuts)
{
    // The parameter text of a short input on its own.
    const QString whole = text.sliced(1);
    if (EscapeDecoder::ColourFor(whole) != FuzzSupport::PlainColour(whole))
        FuzzSupport::Fail(QStringLiteral("colour of \"%1\": %2, expected %3")
                              .arg(whole).arg(int(EscapeDecoder::ColourFor(whole)))
                              .arg(int(FuzzSupport::PlainColour(whole))));

    // As the dispatcher does it: the text arrives in pieces, consumed text leaves the front, and the
    // search for the terminator resumes where it got to; a sequence that waited too long loses its
    // escape character. Each decode must agree with a plain search over the text there at that moment:
    // the first "m" after the escape, else the first "K".
    StreamState &a = Sessions::Current().Stream();
    QString t;
    qsizetype read = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype n = std::min(cuts.next(), text.size() - at);
        t += text.sliced(at, n);
        at += n;
        while (read < t.size()) {
            if (t[read] != QChar(ESC)) {
                const qsizetype next = t.indexOf(QChar(ESC), read);
                read = next < 0 ? t.size() : next;
                continue;
            }
            qsizetype end = t.indexOf(u'm', read);
            if (end < 0)
                end = t.indexOf(u'K', read);
            Escape expected;
            expected.hasColour = true;
            if (end >= 0) {
                const QString parameters = t.mid(read + 2, end - read - 1);
                expected.status = Escape::Status::Complete;
                expected.end = end + 1;
                expected.colour = FuzzSupport::PlainColour(parameters);
                expected.identify = parameters == u"2K";
            }
            const Escape e = EscapeDecoder::Decode(t, read, a.EscapeSearch);
            if (!same(e, expected))
                FuzzSupport::Fail(QStringLiteral("escape at %1 of %2: %3, expected %4")
                                      .arg(read).arg(t.size()).arg(describe(e), describe(expected)));
            if (e.status == Escape::Status::Complete)
                read = e.end;
            else if (cuts.coin())
                ++read;  // waited too long
            else
                break;
        }
        if (cuts.coin()) {
            t.remove(0, read);
            a.EscapeSearch.Shift(read);
            read = 0;
        }
    }
}

// The modern rules, plainly.
struct Colour {
    int foreground = -1;  // 0 to 7, 8 to 15 for the bright forms, -1 the default
    bool bright = false;
};

ColourName colourOf(const Colour &c)
{
    static const ColourName normal[8] = {Grey, LRed, LGreen, Orange, LBlue, LPurple, LCyan, LGrey};
    static const ColourName bright[8] = {Grey, BRed, BGreen, Yellow, BBlue, BPurple, BCyan, White};
    if (c.foreground < 0)
        return White;
    if (c.foreground >= 8)
        return bright[c.foreground - 8];
    return c.bright ? bright[c.foreground] : normal[c.foreground];
}

// A field's number; -1 when it is not one (an empty field is 0).
long number(const QString &field)
{
    long v = 0;
    for (QChar c : field) {
        if (!c.isDigit() || c.unicode() > '9')
            return -1;
        v = std::min(v * 10 + (c.unicode() - '0'), 1000000L);
    }
    return v;
}

void applySgr(const QString &parameters, Colour &c)
{
    if (!parameters.isEmpty() && QStringLiteral("<=>?").contains(parameters[0]))
        return;
    const QStringList fields = parameters.split(u';');
    // An extended foreground: the first sixteen palette entries are the basic colours, any other
    // palette entry or true colour is none of the table's.
    auto extended = [&](long index) {
        if (index >= 0 && index <= 255)
            c.foreground = index < 16 ? int(index) : -1;
    };
    auto isByte = [](long v) { return v >= 0 && v <= 255; };
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].contains(u':')) {
            QList<long> subs;
            for (const QString &s : fields[i].split(u':'))
                subs << number(s);
            if (subs.size() >= 3 && subs[0] == 38 && subs[1] == 5)
                extended(subs[2]);
            else if (subs[0] == 38 && subs[1] == 2 && subs.size() >= 5) {
                const qsizetype at = subs.size() >= 6 ? 3 : 2;
                if (isByte(subs[at]) && isByte(subs[at + 1]) && isByte(subs[at + 2]))
                    c.foreground = -1;
            }
            continue;
        }
        const long v = number(fields[i]);
        if (v == 0)
            c = Colour{};
        else if (v == 1)
            c.bright = true;
        else if (v == 22)
            c.bright = false;
        else if (v >= 30 && v <= 37)
            c.foreground = int(v - 30);
        else if (v == 39)
            c.foreground = -1;
        else if (v >= 90 && v <= 97)
            c.foreground = int(v - 90 + 8);
        else if (v == 38 || v == 48) {
            // 38;5;n and 38;2;r;g;b: the colour's own fields are not parameters of their own.
            auto field = [&](qsizetype at) { return at < fields.size() ? number(fields[at]) : -2; };
            const long form = field(i + 1);
            if (v == 38 && form == 5 && i + 2 < fields.size())
                extended(field(i + 2));
            if (v == 38 && form == 2 && i + 4 < fields.size() && isByte(field(i + 2)) && isByte(field(i + 3)) && isByte(field(i + 4)))
                c.foreground = -1;
            i += 1 + (form == 5 ? 1 : form == 2 ? 3 : 0);
        }
    }
}

bool inRange(QChar c, char16_t low, char16_t high)
{
    return c.unicode() >= low && c.unicode() <= high;
}

Escape modernReference(const QString &t, qsizetype from, Colour &colour)
{
    Escape e;
    auto complete = [&](qsizetype end) {
        e.status = Escape::Status::Complete;
        e.end = end;
        return e;
    };
    qsizetype i = from + 1;
    if (i >= t.size())
        return e;
    const QChar kind = t[i++];
    if (kind == u'[') {
        const qsizetype start = i;
        while (i < t.size() && inRange(t[i], 0x30, 0x3F))
            ++i;
        const QString parameters = t.sliced(start, i - start);
        const qsizetype afterParameters = i;
        while (i < t.size() && inRange(t[i], 0x20, 0x2F))
            ++i;
        if (i >= t.size())
            return e;
        if (!inRange(t[i], 0x40, 0x7E))
            return complete(i);
        if (t[i] == u'm' && i == afterParameters) {
            applySgr(parameters, colour);
            e.hasColour = true;
            e.colour = colourOf(colour);
        }
        e.identify = t[i] == u'K' && parameters == u"2";
        return complete(i + 1);
    }
    if (QStringLiteral("]PX^_").contains(kind)) {
        for (; i < t.size(); ++i) {
            if (t[i] == QChar(BEL))
                return complete(i + 1);
            if (t[i] == QChar(ESC)) {
                if (i + 1 >= t.size())
                    return e;
                return complete(t[i + 1] == u'\\' ? i + 2 : i);
            }
        }
        return e;
    }
    --i;
    while (i < t.size() && inRange(t[i], 0x20, 0x2F))
        ++i;
    if (i >= t.size())
        return e;
    return complete(inRange(t[i], 0x30, 0x7E) ? i + 1 : i);
}

void modern(const QString &t)
{
    ModernDecoder::Sgr sgr;
    Colour colour;
    for (qsizetype read = 0; read < t.size();) {
        if (t[read] != QChar(ESC)) {
            const qsizetype next = t.indexOf(QChar(ESC), read);
            read = next < 0 ? t.size() : next;
            continue;
        }
        const ModernDecoder::Sgr before = sgr;
        const Escape expected = modernReference(t, read, colour);
        const Escape e = ModernDecoder::DecodeEscape(t, read, sgr);
        if (!same(e, expected) || ModernDecoder::ColourOf(sgr) != colourOf(colour))
            FuzzSupport::Fail(QStringLiteral("modern escape at %1 of %2: %3, expected %4")
                                  .arg(read).arg(t.size()).arg(describe(e), describe(expected)));
        if (e.status != Escape::Status::Complete) {
            ++read;  // waited too long
            continue;
        }
        // Cut before the character that ends it, it waits and changes nothing.
        for (qsizetype cut = read + 1; cut < e.end; cut += cut - read > 64 ? (cut - read) / 8 : 1) {
            ModernDecoder::Sgr s = before;
            const Escape part = ModernDecoder::DecodeEscape(QStringView(t).first(cut), read, s);
            if (part.status != Escape::Status::Incomplete || s.foreground != before.foreground ||
                s.bright != before.bright)
                FuzzSupport::Fail(QStringLiteral("modern escape at %1 cut at %2 of %3: %4")
                                      .arg(read).arg(cut).arg(e.end).arg(describe(part)));
        }
        read = e.end;
    }
}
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
    // The first byte: the decoding, and the seed of the cuts. The rest: one character per byte.
    const QString text = QString(QChar(ESC)) + QString::fromLatin1(FuzzSupport::Bytes(data + 1, size - 1));
    if (data[0] & 1)
        modern(text);
    else
        fixedTable(text, Cuts(data[0] >> 1));
    return 0;
}
