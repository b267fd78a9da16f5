/*
 * Keeps the process-wide state and two callback lists, run in registration order: one on a reset,
 * one when an echo flag changes.
 */
#include "app/ApplicationState.h"

ApplicationState &App()
{
    static ApplicationState state;
    return state;
}

namespace {
// Built on first use, so registering during static initialisation works.
QList<void (*)()> &resets()
{
    static QList<void (*)()> r;
    return r;
}
}

void ResetApplicationState()
{
    // Assigned in place: references to App() stay valid.
    App() = ApplicationState{};
    for (void (*reset)() : resets())
        reset();
}

void OnResetApplicationState(void (*reset)())
{
    resets().append(reset);
}

namespace {
QList<void (*)(bool)> &echoWatchers()
{
    static QList<void (*)(bool)> w;
    return w;
}
}

ServerEchoFlag &ServerEchoFlag::operator=(bool on)
{
    if (on == m_on)
        return *this;
    // Stored first, so a watcher reading the flag sees the new value.
    m_on = on;
    for (void (*changed)(bool) : echoWatchers())
        changed(on);
    return *this;
}

void OnServerEchoChange(void (*changed)(bool on))
{
    if (!echoWatchers().contains(changed))
        echoWatchers().append(changed);
}
