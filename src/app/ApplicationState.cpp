/*
 * Holds the one shared state and the list of reset functions run after it returns to its defaults.
 */
#include "app/ApplicationState.h"

ApplicationState &App()
{
    static ApplicationState state;
    return state;
}

namespace {
QList<void (*)()> &resets()
{
    static QList<void (*)()> r;
    return r;
}
}

void ResetApplicationState()
{
    App() = ApplicationState{};
    for (void (*reset)() : resets())
        reset();
}

void OnResetApplicationState(void (*reset)())
{
    resets().append(reset);
}
