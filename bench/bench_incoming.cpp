// Received bytes through the telnet receiver, the dispatcher and the colour decoder into a sink that
// only counts, over a generated 16 MB stream of MUD-like text.
#include "app/ApplicationState.h"
#include "net/StreamState.h"
#include "net/Session.h"
#include "app/ColourTable.h"
#include "net/EscapeDecoder.h"
#include "net/Incoming.h"
#include "net/ModernDecoder.h"
#include "shell/Wiring.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <random>

namespace {

// Lines of 60 to 100 characters ended by CR LF, a colour code about every 20 characters, a telnet
// negotiation every few kilobytes, now and then a sound trigger line and an exclamation.
QByteArray mudStream(qsizetype size)
{
    static const char *const colours[] = {"\x1b[1;32m", "\x1b[0m", "\x1b[0;37m", "\x1b[1;31m", "\x1b[0;36m",
                                          "\x1b[1;33m", "\x1b[0;0;34m"};
    static const char *const telnet[] = {"\xff\xfd\x18", "\xff\xfb\x01", "\xff\xf9", "\xff\xfa\x18\x01\xff\xf0",
                                         "\xff\xfd\x1f"};
    static const char words[] = "the quick brown fox jumps over a lazy dog while some goblin mutters";
    std::mt19937 rng(20261218);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    QByteArray s;
    s.reserve(size + 256);
    qsizetype nextTelnet = 3000;
    while (s.size() < size) {
        if (pick(0, 150) == 0)
            s += "!!SOUND(rain.wav V=50 P=20)\r\n";
        const int length = pick(60, 100);
        int sinceColour = 0;
        for (int i = 0; i < length; ++i) {
            if (++sinceColour >= pick(15, 25)) {
                s += colours[pick(0, int(std::size(colours)) - 1)];
                sinceColour = 0;
            }
            s += words[pick(0, int(sizeof words) - 2)];
        }
        if (pick(0, 20) == 0)
            s += '!';
        s += "\r\n";
        if (s.size() >= nextTelnet) {
            s += telnet[pick(0, int(std::size(telnet)) - 1)];
            nextTelnet = s.size() + pick(2000, 6000);
        }
    }
    return s;
}

const QByteArray &stream()
{
    static const QByteArray s = mudStream(16 * 1024 * 1024);
    return s;
}

void BM_Incoming(benchmark::State &state)
{
    const QByteArray &s = stream();
    const qsizetype block = state.range(0);
    for (int i = 0; i < ColourCount; ++i)
        App().ColourTable[i] = quint32(i);
    qint64 shown = 0, calls = 0, replies = 0;
    // The dispatcher's own hand-offs, counted: no trigger feed and no view behind them.
    Incoming::Sink counter;
    counter.Text = [&](QStringView t) {
        shown += t.size();
        ++calls;
    };
    Incoming::SetProgramSink(Sessions::Current(), counter);
    for (auto _ : state) {
        for (qsizetype at = 0; at < s.size(); at += block) {
            replies += Incoming::Receive(Sessions::Current(), QByteArrayView(s).sliced(at, std::min(block, s.size() - at)), 0).size();
            Incoming::DispatchIncoming(Sessions::Current());
        }
    }
    Wiring::Install();  // the program's sink back
    if (!Sessions::Current().Stream().IncomingText.isEmpty())
        state.SkipWithError("text left undispatched");
    state.SetBytesProcessed(state.iterations() * s.size());
    state.counters["shown/iter"] = benchmark::Counter(double(shown) / double(state.iterations()));
    state.counters["calls/iter"] = benchmark::Counter(double(calls) / double(state.iterations()));
    state.counters["replies/iter"] = benchmark::Counter(double(replies) / double(state.iterations()));
}
BENCHMARK(BM_Incoming)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// The colour codes of a coloured flood read one after the other, by the fixed table (0) or the modern
// decoder (1): the cost per code. Each code is followed by a letter, as in a flood with one per letter.
void BM_ColourCodes(benchmark::State &state)
{
    static const char *const codes[] = {"\x1b[1;32m", "\x1b[0m", "\x1b[33m", "\x1b[1;31m", "\x1b[36m",
                                        "\x1b[1;34m", "\x1b[35m", "\x1b[1;37m", "\x1b[0;37m", "\x1b[31m"};
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes += QByteArray(codes[(i * 7) % std::size(codes)]) + char('a' + i % 26);
    const QString text = QString::fromLatin1(bytes);
    const bool modern = state.range(0) != 0;
    EscapeDecoder::TerminatorCache cache;
    ModernDecoder::Sgr sgr;
    qint64 codesRead = 0, colours = 0;
    for (auto _ : state) {
        for (qsizetype at = 0; at < text.size();) {
            const EscapeDecoder::Escape e = modern ? ModernDecoder::DecodeEscape(text, at, sgr)
                                                   : EscapeDecoder::Decode(text, at, cache);
            colours += e.hasColour ? int(e.colour) : 0;
            at = e.end + 1;
            ++codesRead;
        }
    }
    benchmark::DoNotOptimize(colours);
    state.SetItemsProcessed(codesRead);
}
BENCHMARK(BM_ColourCodes)->ArgName("modern")->Arg(0)->Arg(1);

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);  // the dispatcher lets events run on its time budget
    Wiring::Install();  // the program's road: trigger lines and the view (none here)
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
