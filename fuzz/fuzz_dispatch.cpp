// The dispatcher with the sound-trigger parser, through its sink, against a plain reading of the same
// rules one character at a time. Compared, in stream order: every character with the colour it is shown
// in, sound requests, stop commands and identification requests; then what is left waiting, and where
// the line-start flag and the colour are left. Optionally the wait then runs out, as the timer makes it,
// until nothing more moves.
#include "FuzzSupport.h"

#include "app/ApplicationState.h"
#include "net/EscapeDecoder.h"
#include "net/Session.h"
#include "net/Incoming.h"
#include "net/ModernDecoder.h"
#include "net/StreamState.h"
#include "sound/SoundTrigger.h"

#include <vector>

namespace {
constexpr char16_t CR = 13, LF = 10, ESC = 27;
constexpr QStringView kSoundOff = u"!!SOUND(Off)", kMusicOff = u"!!MUSIC(Off)";

struct Event {
    enum Kind { Char, Sound, StopEffect, StopMusic, Identify } kind;
    char16_t c = 0;
    ColourName colour = White;
    SoundTrigger::Trigger trigger{};
    bool operator==(const Event &o) const
    {
        if (kind != o.kind)
            return false;
        if (kind == Char)
            return c == o.c && colour == o.colour;
        if (kind != Sound)
            return true;
        const SoundTrigger::Trigger &a = trigger, &b = o.trigger;
        return a.status == b.status && a.music == b.music && a.fileName == b.fileName && a.url == b.url &&
               a.type == b.type && a.volume == b.volume && a.priority == b.priority && a.length == b.length &&
               a.lineBreak == b.lineBreak;
    }
};

struct State {
    bool atLineStart = false;
    ColourName colour = LGrey;
    ModernDecoder::Sgr sgr;
};

// What the sink was handed.
std::vector<Event> g_events;
ColourName g_colour = LGrey;

bool isSpecial(char16_t c)
{
    return c == CR || c == LF || c == ESC || c == u'!';
}

bool startsOf(QStringView word, QStringView rest, qsizetype least)
{
    return rest.size() >= least && rest.size() < word.size() && word.startsWith(rest);
}

// What a pass takes as text at its first wait: nothing, what waits for its time (the timer ran out), or
// whatever waits (the connection ends).
enum Release { None, Timed, All };

// The rules. Returns what is left waiting. A wait is refused when it would hold kMaxWaiting characters
// or more, or, once, when released: an escape sequence only by All, the rest by Timed too.
QString reference(const QString &t, State &s, Release release, bool modern, std::vector<Event> &out)
{
    auto waitsFor = [&](qsizetype at, bool timed) {
        if (release == All || (release == Timed && timed)) {
            release = None;
            return false;
        }
        return t.size() - at < Incoming::kMaxWaiting;
    };
    auto waits = [&](qsizetype at) { return waitsFor(at, true); };
    // A fixed-table sequence without its end waits while digits and ";" follow the character after the
    // escape, fewer than seven of them.
    auto canComplete = [&](qsizetype at) {
        const QString held = t.mid(at + 2);
        if (held.size() >= 7)
            return false;
        for (QChar c : held)
            if (c != u';' && (c < u'0' || c > u'9'))
                return false;
        return true;
    };
    auto show = [&](qsizetype from, qsizetype to) {
        for (qsizetype j = from; j < to; ++j)
            out.push_back({Event::Char, t[j].unicode(), s.colour});
    };
    qsizetype i = 0;
    while (i < t.size()) {
        const char16_t c = t[i].unicode();
        const QStringView rest = QStringView(t).sliced(i);
        if (c == CR || c == LF) {
            show(i, i + 1);
            ++i;
            s.atLineStart = true;
            continue;
        }
        if (c == ESC) {
            s.atLineStart = false;
            EscapeDecoder::Escape e;
            if (modern) {
                e = ModernDecoder::DecodeEscape(t, i, s.sgr);
            } else {
                e.hasColour = true;
                qsizetype end = t.indexOf(u'm', i);
                if (end < 0)
                    end = t.indexOf(u'K', i);
                if (end >= 0) {
                    const QString parameters = t.mid(i + 2, end - i - 1);
                    e.status = EscapeDecoder::Escape::Status::Complete;
                    e.end = end + 1;
                    e.colour = FuzzSupport::PlainColour(parameters);
                    e.identify = parameters == u"2K";
                }
            }
            if (e.hasColour)
                s.colour = e.colour;
            if (e.status == EscapeDecoder::Escape::Status::Complete) {
                i = e.end;
                if (e.identify)
                    out.push_back({Event::Identify});
                continue;
            }
            if ((modern || canComplete(i)) && waitsFor(i, false))
                break;
            ++i;  // the escape character is dropped, the rest is text
            continue;
        }
        if (c == u'!') {
            if (rest.startsWith(kSoundOff) || rest.startsWith(kMusicOff)) {
                out.push_back({rest.startsWith(kSoundOff) ? Event::StopEffect : Event::StopMusic});
                i += kSoundOff.size();
                s.atLineStart = false;
                continue;
            }
            if (s.atLineStart && (rest.startsWith(u"!!SOUND") || rest.startsWith(u"!!MUSIC"))) {
                // A trigger runs to the first ")" from its ninth character on, within the window, and
                // takes the line breaks after it; one that ends the text, or ends in CR, may still get
                // (more of) its line break.
                const QStringView window = rest.first(std::min(rest.size(), SoundTrigger::kMaxLength));
                const qsizetype close = window.size() > 8 ? window.indexOf(u')', 8) : -1;
                if (close >= 0) {
                    qsizetype end = close + 1;
                    while (end < rest.size() && (rest[end] == QChar(CR) || rest[end] == QChar(LF)))
                        ++end;
                    const bool cut = end == rest.size() && (end == close + 1 || rest[end - 1] == QChar(CR));
                    if (cut && waits(i))
                        break;
                    Event sound{Event::Sound};
                    sound.trigger = SoundTrigger::Parse(rest.first(end));
                    out.push_back(sound);
                    s.atLineStart = end > close + 1;
                    i += end;
                    continue;
                }
                if (rest.size() < SoundTrigger::kMaxLength && waits(i))
                    break;  // its ")" may still come
            } else {
                // The start of a stop command, or at a line start of a trigger word, waits for the rest.
                const bool cut = startsOf(kSoundOff, rest, 3) || startsOf(kMusicOff, rest, 3) ||
                                 (s.atLineStart && (startsOf(u"!!SOUND", rest, 2) || startsOf(u"!!MUSIC", rest, 2)));
                if (cut && waits(i))
                    break;
            }
        }
        qsizetype j = i + 1;
        while (j < t.size() && !isSpecial(t[j].unicode()))
            ++j;
        show(i, j);
        i = j;
        s.atLineStart = false;
    }
    return t.sliced(i);
}

QString describe(const std::vector<Event> &events, size_t from)
{
    QString d;
    for (size_t k = from; k < events.size() && k < from + 12; ++k) {
        const Event &e = events[k];
        if (e.kind == Event::Char)
            d += QStringLiteral("'%1'/%2 ").arg(e.c >= 32 && e.c < 127 ? QString(QChar(e.c)) : QString::number(e.c))
                     .arg(int(e.colour));
        else if (e.kind == Event::Sound)
            d += QStringLiteral("[sound %1 %2] ").arg(e.trigger.fileName).arg(e.trigger.length);
        else
            d += QStringLiteral("[%1] ").arg(int(e.kind));
    }
    return d;
}

void compare(const std::vector<Event> &expected, const QString &waiting, const State &s, const char *pass)
{
    const StreamState &a = Sessions::Current().Stream();
    if (g_events != expected) {
        size_t k = 0;
        while (k < g_events.size() && k < expected.size() && g_events[k] == expected[k])
            ++k;
        FuzzSupport::Fail(QStringLiteral("%1: %2 events, %3 expected; from event %4: %5, expected %6")
                              .arg(QLatin1String(pass)).arg(g_events.size()).arg(expected.size()).arg(k)
                              .arg(describe(g_events, k), describe(expected, k)));
    }
    if (a.IncomingText != waiting)
        FuzzSupport::Fail(QStringLiteral("%1: %2 characters wait, %3 expected")
                              .arg(QLatin1String(pass)).arg(a.IncomingText.size()).arg(waiting.size()));
    if (a.AtLineStart != s.atLineStart || g_colour != s.colour)
        FuzzSupport::Fail(QStringLiteral("%1: line start or colour left wrong").arg(QLatin1String(pass)));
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
    // The first byte: bit 0 the line-start flag, bit 1 the modern decoding, bit 2 a long plain tail (so
    // that nothing may wait), bit 3 the wait running out afterwards (bit 4: the connection ending). The rest: one character per byte.
    const quint8 flags = data[0];
    const bool modern = flags & 2;
    QString text = QString::fromLatin1(FuzzSupport::Bytes(data + 1, size - 1));
    if (flags & 4)
        text += QString(Incoming::kMaxWaiting, u'a');

    FuzzSupport::Reset();
    g_events.clear();
    g_colour = LGrey;
    Sessions::Current().ModernServer = modern;
    StreamState &a = Sessions::Current().Stream();
    a.AtLineStart = flags & 1;
    State s;
    s.atLineStart = a.AtLineStart;

    Incoming::Sink sink;
    sink.Text = [](QStringView t) {
        for (QChar c : t)
            g_events.push_back({Event::Char, c.unicode(), g_colour});
    };
    sink.Colour = [](ColourName c) { g_colour = c; };
    sink.Identify = [] { g_events.push_back({Event::Identify}); };
    sink.Sound = [](const SoundTrigger::Trigger &t) {
        Event e{Event::Sound};
        e.trigger = t;
        g_events.push_back(e);
    };
    sink.StopEffect = [] { g_events.push_back({Event::StopEffect}); };
    sink.StopMusic = [] { g_events.push_back({Event::StopMusic}); };

    std::vector<Event> expected;
    QString waiting = reference(text, s, None, modern, expected);
    a.IncomingText = text;
    Incoming::Dispatch(Sessions::Current(), sink);
    compare(expected, waiting, s, "dispatch");

    if (flags & 8) {
        // As the timer does when the server stays silent (bit 4 clear), or the end of the connection
        // (bit 4 set): what waits at the front is taken as text.
        const bool all = flags & 16;
        for (qsizetype before = -1; !waiting.isEmpty() && waiting.size() != before;) {
            before = waiting.size();
            waiting = reference(waiting, s, all ? All : Timed, modern, expected);
            (all ? a.ReleaseAll : a.WaitExpired) = true;
            Incoming::Dispatch(Sessions::Current(), sink);
            compare(expected, waiting, s, all ? "connection ended" : "wait ran out");
        }
    }
    return 0;
}
