#include "net/Incoming.h"

#include "app/ApplicationState.h"
#include "app/EventPump.h"
#include "app/ConnectionEvents.h"
#include "net/EscapeDecoder.h"
#include "net/Gmcp.h"
#include "net/ModernDecoder.h"
#include "net/Session.h"
#include "net/StreamState.h"
#include "net/TelnetReceiver.h"
#include "net/wskTCP.h"
#include "sound/SoundTrigger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <bit>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Incoming {

namespace {
constexpr char16_t CR = 13, LF = 10, ESC = 27;
constexpr QStringView kSoundOff = u"!!SOUND(Off)";
constexpr QStringView kMusicOff = u"!!MUSIC(Off)";
constexpr QStringView kSound = u"!!SOUND";
constexpr QStringView kMusic = u"!!MUSIC";
// Steps between looks at the clock; the pump itself lets events run about every 15 ms.
constexpr int kStepsPerYield = 256;
// A dispatch that keeps meeting new text hands it on and drops what it consumed in steps of about
// this size, so that a flood without colour codes is not held whole in memory.
constexpr qsizetype kChunk = 64 * 1024;

// A cut UTF-8 sequence that waited long enough is shown one character per byte.
void takeCarry(StreamState &a)
{
    a.IncomingText += a.Utf8Carry;
    a.Utf8Carry.clear();
}

bool isSpecial(char16_t c)
{
    return c == CR || c == LF || c == ESC || c == u'!';
}

// The next CR, LF, escape or "!" at or after i, or end: everything before it is plain text.
Q_ALWAYS_INLINE qsizetype scanPlain(const QChar *d, qsizetype i, qsizetype end)
{
#if defined(__SSE2__)
    // Eight characters at a time; game text is mostly long runs between these four.
    const auto *p = reinterpret_cast<const char16_t *>(d);
    const __m128i cr = _mm_set1_epi16(CR), lf = _mm_set1_epi16(LF), esc = _mm_set1_epi16(ESC),
                  bang = _mm_set1_epi16(u'!');
    for (; i + 8 <= end; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)),
                                         _mm_or_si128(_mm_cmpeq_epi16(v, esc), _mm_cmpeq_epi16(v, bang)));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    while (i < end) {
        const char16_t c = d[i].unicode();
        if (c <= u'!' && isSpecial(c))
            break;
        ++i;
    }
    return i;
}

// The text ends inside what may become a stop command (or, at a line start, a trigger word):
// wait for the next block rather than show it. A lone "!" never waits, nor "!!" in mid-line,
// so that ordinary exclamations at the end of a block are not held back.
bool isCutWord(QStringView rest, bool atLineStart)
{
    if (rest.size() >= kSoundOff.size())
        return false;
    if (rest.size() >= 3 && (kSoundOff.startsWith(rest) || kMusicOff.startsWith(rest)))
        return true;
    return atLineStart && rest.size() >= 2 && (kSound.startsWith(rest) || kMusic.startsWith(rest));
}

// The text gathered for the sink and not handed on yet: a stretch of IncomingText ending at the read
// position, for nothing is consumed between its pieces without handing it on first. Kept as positions,
// so it is handed on without a copy; the positions survive text appended meanwhile.
struct Pending {
    qsizetype from = -1;      // its start, or -1 when there is none
    qsizetype heldFrom = -1;  // where the line ends held back at its end start, or -1
    // Held line ends pass on in front of what follows them.
    void takeHeld()
    {
        if (heldFrom < 0)
            return;
        if (from < 0)
            from = heldFrom;
        heldFrom = -1;
    }
    qsizetype end(const StreamState &a) const { return heldFrom >= 0 ? heldFrom : a.IncomingRead; }
    qsizetype size(const StreamState &a) const { return from < 0 ? 0 : end(a) - from; }
    // The text before the held line ends, over IncomingText's own characters.
    QStringView text(const StreamState &a) const
    {
        return from < 0 ? QStringView() : QStringView(a.IncomingText).sliced(from, end(a) - from);
    }
    void handedOn() { from = -1; }
    void shift(qsizetype n)
    {
        from = from >= 0 ? from - n : -1;
        heldFrom = heldFrom >= 0 ? heldFrom - n : -1;
    }
};

// A sink, through its functions; it may leave out what it has no use for.
struct SinkOut {
    const Sink &sink;
    void Text(QStringView text) const { if (sink.Text) sink.Text(text); }
    void Colour(ColourName colour) const { if (sink.Colour) sink.Colour(colour); }
    void Style(const ModernDecoder::Sgr &sgr, const QString &link) const { if (sink.Style) sink.Style(sgr, link); }
    void ColourAndStyle(ColourName colour, const ModernDecoder::Sgr &sgr, const QString &link) const
    {
        if (sink.ColourAndStyle) {
            sink.ColourAndStyle(colour, sgr, link);
        } else {
            Colour(colour);
            Style(sgr, link);
        }
    }
    void Flush() const { if (sink.Flush) sink.Flush(); }
    // What was handed on is shown before the server's other requests are met.
    void Identify() const { Flush(); if (sink.Identify) sink.Identify(); }
    void Sound(const SoundTrigger::Trigger &t) const { Flush(); if (sink.Sound) sink.Sound(t); }
    void StopEffect() const { Flush(); if (sink.StopEffect) sink.StopEffect(); }
    void StopMusic() const { Flush(); if (sink.StopMusic) sink.StopMusic(); }
};

template <class Out>
void scan(Session &s, const Out &out);
void followWaiting(Session &s, const Sink *sink);

// Something waits that only time releases: a sound trigger or stop word without its end, a cut UTF-8
// character. An escape sequence waits for its rest without a clock, as long as it can still become one.
bool timedWait(const StreamState &a)
{
    return (a.WaitTimed && !a.IncomingText.isEmpty()) || !a.Utf8Carry.isEmpty();
}

// One single-shot timer per session, armed only while something waits for its end. It is started
// when waiting begins, not at every block: when it fires early (new data came meanwhile) it is armed
// for the rest.
QTimer &waitTimer(Session &s)
{
    if (!s.WaitTimer) {
        s.WaitTimer = std::make_unique<QTimer>();
        QTimer *t = s.WaitTimer.get();
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, t, [&s] {
            StreamState &a = s.Stream();
            if (!timedWait(a))
                return;
            const qint64 waited = s.WaitingSince.isValid() ? s.WaitingSince.elapsed() : kWaitMs;
            if (a.Dispatching || waited < kWaitMs) {
                waitTimer(s).start(int(a.Dispatching ? kWaitMs : kWaitMs - waited));
                return;
            }
            takeCarry(a);
            a.WaitExpired = true;
            // Copies: the dispatch may arm the timer again.
            const bool program = s.WaitForProgram;
            const Sink sink = program ? Sink() : s.WaitSink;
            if (program)
                scan(s, SinkOut{s.Sink});
            else
                scan(s, SinkOut{sink});
            followWaiting(s, program ? nullptr : &sink);
        });
    }
    return *s.WaitTimer;
}

struct DispatchGuard {
    StreamState &a;
    explicit DispatchGuard(StreamState &stream) : a(stream) { a.Dispatching = true; }
    ~DispatchGuard()
    {
        // Drop the consumed front in one go; text that waits moves to the start.
        const qsizetype consumed = std::min(a.IncomingRead, a.IncomingText.size());
        if (consumed == a.IncomingText.size())
            a.IncomingText.resize(0);
        else if (consumed > 0)
            a.IncomingText.remove(0, consumed);
        a.EscapeSearch.Shift(consumed);
        a.IncomingRead = 0;
        a.Dispatching = false;
        a.WaitExpired = false;
        a.ReleaseAll = false;
    }
};

// After a dispatch: the timer runs exactly while something waits.
void followWaiting(Session &s, const Sink *sink)
{
    const StreamState &a = s.Stream();
    if (!QCoreApplication::instance())
        return;
    if (!timedWait(a)) {
        if (s.WaitTimer && s.WaitTimer->isActive())
            s.WaitTimer->stop();
        return;
    }
    s.WaitingSince.start();
    s.WaitForProgram = sink == nullptr;
    if (sink)
        s.WaitSink = *sink;
    if (!waitTimer(s).isActive())
        waitTimer(s).start(kWaitMs);
}

void takePromptEnds(Session &s);
}

void SetProgramSink(Session &session, Sink sink)
{
    session.Sink = std::move(sink);
}

QByteArray Receive(Session &session, QByteArrayView block, quint32 connection, QList<qsizetype> *droppable)
{
    StreamState &a = session.Stream();
    if (connection != a.TelnetConnection) {
        a.TelnetState = {};  // a command cut at the end of an earlier connection is not continued
        a.TelnetConnection = connection;
        if (a.Decompress)
            a.Decompress->Reset();
    }
    QByteArray replies;
    QList<qsizetype> spare;
    QList<qsizetype> &optional = droppable ? *droppable : spare;
    if (!session.ModernServer) {
        TelnetReceiver::Receive(a.TelnetState, block, a.IncomingText, replies, optional);
    } else {
        // Inflated before telnet reads it; what came before a fault still counts.
        if (!a.Decompress)
            a.Decompress = std::make_shared<Mccp>();
        // The two steps' buffers are kept from block to block: fresh ones cost a flood a page fault
        // for every few KB. What a burst made large is given back.
        static QByteArray plain;
        static TelnetReceiver::Result r;
        plain.resize(0);
        r.text.resize(0);
        r.promptEnds.clear();
        r.gmcp.clear();
        a.Decompress->Feed(block, plain);
        TelnetReceiver::Options options = a.TelnetOptions;
        options.modern = true;
        const bool nawsBefore = a.TelnetState.NawsAgreed();
        TelnetReceiver::Receive(a.TelnetState, options, plain, r);
        if (a.TelnetState.NawsAgreed() && !nawsBefore) {
            a.SentColumns = options.columns;  // the agreement carried the size
            a.SentRows = options.rows;
        } else if (!a.TelnetState.NawsAgreed()) {
            a.SentColumns = a.SentRows = 0;  // a new agreement tells it again
        }
        replies = std::move(r.replies);
        optional = std::move(r.droppable);
        if (!r.gmcp.isEmpty()) {
            Gmcp::State &gmcp = session.Part<Gmcp::State>();
            for (const QByteArray &payload : std::as_const(r.gmcp)) {
                Gmcp::Message m = Gmcp::Parse(payload);
                if (m.fault == Gmcp::Fault::None)
                    gmcp.tree.Set(m.package, m.value);
                else
                    gmcp.notes << Gmcp::FaultLine(m);
            }
            r.gmcp.clear();
        }
        // The text after each prompt end waits for the prompt end to be reached by the dispatch.
        qsizetype from = 0;
        for (qsizetype i = 0; i <= r.promptEnds.size(); ++i) {
            const qsizetype to = i < r.promptEnds.size() ? r.promptEnds[i] : r.text.size();
            QString &target = a.AfterPrompts.isEmpty() ? a.IncomingText : a.AfterPrompts.last();
            ModernDecoder::AppendUtf8(a.Utf8Carry, QStringView(r.text).sliced(from, to - from), target);
            // A character cut by a prompt end (no sane server does it) is continued after it.
            if (i < r.promptEnds.size())
                a.AfterPrompts.append(QString());
            from = to;
        }
        constexpr qsizetype kKeep = 1024 * 1024;
        if (plain.capacity() > kKeep)
            plain = QByteArray();
        if (r.text.capacity() > kKeep)
            r.text = QString();
    }
    session.ServerEcho = a.TelnetState.ServerEchoes();
    return replies;
}

QString StreamError(const Session &session)
{
    const StreamState &a = session.Stream();
    return a.Decompress && a.Decompress->Failed() ? a.Decompress->ErrorText() : QString();
}

void BeginConnection(Session &session, bool secure, bool screenReader)
{
    StreamState &a = session.Stream();
    if (a.Decompress)
        a.Decompress->Reset();
    a.AfterPrompts.clear();
    Gmcp::State &gmcp = session.Part<Gmcp::State>();  // the last connection's values are not this one's
    gmcp.tree.Clear();
    gmcp.notes.clear();
    a.TelnetOptions.secure = secure;
    a.TelnetOptions.screenReader = screenReader;
    a.SentColumns = a.SentRows = 0;
}

void SetWindowSize(Session &session, int columns, int rows)
{
    StreamState &a = session.Stream();
    wskTCP &socket = session.Socket();
    a.TelnetOptions.columns = columns;
    a.TelnetOptions.rows = rows;
    if (columns <= 0 || rows <= 0 || !session.ModernServer || !a.TelnetState.NawsAgreed()
        || a.TelnetConnection != socket.ConnectionNumber() || socket.State() != 7)
        return;
    if (columns == a.SentColumns && rows == a.SentRows)
        return;
    if (!socket.SendReply(TelnetReceiver::Naws(columns, rows)))
        return;  // dropped for a server that does not read: the next change is told
    a.SentColumns = columns;
    a.SentRows = rows;
}

namespace {
// The answers in order; those a repeated request asks for again are dropped when the server is not
// reading, the others (which keep both sides' options in step) never.
void sendReplies(wskTCP &socket, const QByteArray &replies, const QList<qsizetype> &droppable)
{
    qsizetype at = 0;
    for (qsizetype i = 0; i + 1 < droppable.size(); i += 2) {
        if (droppable[i] > at)
            socket.SendData(replies.sliced(at, droppable[i] - at));
        socket.SendReply(replies.sliced(droppable[i], droppable[i + 1] - droppable[i]));
        at = droppable[i + 1];
    }
    if (at < replies.size())
        socket.SendData(at == 0 ? replies : replies.sliced(at));
}
}

namespace {
// The lines of dropped GMCP messages, once the text received with them is shown.
void showNotes(Session &s)
{
    if (s.Stream().Dispatching || !s.ModernServer)
        return;
    QStringList &notes = s.Part<Gmcp::State>().notes;
    if (notes.isEmpty())
        return;
    if (s.Sink.Flush)
        s.Sink.Flush();
    for (const QString &note : std::exchange(notes, QStringList())) {
        const QString line = (s.Stream().AtLineStart ? QString() : QStringLiteral("\r\n")) + note + QStringLiteral("\r\n");
        if (s.Sink.Note)
            s.Sink.Note(line);
        else
            emit ConnectionEvents::Instance().Line(line);
    }
}
}

bool HandleDataArrival(Session &session)
{
    StreamState &a = session.Stream();
    wskTCP &socket = session.Socket();
    // What the decompressor holds back is taken before more is read from the socket.
    auto inflating = [&session, &a] { return session.ModernServer && a.Decompress && a.Decompress->Pending(); };
    // The socket does not notify again while its own notification runs, and the dispatch lets events
    // run: whatever it read meanwhile is taken on here, or it would wait for the server's next packet.
    do {
        QList<qsizetype> droppable;
        const QByteArray replies =
            Receive(session, inflating() ? QByteArray() : socket.GetData(), socket.ConnectionNumber(), &droppable);
        if (!replies.isEmpty())
            sendReplies(socket, replies, droppable);  // answered before anything of the block is dispatched
        DispatchIncoming(session);
        takePromptEnds(session);
        showNotes(session);
        if (!StreamError(session).isEmpty())
            return false;
    } while (!a.Dispatching && (socket.BytesReceived() > 0 || inflating()));
    if (inflating() || !a.AfterPrompts.isEmpty()) {
        // A dispatch that let events run is still going: the rest is taken once it is done.
        const quint32 connection = socket.ConnectionNumber();
        QTimer::singleShot(1, &socket, [&socket, connection] {
            if (socket.ConnectionNumber() == connection)
                emit socket.DataArrival(socket.BytesReceived());
        });
    }
    return true;
}

void DispatchIncoming(Session &session)
{
    if (session.Stream().Dispatching)
        return;  // the running dispatch meets the new text at the end of IncomingText
    scan(session, SinkOut{session.Sink});
    followWaiting(session, nullptr);
}

namespace {
// Whatever waits for its end is taken as text now.
void releaseWaiting(Session &s)
{
    StreamState &a = s.Stream();
    // Each pass takes the waiting front as text; what follows it may wait in its turn.
    for (qsizetype before = -1; !a.IncomingText.isEmpty() && a.IncomingText.size() != before;) {
        before = a.IncomingText.size();
        a.ReleaseAll = true;
        DispatchIncoming(s);
    }
}

// The prompt ends the dispatch has reached, in stream order: the text before each is handed on whole.
void takePromptEnds(Session &s)
{
    StreamState &a = s.Stream();
    while (!a.AfterPrompts.isEmpty() && !a.Dispatching) {
        releaseWaiting(s);
        if (a.Dispatching)
            return;
        if (s.Sink.PromptEnd)
            s.Sink.PromptEnd();
        a.IncomingText += a.AfterPrompts.takeFirst();
        DispatchIncoming(s);
    }
}
}

void FlushWaiting(Session &session)
{
    StreamState &a = session.Stream();
    if (a.Dispatching)
        return;
    takePromptEnds(session);
    takeCarry(a);
    releaseWaiting(session);
    if (session.WaitTimer)
        session.WaitTimer->stop();
}

void Dispatch(Session &session, const Sink &sink)
{
    if (session.Stream().Dispatching)
        return;
    scan(session, SinkOut{sink});
    followWaiting(session, &sink);
}

namespace {
// What the dispatch is to take as text at its first wait, instead of waiting: nothing, what waits for
// its time (the timer ran out), or whatever waits (the connection ends).
enum class Release : quint8 { None, Timed, All };

// Whether what starts at pos, which waits for its end, is to wait longer. timed: only time releases it.
bool waits(const StreamState &a, qsizetype pos, Release &release, bool timed)
{
    if (release == Release::All || (release == Release::Timed && timed)) {
        release = Release::None;
        return false;
    }
    return a.IncomingText.size() - pos < kMaxWaiting;
}

// The escape sequence at the read position; false when it must wait for more text.
template <class Out>
bool escapeStep(const Out &sink, StreamState &a, bool modern, Release &release)
{
    const QStringView text(a.IncomingText);
    const EscapeDecoder::Escape e = modern ? ModernDecoder::DecodeEscape(text, a.IncomingRead, a.ModernColour, &a.ModernLink)
                                           : EscapeDecoder::Decode(text, a.IncomingRead, a.EscapeSearch);
    if (modern && e.hasColour) {
        sink.ColourAndStyle(e.colour, a.ModernColour, a.ModernLink);
    } else {
        if (e.hasColour)
            sink.Colour(e.colour);
        if (modern && e.hasLink)
            sink.Style(a.ModernColour, a.ModernLink);
    }
    if (e.status == EscapeDecoder::Escape::Status::Complete) {
        a.IncomingRead = e.end;
        if (e.identify)
            sink.Identify();
    } else if ((modern || EscapeDecoder::CanComplete(a.IncomingText, a.IncomingRead))
               && waits(a, a.IncomingRead, release, false)) {
        // The modern decoder reports a sequence incomplete only while it follows the grammar.
        a.WaitTimed = false;
        return false;
    } else {
        ++a.IncomingRead;  // never ended: the escape character goes, the rest is text
    }
    return true;
}

// Lets go of the consumed front once it is large, in steps that keep the cost linear; what is pending
// stays.
void dropConsumed(StreamState &a, Pending &pending)
{
    const qsizetype drop = pending.from >= 0 ? pending.from : pending.heldFrom >= 0 ? pending.heldFrom : a.IncomingRead;
    if (drop >= 16 * kChunk && drop * 2 >= a.IncomingText.size()) {
        a.IncomingText.remove(0, drop);
        a.EscapeSearch.Shift(drop);
        a.IncomingRead -= drop;
        pending.shift(drop);
    }
}

enum class Bang { Done, Text, Wait };

// Text gathered so far goes out before a sound request or stop command: playing may wait for a
// download, and the line in front of the trigger is to be shown meanwhile.
template <class Out>
void passText(const Out &sink, const StreamState &a, Pending &pending)
{
    pending.takeHeld();
    if (pending.from >= 0) {
        sink.Text(pending.text(a));
        pending.handedOn();
    }
}

// A "!" at the read position: a stop command, a sound trigger, a cut word that waits, or text. Rare,
// so kept out of the scan's loop.
template <class Out>
Q_NEVER_INLINE Bang bangStep(const Out &sink, StreamState &a, Release &release, Pending &pending)
{
    const qsizetype pos = a.IncomingRead;
    const QStringView rest = QStringView(a.IncomingText).sliced(pos);
    // The text in front goes first, while it still ends at the read position.
    if (rest.startsWith(kSoundOff)) {
        passText(sink, a, pending);
        a.IncomingRead += kSoundOff.size();
        a.AtLineStart = false;
        sink.StopEffect();
        return Bang::Done;
    }
    if (rest.startsWith(kMusicOff)) {
        passText(sink, a, pending);
        a.IncomingRead += kMusicOff.size();
        sink.StopMusic();
        a.AtLineStart = false;
        return Bang::Done;
    }
    if (a.AtLineStart && (rest.startsWith(kSound) || rest.startsWith(kMusic))) {
        const SoundTrigger::Trigger t = SoundTrigger::Parse(rest);
        // A trigger at the very end may still get its line break with the next block.
        const bool cutBreak = t.status == SoundTrigger::Status::Complete && t.length == rest.size()
            && (!t.lineBreak || rest.back() == QChar(CR));
        if ((t.status == SoundTrigger::Status::Incomplete || cutBreak) && waits(a, pos, release, true))
            return Bang::Wait;
        if (t.status != SoundTrigger::Status::Complete)
            return Bang::Text;
        passText(sink, a, pending);
        // Consumed before playing: playing may wait for a download while more text arrives.
        a.IncomingRead += t.length;
        a.AtLineStart = t.lineBreak;
        sink.Sound(t);
        return Bang::Done;
    }
    if (isCutWord(rest, a.AtLineStart) && waits(a, pos, release, true))
        return Bang::Wait;
    return Bang::Text;
}

template <class Out>
void scan(Session &s, const Out &sink)
{
    StreamState &a = s.Stream();
    if (a.Dispatching)
        return;  // the running dispatch meets the new text at the end of IncomingText
    // What waited at the front is taken as text when its time ran out: once, at its first wait.
    Release release = a.ReleaseAll ? Release::All : a.WaitExpired ? Release::Timed : Release::None;
    DispatchGuard guard(a);
    if (a.IncomingRead > a.IncomingText.size())
        a.IncomingRead = 0;
    const bool modern = s.ModernServer;

    Pending pending;  // text for the sink, and line ends not passed on yet
    int steps = 0;
    // A dispatch stops when the text runs out or must wait. Text that arrives during the last
    // call of the sink, when no dispatch could start, is taken on here.
    for (qsizetype seen = -1; seen != a.IncomingText.size();) {
        for (;;) {
            // Events may have run since the last step, and appended to IncomingText.
            const qsizetype end = a.IncomingText.size();
            seen = end;
            const qsizetype pos = a.IncomingRead;
            if (pos >= end)
                break;
            const QChar *d = a.IncomingText.constData();
            const char16_t c = d[pos].unicode();
            bool plain = false;

            if (c == CR || c == LF) {
                qsizetype j = pos + 1;
                while (j < end && (d[j] == QChar(CR) || d[j] == QChar(LF)))
                    ++j;
                if (pending.heldFrom < 0)
                    pending.heldFrom = pos;
                a.IncomingRead = j;
                a.AtLineStart = true;
            } else if (c == ESC) {
                a.AtLineStart = false;
                pending.takeHeld();
                sink.Text(pending.text(a));
                pending.handedOn();
                seen = a.IncomingText.size();
                if (!escapeStep(sink, a, modern, release))
                    break;  // the rest of the sequence comes with the next block
            } else if (c == u'!') {
                const Bang b = bangStep(sink, a, release, pending);
                if (b == Bang::Wait) {
                    a.WaitTimed = true;
                    break;
                }
                plain = b == Bang::Text;
            } else {
                plain = true;
            }
            if (plain) {
                const qsizetype j = scanPlain(a.IncomingText.constData(), a.IncomingRead + 1, a.IncomingText.size());
                pending.takeHeld();
                if (pending.from < 0)
                    pending.from = a.IncomingRead;
                a.IncomingRead = j;
                a.AtLineStart = false;
            }

            if (++steps >= kStepsPerYield) {
                steps = 0;
                // New text comes only while events run (or the sink works): this is where a
                // dispatch that keeps meeting it hands it on and lets go of what it consumed.
                if (pending.size(a) >= kChunk) {
                    sink.Text(pending.text(a));
                    pending.handedOn();
                }
                dropConsumed(a, pending);
                sink.Flush();
                EventPump::Yield();
            }
        }
        pending.takeHeld();
        if (pending.from >= 0) {
            sink.Text(pending.text(a));
            pending.handedOn();
        }
        dropConsumed(a, pending);  // the sink may take in more text too
        sink.Flush();
    }
}

}

}
