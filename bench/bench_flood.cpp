// A MUD flooding the client: 16 MB of text (coloured, or plain) from a loopback server through the socket,
// the receiver, the dispatcher and DisplayText into the real windows (offscreen), ending in a trigger line;
// the server then stays silent with the connection open. Timed to the trigger's reply reaching the
// server. Reports the rate, the worst lateness of a 10 ms timer meanwhile (the longest the event loop was
// held), the peak memory, and how long the scroll-back pane takes to open afterwards.
#include "app/ApplicationState.h"
#include "shell/Main.h"
#include "shell/frmMain.h"
#include "config/ClientConfig.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "config/ServerSettings.h"
#include "app/MacroSet.h"
#include "net/Connection.h"
#include "net/Session.h"
#include "net/wskTCP.h"
#include "term/DisplayText.h"
#include "term/SessionLog.h"
#include "term/frmOutput.h"

#include "ProcessMemory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <zlib.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {
constexpr qsizetype kFloodBytes = 16 * 1024 * 1024;
constexpr char kTrigger[] = "The flood is over.";
constexpr char kReply[] = "flood seen";

// 0 plain lines, 1 coloured text (a colour change every few words), 2 a colour change for every letter,
// 3 the same with 256-colour foregrounds and backgrounds, 4 a true colour of its own for every letter.
QByteArray makeFlood(int kind)
{
    if (kind == 4) {
        QByteArray out;
        out.reserve(kFloodBytes + 256);
        quint32 n = 0;
        for (; out.size() < kFloodBytes;) {
            for (int j = 0; j < 16; ++j, n += 97)
                out += "\x1b[38;2;" + QByteArray::number((n >> 16) & 0xFF) + ';' + QByteArray::number((n >> 8) & 0xFF) + ';'
                    + QByteArray::number(n & 0xFF) + 'm' + char('a' + j);
            out += "\r\n";
        }
        out.truncate(out.lastIndexOf("\r\n", kFloodBytes - 8) + 2);
        return out + "\x1b[0m\r\n" + kTrigger + "\r\n";
    }
    if (kind == 3) {
        QByteArray out;
        out.reserve(kFloodBytes + 256);
        for (int i = 0; out.size() < kFloodBytes; ++i) {
            for (int j = 0; j < 16; ++j)
                out += "\x1b[38;5;" + QByteArray::number((i + j * 7) % 256) + ";48;5;" + QByteArray::number((i + j) % 24 + 232)
                    + 'm' + char('a' + j);
            out += "\r\n";
        }
        out.truncate(out.lastIndexOf("\r\n", kFloodBytes - 8) + 2);
        return out + "\x1b[0m\r\n" + kTrigger + "\r\n";
    }
    if (kind == 2) {
        QByteArray out;
        out.reserve(kFloodBytes + 256);
        for (int i = 0; out.size() < kFloodBytes; ++i) {
            for (int j = 0; j < 16; ++j)
                out += "\x1b[3" + QByteArray::number((i + j) % 8) + 'm' + char('a' + j);
            out += "\r\n";
        }
        out.truncate(out.lastIndexOf("\r\n", kFloodBytes - 8) + 2);
        return out + "\x1b[0m\r\n" + kTrigger + "\r\n";
    }
    const bool coloured = kind == 1;
    if (!coloured) {
        QByteArray out;
        out.reserve(kFloodBytes + 256);
        for (int i = 0; out.size() < kFloodBytes; ++i)
            out += "Line " + QByteArray::number(i) + ": the quick brown fox jumps over the lazy dog, twice.\r\n";
        out.truncate(out.lastIndexOf("\r\n", kFloodBytes - 8) + 2);
        return out + "\r\n" + kTrigger + "\r\n";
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
    out += QByteArray("\r\n") + kTrigger + "\r\n";
    return out;
}

// The flood as a server that compresses sends it: the offer, the start and one whole zlib stream.
QByteArray compressed(const QByteArray &flood)
{
    uLongf size = compressBound(uLong(flood.size()));
    QByteArray z(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(z.data()), &size, reinterpret_cast<const Bytef *>(flood.constData()),
              uLong(flood.size()), 6);
    z.resize(qsizetype(size));
    return QByteArray("\xff\xfb\x56\xff\xfa\x56\xff\xf0") + z;
}

// Serves the flood to each client that connects, on its own thread with blocking sockets, then keeps
// the connection open and waits for the trigger's reply, as a MUD would. The reply's arrival time is
// taken here, at the server, and handed to the client's event loop.
class FloodServer {
public:
    FloodServer(int clients, int kind, bool compress)
        : m_flood(compress ? compressed(makeFlood(kind)) : makeFlood(kind))
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        m_thread = std::thread([this, clients, &port] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            for (int c = 0; c < clients; ++c) {
                if (!server.waitForNewConnection(120000))
                    return;
                std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
                s->setParent(nullptr);
                for (qsizetype at = 0; at < m_flood.size(); at += 256 * 1024) {
                    s->write(m_flood.constData() + at, qMin<qsizetype>(256 * 1024, m_flood.size() - at));
                    while (s->bytesToWrite() > 0 && s->waitForBytesWritten(120000)) {}
                }
                // Silence from here on; only the reply is awaited.
                QByteArray got;
                bool replied = false;
                while (!replied && s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(120000)) {
                    got += s->readAll();
                    replied = got.contains(kReply);
                }
                m_replyAt = replied ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
                m_replied = replied;
                QMetaObject::invokeMethod(qApp, [this] { if (m_onReply) m_onReply(); }, Qt::QueuedConnection);
                // The client ends the connection.
                while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(120000))
                    s->readAll();
            }
        });
        m_port = ready.get();
    }
    ~FloodServer() { m_thread.join(); }
    quint16 port() const { return m_port; }
    void onReply(std::function<void()> f) { m_onReply = std::move(f); }
    bool replied() const { return m_replied; }
    std::chrono::steady_clock::time_point replyAt() const { return m_replyAt; }

private:
    QByteArray m_flood;
    std::thread m_thread;
    quint16 m_port = 0;
    std::function<void()> m_onReply;
    std::atomic<bool> m_replied = false;
    std::chrono::steady_clock::time_point m_replyAt;
};

struct Program {
    Program()
    {
        FileHandler::SetAppFolder(dir.path());
        MRegistry::SetStoreFolder(dir.path() + QStringLiteral("/settings"));
        PrepareApplication();
        // The colour table and the rest of client.cfg, as the start-up reads them: with an empty table
        // every colour code would draw the same colour, and the view would take each block as one run.
        ClientConfig::InitClientConfig();
        frmMain &m = frmMain::Instance();
        m.resize(1000, 700);
        m.show();
        QCoreApplication::processEvents();
    }
    QTemporaryDir dir;
};

// Peak resident memory since the last reset, and resident memory now, in MB.
double peakMB()
{
    return double(ProcessMemory::StatusKb("VmHWM:")) / 1024.0;
}
double residentMB()
{
    return double(ProcessMemory::StatusKb("VmRSS:")) / 1024.0;
}

// Argument 0: 1 coloured text (a colour change every few words), 0 plain lines without escapes, 2 a
// colour change for every letter, 3 the same in 256 colours on 256-colour backgrounds. Argument 1: the
// scroll-back limit in characters (OutputLimit). Argument 2: 1 for a MUD marked "Modern Server".
// Argument 3: 1 for the flood compressed (a modern MUD). Argument 4: 1 with "Autolog Each Session" on.
void BM_Flood(benchmark::State &state)
{
    static Program program;
    const int runs = int(state.max_iterations);
    FloodServer server(runs, int(state.range(0)), state.range(3) != 0);
    MudEntry mud;
    mud.Name = QStringLiteral("Flood");
    mud.Address = QStringLiteral("127.0.0.1");
    mud.Port = qint16(server.port());
    ModernServer::SetModern(mud.Name, state.range(2) != 0);
    SessionLogging::SetEnabled(state.range(4) != 0);
    App().MudList = {App().MudList.value(0), mud};
    App().CurrentMud = 1;
    App().CurrentSet().Triggers = {TriggerEntry{QString::fromLatin1(kTrigger), QString::fromLatin1(kReply)}};
    MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("OutputLimit"),
                           QString::number(state.range(1)));
    // The limit is read when the output window opens.
    if (frmOutput *old = frmOutput::Existing()) {
        old->SubWindow()->close();
        QCoreApplication::processEvents();
    }
    frmOutput::Instance();
    QCoreApplication::processEvents();

    double worstLateMs = 0;
    double totalSeconds = 0;
    double peak = 0;
    double growth = 0;
    double paneMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool failed = false;
        QObject::connect(&Sessions::Current().Socket(), &wskTCP::Error, &loop, [&] { failed = true; loop.quit(); });
        QObject::connect(&Sessions::Current().Socket(), &wskTCP::Closed, &loop, [&] { failed = true; loop.quit(); });
        server.onReply([&] { loop.quit(); });
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(10);
        double late = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            late = qMax(late, double(sinceTick.nsecsElapsed()) / 1e6 - 10.0);
            sinceTick.start();
        });
        const double before = residentMB();
        ProcessMemory::ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        Globals::ConnectToMud();
        sinceTick.start();
        tick.start();
        loop.exec();
        tick.stop();
        const double seconds = server.replied() ? std::chrono::duration<double>(server.replyAt() - start).count() : 1e9;
        peak = qMax(peak, peakMB());
        growth = qMax(growth, peakMB() - before);
        frmOutput &out = frmOutput::Instance();
        out.FlushView();
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
        worstLateMs = qMax(worstLateMs, late);
        const QString shown = out.rtfOutPut->toPlainText();
        if (failed || !server.replied() || !shown.endsWith(QString::fromLatin1(kTrigger) + QStringLiteral("\n")))
            state.SkipWithError("the flood's end did not reach the view, or its trigger no reply");
        // The user scrolls back: the pane opens over everything the view holds.
        QElapsedTimer pane;
        pane.start();
        out.vslRTF->setValue(out.vslRTF->maximum() / 2);
        QCoreApplication::processEvents();
        paneMs = qMax(paneMs, double(pane.nsecsElapsed()) / 1e6);
        if (!App().ScrolledBack || out.rtfScroll->isHidden())
            state.SkipWithError("the scroll-back pane did not open");
        out.vslRTF->setValue(out.vslRTF->maximum());
        Globals::DisconnectFromMud();
        QCoreApplication::processEvents();
        // The logs of one run are not kept: three runs of 16 MB each would fill a small disk.
        QDir(SessionLogging::Folder(mud.Name)).removeRecursively();
    }
    SessionLogging::SetEnabled(false);
    state.counters["MB_per_s"] = double(kFloodBytes) * double(state.iterations()) / totalSeconds / 1e6;
    state.counters["worst_loop_pass_ms"] = worstLateMs + 10.0;
    state.counters["timer_late_ms"] = worstLateMs;
    state.counters["peak_rss_MB"] = peak;
    state.counters["rss_growth_MB"] = growth;
    state.counters["pane_open_ms"] = paneMs;
    state.SetBytesProcessed(int64_t(kFloodBytes) * int64_t(state.iterations()));
}
BENCHMARK(BM_Flood)
    ->ArgNames({"coloured", "limit", "modern", "compressed", "autolog"})
    ->Args({1, 15000, 0, 0, 0})
    ->Args({0, 15000, 0, 0, 0})
    ->Args({1, 10000000, 0, 0, 0})
    ->Args({0, 10000000, 0, 0, 0})
    ->Args({1, 15000, 0, 0, 1})
    ->Args({1, 15000, 1, 0, 1})
    ->Args({2, 15000, 0, 0, 0})
    ->Args({2, 15000, 1, 0, 0})
    ->Args({2, 15000, 0, 0, 1})
    ->Args({2, 15000, 1, 0, 1})
    ->Args({1, 15000, 1, 0, 0})
    ->Args({1, 15000, 1, 1, 0})
    ->Args({3, 15000, 1, 0, 0})
    ->Args({4, 15000, 1, 0, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
        Output::PenOf(Sessions::Current()).Colour = colours[i % 5];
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
