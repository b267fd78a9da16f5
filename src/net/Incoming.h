#pragma once
#include "app/ColourTable.h"
#include "net/ModernDecoder.h"
#include "sound/SoundTrigger.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

class Session;

// The road of received text, in stages: the socket's bytes (HandleDataArrival), for a modern server
// the decompression (Mccp: bytes in, bytes out), telnet answered at once (TelnetReceiver), the decoding to text (one character per byte, or UTF-8 for a modern server), then
// the dispatcher's scan, which hands text runs, colours, sound requests and stop commands to a Sink.
// What the sink does with them (triggers, the view, the players) is the program's business: this road
// knows no window. Its state between blocks is the session's StreamState.
namespace Incoming {

// Nothing waits for the end of a sequence or trigger longer than this with no new data, nor past
// kMaxWaiting characters; then it is taken as text.
constexpr int kWaitMs = 500;
constexpr qsizetype kMaxWaiting = 4096;

// Where the dispatcher's scan hands what it finds, in stream order.
struct Sink {
    // A run of text, line ends included; it is the stream's own characters, valid during the call.
    std::function<void(QStringView text)> Text;
    std::function<void(ColourName colour)> Colour;  // the colour from here on
    // A modern server's whole SGR state and hyperlink address from here on, after Colour.
    std::function<void(const ModernDecoder::Sgr &sgr, const QString &link)> Style;
    // Both in one call for a modern server's colour code, when set: Colour and Style are then called
    // only for what has no colour (a hyperlink alone).
    std::function<void(ColourName colour, const ModernDecoder::Sgr &sgr, const QString &link)> ColourAndStyle;
    std::function<void()> Identify;                 // the server asks who we are
    std::function<void(const SoundTrigger::Trigger &trigger)> Sound;
    std::function<void()> StopEffect;
    std::function<void()> StopMusic;
    // An EOR or GA ended a prompt: the text handed on so far ends a line for the triggers, with no
    // line break shown. What waited in front of it was handed on as text first.
    std::function<void()> PromptEnd;
    // The end of a batch: what Text was handed is to be shown now. Comes before the dispatch lets
    // events run, before a sound request, stop command or identification, and when the dispatch ends.
    std::function<void()> Flush;
    // A line of the client's own about the stream (a GMCP message dropped), after the text received
    // with it; when not set, it goes to the game window as the connection's lines do.
    std::function<void(const QString &line)> Note;
};

// Data-arrival notification: takes every byte waiting on the socket. False when the compressed
// stream proved corrupt: the connection is to end (the decompressor's ErrorText says why).
bool HandleDataArrival(Session &session);
// Why the stream could not be read on, or empty.
QString StreamError(const Session &session);
// A new connection: no compression, no prompt ends waiting; a modern server is told these.
void BeginConnection(Session &session, bool secure, bool screenReader);
// The output view's size in characters. When a modern server asked for it and it changed, it is
// sent; zeros are never sent.
void SetWindowSize(Session &session, int columns, int rows);
// The receiving half on its own: appends the block's game text to the stream's IncomingText and
// returns the telnet answers to send; the caller dispatches. droppable, when given, gets where the
// answers that may be dropped lie (TelnetReceiver::Result::droppable).
QByteArray Receive(Session &session, QByteArrayView block, quint32 connection, QList<qsizetype> *droppable = nullptr);
// Walks the stream's IncomingText: line ends, sound triggers, colour sequences and plain runs to the sink.
void Dispatch(Session &session, const Sink &sink);
// Dispatch to the session's sink.
void DispatchIncoming(Session &session);
// The session's sink, set by the program (the shell) before its first connection.
void SetProgramSink(Session &session, Sink sink);
// Takes whatever still waits for its end as text, now (the connection ends).
void FlushWaiting(Session &session);
}
