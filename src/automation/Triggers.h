#pragma once
#include <QString>
#include <vector>

class Session;

namespace Macros {

// What the triggers that fired on a line do to it on screen. Positions count from the line's first
// character.
struct LineChange {
    qsizetype Line = 0;  // where the line starts in the text given to FeedTriggers; below 0 when it began before
    bool Gag = false;
    bool Quiet = false;  // shown, but not handed to the screen reader or the speech
    struct Paint {
        qsizetype From, To;
        QString Fore, Back;  // "#rrggbb", or empty to keep
    };
    struct Replace {
        qsizetype From, To;
        QString Text;
    };
    std::vector<Paint> Paints;
    std::vector<Replace> Replaces;
    bool IsEmpty() const { return !Gag && !Quiet && Paints.empty() && Replaces.empty(); }
};
using LineChanges = std::vector<LineChange>;

// True when an enabled trigger of the current set gags, highlights, substitutes or keeps its line from
// being read out: the view then waits for a line to end before it shows it.
bool ChangesLines();
// True once the one-pass scanner of the current set's patterns (built beside the game when a set has
// many of them) is in use; until then each pattern is tried on each line.
bool PatternScannerReady();

// A typed line "<prefix>group <name> on|off" switches a group of the current set and is not sent; the
// prefix is the setting GroupCommandPrefix, empty (no such command) unless the player sets one. True
// when the line was such a command.
bool RunGroupCommand(const QString &line);
// "Show Gagged Lines": gagged lines are shown all the same, for checking the triggers (off at start).
bool ShowGaggedLines();
void SetShowGaggedLines(bool on);

// Fires, in index order and once each, every enabled trigger of the current set whose text occurs in
// line (or whose pattern matches it), until one that stops here; a "once" trigger is then disabled.
void CheckTriggers(Session &session, const QString &line, LineChange *change = nullptr);
// Game text on its way to the view, without CRs, with where its first and last LF are (-1 for none):
// each line it completes goes to CheckTriggers in order, with its LF; the rest waits in the session's
// LineBuffer. What the triggers send goes to that session.
// The lines that triggers change on screen are added to `changes` when it is given.
void FeedTriggers(Session &session, const QString &text, qsizetype firstLF, qsizetype lastLF,
                  LineChanges *changes = nullptr);

// Told each command a trigger has sent (for the screen reader); none by default.
void SetTriggerSentWatcher(void (*watcher)(const QString &command));
}
