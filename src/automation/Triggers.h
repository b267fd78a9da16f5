#pragma once
#include <QString>

namespace Macros {
// Fires, in index order and once each, every enabled trigger of the current set whose text occurs in
// line (or whose pattern matches it), until one that stops here; a "once" trigger is then disabled.
void CheckTriggers(const QString &line);
// Game text on its way to the view, without CRs, with where its first and last LF are (-1 for none):
// each line it completes goes to CheckTriggers in order, with its LF; the rest waits in LineBuffer.
void FeedTriggers(const QString &text, qsizetype firstLF, qsizetype lastLF);

// Told each command a trigger has sent (for the screen reader); none by default.
void SetTriggerSentWatcher(void (*watcher)(const QString &command));
}
