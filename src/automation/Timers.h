#pragma once

// The timers of the current macro set, running only while connected: each starts when the connection
// is made and stops when it ends.
namespace Macros {
// Connects the timers to the connection's events; once, at start-up.
void InstallTimers();
// The timers of the current set, started afresh (after a change to them while connected).
void RestartTimers();
void StopTimers();
// Seconds until a running timer (index into the current set's Timers) fires next; -1 when it does not run.
int TimerSecondsLeft(int index);
}
