#pragma once
#include "app/ColourTable.h"
#include "app/MacroSet.h"
#include "app/MudEntry.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// The server asked to echo (telnet WILL ECHO) and has not taken it back: a password is being typed.
// Those who must follow it at once (the input line hides the line the moment the request arrives,
// not at the next key) are told of every change, whoever sets it.
class ServerEchoFlag {
public:
    ServerEchoFlag() = default;
    ServerEchoFlag(const ServerEchoFlag &) = default;
    ServerEchoFlag &operator=(bool on);
    ServerEchoFlag &operator=(const ServerEchoFlag &other) { return *this = bool(other); }
    operator bool() const { return m_on; }

private:
    bool m_on = false;
};
// Registers once a routine run after each change of the flag, with its new value.
void OnServerEchoChange(void (*changed)(bool on));

// The process-wide variables that several modules read and write. Everything runs on the UI thread,
// so there are no locks. Values are zero, empty or false at process start; Main and the main window's
// load handling set the few that start otherwise.
struct ApplicationState {
    QList<MudEntry> MudList;
    qint16 CurrentMud = 0;

    QList<MacroSet> MacroSets;
    qint16 CurrentMacroSet = 0;

    bool CtrlDown = false;
    bool AltDown = false;
    bool ShiftDown = false;
    bool SwallowKeyPress = false;

    QString EscChar;
    Colours::Table ColourTable{};
    QString OutputFontName;
    QString OutputFontSize;

    bool RedrawEnabled = false;
    bool ScrolledBack = false;
    bool LayoutReady = false;
    bool ToolbarEnabled = false;
    bool KeepSentText = false;
    bool LocalEcho = false;
    bool JustSent = false;
    bool ShuttingDown = false;
    // Another copy runs from the same folder and owns its files: this one saves nothing, at exit or
    // during the session; the first refused save says so (SecondCopyTold).
    bool SecondCopy = false;
    bool SecondCopyTold = false;

    // The version number the maker's web server gave at the last update check.
    QString RemoteVersion = QStringLiteral("0");

    // Download windows by slot; a slot is busy while its marker is 1.
    QList<QPointer<QWidget>> DownloadWindows{QPointer<QWidget>()};
    QList<qint16> DownloadSlotUsed{0};
    qint16 DownloadSlotMax = 0;

    MacroSet &CurrentSet() { return MacroSets[CurrentMacroSet]; }
    MudEntry &CurrentMudEntry() { return MudList[CurrentMud]; }
};

// The one instance, alive for the whole process.
ApplicationState &App();

// Back to the state of a fresh process (tests start each case from here).
void ResetApplicationState();
// State that other modules keep of their own, reset with the application state: each registers once how.
void OnResetApplicationState(void (*reset)());
