#include "term/DisplayText.h"

#include "app/ApplicationState.h"

namespace {
Output::Destination &destination()
{
    static Output::Destination d;
    return d;
}
}

namespace Output {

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
