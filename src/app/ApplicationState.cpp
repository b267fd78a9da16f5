#include "app/ApplicationState.h"

ApplicationState &App()
{
    static ApplicationState state;
    return state;
}

void ResetApplicationState()
{
    App() = ApplicationState{};
}
