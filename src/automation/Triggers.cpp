#include "automation/Triggers.h"

#include "app/ApplicationState.h"
#include "automation/TriggerMatcher.h"
#include "net/SendCommand.h"

#include <utility>

namespace Macros {

namespace {
// The matcher of the trigger list it was built from. The cache keeps a copy of that list: while the
// copy shares the list's storage, no one can have changed the list (any change detaches it), so the
// same storage means the same triggers. An edited list, another current set or a new set list all
// show up as other storage and rebuild the matcher.
struct MatcherCache {
    QList<TriggerEntry> source;
    TriggerMatcher matcher;
    bool built = false;
};

TriggerMatcher &matcherFor(const QList<TriggerEntry> &triggers)
{
    static MatcherCache cache;
    if (!cache.built || cache.source.constData() != triggers.constData() ||
        cache.source.size() != triggers.size()) {
        cache.source = triggers;
        cache.matcher = TriggerMatcher(triggers);
        cache.built = true;
    }
    return cache.matcher;
}
}

void CheckTriggers(const QString &line)
{
    const ApplicationState &s = App();
    if (s.CurrentMacroSet < 0 || s.CurrentMacroSet >= s.MacroSets.size())
        return;
    const QList<TriggerEntry> &triggers = s.MacroSets[s.CurrentMacroSet].Triggers;
    if (triggers.isEmpty() || triggers[0].Trigger.isEmpty())
        return;  // the set has no triggers
    const std::vector<int> &hits = matcherFor(triggers).Match(line);
    if (hits.empty())
        return;
    // Taken before sending: sending may let events run that edit the triggers.
    QStringList actions;
    actions.reserve(qsizetype(hits.size()));
    for (int i : hits)
        actions << triggers[i].React;
    for (const QString &action : std::as_const(actions))
        Globals::SendCommand(action);
}

}
