// A server that never reads what it is sent and floods option requests: what the client keeps
// waiting to be sent, and the growth of its peak memory, through the program's socket and road.
#include "app/ApplicationState.h"
#include "net/Incoming.h"
#include "net/Session.h"
#include "net/wskTCP.h"
#include "shell/Wiring.h"

#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kFlood = 32 * 1024 * 1024;

// The values are the benchmark's arguments and the indexes into kNames, so both lists must keep
// the same order, and DenseRange below must name the first and the last.
enum Shape { DoNaws, DoTtype, TtypeSend, NawsOnAndOff };
const char *const kNames[] = {"DO NAWS, modern", "DO TTYPE", "SB TTYPE SEND", "DO and DONT NAWS, modern"};

QByteArray unit(Shape s)
{
    switch (s) {
    case DoNaws: return QByteArray("\xff\xfd\x1f", 3);
    case DoTtype: return QByteArray("\xff\xfd\x18", 3);
    case TtypeSend: return QByteArray("\xff\xfa\x18\x01\xff\xf0", 6);
    case NawsOnAndOff: return QByteArray("\xff\xfd\x1f\xff\xfe\x1f", 6);
    }
    return {};
}


void BM_StalledServer(benchmark::State &state)
{
    const auto shape = Shape(state.range(0));
    state.SetLabel(kNames[shape]);
    ResetApplicationState();
    Sessions::Current().ModernServer = shape == DoNaws || shape == NawsOnAndOff;
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const QMetaObject::Connection wiring =
        QObject::connect(&Sessions::Current().Socket(), &wskTCP::DataArrival, [] { Incoming::HandleDataArrival(Sessions::Current()); });
    // Whole requests only, so none is split between pieces: 3-byte units repeat 21845 times for
    // 65535 bytes, 6-byte units 10922 times for 65532.
    const QByteArray piece = unit(shape).repeated(65536 / unit(shape).size());
    qint64 mostWaiting = 0, peak = 0, before = 0, sent = 0;
    bool ended = false;
    for (auto _ : state) {
        Incoming::BeginConnection(Sessions::Current(), false, false);
        Sessions::Current().Socket().Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        // Client and server share this thread, so pumping its events moves both ends; each has to
        // be ready before the flood.
        while (!server.hasPendingConnections() || Sessions::Current().Socket().State() != 7)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTcpSocket *peer = server.nextPendingConnection();
        peer->setReadBufferSize(1);  // never reads
        // With one byte held by Qt and a small kernel buffer requested, the client's answers soon
        // find no room and gather on its own side, where BytesToWrite() counts them.
        peer->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        // Reset just before the baseline is read, so the peak taken later belongs to this flood
        // and not to earlier work.
        ProcessMemory::ResetPeak();
        before = ProcessMemory::StatusKb("VmRSS:");
        sent = 0;
        while (sent < kFlood && Sessions::Current().Socket().State() == 7) {
            // The server's queue is in the measured process too. Topping it up only below 1 MB
            // keeps it from swelling the peak by the whole flood.
            if (peer->bytesToWrite() < 1024 * 1024)
                sent += peer->write(piece);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            mostWaiting = std::max(mostWaiting, Sessions::Current().Socket().BytesToWrite());
        }
        // What was sent is read to its end (or the connection has ended).
        while (Sessions::Current().Socket().State() == 7 && (peer->bytesToWrite() > 0 || Sessions::Current().Socket().BytesReceived() > 0)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            mostWaiting = std::max(mostWaiting, Sessions::Current().Socket().BytesToWrite());
        }
        // Read before Close(), which would otherwise make each run look as if the connection had
        // ended by itself.
        ended = Sessions::Current().Socket().State() != 7;
        peak = std::max(peak, ProcessMemory::StatusKb("VmHWM:"));
        Sessions::Current().Socket().Close();
        delete peer;
    }
    QObject::disconnect(wiring);
    state.SetBytesProcessed(state.iterations() * sent);
    // The queue was counted in bytes, while the memory figures below come in KB, so one division
    // gives KB here and MB there.
    state.counters["waiting KB"] = double(mostWaiting) / 1024.0;
    state.counters["peak growth MB"] = double(std::max<qint64>(0, peak - before)) / 1024.0;
    state.counters["left"] = ended ? 1 : 0;
    ResetApplicationState();
}
BENCHMARK(BM_StalledServer)->DenseRange(DoNaws, NawsOnAndOff)->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Wiring::Install();
    benchmark::Initialize(&argc, argv);
    // Arguments left over after Initialize() are reported and end the program with 1, so a
    // mistyped option does not run the benchmark.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
