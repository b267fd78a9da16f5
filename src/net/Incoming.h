#pragma once
#include "app/ColourTable.h"
#include "sound/SoundTrigger.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

class wskTCP;

// The road of received text: telnet answered at once, the rest appended to IncomingText and dispatched.
namespace Incoming {

// Nothing waits for the end of a sequence or trigger longer than this with no new data, nor past
// kMaxWaiting characters; then it is taken as text.
constexpr int kWaitMs = 500;
constexpr qsizetype kMaxWaiting = 4096;

// Where the dispatcher's scan hands what it finds, in stream order.
struct Sink {
    std::function<void(const QString &text)> Text;  // a run of text, line ends included
    std::function<void(ColourName colour)> Colour;  // the colour from here on
    std::function<void()> Identify;                 // the server asks who we are
    std::function<void(const SoundTrigger::Trigger &trigger)> Sound;
    std::function<void()> StopEffect;
    std::function<void()> StopMusic;
};

// Data-arrival notification: takes every byte waiting on the socket.
void HandleDataArrival(wskTCP &socket);
// The receiving half on its own: appends the block's game text to IncomingText and returns the
// telnet answers to send; the caller dispatches.
QByteArray Receive(QByteArrayView block, quint32 connection);
// Walks IncomingText: line ends, sound triggers, colour sequences and plain runs to the sink.
void Dispatch(const Sink &sink);
// Dispatch to the program: DisplayText, CurrentColour, the socket and the sound players.
void DispatchIncoming();
// Takes whatever still waits for its end as text, now (the connection ends).
void FlushWaiting();
}
