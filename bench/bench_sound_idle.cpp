// The idle client with the sound host loaded: processor time and event-loop passes per second of wall
// time, before any sound (no audio device open), after a sound (device open, nothing playing), and
// while an effect plays with three more waiting in the queue. Run with SDL_AUDIODRIVER=dummy (build.sh
// bench sets it) or with a real device.
#include "app/ApplicationState.h"
#include "config/FileHandler.h"
#include "sound/MediaPlayer.h"
#include "sound/PlaySound.h"
#include "sound/frmSound.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>

namespace {

// Builds a mono 16-bit PCM file in memory. For 0.05 seconds that is 1102 frames, so 2204 data
// bytes and a RIFF size of 2240.
QByteArray sineWav(double seconds)
{
    const int rate = 22050, frames = int(seconds * rate);
    // The lowest n bytes of v, lowest first, as WAV wants whatever the host's byte order.
    auto le = [](quint32 v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
        return b;
    };
    QByteArray data;
    // The sample becomes signed before it is widened, so negative halves of the wave keep their
    // two's complement bits.
    for (int i = 0; i < frames; ++i)
        data += le(quint16(qint16(3000 * std::sin(2 * M_PI * 440 * i / rate))), 2);
    return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
           le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

void play(const QString &name)
{
    qint32 v = 0;
    qint16 p = 0;
    PlaySound::PlayEffectFile(name, QString(), v, p);
}

void BM_IdleWithSoundHost(benchmark::State &state)
{
    QTemporaryDir dir;
    FileHandler::SetAppFolder(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("Idle/sounds"));
    for (const auto &[name, seconds] : {std::pair{"short.wav", 0.05}, std::pair{"long.wav", 30.0}}) {
        QFile f(dir.path() + QStringLiteral("/Idle/sounds/") + QString::fromLatin1(name));
        f.open(QIODevice::WriteOnly);
        f.write(sineWav(seconds));
    }
    App().MudList = {MudEntry{QStringLiteral("Idle"), QStringLiteral("127.0.0.1"), 4000, true, true, true, false}};
    App().CurrentMud = 0;
    frmSound &host = frmSound::Instance();
    // The host is shared by all arguments, so each run starts with the audio closed; argument 0
    // depends on it.
    MediaPlayer::CloseAudio();

    if (state.range(0) >= 1) {
        // Waits for the short sound to end, with a 5 second limit so a missing Finished cannot
        // hang the run. Leaving the block destroys the loop, and its connections with it.
        QEventLoop ended;
        QObject::connect(host.wavPlayer, &MediaPlayer::Finished, &ended, &QEventLoop::quit);
        QTimer::singleShot(5000, &ended, &QEventLoop::quit);
        play(QStringLiteral("short.wav"));
        ended.exec();
    }
    // The 30 second effect outlasts the three one-second measurements, so the short ones stay
    // queued behind it throughout.
    if (state.range(0) == 2) {
        play(QStringLiteral("long.wav"));
        for (int i = 0; i < 3; ++i)
            play(QStringLiteral("short.wav"));
    }

    qint64 passes = 0;
    // The dispatcher signals this each time it is about to sleep, so the count is of wake-ups. The
    // lambda holds a reference to a local and must be disconnected before the function returns.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [&passes] { ++passes; });
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        // Processor time of the whole process, audio threads included, where clock follows POSIX.
        // For example, 0.03 s used over 3 s of wall time gives 1 percent.
        const std::clock_t c0 = std::clock();
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
        wall += t.nsecsElapsed() / 1e9;
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["loop_passes_per_s"] = double(passes) / wall;
    state.counters["queue_left"] = double(host.cboWavPlayer.size());
    // No receiver is named, so this drops every connection to the signal, not just the one made
    // above.
    QObject::disconnect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, nullptr, nullptr);
    MediaPlayer::CloseAudio();
    // Both lists outlive this run in the shared host and are emptied together, so the next
    // argument starts with no queue.
    host.cboWavPlayer.clear();
    host.cboWavVolume.clear();
    FileHandler::SetAppFolder(QString());
}
// 0: nothing played yet; 1: a sound played, device open; 2: an effect playing, three queued.
BENCHMARK(BM_IdleWithSoundHost)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when the platform plugin is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only an unset or empty variable gets the dummy driver, so a real device can still be chosen
    // from outside.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
