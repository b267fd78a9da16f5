/*
 * Runs pending Qt events, spaced by a timer that both calls share.
 */
#include "app/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
QElapsedTimer &sinceLast()
{
    static QElapsedTimer timer;
    return timer;
}
}

namespace EventPump {

void Yield()
{
    QElapsedTimer &t = sinceLast();
    if (t.isValid() && t.elapsed() < 15)
        return;
    YieldNow();
}

void YieldNow()
{
    QCoreApplication::processEvents();
    // Restarted after the pass, so its duration does not count.
    sinceLast().start();
}

}
