// The dispatcher with the sound-trigger parser: a stream handed over in one block against a plain
// reading of the same rules. Compared: every character that reaches the view with the colour it is
// shown in, what is left waiting, and where the dispatch leaves the line-start flag and the colour.
// What reaches the view is caught at DisplayText, the dispatcher's one way out; the play routines
// give nothing to observe yet, so a consumed trigger shows only as text that does not arrive.
#include "FuzzSupport.h"

#include "app/ApplicationState.h"
#include "net/Incoming.h"
#include "term/DisplayText.h"

#include <vector>

namespace {
constexpr char16_t CR = 13, LF = 10, ESC = 27;
constexpr qsizetype kTriggerWindow = 1024;

struct Shown {
    char16_t c;
    quint32 colour;
    bool operator==(const Shown &) const = default;
};
std::vector<Shown> g_shown;

struct Outcome {
    std::vector<Shown> shown;
    QString waiting;
    bool atLineStart;
    quint32 colour;
    int sounds = 0;
};

bool isSpecial(char16_t c)
{
    return c == CR || c == LF || c == ESC || c == u'!';
}

// The rules, one character at a time.
Outcome reference(const QString &t, bool atLineStart, quint32 colour, const Colours::Table &table)
{
    Outcome o;
    qsizetype i = 0;
    auto show = [&](qsizetype from, qsizetype to) {
        for (qsizetype j = from; j < to; ++j)
            o.shown.push_back({t[j].unicode(), colour});
    };
    while (i < t.size()) {
        const char16_t c = t[i].unicode();
        const QStringView rest = QStringView(t).sliced(i);
        if (c == CR || c == LF) {
            show(i, i + 1);
            ++i;
            atLineStart = true;
            continue;
        }
        if (c == ESC) {
            atLineStart = false;
            qsizetype end = t.indexOf(u'm', i);
            if (end < 0)
                end = t.indexOf(u'K', i);
            if (end < 0) {
                colour = table[White];
                break;  // waits for its end
            }
            colour = table[FuzzSupport::PlainColour(t.mid(i + 2, end - i - 1))];
            i = end + 1;
            continue;
        }
        if (c == u'!') {
            if (rest.startsWith(u"!!SOUND(Off)") || rest.startsWith(u"!!MUSIC(Off)")) {
                i += 12;
                atLineStart = false;
                continue;
            }
            const bool word = rest.startsWith(u"!!SOUND") || rest.startsWith(u"!!MUSIC");
            if (atLineStart && word) {
                // A trigger runs to the first ")" from its ninth character on, within the window,
                // and takes the line breaks after it.
                const QStringView window = rest.first(std::min(rest.size(), kTriggerWindow));
                const qsizetype close = window.size() > 8 ? window.indexOf(u')', 8) : -1;
                if (close >= 0) {
                    qsizetype end = close + 1;
                    while (end < rest.size() && (rest[end] == QChar(CR) || rest[end] == QChar(LF)))
                        ++end;
                    atLineStart = end > close + 1;
                    i += end;
                    ++o.sounds;
                    continue;
                }
                if (rest.size() < kTriggerWindow)
                    break;  // its ")" may still come
            } else if (rest.size() < 12) {
                // The start of a stop command, or at a line start of a trigger word, waits for the rest.
                const bool stop = rest.size() >= 3 && (QStringView(u"!!SOUND(Off)").startsWith(rest) ||
                                                       QStringView(u"!!MUSIC(Off)").startsWith(rest));
                const bool trigger = atLineStart && rest.size() >= 2 &&
                                     (QStringView(u"!!SOUND").startsWith(rest) || QStringView(u"!!MUSIC").startsWith(rest));
                if (stop || trigger)
                    break;
            }
        }
        qsizetype j = i + 1;
        while (j < t.size() && !isSpecial(t[j].unicode()))
            ++j;
        show(i, j);
        i = j;
        atLineStart = false;
    }
    o.waiting = t.sliced(i);
    o.atLineStart = atLineStart;
    o.colour = colour;
    return o;
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::Init();
    Output::SetDestination([](const QString &text, quint32 colour) {
        for (QChar c : text)
            g_shown.push_back({c.unicode(), colour});
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzSupport::Reset();
    g_shown.clear();
    ApplicationState &a = App();
    a.ColourTable = Colours::Defaults;
    a.AtLineStart = data[0] & 1;
    a.CurrentColour = a.ColourTable[LGrey];
    const QString text = QString::fromLatin1(FuzzSupport::Bytes(data + 1, size - 1));

    const Outcome expected = reference(text, a.AtLineStart, a.CurrentColour, a.ColourTable);
    a.IncomingText = text;
    Incoming::DispatchIncoming();

    if (g_shown != expected.shown) {
        size_t k = 0;
        while (k < g_shown.size() && k < expected.shown.size() && g_shown[k] == expected.shown[k])
            ++k;
        FuzzSupport::Fail(QStringLiteral("%1 characters shown, %2 expected; they differ from character %3")
                              .arg(g_shown.size()).arg(expected.shown.size()).arg(k));
    }
    if (a.IncomingText != expected.waiting)
        FuzzSupport::Fail(QStringLiteral("%1 characters wait, %2 expected").arg(a.IncomingText.size()).arg(expected.waiting.size()));
    if (a.AtLineStart != expected.atLineStart || a.CurrentColour != expected.colour)
        FuzzSupport::Fail(QStringLiteral("line start or colour left wrong"));
    return 0;
}
