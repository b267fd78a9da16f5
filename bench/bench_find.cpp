// Finding in a scroll-back of 10,000,000 characters of game text: the worst case, a search that
// reads all of it (the only match at the oldest line, searching upwards from the newest), for plain
// text in any case, in exact case, and for a regular expression; and a match near the newest line.
#include "term/Find.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {
constexpr qsizetype kLength = 10'000'000;

const QString &scrollBack()
{
    static const QString text = [] {
        static const char *const lines[] = {
            "The Orc hits you with a rusty sword.",
            "You parry the goblin's attack and strike back!",
            "[Exits: north east south] The Great Hall of the Keep",
            "Tarn says, 'Meet me at the well at dawn, caf\u00e9 later?'",
            "HP: 120/120  MP: 45/80  MV: 230/230 >",
        };
        QString s = QStringLiteral("A dragon lands before you.\n");
        s.reserve(kLength + 128);
        for (int i = 0; s.size() < kLength; ++i) {
            s += QString::fromUtf8(lines[i % 5]);
            s += u'\n';
        }
        s.truncate(kLength);
        return s;
    }();
    return text;
}

void find(benchmark::State &state, const QString &pattern, bool matchCase, bool regex, bool expectStart)
{
    const QString &text = scrollBack();
    const Find::Options o{matchCase, regex};
    for (auto _ : state) {
        const Find::Match m = Find::Next(text, pattern, text.size(), true, o);
        benchmark::DoNotOptimize(m);
        if (expectStart && m.Position != 2) {
            state.SkipWithError("the match was not found");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * text.size());
}

void BM_PlainAnyCase(benchmark::State &s) { find(s, QStringLiteral("DRAGON"), false, false, true); }
void BM_PlainExactCase(benchmark::State &s) { find(s, QStringLiteral("dragon"), true, false, true); }
void BM_RegexAnyCase(benchmark::State &s) { find(s, QStringLiteral("drag\\w+ lands"), false, true, true); }
void BM_NoMatchAnyCase(benchmark::State &s) { find(s, QStringLiteral("wyvern"), false, false, false); }
void BM_NoMatchRegex(benchmark::State &s) { find(s, QStringLiteral("wyv\\w+"), false, true, false); }
void BM_NearTheEnd(benchmark::State &s) { find(s, QStringLiteral("orc hits"), false, false, false); }
}

BENCHMARK(BM_PlainAnyCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainExactCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexAnyCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoMatchAnyCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoMatchRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
