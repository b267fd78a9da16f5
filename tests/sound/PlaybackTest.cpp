#include "Fixtures.h"
#include "SoundFiles.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "sound/MediaPlayer.h"
#include "sound/PlaySound.h"
#include "sound/frmSound.h"

#include <QSignalSpy>
#include <QTest>

using namespace SoundFiles;

// What the players play is heard: the disk audio driver writes the mixed output to a file.
class PlaybackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;

    void addMud(bool wav, bool midi)
    {
        App().MudList = {MudEntry{QStringLiteral("Quiet Hills"), QStringLiteral("127.0.0.1"), 4000, true, wav, midi, false}};
        App().CurrentMud = 0;
    }
    void addSound(const QString &name, const QByteArray &bytes)
    {
        app->write(QStringLiteral("Quiet Hills/sounds/") + name, bytes);
    }
    static void effect(const QString &name, qint32 volume = 0)
    {
        qint16 priority = 0;
        PlaySound::PlayEffectFile(name, QString(), volume, priority);
    }
    static void music(const QString &name, qint32 volume)
    {
        qint16 priority = 0;
        PlaySound::PlayMusicFile(name, QString(), volume, priority);
    }
    static bool heard(QSignalSpy &spy, int count, const DiskAudio &out, int audioSeconds = 600)
    {
        return Heard(spy, count, out, audioSeconds);
    }
    // The minute-long effect at 3000 was cut short, and the one at 9000 came after it (in real time
    // the two may touch: told apart by their levels, not by a silence between them).
    static void expectCutThenNext(const QList<qint16> &samples)
    {
        qsizetype firstLoud = -1, heard = 0;
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const int v = std::abs(int(samples[i]));
            heard += v > 8;
            if (v > 6000 && firstLoud < 0)
                firstLoud = i;
        }
        QVERIFY2(firstLoud > 0 && Peak(samples.mid(0, firstLoud)) > 2900, "the long effect first");
        QCOMPARE((Peak(samples) + 50) / 100 * 100, 9000);
        QVERIFY2(heard < 30 * 44100 * 2, qPrintable(QString::number(heard)));  // far less than its minute
    }
    // Waits for the end of the effects player's current media (and of count - 1 after it).
    static bool effectEnds(const DiskAudio &out, int count = 1)
    {
        QSignalSpy ended(frmSound::Instance().wavPlayer, &MediaPlayer::Finished);
        return heard(ended, count, out);
    }

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        frmSound::Instance();
    }
    void cleanup()
    {
        MediaPlayer::CloseAudio();
        frmSound::Instance().cboWavPlayer.clear();
        frmSound::Instance().cboWavVolume.clear();
        app.reset();
    }

    void effectLevelFollowsTheVolume_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("peak");
        QTest::newRow("not given: full") << 0 << 12000;
        QTest::newRow("100") << 100 << 12000;
        QTest::newRow("50") << 50 << 6000;
        QTest::newRow("25") << 25 << 3000;
        QTest::newRow("above 100: full") << 1000 << 12000;
    }
    void effectLevelFollowsTheVolume()
    {
        QFETCH(int, volume);
        QFETCH(int, peak);
        addMud(true, true);
        addSound(QStringLiteral("tone.wav"), SineWav(0.25, 441, 12000));
        DiskAudio out(app->path(QStringLiteral("out.raw")));
        QSignalSpy ended(frmSound::Instance().wavPlayer, &MediaPlayer::Finished);
        effect(QStringLiteral("tone.wav"), volume);
        QVERIFY(heard(ended, 1, out));
        const auto segments = Segments(out.Samples());
        QCOMPARE(segments.size(), 1);
        // A quarter second, both channels.
        QVERIFY2(qAbs(segments[0].length - 22050) < 200, qPrintable(QString::number(segments[0].length)));
        QVERIFY2(qAbs(segments[0].peak - peak) <= peak / 50 + 2, qPrintable(QString::number(segments[0].peak)));
    }

    void effectsNotAllowedPlayNothing()
    {
        addMud(false, true);
        addSound(QStringLiteral("tone.wav"), SineWav(0.1, 441, 12000));
        DiskAudio out(app->path(QStringLiteral("out.raw")));
        effect(QStringLiteral("tone.wav"));
        QVERIFY(!MediaPlayer::AudioOpen());  // nothing to play: no device opened
        QCOMPARE(frmSound::Instance().wavPlayer->PlayState(), 1);
    }

    // No audio device: silence, and the program goes on.
    void noDeviceStaysSilent()
    {
        addMud(true, true);
        addSound(QStringLiteral("tone.wav"), SineWav(0.1, 441, 12000));
        addSound(QStringLiteral("tune.mid"), MidiTune());
        MediaPlayer::CloseAudio();
        qputenv("SDL_AUDIODRIVER", "no-such-driver");
        effect(QStringLiteral("tone.wav"));
        effect(QStringLiteral("tone.wav"));
        music(QStringLiteral("tune.mid"), 0);
        qputenv("SDL_AUDIODRIVER", "dummy");
        QVERIFY(!MediaPlayer::AudioOpen());
        QCOMPARE(frmSound::Instance().wavPlayer->PlayState(), 1);
        QCOMPARE(frmSound::Instance().midiPlayer->PlayState(), 1);
        QVERIFY(frmSound::Instance().cboWavPlayer.isEmpty());
    }

    // Three effects arriving while one plays come out after it, in arrival order, each at its volume.
    void queuedEffectsPlayInArrivalOrder()
    {
        addMud(true, true);
        // Long enough that it still plays when the next ones arrive, however fast the mixer runs.
        addSound(QStringLiteral("long.wav"), SineWav(60.0, 441, 3000));
        addSound(QStringLiteral("a.wav"), SineWav(0.1, 441, 20000));
        addSound(QStringLiteral("b.wav"), SineWav(0.1, 441, 20000));
        addSound(QStringLiteral("c.wav"), SineWav(0.1, 441, 10000));
        DiskAudio out(app->path(QStringLiteral("out.raw")));
        frmSound &host = frmSound::Instance();
        QSignalSpy ended(host.wavPlayer, &MediaPlayer::Finished);
        effect(QStringLiteral("long.wav"));
        QCOMPARE(host.wavPlayer->PlayState(), 3);
        effect(QStringLiteral("a.wav"), 25);
        effect(QStringLiteral("b.wav"), 50);
        effect(QStringLiteral("c.wav"));
        QCOMPARE(host.cboWavPlayer.size(), 3);
        QCOMPARE(host.cboWavVolume, QStringList({"25", "50", "100"}));
        QVERIFY(host.cboWavPlayer[0].endsWith(QStringLiteral("/sounds/a.wav")));
        QVERIFY(host.WavTimerEnabled());
        QVERIFY(heard(ended, 4, out));
        QVERIFY(host.cboWavPlayer.isEmpty());
        QVERIFY(host.cboWavVolume.isEmpty());
        QVERIFY(!host.WavTimerEnabled());
        const auto segments = Segments(out.Samples(), 50);
        QCOMPARE(segments.size(), 4);
        QList<int> peaks;
        for (const Segment &s : segments)
            peaks << (s.peak + 50) / 100 * 100;
        QCOMPARE(peaks, QList<int>({3000, 5000, 10000, 10000}));
    }

    // A stop ends the effect playing; the queue goes on with its next effect. The stop comes once the
    // first effect has been heard, so that it is cut, not skipped; the sound goes out in real time,
    // so that a minute of it is still playing then.
    void stopGoesOnWithTheQueue()
    {
        addMud(true, true);
        addSound(QStringLiteral("long.wav"), SineWav(60.0, 441, 3000));
        addSound(QStringLiteral("next.wav"), SineWav(0.1, 441, 9000));
        DiskAudio out(app->path(QStringLiteral("out.raw")), true);
        frmSound &host = frmSound::Instance();
        QSignalSpy ended(host.wavPlayer, &MediaPlayer::Finished);
        effect(QStringLiteral("long.wav"));
        effect(QStringLiteral("next.wav"));
        QCOMPARE(host.cboWavPlayer.size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return Peak(out.SamplesSoFar()) > 1000; }, 120000));
        PlaySound::StopEffect();
        QVERIFY(heard(ended, 2, out, 20));
        expectCutThenNext(out.Samples());
    }

    // A queued effect whose file cannot be read is passed over: the queue goes on with the next one.
    void unreadableQueuedEffectIsPassedOver()
    {
        addMud(true, true);
        addSound(QStringLiteral("long.wav"), SineWav(60.0, 441, 3000));
        addSound(QStringLiteral("broken.wav"), QByteArray("RIFF, but nothing after it"));
        addSound(QStringLiteral("next.wav"), SineWav(0.1, 441, 9000));
        DiskAudio out(app->path(QStringLiteral("out.raw")), true);
        frmSound &host = frmSound::Instance();
        QSignalSpy ended(host.wavPlayer, &MediaPlayer::Finished);
        effect(QStringLiteral("long.wav"));
        effect(QStringLiteral("broken.wav"));
        effect(QStringLiteral("next.wav"));
        QCOMPARE(host.cboWavPlayer.size(), 2);
        QVERIFY(QTest::qWaitFor([&] { return Peak(out.SamplesSoFar()) > 1000; }, 120000));
        PlaySound::StopEffect();
        QVERIFY(heard(ended, 2, out, 20));
        QVERIFY(host.cboWavPlayer.isEmpty());
        QVERIFY(!host.WavTimerEnabled());
        expectCutThenNext(out.Samples());
    }

    // The tune comes out of the synthesiser, and its level follows the attenuation asked.
    void musicLevelFollowsTheVolume_data()
    {
        QTest::addColumn<int>("volume");
        QTest::newRow("90: -10 dB") << 90;
        QTest::newRow("70: -30 dB") << 70;
    }
    void musicLevelFollowsTheVolume()
    {
        QFETCH(int, volume);
        addMud(true, true);
        addSound(QStringLiteral("tune.mid"), MidiTune());
        frmSound &host = frmSound::Instance();
        // The tune may be over before this thread looks again: its end is waited for, not its state.
        auto levelAt = [&](int v) {
            DiskAudio out(app->path(QStringLiteral("out.raw")));
            QSignalSpy ended(host.midiPlayer, &MediaPlayer::Finished);
            music(QStringLiteral("tune.mid"), v);
            if (!heard(ended, 1, out))
                return -1.0;
            return Level(out.Samples());
        };
        const double full = levelAt(100);
        const double asked = levelAt(volume);
        QVERIFY2(full > 100000, qPrintable(QString::number(full)));
        const double expected = std::pow(10.0, (volume - 100) / 20.0);
        QVERIFY2(qAbs(asked / full - expected) < expected * 0.15,
                 qPrintable(QStringLiteral("%1 against %2").arg(asked / full).arg(expected)));
        // Below the mixer's last step (about -42 dB, 1 of 128) a quiet tune sounds at that step.
        const double quiet = levelAt(40) / full;
        QVERIFY2(qAbs(quiet - 1.0 / 128) < 0.15 / 128, qPrintable(QStringLiteral("%1 against %2").arg(quiet).arg(1.0 / 128)));
    }

    void stopMusic()
    {
        addMud(true, true);
        addSound(QStringLiteral("tune.mid"), MidiTune());
        DiskAudio out(app->path(QStringLiteral("out.raw")));
        frmSound &host = frmSound::Instance();
        music(QStringLiteral("tune.mid"), 2000000000);  // far out of range: full, and no overflow
        QCOMPARE(host.midiPlayer->PlayState(), 3);
        PlaySound::StopMusic();
        QCOMPARE(host.midiPlayer->PlayState(), 1);
    }
};
TW_REGISTER_TEST(PlaybackTest)
#include "PlaybackTest.moc"
