// Several MUDs at once, each connection its own session on the program's road (the receiver, the
// dispatcher, the trigger feed; no window draws here, the road is what sessions share): two floods side
// by side, a quiet game's trigger replies while another floods, and the memory an idle session holds.
#include "app/ApplicationState.h"
#include "app/MacroSet.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "net/Incoming.h"
#include "net/Session.h"
#include "net/wskTCP.h"
#include "shell/Wiring.h"

#include "ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {
// Least size of one flood in bytes. colouredFlood() passes it by part of a line and the closing
// trigger, while BM_Floods reports throughput from this round figure.
constexpr qsizetype kFloodBytes = 16 * 1024 * 1024;
// Stands once in the flood, on its last line, so a reply to it shows that all the text before it
// has gone through the session. The coloured lines must not contain it.
constexpr char kTrigger[] = "The flood is over.";
constexpr char kReply[] = "flood seen";
constexpr char kPing[] = "A bell rings.";
constexpr char kPong[] = "bell heard";

using Clock = std::chrono::steady_clock;

// Built once and then shared: initialisation of a local static is thread-safe, so two Mud threads
// may ask for it at the same moment, and afterwards both just read it.
QByteArray colouredFlood()
{
    static const QByteArray flood = [] {
        const char *lines[] = {
            "\x1b[1;32mThe Market Square\x1b[0m\r\n",
            "The \x1b[1;33mmerchant\x1b[0m shouts his prices over the crowd.\r\n",
            "\x1b[0;36mA cold wind blows from the north.\x1b[0m\r\n",
            "You see \x1b[1;31ma goblin\x1b[0m and \x1b[1;35ma wizard\x1b[0m here.\r\n",
            "Obvious exits: \x1b[1;37mnorth\x1b[0m, \x1b[1;37meast\x1b[0m, \x1b[1;37mdown\x1b[0m\r\n",
        };
        QByteArray out;
        // The slack holds the line that crosses the limit, which is well under 256 bytes, so the
        // loop appends without reallocating.
        out.reserve(kFloodBytes + 256);
        for (int i = 0; out.size() < kFloodBytes; ++i)
            out += lines[i % 5];
        return out + "\r\n" + kTrigger + "\r\n";
    }();
    return flood;
}

// A MUD on its own thread with blocking sockets: for a flood, the flood and then silence until the
// trigger's reply, whose arrival it times; for a quiet game, one trigger line every 20 ms, each reply
// timed from its line.
class Mud {
public:
    // Returns once the server is listening, so port() is valid straight away. The thread starts in
    // the body, not in the initialiser list, because it uses members declared after m_thread,
    // which must be initialised first.
    explicit Mud(bool flood) : m_flood(flood)
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        m_thread = std::thread([this, &port] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            // m_stop is not looked at during this wait. A Mud that nobody connects to holds up its
            // destructor's join for as long as two minutes.
            if (!server.waitForNewConnection(120000))
                return;
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            // Sockets from nextPendingConnection() are children of the server; cutting that tie
            // leaves the unique_ptr as the one owner.
            s->setParent(nullptr);
            if (m_flood)
                this->flood(*s);
            else
                this->ring(*s);
            // Takes in what the client still sends until it disconnects or is silent for 100 ms;
            // then the thread ends and the socket closes.
            while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(100))
                s->readAll();
        });
        m_port = ready.get();
    }
    ~Mud()
    {
        // The flag must be set before the join, since both flood() and ring() run on until they
        // see it or lose the connection.
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port; }
    bool done() const { return m_done; }
    Clock::time_point doneAt() const { return m_doneAt; }
    double worstReplyMs() const { return m_worstMs; }
    int replies() const { return m_replies; }
    void stop() { m_stop = true; }

private:
    void flood(QTcpSocket &s)
    {
        const QByteArray &f = colouredFlood();
        // Pieces of 256 KB let m_stop be checked between them. Waiting for the queue to empty
        // keeps at most one piece in the socket: 16 MB makes 64 pieces, and the overshoot with the
        // trigger line makes a 65th.
        for (qsizetype at = 0; at < f.size() && !m_stop; at += 256 * 1024) {
            s.write(f.constData() + at, qMin<qsizetype>(256 * 1024, f.size() - at));
            while (s.bytesToWrite() > 0 && s.waitForBytesWritten(120000)) {}
        }
        QByteArray got;
        // The reply may arrive in parts, so it is gathered before the search. The 100 ms limit on
        // the wait lets a stop be noticed in a silent connection.
        while (!got.contains(kReply) && !m_stop && s.state() == QAbstractSocket::ConnectedState) {
            if (s.waitForReadyRead(100))
                got += s.readAll();
        }
        // Written before the atomic m_done, so that a thread which has seen done() return true can
        // read this plain time point without a race.
        m_doneAt = Clock::now();
        m_done = got.contains(kReply);
    }
    // One bell is out at a time: the 20 ms pause begins when the reply has come, so a slow client
    // gets fewer bells, not a queue of them.
    void ring(QTcpSocket &s)
    {
        while (!m_stop && s.state() == QAbstractSocket::ConnectedState) {
            const auto sent = Clock::now();
            s.write(QByteArray(kPing) + "\r\n");
            s.waitForBytesWritten(1000);
            QByteArray got;
            while (!got.contains(kPong) && !m_stop && s.state() == QAbstractSocket::ConnectedState)
                if (s.waitForReadyRead(10))
                    got += s.readAll();
            // A bell cut short by stop() or a lost connection has no reply to time, so it enters
            // neither the worst time nor the count.
            if (!got.contains(kPong))
                break;
            // Load and store are separate steps, which is enough because this thread alone writes
            // the value; it is atomic for the benchmark thread that reads it.
            m_worstMs = std::max(m_worstMs.load(), std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            ++m_replies;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool m_flood;
    std::thread m_thread;
    quint16 m_port = 0;
    std::atomic<bool> m_stop = false, m_done = false;
    std::atomic<double> m_worstMs = 0;
    std::atomic<int> m_replies = 0;
    Clock::time_point m_doneAt;
};

// Global setup shared by a benchmark's runs. The folders are pointed at a temporary directory
// before Install() and the macro set, and the set holds just the two triggers the Muds wait for.
// Each benchmark function keeps its own static Program, made on its first run.
struct Program {
    Program()
    {
        FileHandler::SetAppFolder(dir.path());
        MRegistry::SetStoreFolder(dir.path() + QStringLiteral("/settings"));
        Wiring::Install();
        App().MacroSets = {MacroSet{}};
        App().CurrentMacroSet = 0;
        App().MacroSets[0].Triggers = {TriggerEntry{QString::fromLatin1(kTrigger), QString::fromLatin1(kReply)},
                                       TriggerEntry{QString::fromLatin1(kPing), QString::fromLatin1(kPong)}};
    }
    QTemporaryDir dir;
};

// A session of the program's, on its road, connected to a loopback MUD.
std::unique_ptr<Session> connected(quint16 port)
{
    // On the heap, so the reference captured by the handler below stays good when the unique_ptr
    // is moved to the caller. The socket is also the connection's context, so the handler goes
    // when the socket does.
    auto s = std::make_unique<Session>();
    Session &session = *s;
    Wiring::Attach(session);
    QObject::connect(&session.Socket(), &wskTCP::DataArrival, &session.Socket(),
                     [&session] { Incoming::HandleDataArrival(session); });
    session.Socket().Connect(QStringLiteral("127.0.0.1"), port);
    QElapsedTimer waited;
    waited.start();
    // The connection is made through the event loop, so events must be pumped while waiting; ten
    // seconds is the limit.
    while (session.Socket().State() != 7 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    session.IsConnected = true;
    return s;
}

// Pumps this thread's events, on which the sessions depend, until the condition holds or the time
// is up. The condition is asked once more at the end, so success in the last pass counts. With a
// condition that is never true it serves as a pause that keeps the sessions running.
bool runUntil(const std::function<bool()> &done, int ms = 120000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}


// Argument: how many games flood at once (1 or 2), each 16 MB of coloured text. Timed from the
// connections to the last trigger reply reaching its game.
void BM_Floods(benchmark::State &state)
{
    static Program program;
    const int games = int(state.range(0));
    for (auto _ : state) {
        std::vector<std::unique_ptr<Mud>> muds;
        std::vector<std::unique_ptr<Session>> sessions;
        for (int i = 0; i < games; ++i)
            muds.push_back(std::make_unique<Mud>(true));
        // Taken when the Muds are already listening, so starting their threads is not in the time
        // but connecting is.
        const auto start = Clock::now();
        for (int i = 0; i < games; ++i)
            sessions.push_back(connected(muds[size_t(i)]->port()));
        const bool all = runUntil([&] {
            for (const auto &m : muds)
                if (!m->done())
                    return false;
            return true;
        });
        if (!all)
            state.SkipWithError("a flood's trigger got no reply");
        Clock::time_point last = start;
        // Uses the moments stamped by the Mud threads, so the delay before runUntil() notices the
        // last reply is not measured.
        for (const auto &m : muds)
            last = std::max(last, m->doneAt());
        state.SetIterationTime(std::chrono::duration<double>(last - start).count());
        // Sessions go first: a closed connection ends the Mud's last read loop, and the join in
        // its destructor is then short.
        sessions.clear();
        runUntil([] { return false; }, 50);
    }
    state.SetBytesProcessed(int64_t(kFloodBytes) * games * int64_t(state.iterations()));
}
BENCHMARK(BM_Floods)->ArgName("games")->Arg(1)->Arg(2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// One game floods while another rings a bell every 20 ms: the worst time from a bell to its trigger's
// reply in the quiet game, while the flood runs.
void BM_QuietBesideFlood(benchmark::State &state)
{
    static Program program;
    double worst = 0;
    int replies = 0;
    for (auto _ : state) {
        Mud flood(true), quiet(false);
        auto floodSession = connected(flood.port());
        auto quietSession = connected(quiet.port());
        // Both sessions are connected by now, so unlike in BM_Floods the time leaves out
        // connecting.
        const auto start = Clock::now();
        if (!runUntil([&] { return flood.done(); }))
            state.SkipWithError("the flood's trigger got no reply");
        state.SetIterationTime(std::chrono::duration<double>(flood.doneAt() - start).count());
        // The bell is stopped before its figures are read, and the pause lets the ringing thread
        // see the flag, so bells after the flood hardly count.
        quiet.stop();
        runUntil([] { return false; }, 50);
        worst = std::max(worst, quiet.worstReplyMs());
        replies += quiet.replies();
        floodSession.reset();
        quietSession.reset();
    }
    // Without this a quiet game that was never answered would show a worst time of 0, which reads
    // as a perfect result.
    if (replies == 0)
        state.SkipWithError("the quiet game got no reply");
    state.counters["quiet_worst_reply_ms"] = worst;
    state.counters["quiet_replies"] = replies;
}
BENCHMARK(BM_QuietBesideFlood)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Eight connected sessions that receive nothing: the resident memory each adds.
void BM_IdleSessions(benchmark::State &state)
{
    static Program program;
    constexpr int kSessions = 8;
    double perSessionKb = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Mud>> muds;
        for (int i = 0; i < kSessions; ++i)
            muds.push_back(std::make_unique<Mud>(false));
        // The Muds live in this same process, so their threads are given time to start before the
        // baseline is taken; otherwise their memory would be charged to the sessions.
        runUntil([] { return false; }, 50);
        const qint64 before = ProcessMemory::StatusKb("VmRSS:");
        std::vector<std::unique_ptr<Session>> sessions;
        for (const auto &m : muds)
            sessions.push_back(connected(m->port()));
        // A bell each, so that every session's road has run once and made what it keeps.
        runUntil([&] {
            for (const auto &m : muds)
                if (m->replies() == 0)
                    return false;
            return true;
        }, 10000);
        // Silence the bells before measuring, so the sessions are at rest and no line is half
        // handled.
        for (const auto &m : muds)
            m->stop();
        runUntil([] { return false; }, 100);
        // Growth of the whole process shared out evenly: 4096 KB more for eight sessions gives 512
        // KB each. The largest of the iterations is kept.
        perSessionKb = std::max(perSessionKb, double(ProcessMemory::StatusKb("VmRSS:") - before) / kSessions);
        sessions.clear();
    }
    state.counters["resident_KB_per_session"] = perSessionKb;
}
BENCHMARK(BM_IdleSessions)->Iterations(2)->Unit(benchmark::kMillisecond);
}

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, which picks the platform plugin; with
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
