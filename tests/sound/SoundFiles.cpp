/*
 * Builds small WAV and MIDI files in memory, and has the mixer write to a raw file that tests can
 * measure. DiskAudio steers SDL through environment variables, so it must exist before the audio
 * device is opened. Heard then polls the growth of that file while it waits for signals, and the
 * samples read back go to Segments, Level or Peak.
 */
#include "SoundFiles.h"

#include "sound/MediaPlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtEndian>
#include <cmath>
#include <cstdlib>

namespace SoundFiles {

namespace {
void le16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff)).append(char(v >> 8));
}
void le32(QByteArray &b, quint32 v)
{
    le16(b, quint16(v & 0xffff));
    le16(b, quint16(v >> 16));
}
void be16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8)).append(char(v & 0xff));
}
void be32(QByteArray &b, quint32 v)
{
    be16(b, quint16(v >> 16));
    be16(b, quint16(v & 0xffff));
}
}

QByteArray SineWav(double seconds, double frequency, int amplitude, int rate)
{
    const int frames = int(seconds * rate);
    QByteArray data;
    for (int i = 0; i < frames; ++i)
        le16(data, quint16(qint16(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)))));
    QByteArray wav("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 36 more header bytes plus the data. A
    // quarter second at 44100 is 11025 frames, 22050 data bytes, so 22086 here.
    le32(wav, quint32(36 + data.size()));
    wav += "WAVEfmt ";
    le32(wav, 16);
    le16(wav, 1);  // PCM
    le16(wav, 1);  // mono
    le32(wav, quint32(rate));
    le32(wav, quint32(rate * 2));
    le16(wav, 2);
    le16(wav, 16);
    wav += "data";
    le32(wav, quint32(data.size()));
    return wav + data;
}

QByteArray MidiTune()
{
    QByteArray track;
    // delta 0: program 0 (piano) on channel 0, note 69 on at velocity 110
    track += QByteArray::fromHex("00c000");
    track += QByteArray::fromHex("00904566");
    // 96 ticks later (half a second at 120 beats a minute): note off
    track += QByteArray::fromHex("60804500");
    // a short rest, then the end of the track
    track += QByteArray::fromHex("30ff2f00");
    QByteArray midi("MThd");
    be32(midi, 6);
    be16(midi, 0);   // format 0
    be16(midi, 1);   // one track
    be16(midi, 96);  // ticks per quarter note
    midi += "MTrk";
    // The chunk length comes before the events, which is why the track is built first: 3 + 4 + 4 +
    // 4 = 15 bytes.
    be32(midi, quint32(track.size()));
    return midi + track;
}

bool Heard(QSignalSpy &spy, int count, const DiskAudio &out, int audioSeconds)
{
    QElapsedTimer still;
    still.start();
    // No file size is -1, so the first reading counts as a change even when it is 0.
    qint64 written = -1;
    while (spy.count() < count) {
        spy.wait(200);
        if (const qint64 now = out.BytesWritten(); now != written) {
            written = now;
            still.restart();
        }
        // Four bytes are one stereo frame of 16-bit samples: 600 seconds allow 105,840,000 bytes.
        // The count is checked again because the last signal may have come during the wait just
        // ended.
        if (still.elapsed() > 60000 || written > qint64(audioSeconds) * 44100 * 4)
            return spy.count() >= count;
    }
    return true;
}

DiskAudio::DiskAudio(const QString &file, bool realTime) : m_file(file)
{
    MediaPlayer::CloseAudio();
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", file.toLocal8Bit());
    // The mixer's buffer is 1024 frames at 44.1 kHz: 23 ms of sound.
    qputenv("SDL_DISKAUDIODELAY", realTime ? "23" : "0");
}

DiskAudio::~DiskAudio()
{
    // The device is closed before the variables change and the file is removed, so nothing is
    // still writing to it.
    MediaPlayer::CloseAudio();
    qputenv("SDL_AUDIODRIVER", "dummy");
    qunsetenv("SDL_DISKAUDIOFILE");
    qunsetenv("SDL_DISKAUDIODELAY");
    QFile::remove(m_file);
}

QList<qint16> DiskAudio::Samples()
{
    MediaPlayer::CloseAudio();
    return SamplesSoFar();
}

qint64 DiskAudio::BytesWritten() const
{
    return QFileInfo(m_file).size();
}

QList<qint16> DiskAudio::SamplesSoFar() const
{
    QFile f(m_file);
    QList<qint16> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray raw = f.readAll();
    // An odd last byte, half a sample, is dropped: 5 bytes give 2 samples.
    out.resize(raw.size() / 2);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    return out;
}

QList<Segment> Segments(const QList<qint16> &samples, int gap, int noise)
{
    QList<Segment> out;
    // Starting at gap lets the first loud sample open a segment, however early it comes.
    qsizetype quiet = gap;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // Widened to int first, so -32768 becomes 32768.
        const int v = std::abs(int(samples[i]));
        if (v <= noise) {
            ++quiet;
            continue;
        }
        // With gap 3, the samples 50 0 0 40 0 0 0 20 give two segments: start 0, length 4, peak
        // 50, and start 7, length 1, peak 20.
        if (quiet >= gap)
            out.append(Segment{i, 0, 0});
        quiet = 0;
        Segment &s = out.last();
        s.length = i - s.start + 1;
        s.peak = std::max(s.peak, v);
    }
    return out;
}

double Level(const QList<qint16> &samples)
{
    double sum = 0;
    for (qint16 s : samples)
        sum += double(s) * s;
    return std::sqrt(sum);
}

int Peak(const QList<qint16> &samples)
{
    int p = 0;
    for (qint16 s : samples)
        p = std::max(p, std::abs(int(s)));
    return p;
}

}
