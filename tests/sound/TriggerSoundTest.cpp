/*
 * Follows a sound trigger from the received line to the rendered samples. The data table gives
 * three kinds of pattern, and the test body sets up the trigger, the connection and the sound
 * file, sends two lines and measures what the audio driver wrote to disk. The player and its form
 * are shared singletons, so the teardown resets them between rows.
 */
#include "../shell/MainFixture.h"
#include "SoundFiles.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "sound/MediaPlayer.h"
#include "sound/frmSound.h"

#include <QSignalSpy>
#include <QTest>

using namespace SoundFiles;

// A trigger whose action is a sound: a line from a MUD on 127.0.0.1 plays the file from that MUD's
// sounds folder, heard through the disk audio driver; the line sends nothing.
class TriggerSoundTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row, passed or failed, so a row that stops at a failed
    // check leaves no open audio or filled combo boxes to the next.
    void cleanup()
    {
        MediaPlayer::CloseAudio();
        frmSound::Instance().cboWavPlayer.clear();
        frmSound::Instance().cboWavVolume.clear();
    }

    void soundActionIsHeard_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("text") << int(PatternKind::Text) << QStringLiteral("bell rings");
        QTest::newRow("wildcard") << int(PatternKind::Wildcard) << QStringLiteral("The * rings.");
        QTest::newRow("regular expression") << int(PatternKind::Regex) << QStringLiteral("^The \\w+ rings");
    }
    void soundActionIsHeard()
    {
        QFETCH(int, kind);
        QFETCH(QString, pattern);
        MainFixture f;
        LoopbackMud mud;
        TriggerEntry bell{pattern, QString()};
        bell.Options.Kind = PatternKind(kind);
        bell.Options.Sound = QStringLiteral("bell.wav");
        App().MacroSets[0].Triggers = {bell};
        QVERIFY(f.connectTo(mud));
        App().MudList.last().SndW = true;
        f.app.write(QStringLiteral("Loop/sounds/bell.wav"), SineWav(0.25, 441, 12000));
        frmSound::Instance();
        DiskAudio out(f.app.path(QStringLiteral("out.raw")));
        QSignalSpy ended(frmSound::Instance().wavPlayer, &MediaPlayer::Finished);

        mud.send("A dog barks.\r\nThe bell rings.\r\n");
        QVERIFY(Heard(ended, 1, out));
        const auto segments = Segments(out.Samples());
        // One segment means one line played: the dog line fits none of the three patterns.
        QCOMPARE(segments.size(), 1);
        // A quarter of a second is expected as 22050, so length counts 88200 to the second.
        QVERIFY2(qAbs(segments[0].length - 22050) < 200, qPrintable(QString::number(segments[0].length)));
        QVERIFY2(qAbs(segments[0].peak - 12000) <= 250, qPrintable(QString::number(segments[0].peak)));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(mud.client->readAll(), QByteArray());
    }
};
TW_REGISTER_TEST(TriggerSoundTest)
#include "TriggerSoundTest.moc"
