#include "automation/Triggers.h"

#include "app/ApplicationState.h"
#include "automation/Patterns.h"
#include "automation/TriggerMatcher.h"
#include "net/SendCommand.h"

#include <utility>

namespace Macros {

namespace {
void (*s_sentWatcher)(const QString &) = nullptr;

// The matcher of the trigger list it was built from. The cache keeps a copy of that list: while the
// copy shares the list's storage, no one can have changed the list (any change detaches it), so the
// same storage means the same triggers. An edited list, another current set or a new set list all
// show up as other storage and rebuild the matcher.
struct MatcherCache {
    QList<TriggerEntry> source;
    TriggerMatcher matcher;  // the Text entries
    std::vector<std::pair<int, QRegularExpression>> patterns;  // the others that compile, in index order
    bool built = false;
};

MatcherCache &matcherFor(const QList<TriggerEntry> &triggers)
{
    static MatcherCache cache;
    if (!cache.built || cache.source.constData() != triggers.constData() ||
        cache.source.size() != triggers.size()) {
        cache.source = triggers;
        cache.matcher = TriggerMatcher(triggers);
        cache.patterns.clear();
        for (qsizetype i = 0; i < triggers.size(); ++i) {
            const TriggerOptions &o = triggers[i].Options;
            if (o.Kind == PatternKind::Text)
                continue;
            QRegularExpression re = Patterns::Compiled(o.Kind, triggers[i].Trigger, o.MatchCase);
            if (re.isValid())
                cache.patterns.emplace_back(int(i), std::move(re));
        }
        cache.built = true;
    }
    return cache;
}
}

namespace {
// What one unfinished line keeps for trigger matching; a longer line is matched from its last part.
constexpr qsizetype kLineCap = 64 * 1024;
// The longest storage kept for the next line; a rare long line's is given back.
constexpr qsizetype kSpareMax = 4096;
}

void SetTriggerSentWatcher(void (*watcher)(const QString &command))
{
    s_sentWatcher = watcher;
}

// Only the new text is searched, so a line sent in many small pieces costs its length once. The rest
// is put in LineBuffer before any line is matched, so a nested call finds the buffer in order. Lines
// wholly inside the text are matched in place, without a copy.
void FeedTriggers(const QString &text, qsizetype firstLF, qsizetype lastLF)
{
    QString &buffer = App().LineBuffer;
    const QStringView t(text);
    const qsizetype lf = firstLF;
    if (lf < 0) {
        buffer += t;
        // Trimmed in steps of a whole cap, so that the trimming too costs the line's length once.
        if (buffer.size() > 2 * kLineCap)
            buffer.remove(0, buffer.size() - kLineCap);
        return;
    }
    auto capped = [](QStringView line) { return line.size() > kLineCap + 1 ? line.last(kLineCap + 1) : line; };
    // The buffers' storage goes round between the line being completed and the new rest, so a flood of
    // lines does not allocate one per line.
    static QString spare;
    QString first;
    first.swap(buffer);
    first += t.first(lf + 1);
    const qsizetype last = lastLF;
    buffer.swap(spare);
    buffer.resize(0);
    buffer += t.sliced(last + 1);

    const QStringView head = capped(first);
    CheckTriggers(head.size() == first.size() ? first : QString::fromRawData(head.data(), head.size()));
    for (qsizetype from = lf + 1, end; from <= last; from = end + 1) {
        end = t.indexOf(u'\n', from);
        const QStringView line = capped(t.sliced(from, end + 1 - from));
        CheckTriggers(QString::fromRawData(line.data(), line.size()));
    }
    first.resize(0);
    if (first.capacity() <= kSpareMax)
        spare.swap(first);
}

void CheckTriggers(const QString &line)
{
    const ApplicationState &s = App();
    if (s.CurrentMacroSet < 0 || s.CurrentMacroSet >= s.MacroSets.size())
        return;
    const QList<TriggerEntry> &triggers = s.MacroSets[s.CurrentMacroSet].Triggers;
    if (triggers.isEmpty() || triggers[0].Trigger.isEmpty())
        return;  // the set has no triggers
    MatcherCache &cache = matcherFor(triggers);
    const std::vector<int> &hits = cache.matcher.Match(line);
    const auto &patterns = cache.patterns;
    if (hits.empty() && patterns.empty())
        return;
    // Patterns see the line without its line end.
    const QString subject = patterns.empty() ? QString() : line.left(Patterns::LineText(line).size());
    // Taken before sending: sending may let events run that edit the triggers.
    QStringList actions;
    actions.reserve(qsizetype(hits.size()));
    std::vector<int> spent;  // "once" entries that fired
    for (size_t h = 0, p = 0; h < hits.size() || p < patterns.size();) {
        const bool text = p == patterns.size() || (h < hits.size() && hits[h] < patterns[p].first);
        const int i = text ? hits[h++] : patterns[p++].first;
        const TriggerEntry &e = triggers[i];
        if (!e.Options.Enabled)
            continue;
        if (text) {
            actions << e.React;
        } else {
            const QRegularExpressionMatch m = patterns[p - 1].second.match(subject);
            if (!m.hasMatch())
                continue;
            actions << Patterns::ExpandCaptures(e.React, m);
        }
        if (e.Options.Once)
            spent.push_back(i);
        if (e.Options.StopHere)
            break;
    }
    if (!spent.empty()) {
        QList<TriggerEntry> &list = App().MacroSets[s.CurrentMacroSet].Triggers;
        for (int i : spent)
            list[i].Options.Enabled = false;
    }
    for (const QString &action : std::as_const(actions)) {
        Globals::SendCommand(action);
        if (s_sentWatcher)
            s_sentWatcher(action);
    }
}

}
