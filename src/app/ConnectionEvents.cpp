#include "app/ConnectionEvents.h"

ConnectionEvents &ConnectionEvents::Instance()
{
    static ConnectionEvents *events = new ConnectionEvents;  // lives until the process ends
    return *events;
}
