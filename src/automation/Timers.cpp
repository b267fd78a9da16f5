#include "automation/Timers.h"

#include "app/ApplicationState.h"
#include "app/ConnectionEvents.h"
#include "net/SendCommand.h"
#include "net/Session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace Macros {

namespace {
struct Running {
    std::unique_ptr<QTimer> timer;
    QElapsedTimer since;  // since it was started or last fired
    int seconds = 0;
};
std::vector<Running> s_running;
}

void StopTimers()
{
    s_running.clear();
}

void RestartTimers()
{
    StopTimers();
    ApplicationState &s = App();
    if (!Sessions::Current().IsConnected || s.CurrentMacroSet < 0 || s.CurrentMacroSet >= s.MacroSets.size())
        return;
    const QList<TimerEntry> &timers = s.MacroSets[s.CurrentMacroSet].Timers;
    s_running.resize(size_t(timers.size()));
    for (qsizetype i = 0; i < timers.size(); ++i) {
        const TimerEntry &t = timers[i];
        if (!t.Enabled)
            continue;
        Running &r = s_running[size_t(i)];
        r.timer = std::make_unique<QTimer>();
        r.timer->setSingleShot(!t.Repeat);
        r.timer->setInterval(t.Seconds * 1000);
        r.seconds = t.Seconds;
        const int index = int(i);
        QObject::connect(r.timer.get(), &QTimer::timeout, r.timer.get(), [index] {
            ApplicationState &a = App();
            if (!Sessions::Current().IsConnected || a.CurrentMacroSet < 0 || a.CurrentMacroSet >= a.MacroSets.size())
                return;
            const MacroSet &set = a.MacroSets[a.CurrentMacroSet];
            if (index >= set.Timers.size() || size_t(index) >= s_running.size())
                return;
            s_running[size_t(index)].since.restart();
            const TimerEntry t = set.Timers[index];  // sending may let events run that change the list
            if (!t.Group.isEmpty() && set.DisabledGroups.contains(t.Group))
                return;
            Globals::SendCommand(t.Action);
        });
        r.since.start();
        r.timer->start();
    }
}

int TimerSecondsLeft(int index)
{
    if (index < 0 || size_t(index) >= s_running.size() || !s_running[size_t(index)].timer
        || !s_running[size_t(index)].timer->isActive())
        return -1;
    const Running &r = s_running[size_t(index)];
    return std::max(0, r.seconds - int(r.since.elapsed() / 1000));
}

void InstallTimers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ConnectionEvents *events = &ConnectionEvents::Instance();
    QObject::connect(events, &ConnectionEvents::Connected, events, [](const QString &) { RestartTimers(); });
    QObject::connect(events, &ConnectionEvents::Ended, events, [] { StopTimers(); });
    // The timers go with the application object, not after it.
    QObject::connect(qApp, &QObject::destroyed, [] { s_running.clear(); });
}

}
