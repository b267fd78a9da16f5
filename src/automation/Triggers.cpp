#include "automation/Triggers.h"

#include "app/ApplicationState.h"
#include "app/ConnectionEvents.h"
#include "app/Globals.h"
#include "automation/Patterns.h"
#include "automation/Prefilter.h"
#include "automation/TriggerMatcher.h"
#include "config/MRegistry.h"
#include "net/SendCommand.h"
#include "net/Session.h"
#include "sound/PlaySound.h"

#include <QSet>

#include <algorithm>
#include <mutex>
#include <thread>

#include <utility>

namespace Macros {

namespace {
void (*s_sentWatcher)(const QString &) = nullptr;

// The matcher of the trigger list it was built from. The cache keeps a copy of that list: while the
// copy shares the list's storage, no one can have changed the list (any change detaches it), so the
// same storage means the same triggers. An edited list, another current set or a new set list all
// show up as other storage and rebuild the matcher.
// From this many patterns on, a scanner finds in one pass which of them can match a line.
constexpr size_t kScannerFrom = 32;

// The scanner being built on a thread of its own; the receiving road never waits for it.
struct PendingScanner {
    std::mutex lock;
    std::shared_ptr<Patterns::Prefilter> result;
    bool done = false;
};

struct MatcherCache {
    QList<TriggerEntry> source;
    TriggerMatcher matcher;  // the Text entries
    std::vector<std::pair<int, Patterns::Pattern>> patterns;  // the others that compile, in index order
    bool changesLines = false;
    bool built = false;
    std::shared_ptr<PendingScanner> pending;
    std::shared_ptr<Patterns::Prefilter> scanner;

    // The positions in `patterns` that may match the subject, or none for all of them (no scanner yet).
    const std::vector<int> *candidates(QStringView subject)
    {
        if (!scanner && pending) {
            const std::lock_guard<std::mutex> hold(pending->lock);
            if (pending->done) {
                scanner = std::move(pending->result);
                pending.reset();
            }
        }
        return scanner ? &scanner->Candidates(subject) : nullptr;
    }

    void startScanner()
    {
        scanner.reset();
        pending.reset();
        if (patterns.size() < kScannerFrom)
            return;
        std::vector<Patterns::Prefilter::Source> sources;
        sources.reserve(patterns.size());
        for (const auto &[index, pattern] : patterns) {
            // Read through a const list: a write access would detach it from the set's list.
            const TriggerEntry &e = std::as_const(source)[index];
            const TriggerOptions &o = e.Options;
            const QString &text = e.Trigger;
            sources.push_back({o.Kind == PatternKind::Wildcard ? Patterns::WildcardExpression(text) : text, o.MatchCase});
        }
        auto job = std::make_shared<PendingScanner>();
        pending = job;
        std::thread([job, sources = std::move(sources)] {
            std::shared_ptr<Patterns::Prefilter> built = Patterns::Prefilter::Build(sources);
            const std::lock_guard<std::mutex> hold(job->lock);
            job->result = std::move(built);
            job->done = true;
        }).detach();
    }
};

MatcherCache &matcherFor(const QList<TriggerEntry> &triggers)
{
    static MatcherCache cache;
    if (!cache.built || cache.source.constData() != triggers.constData() ||
        cache.source.size() != triggers.size()) {
        cache.source = triggers;
        cache.matcher = TriggerMatcher(triggers);
        cache.patterns.clear();
        cache.changesLines = false;
        for (qsizetype i = 0; i < triggers.size(); ++i) {
            const TriggerOptions &o = triggers[i].Options;
            cache.changesLines |= o.Enabled && (o.Gag || o.Quiet || o.Substitute || !o.HighlightFore.isEmpty() || !o.HighlightBack.isEmpty());
            if (o.Kind == PatternKind::Text)
                continue;
            Patterns::Pattern re = Patterns::Compiled(o.Kind, triggers[i].Trigger, o.MatchCase);
            if (re.IsValid())
                cache.patterns.emplace_back(int(i), std::move(re));
        }
        cache.built = true;
        cache.startScanner();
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

namespace {
bool s_showGagged = false;

const QList<TriggerEntry> *currentTriggers()
{
    const ApplicationState &s = App();
    if (s.CurrentMacroSet < 0 || s.CurrentMacroSet >= s.MacroSets.size())
        return nullptr;
    const QList<TriggerEntry> &triggers = s.MacroSets[s.CurrentMacroSet].Triggers;
    if (triggers.isEmpty() || triggers[0].Trigger.isEmpty())
        return nullptr;  // the set has no triggers
    return &triggers;
}

// What a fired trigger does to its line, the match being [from, to).
void addChange(LineChange &change, const TriggerOptions &o, qsizetype from, qsizetype to, qsizetype lineSize,
               const Patterns::Captures *m)
{
    change.Gag |= o.Gag;
    change.Quiet |= o.Quiet;
    if (!o.HighlightFore.isEmpty() || !o.HighlightBack.isEmpty()) {
        if (o.HighlightLine)
            change.Paints.push_back({0, lineSize, o.HighlightFore, o.HighlightBack});
        else
            change.Paints.push_back({from, to, o.HighlightFore, o.HighlightBack});
    }
    if (o.Substitute)
        change.Replaces.push_back({from, to, m ? Patterns::ExpandCaptures(o.SubstituteText, *m) : o.SubstituteText});
}
}

// A pattern that ran out of its budget on a line: told once per pattern, in a box that does not stop
// the game's text.
static void reportRunaway(const QString &pattern)
{
    static QSet<QString> told;
    if (told.contains(pattern))
        return;
    told.insert(pattern);
    Globals::ShowErrorAside(QStringLiteral("The trigger \"%1\" gave up on a line: its pattern takes too long to match "
                                           "there. Simplify it so that it does not try the same text in many ways.")
                                .arg(pattern),
                            QStringLiteral("TWClient"));
}

bool RunGroupCommand(const QString &line)
{
    const QString prefix = MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"),
                                                 QStringLiteral("GroupCommandPrefix"), QString());
    const QString head = prefix + QStringLiteral("group ");
    if (prefix.isEmpty() || !line.startsWith(head))
        return false;
    ApplicationState &s = App();
    if (s.CurrentMacroSet < 0 || s.CurrentMacroSet >= s.MacroSets.size())
        return false;
    // "<prefix>group <name> on" or "... off"; the name may hold spaces.
    const QString rest = line.mid(head.size()).trimmed();
    const qsizetype space = rest.lastIndexOf(u' ');
    const QString name = space < 0 ? QString() : rest.left(space).trimmed();
    const QString state = space < 0 ? rest : rest.mid(space + 1);
    QString answer;
    if (name.isEmpty() || (state != u"on" && state != u"off")) {
        answer = QStringLiteral("Use: %1group <name> on, or %1group <name> off").arg(prefix);
    } else {
        s.MacroSets[s.CurrentMacroSet].SetGroupOn(name, state == u"on");
        answer = QStringLiteral("Group %1 is %2.").arg(name, state);
    }
    emit ConnectionEvents::Instance().Line(QStringLiteral("\r\n") + answer + QStringLiteral("\r\n"));
    return true;
}

bool PatternScannerReady()
{
    const QList<TriggerEntry> *triggers = currentTriggers();
    if (!triggers)
        return false;
    MatcherCache &cache = matcherFor(*triggers);
    cache.candidates(QStringView());
    return cache.scanner != nullptr;
}

bool ChangesLines()
{
    const QList<TriggerEntry> *triggers = currentTriggers();
    return triggers && matcherFor(*triggers).changesLines;
}

bool ShowGaggedLines()
{
    return s_showGagged;
}

void SetShowGaggedLines(bool on)
{
    s_showGagged = on;
}

void SetTriggerSentWatcher(void (*watcher)(const QString &command))
{
    s_sentWatcher = watcher;
}

// Only the new text is searched, so a line sent in many small pieces costs its length once. The rest
// is put in the session's LineBuffer before any line is matched, so a nested call finds the buffer in order. Lines
// wholly inside the text are matched in place, without a copy.
void FeedTriggers(Session &session, const QString &text, qsizetype firstLF, qsizetype lastLF, LineChanges *changes)
{
    QString &buffer = session.LineBuffer;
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

    // A line's change goes in only when there is one; a capped line starts later than it did.
    LineChange change;
    auto check = [&](const QString &line, qsizetype start) {
        if (!changes) {
            CheckTriggers(session, line);
            return;
        }
        change = LineChange{};
        CheckTriggers(session, line, &change);
        if (!change.IsEmpty()) {
            change.Line = start;
            changes->push_back(std::move(change));
        }
    };
    const QStringView head = capped(first);
    check(head.size() == first.size() ? first : QString::fromRawData(head.data(), head.size()), lf + 1 - head.size());
    for (qsizetype from = lf + 1, end; from <= last; from = end + 1) {
        end = t.indexOf(u'\n', from);
        const QStringView line = capped(t.sliced(from, end + 1 - from));
        check(QString::fromRawData(line.data(), line.size()), end + 1 - line.size());
    }
    first.resize(0);
    if (first.capacity() <= kSpareMax)
        spare.swap(first);
}

void CheckTriggers(Session &session, const QString &line, LineChange *change)
{
    const ApplicationState &s = App();
    const QList<TriggerEntry> *list = currentTriggers();
    if (!list)
        return;
    const QList<TriggerEntry> &triggers = *list;
    MatcherCache &cache = matcherFor(triggers);
    const std::vector<int> &hits = cache.matcher.Match(line);
    const auto &patterns = cache.patterns;
    if (hits.empty() && patterns.empty())
        return;
    // Patterns see the line without its line end.
    const QStringView subject = Patterns::LineText(line);
    const std::vector<int> *candidates = patterns.empty() ? nullptr : cache.candidates(subject);
    const size_t pn = candidates ? candidates->size() : patterns.size();
    auto patternAt = [&](size_t k) { return candidates ? size_t((*candidates)[k]) : k; };
    const QStringList &disabledGroups = s.MacroSets[s.CurrentMacroSet].DisabledGroups;
    // Taken before sending: sending may let events run that edit the triggers.
    QStringList actions;
    actions.reserve(qsizetype(hits.size()));
    std::vector<int> spent;  // "once" entries that fired
    QStringList sounds;
    for (size_t h = 0, k = 0; h < hits.size() || k < pn;) {
        const bool text = k == pn || (h < hits.size() && hits[h] < patterns[patternAt(k)].first);
        size_t pj = 0;
        const int i = text ? hits[h++] : patterns[pj = patternAt(k++)].first;
        const TriggerEntry &e = triggers[i];
        if (text && e.Trigger.isEmpty())  // an empty text (a gap a file left) never fires
            continue;
        if (!e.Options.Enabled || (!e.Options.Group.isEmpty() && disabledGroups.contains(e.Options.Group)))
            continue;
        const TriggerOptions &o = e.Options;
        const bool changes = o.Gag || o.Quiet || o.Substitute || !o.HighlightFore.isEmpty() || !o.HighlightBack.isEmpty();
        const bool changing = change && changes;
        // A trigger that only gags, colours or plays has nothing to send; a plain one sends even an
        // empty action, as it always did.
        const bool sends = !e.React.isEmpty() || !(changes || !o.Sound.isEmpty());
        if (text) {
            if (sends)
                actions << e.React;
            if (changing) {
                const qsizetype at = std::max<qsizetype>(0, line.indexOf(e.Trigger));
                addChange(*change, o, at, std::min(at + e.Trigger.size(), Patterns::LineText(line).size()),
                          Patterns::LineText(line).size(), nullptr);
            }
        } else {
            Patterns::Captures m;
            const Patterns::Result r = patterns[pj].second.Match(subject, &m);
            if (r == Patterns::Result::Failed)
                reportRunaway(e.Trigger);
            if (r != Patterns::Result::Match)
                continue;
            if (sends)
                actions << Patterns::ExpandCaptures(e.React, m);
            if (changing)
                addChange(*change, o, m.Start(0), m.End(0), subject.size(), &m);
        }
        if (!o.Sound.isEmpty())
            sounds << o.Sound;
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
    for (const QString &sound : std::as_const(sounds)) {
        qint32 volume = 0;
        qint16 priority = 0;
        PlaySound::PlayEffectFile(sound, QString(), volume, priority);
    }
    for (const QString &action : std::as_const(actions)) {
        Globals::SendCommand(session, action);
        if (s_sentWatcher)
            s_sentWatcher(action);
    }
}

}
