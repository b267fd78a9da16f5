// CheckTriggers runs for every received line: 200 triggers, 80-character lines, a few matching.
#include "app/ApplicationState.h"
#include "automation/Triggers.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {
const QStringList kWords = {
    "the", "a", "goblin", "orc", "rat", "you", "are", "hungry", "thirsty", "attacks", "hits", "misses",
    "north", "south", "east", "west", "door", "opens", "closes", "tells", "group", "says", "with", "sword",
    "shield", "arrives", "leaves", "from", "to", "Guard", "Merchant", "sells", "bread", "water", "gold",
    "coins", "dies", "flees", "in", "panic", "casts", "spell", "on", "feel", "better", "worse", "level",
    "gain", "experience", "points", "room", "is", "dark", "light", "fire", "ice", "You", "The", "and"};

QString randomWords(QRandomGenerator &rng, int count)
{
    QStringList w;
    for (int i = 0; i < count; ++i)
        w << kWords[int(rng.bounded(int(kWords.size())))];
    return w.join(u' ');
}

// 200 triggers of two to four words; lines of the same words, so partial matches are everywhere,
// and a trigger text put into every eighth line.
struct Fixture {
    std::vector<QString> lines;

    Fixture()
    {
        QRandomGenerator rng(42);
        ResetApplicationState();
        App().EscChar = QStringLiteral(";");
        App().MacroSets = {MacroSet{}};
        QList<TriggerEntry> &triggers = App().MacroSets[0].Triggers;
        triggers.clear();
        for (int i = 0; i < 200; ++i)
            triggers << TriggerEntry{randomWords(rng, 2 + int(rng.bounded(3))), QStringLiteral("say seen")};
        for (int i = 0; i < 4096; ++i) {
            QString line;
            if (i % 8 == 0)
                line = triggers[int(rng.bounded(200))].Trigger + u' ';
            while (line.size() < 79)
                line += kWords[int(rng.bounded(int(kWords.size())))] + u' ';
            line.truncate(79);
            lines.push_back(line + u'\n');
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_CheckTriggers(benchmark::State &state)
{
    const auto &lines = fixture().lines;
    size_t i = 0;
    for (auto _ : state) {
        Macros::CheckTriggers(lines[i]);
        i = (i + 1) & (lines.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckTriggers);

// The same work done the plain way, one substring search per trigger, for the ratio.
void BM_PlainSearchPerTrigger(benchmark::State &state)
{
    const auto &lines = fixture().lines;
    const QList<TriggerEntry> &triggers = App().MacroSets[0].Triggers;
    size_t i = 0;
    for (auto _ : state) {
        int hits = 0;
        for (const TriggerEntry &t : triggers)
            hits += lines[i].contains(t.Trigger) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        i = (i + 1) & (lines.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSearchPerTrigger);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
