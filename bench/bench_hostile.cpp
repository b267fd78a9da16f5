// Hostile stream shapes through the receiver, the dispatcher and DisplayText's trigger feeding (no
// window, so the view's own cost is left to bench_flood): throughput and the growth of peak memory.
#include "app/ApplicationState.h"
#include "net/StreamState.h"
#include "net/Session.h"
#include "net/wskTCP.h"
#include "net/Incoming.h"
#include "shell/Wiring.h"

#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kSize = 20 * 1024 * 1024;
constexpr qsizetype kBlock = 4096;

enum Shape { NoLineEnd, TinyColourRuns, UnterminatedEscape, EscapesWithoutEnd, TriggersWithoutClose };

// Repeats unit (after an optional opening) up to the size.
QByteArray repeated(const QByteArray &opening, const QByteArray &unit)
{
    QByteArray s = opening;
    s.reserve(kSize + unit.size());
    while (s.size() < kSize)
        s += unit;
    return s;
}

QByteArray stream(Shape shape)
{
    switch (shape) {
    case NoLineEnd: return repeated({}, "the quick brown fox jumps over a lazy dog ");
    case TinyColourRuns: return repeated({}, "\x1b[1;31ma\x1b[0;32mb\x1b[1m\x1b[34mc");
    // One escape, and nothing after it that could end it, ever.
    case UnterminatedEscape: return repeated("\x1b[1;3", "the quick brown fox jumps over a lazy dog ");
    case EscapesWithoutEnd: return repeated({}, "\x1b[1;3 a prompt> \x1b]0;title ");
    case TriggersWithoutClose: return repeated({}, "\r\n!!SOUND(rain.wav V=50 P=20 U=http://example.org/sounds/");
    }
    return {};
}

const char *const kShapeNames[] = {"no line end", "tiny colour runs", "unterminated escape", "escapes without end",
                                   "triggers without )"};


void BM_Hostile(benchmark::State &state)
{
    const auto shape = Shape(state.range(0));
    const bool modern = state.range(1) != 0;
    const QByteArray s = stream(shape);
    state.SetLabel(std::string(kShapeNames[shape]) + (modern ? ", modern" : ", fixed table"));

    ResetApplicationState();
    Sessions::Current().ModernServer = modern;
    App().MacroSets = {MacroSet{}};
    App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("dragon"), QStringLiteral("flee")}};

    ProcessMemory::ResetPeak();
    const qint64 before = ProcessMemory::StatusKb("VmRSS:");
    for (auto _ : state) {
        for (qsizetype at = 0; at < s.size(); at += kBlock)
            Incoming::Receive(Sessions::Current(), QByteArrayView(s).sliced(at, std::min(kBlock, s.size() - at)), 0), Incoming::DispatchIncoming(Sessions::Current());
        Incoming::FlushWaiting(Sessions::Current());
    }
    const qint64 peak = ProcessMemory::StatusKb("VmHWM:");
    if (!Sessions::Current().Stream().IncomingText.isEmpty())
        state.SkipWithError("text left undispatched");
    state.SetBytesProcessed(state.iterations() * s.size());
    state.counters["peak growth MB"] = double(std::max<qint64>(0, peak - before)) / 1024.0;
    state.counters["line buffer KB"] = double(Sessions::Current().LineBuffer.size()) * 2 / 1024.0;
    ResetApplicationState();
}
BENCHMARK(BM_Hostile)
    ->ArgsProduct({{NoLineEnd, TinyColourRuns, UnterminatedEscape, EscapesWithoutEnd, TriggersWithoutClose}, {0, 1}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// 100 MB without a line end from a loopback MUD, through the program's socket and data notification:
// what arrives while the dispatch lets events run is met by the running dispatch.
void BM_HostileSocket(benchmark::State &state)
{
    constexpr qsizetype kTotal = 100 * 1024 * 1024;
    ResetApplicationState();
    App().MacroSets = {MacroSet{}};
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const QMetaObject::Connection wiring = QObject::connect(&Sessions::Current().Socket(), &wskTCP::DataArrival, [] {
        Incoming::HandleDataArrival(Sessions::Current());
    });
    const QByteArray chunk = repeated({}, "the quick brown fox jumps over a lazy dog ").first(1024 * 1024);
    qint64 peak = 0, before = 0;
    for (auto _ : state) {
        Sessions::Current().Socket().Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        while (!server.hasPendingConnections() || Sessions::Current().Socket().State() != 7)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTcpSocket *peer = server.nextPendingConnection();
        ProcessMemory::ResetPeak();
        before = ProcessMemory::StatusKb("VmRSS:");
        qint64 written = 0;
        QObject::connect(peer, &QTcpSocket::bytesWritten, [&](qint64) {
            if (peer->bytesToWrite() < 4 * chunk.size() && written < kTotal)
                written += peer->write(chunk);
        });
        written += peer->write(chunk);
        // Until everything sent has been dispatched, counted where the text would go to the view.
        qint64 taken = 0;
        Incoming::Sink counter;
        counter.Text = [&](QStringView t) { taken += t.size(); };
        Incoming::SetProgramSink(Sessions::Current(), counter);
        while (taken < kTotal)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        peak = std::max(peak, ProcessMemory::StatusKb("VmHWM:"));
        Wiring::Install();  // the program's sink back
        Sessions::Current().Socket().Close();
        delete peer;
    }
    QObject::disconnect(wiring);
    state.SetBytesProcessed(state.iterations() * kTotal);
    state.SetLabel("no line end over a socket");
    state.counters["peak growth MB"] = double(std::max<qint64>(0, peak - before)) / 1024.0;
    ResetApplicationState();
}
BENCHMARK(BM_HostileSocket)->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);  // the dispatcher lets events run, and its wait timer needs a loop
    Wiring::Install();  // the program's road: trigger lines and the view (none here)
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
