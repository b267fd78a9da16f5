#pragma once
#include <QString>

// Hands received lines to a screen reader while the keyboard focus stays in the input line.
//
// Screen readers speak the text view's own insert events only while the view has the focus, so each
// line becomes a small accessible object of the notification role of its own, named with the line,
// that shows itself (on AT-SPI: object:state-changed:showing, which Orca speaks from any window
// position). Every line keeps its own object, so a reader that asks for the name after a later line
// still gets its own line. Lines are gathered for a moment: a burst is announced in order, a flood only
// as its last FloodLines lines, and after a flood the next lines wait FloodPauseMs, so what is spoken
// stays bounded however fast the text comes. Nothing grows with the text: at most FloodLines lines
// wait and at most KeptNotes objects live.
namespace Announcer {

constexpr int DelayMs = 100;         // a burst is gathered this long before it is announced
constexpr int FloodLines = 20;       // lines kept from one gathering; earlier ones are dropped
constexpr int FloodPauseMs = 2000;   // the wait after a gathering that dropped lines
constexpr int KeptNotes = 2 * FloodLines;  // the newest notes stay readable this long

// One received line (or a prompt without a line end). Line ends are dropped, text with several lines
// is announced line by line, and blank lines are not announced.
void Announce(const QString &line);

// Off by default; switching off drops what waits.
void SetEnabled(bool on);
bool Enabled();

// True when the accessibility bus reports that a screen reader runs (org.a11y.Status
// ScreenReaderEnabled on the session bus); false when there is no such bus.
bool ScreenReaderRunning();

// What the module holds now, for the memory bound.
int Pending();
int LiveNotes();

}
