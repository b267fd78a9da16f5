// The decompressor on a coloured flood: compressed beside the same text plain, in packet-sized blocks.
#include "net/Mccp.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {
const QByteArray &flood()
{
    // Built on the first call only and then shared by reference, so both benchmarks work on the
    // same bytes. The size is checked before each whole line is added, so the text ends a little
    // past 4 MiB.
    static const QByteArray text = [] {
        QByteArray t;
        for (int i = 0; t.size() < (4 << 20); ++i)
            t += "\x1b[1;3" + QByteArray::number(i % 8) + "m" + QByteArray::number(i).rightJustified(6, '0') +
                 " the quick brown fox jumps over the lazy dog and runs\r\n";
        return t;
    }();
    return text;
}

QByteArray compressed()
{
    const QByteArray &plain = flood();
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray z(qsizetype(size), Qt::Uninitialized);
    // size goes in as the room compressBound reserved for the worst case and comes back as the
    // length really written, which the resize below cuts to.
    compress2(reinterpret_cast<Bytef *>(z.data()), &size, reinterpret_cast<const Bytef *>(plain.constData()),
              uLong(plain.size()), Z_DEFAULT_COMPRESSION);
    z.resize(qsizetype(size));
    return QByteArray("\xff\xfa\x56\xff\xf0", 5) + z;
}

void run(benchmark::State &state, const QByteArray &stream)
{
    for (auto _ : state) {
        // A new decompressor for each pass, so no inflate state carries over from the stream
        // before.
        Mccp m;
        qsizetype total = 0;
        for (qsizetype at = 0; at < stream.size(); at += 1460) {
            total += m.Feed(QByteArrayView(stream).sliced(at, std::min<qsizetype>(1460, stream.size() - at))).size();
            // One block can expand to more than a single Feed returns; empty feeds drain the rest
            // before the next block goes in.
            while (m.Pending())
                total += m.Feed({}).size();
        }
        benchmark::DoNotOptimize(total);
    }
    // Both runs count the plain size, so the compressed rate is text delivered, not bytes
    // received.
    state.SetBytesProcessed(state.iterations() * flood().size());
}

void BM_FloodPlain(benchmark::State &state)
{
    run(state, flood());
}
void BM_FloodCompressed(benchmark::State &state)
{
    static const QByteArray stream = compressed();
    run(state, stream);
}
}

BENCHMARK(BM_FloodPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
