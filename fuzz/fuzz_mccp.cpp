// The decompressor of compressed telnet: a stream cut into pieces anywhere gives the same plain stream
// and the same verdict as the whole, no call gives more than its limit, a stream we compressed
// ourselves comes back byte for byte, and the telnet receiver never reads a start sequence in what comes out.
#include "FuzzSupport.h"

#include "net/Mccp.h"
#include "net/TelnetReceiver.h"

#include <zlib.h>

namespace {
const QByteArray kStart("\xff\xfa\x56\xff\xf0", 5);

struct Run {
    QByteArray out;
    bool ok = true;
};

void call(Mccp &m, QByteArrayView block, Run &r)
{
    const qsizetype before = r.out.size();
    r.ok = m.Feed(block, r.out) && r.ok;
    if (r.out.size() - before > Mccp::kMaxInflated + block.size())
        FuzzSupport::Fail(QStringLiteral("one call gave %1 bytes for a block of %2")
                              .arg(r.out.size() - before).arg(block.size()));
    if (!r.ok && m.Pending())
        FuzzSupport::Fail(QStringLiteral("a failed stream still has output waiting"));
}

Run feed(const QByteArray &stream, unsigned seed, bool whole)
{
    Mccp m;
    Run r;
    unsigned x = seed * 2654435761u + 7;
    for (qsizetype at = 0; at < stream.size();) {
        x = x * 1103515245u + 12345u;
        const qsizetype n = whole ? stream.size() : std::min(qsizetype(seed == 0 ? 1 : (x >> 16) % 37), stream.size() - at);
        call(m, QByteArrayView(stream).sliced(at, n), r);
        at += n;
        // Sometimes more arrives before what waits is taken.
        while (m.Pending() && (whole || (x & 0x100)))
            call(m, {}, r);
    }
    for (int guard = 0; m.Pending(); ++guard) {
        if (guard > (64 << 20) / Mccp::kMaxInflated)
            FuzzSupport::Fail(QStringLiteral("output keeps waiting"));
        call(m, {}, r);
    }
    return r;
}

QByteArray deflated(const QByteArray &plain, int level)
{
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(plain.constData()),
                  uLong(plain.size()), level) != Z_OK)
        FuzzSupport::Fail(QStringLiteral("compress2 failed"));
    out.resize(qsizetype(size));
    return out;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // First byte: bit 7 chooses a stream we build, the rest seeds the cuts; second byte: how it is built.
    const bool built = data[0] & 0x80;
    const unsigned seed = data[0] & 0x7F;
    const QByteArray rest = FuzzSupport::Bytes(data + 2, size - 2);

    QByteArray stream = rest, expected;
    if (built) {
        // Plain text without telnet around a compressed payload, repeated so that the limit is met.
        const qsizetype cut = data[1] % (rest.size() + 1);
        QByteArray plain = rest.first(cut);
        plain.replace('\xff', 'x');
        QByteArray payload = rest.sliced(cut).repeated(1 + (data[1] >> 5) * 400);
        // A start inside the compressed stream comes out with a NOP for its SE; none is built here.
        while (payload.contains(kStart))
            payload.replace(kStart, QByteArray("\xff\xfa\x56\xffx", 5));
        // Nor one across its end: a payload ending in IAC (or IAC inside SB 86) would make the plain text
        // after it a possible start, which waits, rightly, for the bytes that tell.
        payload += 'x';
        stream = plain + kStart + deflated(payload, data[1] % 10) + plain;
        expected = plain + payload + plain;
    }
    const Run whole = feed(stream, seed, true);
    const Run cut = feed(stream, seed, false);
    if (whole.ok != cut.ok || whole.out != cut.out)
        FuzzSupport::Fail(QStringLiteral("cut stream differs: %1 / %2 bytes, ok %3 / %4")
                              .arg(cut.out.size()).arg(whole.out.size()).arg(cut.ok).arg(whole.ok));
    if (built && (!whole.ok || whole.out != expected))
        FuzzSupport::Fail(QStringLiteral("own stream not given back: %1 of %2 bytes").arg(whole.out.size()).arg(expected.size()));
    // The telnet receiver, reading what came out as it reads a modern server, never meets a start
    // sequence: the decompressor took every one it would have read. (Looked at before every SE.)
    if (!built) {
        TelnetReceiver::State s;
        TelnetReceiver::Options o;
        o.modern = true;
        TelnetReceiver::Result read;
        for (qsizetype at = 0; at < whole.out.size();) {
            const qsizetype se = whole.out.indexOf('\xf0', at);
            const qsizetype to = se < 0 ? whole.out.size() : se;
            TelnetReceiver::Receive(s, o, QByteArrayView(whole.out).sliced(at, to - at), read);
            if (se < 0)
                break;
            if (s.step == TelnetReceiver::State::SubDataIac && s.subOption == 86 && s.sub.isEmpty())
                FuzzSupport::Fail(QStringLiteral("the receiver reads a start sequence at %1").arg(se));
            TelnetReceiver::Receive(s, o, QByteArrayView(whole.out).sliced(se, 1), read);
            at = se + 1;
            read = {};
        }
    }
    return 0;
}
