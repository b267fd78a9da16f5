// Regular-expression triggers on received lines: 1,000 and 10,000 of them, each with its own word, on
// 80-character lines of which one in eight fires one of them. The scanner finds in one pass which
// expressions can match; PCRE2 runs only on those. Also the time to build the scanner.
#include "app/ApplicationState.h"
#include "automation/Patterns.h"
#include "automation/Prefilter.h"
#include "automation/Triggers.h"
#include "net/Session.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {
const QStringList kWords = QStringLiteral(
    "the a you are is your goblin orc rat troll dragon kobold spider wolf bear guard merchant priest mage "
    "thief warrior hungry thirsty tired attacks hits misses slashes pierces crushes bites north south east "
    "west door gate opens closes group party sword shield axe dagger bread water gold coins dies flees")
                                .split(u' ');

// A word of its own for trigger i: letters no game word holds together.
QString code(int i)
{
    QString s = QStringLiteral("zq");
    do {
        s += QChar(u'a' + i % 26);
        i /= 26;
    } while (i > 0);
    return s;
}

struct Fixture {
    QList<TriggerEntry> triggers;
    std::vector<QString> lines;  // a power of two of them

    explicit Fixture(int count)
    {
        QRandomGenerator rng(7);
        auto word = [&] { return kWords[int(rng.bounded(int(kWords.size())))]; };
        static const char *const shapes[] = {"^(\\w+) tells you '%1 (.*)'$", "^The (\\w+) %1s you(?: hard)?[.!]",
                                             "(\\d+) %1 coins", "%1 (?<who>\\w+) (\\w+)$"};
        for (int i = 0; i < count; ++i) {
            TriggerEntry e{QString::fromLatin1(shapes[i % 4]).arg(code(i)), QStringLiteral("say %1")};
            e.Options.Kind = PatternKind::Regex;
            triggers << e;
        }
        for (int i = 0; i < 4096; ++i) {
            QString line;
            int t = -1;
            if (i % 8 == 0) {
                t = int(rng.bounded(count));
                switch (t % 4) {
                case 0: line = QStringLiteral("Bob tells you '%1 ").arg(code(t)); break;
                case 1: line = QStringLiteral("The orc %1s you!").arg(code(t)); break;
                case 2: line = QStringLiteral("You get 12 %1 coins ").arg(code(t)); break;
                case 3: line = QStringLiteral("%1 Ann").arg(code(t)); break;
                }
            }
            while (line.size() < 79)
                line += word() + u' ';
            line.truncate(79);
            if (t >= 0 && t % 4 == 0)
                line.back() = u'\'';  // the tell's closing quote ends the line
            lines.push_back(line + u'\n');
        }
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

void BM_RegexTriggers(benchmark::State &state)
{
    const Fixture &f = fixture(int(state.range(0)));
    ResetApplicationState();
    App().MacroSets = {MacroSet{}};
    App().MacroSets[0].Triggers = f.triggers;
    while (!Macros::PatternScannerReady())  // built beside the game; the bench measures it in use
        QThread::msleep(10);
    size_t i = 0;
    for (auto _ : state) {
        Macros::CheckTriggers(Sessions::Current(), f.lines[i]);
        i = (i + 1) & (f.lines.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegexTriggers)->Arg(1000)->Arg(10000);

// Without the scanner: every expression tried on every line, as before the scanner is ready.
void BM_RegexTriggersOneByOne(benchmark::State &state)
{
    const Fixture &f = fixture(int(state.range(0)));
    std::vector<Patterns::Pattern> patterns;
    for (const TriggerEntry &t : f.triggers)
        patterns.push_back(Patterns::Compiled(PatternKind::Regex, t.Trigger, true));
    size_t i = 0;
    double firing = 0;
    for (auto _ : state) {
        int hits = 0;
        const QStringView subject = Patterns::LineText(f.lines[i]);
        for (const Patterns::Pattern &p : patterns)
            hits += p.Match(subject) == Patterns::Result::Match;
        benchmark::DoNotOptimize(hits);
        firing += hits > 0;
        i = (i + 1) & (f.lines.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["matching"] = firing / double(state.iterations());  // share of the lines that fire
}
BENCHMARK(BM_RegexTriggersOneByOne)->Arg(1000)->Arg(10000);

void BM_BuildScanner(benchmark::State &state)
{
    const Fixture &f = fixture(int(state.range(0)));
    std::vector<Patterns::Prefilter::Source> sources;
    for (const TriggerEntry &t : f.triggers)
        sources.push_back({t.Trigger, true});
    for (auto _ : state)
        benchmark::DoNotOptimize(Patterns::Prefilter::Build(sources));
}
BENCHMARK(BM_BuildScanner)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
