/*
 * Synthesizes WAV tones and a MIDI tune in memory and hands them out by name. WAV numbers are
 * little-endian and MIDI chunk fields big-endian, hence the separate byte helpers. Each builder
 * makes its body first, since the header in front has to state the body's length. The finished
 * files sit in a table that is built on the first lookup and only read after that.
 */
#include "Sounds.h"

#include <QHash>
#include <QStringList>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace Sounds {

namespace {
constexpr int kRate = 22050;

void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}

void put32be(QByteArray &b, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xFF));
}

struct Partial {
    double hz, level;
};

// 16-bit mono PCM: a sum of sine partials under a fast attack and an exponential decay.
QByteArray wav(double seconds, std::initializer_list<Partial> partials, double decay, double wobbleHz = 0)
{
    const int n = int(seconds * kRate);
    QByteArray pcm;
    pcm.reserve(n * 2);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // The attack reaches full level after 5 ms (t * 200 = 1), about 110 samples, so a tone
        // does not start with a click.
        const double envelope = std::min(1.0, t * 200) * std::exp(-decay * t);
        // The factor bends the whole phase, not the momentary pitch, so the swing in pitch widens
        // as t grows.
        const double bend = wobbleHz > 0 ? 1 + 0.03 * std::sin(2 * std::numbers::pi * wobbleHz * t) : 1;
        double v = 0;
        for (const Partial &p : partials)
            v += p.level * std::sin(2 * std::numbers::pi * p.hz * bend * t);
        // Partials may add up past 1, so the sum is clamped before scaling; casting through qint16
        // keeps the sign bits, so -1 is stored as FF FF.
        put16(pcm, quint16(qint16(std::lround(std::clamp(v * envelope, -1.0, 1.0) * 30000))));
    }
    QByteArray b("RIFF");
    // Counts all that follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
    // header, then the samples. Two seconds give 88200 + 36 = 88236.
    put32(b, quint32(36 + pcm.size()));
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, kRate);
    put32(b, kRate * 2);
    put16(b, 2);
    put16(b, 16);
    b += "data";
    put32(b, quint32(pcm.size()));
    return b + pcm;
}

// A variable-length quantity as MIDI files write delta times.
void putVar(QByteArray &b, quint32 v)
{
    // Seven bits a byte, highest group first, with the top bit set on all but the last: 240
    // becomes 81 70, and 0 is still one byte.
    QByteArray bytes;
    bytes.prepend(char(v & 0x7F));
    while (v >>= 7)
        bytes.prepend(char((v & 0x7F) | 0x80));
    b += bytes;
}

// A format 0 file with one track: a jig on the flute over a plucked bass, four bars.
QByteArray midi()
{
    constexpr int kTick = 240;  // ticks per quarter note
    QByteArray track;
    auto event = [&](quint32 delta, std::initializer_list<int> bytes) {
        putVar(track, delta);
        for (int x : bytes)
            track.append(char(x));
    };
    event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us a quarter: 120 a minute
    event(0, {0xC0, 73});                             // channel 0: flute
    event(0, {0xC1, 32});                             // channel 1: acoustic bass
    const int melody[] = {67, 69, 71, 67, 72, 71, 69, 67, 64, 66, 67, 69, 71, 69, 67, 62,
                          67, 69, 71, 72, 74, 72, 71, 69, 67, 64, 66, 69, 67, 67, 67, 0};
    const int bass[] = {43, 48, 40, 38, 43, 48, 38, 43};
    for (int i = 0; i < 32; ++i) {
        const bool bar = i % 4 == 0;
        if (bar)
            event(0, {0x91, bass[i / 4], 70});
        if (melody[i])
            event(0, {0x90, melody[i], 90});
        // This delta alone moves time on, by 120 ticks a step. A 0 in the melody is a rest, yet it
        // still needs an event to carry the delta, so it sends a note-off for a key that is not
        // sounding.
        event(kTick / 2, {0x80, melody[i] ? melody[i] : 60, 0});
        if (i % 4 == 3)
            event(0, {0x81, bass[i / 4], 0});
    }
    event(0, {0xFF, 0x2F, 0x00});

    QByteArray b("MThd");
    put32be(b, 6);
    b.append(char(0)).append(char(0));  // format 0
    b.append(char(0)).append(char(1));  // one track
    b.append(char(kTick >> 8)).append(char(kTick & 0xFF));
    b += "MTrk";
    put32be(b, quint32(track.size()));
    return b + track;
}

const QHash<QString, QByteArray> &files()
{
    static const QHash<QString, QByteArray> f = {
        {QStringLiteral("bell.wav"), wav(2.0, {{523.25, 0.5}, {1046.5, 0.25}, {1568, 0.15}, {2637, 0.08}}, 2.0)},
        {QStringLiteral("water.wav"), wav(1.2, {{880, 0.3}, {1320, 0.2}}, 3.5, 7)},
        {QStringLiteral("chime.wav"), wav(0.8, {{1318.5, 0.4}, {1975.5, 0.25}}, 5.0)},
        {QStringLiteral("sizzle.wav"), wav(0.6, {{180, 0.3}, {3100, 0.15}, {4700, 0.1}}, 4.0, 31)},
        {QStringLiteral("tavern.mid"), midi()},
    };
    return f;
}
}

QByteArray File(const QString &name)
{
    return files().value(name);
}

QStringList Names()
{
    // Written out by hand because a QHash keeps no order; a file added to the table must be added
    // here too.
    return {QStringLiteral("bell.wav"), QStringLiteral("water.wav"), QStringLiteral("chime.wav"),
            QStringLiteral("sizzle.wav"), QStringLiteral("tavern.mid")};
}

}
