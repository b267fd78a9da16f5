#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class QSignalSpy;

// Sound files made by the tests, and the reading of what the disk audio driver wrote.
namespace SoundFiles {

// A 16-bit mono PCM WAV file holding a sine tone.
QByteArray SineWav(double seconds, double frequency, int amplitude, int rate = 44100);

// A standard MIDI file (format 0) playing one piano note for about half a second.
QByteArray MidiTune();

// Sends the audio of the next opening of the device to a file, as fast as it can be mixed (or, in
// real time, as a sound card takes it), and back to the null driver afterwards.
class DiskAudio {
public:
    explicit DiskAudio(const QString &file, bool realTime = false);
    ~DiskAudio();
    // The 16-bit samples written so far (both channels interleaved); closes the device first.
    QList<qint16> Samples();
    // The same while the device stays open: what the mixer has written up to now.
    QList<qint16> SamplesSoFar() const;
    // Bytes the mixer has written so far: it writes on, silence included, while the device is open.
    qint64 BytesWritten() const;

private:
    QString m_file;
};

// Waits until the spy has seen count signals. No clock decides: it waits as long as the mixer goes
// on writing (a loaded machine mixes slowly, not never) until it has written audioSeconds of sound,
// and gives up early only when the mixer has written nothing for a minute.
bool Heard(QSignalSpy &spy, int count, const DiskAudio &out, int audioSeconds = 600);

// A run of sound between silences: its start, length and peak (in samples of the interleaved stream).
struct Segment {
    qsizetype start = 0;
    qsizetype length = 0;
    int peak = 0;
};
// Runs of samples above the noise level, split by silences of at least gap samples.
QList<Segment> Segments(const QList<qint16> &samples, int gap = 2000, int noise = 8);
// The square root of the summed squares: silence adds nothing, so runs of silence of any length compare.
double Level(const QList<qint16> &samples);
int Peak(const QList<qint16> &samples);

}
