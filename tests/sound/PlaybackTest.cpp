#include "Fixtures.h"
#include "SoundFiles.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "sound/MediaPlayer.h"
#include "sound/PlaySound.h"
#include "sound/frmSound.h"

#include <QElapsedTimer>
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
    // Waits for the end of the effects player's current media (quickly: the disk driver runs ahead).
    static bool effectEnds(int count = 1)
    {
        QSignalSpy ended(frmSound::Instance().wavPlayer, &MediaPlayer::Finished);
        while (ended.count() < count) {
            if (!ended.wait(10000))
                return false;
        }
        return true;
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
        effect(QStringLiteral("tone.wav"), volume);
        QVERIFY(effectEnds());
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
        addSound(QStringLiteral("long.wav"), SineWav(3.0, 441, 3000));
        addSound(QStringLiteral("a.wav"), SineWav(0.1, 441, 20000));
        addSound(QStringLiteral("b.wav"), SineWav(0.1, 441, 20000));
        addSound(QStringLiteral("c.wav"), SineWav(0.1, 441, 10000));
        DiskAudio out(app->path(QStringLiteral("out.raw")));
        frmSound &host = frmSound::Instance();
        effect(QStringLiteral("long.wav"));
        QCOMPARE(host.wavPlayer->PlayState(), 3);
        effect(QStringLiteral("a.wav"), 25);
        effect(QStringLiteral("b.wav"), 50);
        effect(QStringLiteral("c.wav"));
        QCOMPARE(host.cboWavPlayer.size(), 3);
        QCOMPARE(host.cboWavVolume, QStringList({"25", "50", "100"}));
        QVERIFY(host.cboWavPlayer[0].endsWith(QStringLiteral("/sounds/a.wav")));
        QVERIFY(host.WavTimerEnabled());
        QVERIFY(effectEnds(4));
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

    // A stop ends the effect playing; the queue goes on with its next effect.
    void stopGoesOnWithTheQueue()
    {
        addMud(true, true);
        addSound(QStringLiteral("long.wav"), SineWav(60.0, 441, 3000));
        addSound(QStringLiteral("next.wav"), SineWav(0.1, 441, 9000));
        DiskAudio out(app->path(QStringLiteral("out.raw")));
        frmSound &host = frmSound::Instance();
        effect(QStringLiteral("long.wav"));
        effect(QStringLiteral("next.wav"));
        QCOMPARE(host.cboWavPlayer.size(), 1);
        PlaySound::StopEffect();
        QVERIFY(effectEnds(2));
        const auto segments = Segments(out.Samples(), 50);
        QCOMPARE(segments.size(), 2);
        QVERIFY(segments[0].length < 60 * 44100);  // cut short
        QCOMPARE((segments[1].peak + 50) / 100 * 100, 9000);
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
        auto levelAt = [&](int v) {
            DiskAudio out(app->path(QStringLiteral("out.raw")));
            QSignalSpy ended(host.midiPlayer, &MediaPlayer::Finished);
            music(QStringLiteral("tune.mid"), v);
            if (host.midiPlayer->PlayState() != 3 || !ended.wait(20000))
                return -1.0;
            return Level(out.Samples());
        };
        const double full = levelAt(100);
        const double asked = levelAt(volume);
        QVERIFY2(full > 100000, qPrintable(QString::number(full)));
        const double expected = std::pow(10.0, (volume - 100) / 20.0);
        QVERIFY2(qAbs(asked / full - expected) < expected * 0.15,
                 qPrintable(QStringLiteral("%1 against %2").arg(asked / full).arg(expected)));
        // Below the mixer's last step (about -42 dB) a quiet tune still sounds, more quietly.
        const double quiet = levelAt(40);
        QVERIFY2(quiet > 0 && quiet < asked, qPrintable(QStringLiteral("%1 against %2").arg(quiet).arg(asked)));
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
