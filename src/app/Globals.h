#pragma once
#include <QString>
#include <functional>

namespace Globals {

// Every message box of the program goes through here: title "TWClient", one OK button.
void ShowMessage(const QString &text);
// The same with a critical-error icon and its own title; recorded by the same sink.
void ShowError(const QString &text, const QString &title);
// An error that must not stop the program (what a server answered): the box is not modal and the
// call returns at once. While such a box is open, further ones are neither shown nor recorded.
void ShowErrorAside(const QString &text, const QString &title);

// Ends the process at once: no window handler and no saving runs afterwards.
// Callers return straight after it, so that a recording sink (tests) leaves nothing half done.
void EndProcess(int exitCode = 0);
// Work that must still happen when the process ends that way (the folder's lock file is removed).
// Runs once, before the end sink too.
void AtEndProcess(std::function<void()> work);

// A question box with Yes and No, title "TWClient"; true for Yes. The input sink answers it in tests
// ("Yes" for Yes).
bool AskYesNo(const QString &text);

// How a question is put. Its text is shown as plain text whatever it holds.
struct Question {
    QString text;
    bool warning = false;    // the warning icon instead of the question mark
    bool defaultNo = false;  // Return and Escape answer No
    // For a question a stray key must never answer (what a server presents is to be trusted): No is
    // the default, the buttons have no access keys and letters press nothing, keys typed in the first
    // moments after it opens do nothing at all, and the text typed into it goes to the input line
    // when it closes (TextForInputLine), as it was meant for the game.
    bool deliberate = false;
};
bool Ask(const Question &question);
// How long a deliberate question ignores every key after it opens (500 ms); tests may lengthen it.
void SetDeliberateGuard(int milliseconds);

// The one-line input box: title "TWClient", the prompt and a default text. Cancelling gives an empty text.
QString InputBox(const QString &prompt, const QString &defaultText = QString());

// Tests replace the message box, the input box and the process end with recorders. Setting the
// message sink also closes a box of ShowErrorAside still open, so each recorder starts with none.
void SetMessageSink(std::function<void(const QString &)> sink);
// The sink is given the prompt and answers for the user.
void SetInputSink(std::function<QString(const QString &prompt)> sink);
void SetEndSink(std::function<void(int)> sink);

}
