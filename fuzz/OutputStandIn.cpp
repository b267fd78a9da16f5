// The view side of DisplayText without the windows: what DisplayText does once a destination is set
// (hands each text on with the colour of the moment). The real one would pull every window into the
// fuzz build.
#include "app/ApplicationState.h"
#include "term/DisplayText.h"

namespace Output {

namespace {
Destination &destination()
{
    static Destination d;
    return d;
}
}

void DisplayText(const QString &text)
{
    if (destination())
        destination()(text, App().CurrentColour);
}

void SetDestination(Destination d)
{
    destination() = std::move(d);
}

}
