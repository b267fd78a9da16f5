#pragma once

class Session;

// The timers of the current macro set, running per session only while it is connected: each starts
// when the connection is made and stops when it ends, and what it sends goes to its session.
namespace Macros {
// Connects the timers to the connection's events; once, at start-up.
void InstallTimers();
// The timers of the current set, started afresh (after a change to them while connected); without a
// session, those of the window's session.
void RestartTimers(Session &session);
void RestartTimers();
void StopTimers(Session &session);
void StopTimers();
// Seconds until a running timer (index into the current set's Timers) fires next; -1 when it does not run.
int TimerSecondsLeft(Session &session, int index);
}
