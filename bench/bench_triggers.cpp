// CheckTriggers runs for every received line. Trigger lists of 200 to 50,000 texts of two to five words
// from a game vocabulary; 80-character lines of the same words, so partial matches are everywhere,
// and one line in eight holds a trigger text (the others hold none).
#include "app/ApplicationState.h"
#include "automation/TriggerMatcher.h"
#include "automation/Triggers.h"
#include "net/Session.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {
const QStringList kWords = QStringLiteral(
    "the a an you are is your goblin orc rat troll dragon kobold spider wolf bear guard merchant priest "
    "mage thief warrior hungry thirsty tired attacks hits misses slashes pierces crushes bites claws "
    "north south east west up down door gate opens closes tells says shouts whispers group party with "
    "sword shield axe dagger mace bow arrow staff arrives leaves from to into out of Guard Merchant "
    "sells buys bread water gold coins silver copper dies flees in panic casts spell on feel better "
    "worse level gain lose experience points room is dark light fire ice poison heals blocks dodges "
    "parries You The and It He She They corpse bag chest key lamp torch potion scroll ring amulet "
    "cloak boots helmet gloves belt wield wear remove drop get put give look score rest sleep wake "
    "stand sit kill flee recall quaff recite zap brandish nothing something someone here there")
                                .split(u' ');

QString word(QRandomGenerator &rng)
{
    return kWords[int(rng.bounded(int(kWords.size())))];
}

struct Fixture {
    QList<TriggerEntry> triggers;
    std::vector<QString> lines;  // a power of two of them
    double plainSecondsPerLine = 0;
    double matching = 0;  // share of the lines that fire a trigger

    explicit Fixture(int count)
    {
        QRandomGenerator rng(42);
        for (int i = 0; i < count; ++i) {
            QStringList w;
            for (int n = 2 + int(rng.bounded(4)); n > 0; --n)
                w << word(rng);
            triggers << TriggerEntry{w.join(u' '), QStringLiteral("say seen")};
        }
        Macros::TriggerMatcher matcher(triggers);
        for (int i = 0; i < 4096; ++i) {
            QString line;
            if (i % 8 == 0)
                line = triggers[int(rng.bounded(count))].Trigger + u' ';
            // Words that would complete a trigger text are passed over, so the other lines match nothing.
            while (line.size() < 79) {
                for (int tries = 0;; ++tries) {
                    const QString next = line + word(rng) + u' ';
                    if (i % 8 == 0 || tries == 50 || matcher.Match(next.left(79) + u'\n').empty()) {
                        line = next;
                        break;
                    }
                }
            }
            line.truncate(79);
            lines.push_back(line + u'\n');
        }
        Macros::TriggerMatcher check(triggers);
        for (const QString &line : lines)
            matching += check.Match(line).empty() ? 0 : 1;
        matching /= double(lines.size());
        // The plain way, one substring search per trigger, timed on a sample for the ratio.
        const auto start = std::chrono::steady_clock::now();
        const size_t sample = std::clamp<size_t>(size_t(2'000'000 / count), 8, lines.size());
        int hits = 0;
        for (size_t l = 0; l < sample; ++l) {
            for (const TriggerEntry &t : triggers)
                hits += lines[l].contains(t.Trigger) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
        plainSecondsPerLine = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                              double(sample);
    }
};

Fixture &fixture(int count)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto &f = fixtures[count];
    if (!f)
        f = std::make_unique<Fixture>(count);
    return *f;
}

void useTriggers(const Fixture &f)
{
    ResetApplicationState();
    App().EscChar = QStringLiteral(";");
    App().MacroSets = {MacroSet{}};
    App().MacroSets[0].Triggers = f.triggers;
}

void BM_CheckTriggers(benchmark::State &state)
{
    const Fixture &f = fixture(int(state.range(0)));
    useTriggers(f);
    Macros::CheckTriggers(Sessions::Current(), f.lines[0]);  // builds the matcher
    size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Macros::CheckTriggers(Sessions::Current(), f.lines[i]);
        i = (i + 1) & (f.lines.size() - 1);
    }
    const double perLine = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["x_plain"] = f.plainSecondsPerLine / perLine;  // times faster than a search per trigger
    state.counters["matching"] = f.matching;
}
BENCHMARK(BM_CheckTriggers)->Arg(200)->Arg(2000)->Arg(10000)->Arg(50000);

// The matcher alone, without the sending of the actions that CheckTriggers adds.
void BM_Match(benchmark::State &state)
{
    const Fixture &f = fixture(int(state.range(0)));
    Macros::TriggerMatcher matcher(f.triggers);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(matcher.Match(f.lines[i]).size());
        i = (i + 1) & (f.lines.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Match)->Arg(1)->Arg(200)->Arg(2000)->Arg(10000)->Arg(50000);

// The same work done the plain way, one substring search per trigger.
void BM_PlainSearchPerTrigger(benchmark::State &state)
{
    const Fixture &f = fixture(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        int hits = 0;
        for (const TriggerEntry &t : f.triggers)
            hits += f.lines[i].contains(t.Trigger) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        i = (i + 1) & (f.lines.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSearchPerTrigger)->Arg(1)->Arg(200)->Arg(2000)->Arg(10000)->Arg(50000);

// Building the matcher (an edited list is rebuilt before the next line) and what it holds.
void BM_BuildMatcher(benchmark::State &state)
{
    const Fixture &f = fixture(int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        Macros::TriggerMatcher matcher(f.triggers);
        bytes = matcher.MemoryUsage();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel(QByteArray::number(double(bytes) / (1 << 20), 'f', 2).toStdString() + " MB");
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_BuildMatcher)->Arg(200)->Arg(2000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
