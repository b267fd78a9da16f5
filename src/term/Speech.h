#pragma once
#include <QString>
#include <functional>

class QObject;

// Speaks lines on request through the system's speech service (Qt TextToSpeech; speech-dispatcher on
// Linux), without a screen reader. The engine is made on first use; the program builds and runs
// without the speech library, and then Available() is false and says why.
namespace Speech {

// True when lines can be spoken; otherwise UnavailableReason() tells the user why (for the menu item
// that stays disabled).
bool Available();
QString UnavailableReason();

// Speaks a line after what is being spoken; does nothing while switched off or unavailable. One line
// is handed to the engine at a time; at most Announcer::FloodLines lines wait, the newest.
void SayLine(const QString &line);
// The engine has ended the line it was given (its state is Ready again).
void LineEnded();
// Silences what is being spoken and what waits.
void Stop();

// The check item "Speak Incoming Text"; off by default.
void SetEnabled(bool on);
bool Enabled();

// The platform engine (a QTextToSpeech), for watching its state; null when unavailable.
QObject *Engine();

// The lines waiting, and whether one is with the engine now.
int Waiting();
bool Speaking();
// For tests: where the lines go in place of the engine (which then says LineEnded itself); an empty
// function gives them back to the engine.
void SetOutput(std::function<void(const QString &)> say);

}
