#pragma once
#include <QString>
#include <functional>

namespace Globals {

// Every message box of the program goes through here: title "TWClient", one OK button.
void ShowMessage(const QString &text);

// Ends the process at once: no window handler and no saving runs afterwards.
// Callers return straight after it, so that a recording sink (tests) leaves nothing half done.
void EndProcess(int exitCode = 0);

// Tests replace the message box and the process end with recorders.
void SetMessageSink(std::function<void(const QString &)> sink);
void SetEndSink(std::function<void(int)> sink);

}
