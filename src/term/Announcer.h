#pragma once
#include <QString>
#include <functional>
#include <vector>

// Hands received lines to a screen reader while the keyboard focus stays in the input line.
//
// Screen readers speak the text view's own insert events only while the view has the focus, so each
// line becomes a small accessible object of the notification role of its own, under the frame's
// status bar, holding a label with the line, that shows itself (on AT-SPI:
// object:state-changed:showing, which Orca speaks from any window position). Every line keeps its own
// object, so a reader that asks for the text after a later line still gets its own line. Lines are
// gathered for a moment: a burst is announced in order, a flood only as its last FloodLines lines, and
// after a flood the next lines wait FloodPauseMs, so what is spoken stays bounded however fast the
// text comes. While the player types (a key within TypingPauseMs) lines wait, at most
// TypingHoldMaxMs, since a screen reader stops speaking at each key. Nothing grows with the text: at
// most FloodLines lines wait and at most KeptNotes objects live.
namespace Announcer {

constexpr int DelayMs = 100;         // a burst is gathered this long before it is announced
constexpr int FloodLines = 20;       // lines kept from one gathering; earlier ones are dropped
constexpr int FloodPauseMs = 2000;   // the wait after a gathering that dropped lines
constexpr int KeptNotes = 400;  // the newest notes stay readable this long: ten seconds at 40 lines a second
constexpr int TypingPauseMs = 600;     // no key for this long, and the player has stopped typing
constexpr int TypingHoldMaxMs = 15000;  // a line waits for the typing at most this long: a command takes seconds
// A screen reader queues what it is handed and speaks it all, so lines that come faster than a voice
// speaks them would be heard later and later (a 30 s stream at 40 lines a second, over half an hour).
// The module reckons how long the voice has yet to speak what it was handed, at SpokenCharsPerSecond
// (a voice at a screen reader's usual rate), and while that is more than it may have ahead new lines
// wait: SpeechAheadMs for talk, StreamAheadMs in a stream (more than StreamLines lines within a
// second). Lines that waited for the voice are said only as the newest of them that fit in what it
// may have ahead (the newest always), so that what is heard stays close to what is shown. A burst
// that comes to a quiet voice is said whole.
constexpr int SpokenCharsPerSecond = 15;
constexpr int SpeechAheadMs = 8000;
constexpr int StreamAheadMs = 2000;
constexpr int StreamLines = 10;

// One received line (or a prompt without a line end). Line ends are dropped, text with several lines
// is announced line by line, and blank lines are not announced.
void Announce(const QString &line);

// A line said at once, on or off, while typing too: the answer to a key the player pressed.
void Say(const QString &line);

// The review of recent lines from the input line (Alt+1 to Alt+9): digit 1 says the view's newest
// non-blank line, 9 the ninth newest; the same digit again goes a line further back each time, from
// where its first press began. Said whether announcing is on or off (and spoken with Speak Incoming
// Text). True when the digit is a review key.
bool ReviewLine(int digit);
// The next press starts again from the newest line.
void ForgetReview();

// For tests: the typing pause and the hold's bound.
void SetTypingPause(int pauseMs = TypingPauseMs, int holdMaxMs = TypingHoldMaxMs);
// For tests: the voice's pace the module reckons with; 0 reckons with none, every line is said.
void SetSpeechPace(int charsPerSecond = SpokenCharsPerSecond);

// Off by default; switching off drops what waits.
void SetEnabled(bool on);
bool Enabled();

// True when a screen reader runs in the player's own session: the accessibility bus says so
// (org.a11y.Status ScreenReaderEnabled on the session bus), or else a screen reader's process runs
// for the same user on the same display or in the same session (one that does not tell the bus).
bool ScreenReaderRunning();

// A process as that check sees it: its name and user, and what of its environment places it in a
// desktop session.
struct Process {
    qint64 Id = 0;
    QString Name;  // the program's name, as the system lists it
    uint User = 0;
    QString Display;         // X display, without its screen number
    QString WaylandDisplay;
    QString SessionBus;      // the session bus's address
    QString DesktopSession;  // the login manager's session id
    QString LoginSession;    // the kernel's audit session id; empty when unset
};
// Whether one of the processes is a screen reader in the session of `self`.
bool ReaderInSession(const std::vector<Process> &processes, const Process &self);
// The processes running now, and this one, as the system tells them.
std::vector<Process> RunningProcesses();
Process ThisProcess();
// Where the check gets the processes from; a test hands in its own list, an empty function restores
// the system's.
void SetProcessSource(std::function<std::vector<Process>()> source);

// What the module holds now, for the memory bound.
int Pending();
int LiveNotes();

}
