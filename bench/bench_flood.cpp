// A MUD flooding the client: 16 MB of coloured text from a loopback server through the socket, the
// receiver, the dispatcher and DisplayText into the real windows (offscreen). Reports the end-to-end
// rate and the worst lateness of a 10 ms timer meanwhile, i.e. the longest the event loop was held.
#include "app/ApplicationState.h"
#include "app/Main.h"
#include "app/frmMain.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "net/Connection.h"
#include "net/wskTCP.h"
#include "term/DisplayText.h"
#include "term/frmOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <atomic>
#include <future>
#include <thread>

namespace {
constexpr qsizetype kFloodBytes = 16 * 1024 * 1024;

QByteArray makeFlood(bool coloured)
{
    if (!coloured) {
        QByteArray out;
        out.reserve(kFloodBytes + 256);
        for (int i = 0; out.size() < kFloodBytes; ++i)
            out += "Line " + QByteArray::number(i) + ": the quick brown fox jumps over the lazy dog, twice.\r\n";
        out.truncate(out.lastIndexOf("\r\n", kFloodBytes - 8) + 2);
        return out + "\r\nEND\r\n";
    }
    static const char *const lines[] = {
        "\x1b[1;32mThe goblin\x1b[0m swings at you and \x1b[1;31mmisses\x1b[0m.\r\n",
        "\x1b[33mA cold wind blows from the north.\x1b[0m\r\n",
        "You hit \x1b[1;32mthe goblin\x1b[0m \x1b[31mvery hard\x1b[0m. [\x1b[36m120\x1b[0m/\x1b[36m240\x1b[0m]\r\n",
        "\x1b[1;34mGossip:\x1b[0m \x1b[35mSomeone\x1b[0m says 'anyone for the dragon run tonight?'\r\n",
        "Obvious exits: \x1b[1;37mnorth\x1b[0m, \x1b[1;37meast\x1b[0m, \x1b[1;37mdown\x1b[0m\r\n",
    };
    QByteArray out;
    out.reserve(kFloodBytes + 256);
    int i = 0;
    while (out.size() < kFloodBytes)
        out += lines[i++ % 5];
    // End on a whole line, so no escape sequence is left waiting for its rest.
    out.truncate(out.lastIndexOf("\r\n", kFloodBytes - 8) + 2);
    out += "\r\nEND\r\n";
    return out;
}

// Serves the flood to each client that connects, on its own thread with blocking sockets.
class FloodServer {
public:
    FloodServer(int clients, bool coloured) : m_flood(makeFlood(coloured))
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        m_thread = std::thread([this, clients, &port] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            for (int c = 0; c < clients; ++c) {
                if (!server.waitForNewConnection(60000))
                    return;
                std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
                s->setParent(nullptr);
                for (qsizetype at = 0; at < m_flood.size(); at += 256 * 1024) {
                    s->write(m_flood.constData() + at, qMin<qsizetype>(256 * 1024, m_flood.size() - at));
                    while (s->bytesToWrite() > 0 && s->waitForBytesWritten(60000)) {}
                }
                s->disconnectFromHost();
                if (s->state() != QAbstractSocket::UnconnectedState)
                    s->waitForDisconnected(60000);
            }
        });
        m_port = ready.get();
    }
    ~FloodServer() { m_thread.join(); }
    quint16 port() const { return m_port; }

private:
    QByteArray m_flood;
    std::thread m_thread;
    quint16 m_port = 0;
};

struct Program {
    Program()
    {
        FileHandler::SetAppFolder(dir.path());
        MRegistry::SetStoreFolder(dir.path() + QStringLiteral("/settings"));
        PrepareApplication();
        frmMain &m = frmMain::Instance();
        m.resize(1000, 700);
        m.show();
        QCoreApplication::processEvents();
    }
    QTemporaryDir dir;
};

void BM_Flood(benchmark::State &state)
{
    static Program program;
    const int runs = int(state.max_iterations);
    FloodServer server(runs, state.range(0) != 0);
    MudEntry mud;
    mud.Name = QStringLiteral("Flood");
    mud.Address = QStringLiteral("127.0.0.1");
    mud.Port = qint16(server.port());
    App().MudList = {App().MudList.value(0), mud};
    App().CurrentMud = 1;

    double worstLateMs = 0;
    double totalSeconds = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool failed = false;
        QObject::connect(&MudSocket(), &wskTCP::Error, &loop, [&] { failed = true; });
        // Done when the close notification has shown everything and ended the connection.
        bool connected = false;
        QTimer done;
        done.setInterval(1);
        QObject::connect(&done, &QTimer::timeout, [&] {
            connected = connected || App().IsConnected;
            if (failed || (connected && !App().IsConnected && MudSocket().State() == 0))
                loop.quit();
        });
        done.start();
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(10);
        double late = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            late = qMax(late, double(sinceTick.nsecsElapsed()) / 1e6 - 10.0);
            sinceTick.start();
        });
        QElapsedTimer clock;
        clock.start();
        Globals::ConnectToMud();
        sinceTick.start();
        tick.start();
        loop.exec();
        frmOutput::Instance().FlushView();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        tick.stop();
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
        worstLateMs = qMax(worstLateMs, late);
        const QString shown = frmOutput::Instance().rtfOutPut->toPlainText();
        if (failed || !shown.endsWith(QStringLiteral("END\n\n\nConnection Closed")))
            state.SkipWithError("the flood's end did not reach the view");
    }
    state.counters["MB_per_s"] = double(kFloodBytes) * double(state.iterations()) / totalSeconds / 1e6;
    state.counters["worst_loop_pass_ms"] = worstLateMs + 10.0;
    state.counters["timer_late_ms"] = worstLateMs;
    state.SetBytesProcessed(int64_t(kFloodBytes) * int64_t(state.iterations()));
}
// Argument 1: coloured text (a colour change every few words); 0: plain lines without escapes.
BENCHMARK(BM_Flood)->Arg(1)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// DisplayText alone with short coloured runs, as the dispatcher hands them over: the cost per append.
void BM_DisplayTextRuns(benchmark::State &state)
{
    static Program program;
    const QString runs[] = {QStringLiteral("The goblin"), QStringLiteral(" swings at you and "), QStringLiteral("misses"),
                            QStringLiteral(".\r\n"), QStringLiteral("A cold wind blows from the north.\r\n")};
    const quint32 colours[] = {RGB(0, 255, 0), RGB(192, 192, 192), RGB(255, 0, 0), RGB(192, 192, 192), RGB(255, 255, 0)};
    qint64 bytes = 0;
    int i = 0;
    QElapsedTimer frame;
    frame.start();
    for (auto _ : state) {
        App().CurrentColour = colours[i % 5];
        Output::DisplayText(runs[i % 5]);
        bytes += runs[i % 5].size();
        ++i;
        if (frame.elapsed() >= 16) {  // let the view catch up as the event loop would
            QCoreApplication::processEvents();
            frame.start();
        }
    }
    frmOutput::Instance().FlushView();
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DisplayTextRuns)->MinTime(1.0);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
