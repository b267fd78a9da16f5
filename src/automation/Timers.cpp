/*
 * Runs one QTimer for each enabled timer entry of the current macro set, separately per session,
 * and sends the entry's action when it fires. The connection events drive it: connecting rebuilds
 * the session's list, ending clears it. List and entries are matched by index alone, so a change
 * to the set's timers needs RestartTimers to line them up again.
 */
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
// A session's running timers, by index into the current set's Timers.
struct RunningTimers {
    std::vector<Running> list;
};
std::vector<Running> &running(Session &session)
{
    return session.Part<RunningTimers>().list;
}
}

void StopTimers(Session &session)
{
    running(session).clear();
}

void StopTimers()
{
    StopTimers(Sessions::Current());
}

void RestartTimers(Session &session)
{
    // Stopping comes before the checks, so a restart without a connection or a valid set leaves
    // nothing running.
    StopTimers(session);
    ApplicationState &s = App();
    if (!session.IsConnected || s.CurrentMacroSet < 0 || s.CurrentMacroSet >= s.MacroSets.size())
        return;
    const QList<TimerEntry> &timers = s.MacroSets[s.CurrentMacroSet].Timers;
    std::vector<Running> &list = running(session);
    // Disabled entries keep a slot with a null timer: with three entries and the second disabled,
    // slot 1 stays empty and the third is still index 2.
    list.resize(size_t(timers.size()));
    for (qsizetype i = 0; i < timers.size(); ++i) {
        const TimerEntry &t = timers[i];
        if (!t.Enabled)
            continue;
        Running &r = list[size_t(i)];
        r.timer = std::make_unique<QTimer>();
        r.timer->setSingleShot(!t.Repeat);
        r.timer->setInterval(t.Seconds * 1000);
        r.seconds = t.Seconds;
        const int index = int(i);
        QObject::connect(r.timer.get(), &QTimer::timeout, r.timer.get(), [index, &session] {
            ApplicationState &a = App();
            // The set is looked up again at each firing, so an edited action or group applies at
            // once, while the interval stays as it was at the start.
            if (!session.IsConnected || a.CurrentMacroSet < 0 || a.CurrentMacroSet >= a.MacroSets.size())
                return;
            std::vector<Running> &list = running(session);
            const MacroSet &set = a.MacroSets[a.CurrentMacroSet];
            if (index >= set.Timers.size() || size_t(index) >= list.size())
                return;
            // Restarted before the group check, so the countdown stays right while the group is
            // disabled.
            list[size_t(index)].since.restart();
            const TimerEntry t = set.Timers[index];  // sending may let events run that change the list
            if (!t.Group.isEmpty() && set.DisabledGroups.contains(t.Group))
                return;
            Globals::SendCommand(session, t.Action);
        });
        r.since.start();
        r.timer->start();
    }
}

void RestartTimers()
{
    RestartTimers(Sessions::Current());
}

int TimerSecondsLeft(Session &session, int index)
{
    const std::vector<Running> &list = running(session);
    // A single-shot timer that has fired keeps its slot but is inactive, so it gives -1 too.
    if (index < 0 || size_t(index) >= list.size() || !list[size_t(index)].timer
        || !list[size_t(index)].timer->isActive())
        return -1;
    const Running &r = list[size_t(index)];
    // Whole elapsed seconds are taken off: 10 seconds with 3400 ms gone gives 7. A late firing
    // gives 0, not a negative number.
    return std::max(0, r.seconds - int(r.since.elapsed() / 1000));
}

void InstallTimers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ConnectionEvents *events = &ConnectionEvents::Instance();
    QObject::connect(events, &ConnectionEvents::Connected, events,
                     [](Session *session, const QString &) { RestartTimers(*session); });
    QObject::connect(events, &ConnectionEvents::Ended, events, [](Session *session) { StopTimers(*session); });
    // The timers go with the application object, not after it.
    QObject::connect(qApp, &QObject::destroyed, [] { StopTimers(); });
}

}
