#include "net/Mccp.h"

#include "net/TelnetReceiver.h"

#include <zlib.h>

#include <cstring>

namespace {
constexpr quint8 IAC = 255, SB = 250, SE = 240, NOP = 241, WILL = 251, COMPRESS2 = 86;
}

struct Mccp::Stream {
    z_stream z{};
    bool open = false;

    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
    bool start()
    {
        if (open)
            return inflateReset(&z) == Z_OK;
        z = z_stream{};
        open = inflateInit(&z) == Z_OK;
        return open;
    }
};

Mccp::Mccp() : m_z(std::make_unique<Stream>()) {}
Mccp::~Mccp() = default;

void Mccp::Reset()
{
    m_scan = Scan::Data;
    m_subLength = 0;
    m_startable = false;
    m_heldFrom = m_heldCount = 0;
    m_compressing = false;
    m_more = false;
    m_failed = false;
    m_error.clear();
    m_held.clear();
}

QByteArray Mccp::Feed(QByteArrayView block)
{
    QByteArray out;
    Feed(block, out);
    return out;
}

bool Mccp::Feed(QByteArrayView block, QByteArray &out)
{
    if (m_failed)
        return false;
    // Input that waited goes first; the new block joins it only when something waits already.
    QByteArray joined;
    QByteArrayView in = block;
    if (!m_held.isEmpty()) {
        joined = std::exchange(m_held, {});
        joined.append(block.data(), block.size());
        in = joined;
    }
    // Plain bytes count too, so that what waited cannot make a call give more than the limit.
    qsizetype budget = kMaxInflated + block.size();
    const char *p = in.data();
    qsizetype n = in.size();
    while (n > 0 || (m_compressing && m_more)) {
        const qsizetype used = m_compressing ? inflateSome(p, n, out, budget) : scanPlain(p, n, out, budget);
        if (m_failed)
            return false;
        p += used;
        n -= used;
        if (budget < kMaxStep)
            break;
    }
    if (n > 0)
        m_held = QByteArray(p, n);
    return true;
}

// Passes plain bytes on up to the end of a start sequence (which is dropped) or of the input. The
// bytes of a possible start are held back until it is clear what they are.
qsizetype Mccp::scanPlain(const char *p, qsizetype n, QByteArray &out, qsizetype &budget)
{
    static const char start[5] = {char(IAC), char(SB), char(COMPRESS2), char(IAC), char(SE)};
    const auto release = [this, &out] {
        out.append(start + m_heldFrom, m_heldCount);
        m_heldCount = 0;
        m_startable = false;
    };
    const auto hold = [this] { ++m_heldCount; };
    const qsizetype outAtStart = out.size();
    qsizetype i = 0;
    for (; i < n && budget - (out.size() - outAtStart) >= kMaxStep;) {
        const quint8 b = quint8(p[i]);
        switch (m_scan) {
        case Scan::Data: {
            const qsizetype left = std::min(n - i, budget - (out.size() - outAtStart));
            const void *iac = std::memchr(p + i, IAC, size_t(left));
            const qsizetype run = iac ? static_cast<const char *>(iac) - (p + i) : left;
            out.append(p + i, run);
            i += run;
            if (iac) {
                m_scan = Scan::Iac;
                m_heldFrom = 0;
                m_heldCount = 1;
                ++i;
            }
            continue;
        }
        case Scan::Iac:
            if (b == SB && m_heldCount + m_heldFrom == 1) {
                hold();
                m_scan = Scan::SubOption;
                break;
            }
            release();
            out.append(char(b));
            m_scan = b == SB ? Scan::SubOption : b >= WILL && b != IAC ? Scan::Option : Scan::Data;
            m_subLength = 0;
            break;
        case Scan::Option:  // the option byte, whatever it is
            out.append(char(b));
            m_scan = Scan::Data;
            break;
        case Scan::SubOption:
            m_subLength = 0;
            m_scan = Scan::SubData;
            if (b == COMPRESS2) {
                hold();
                m_startable = true;
                break;
            }
            release();
            out.append(char(b));
            break;
        case Scan::SubData:
            if (b == IAC) {
                m_scan = Scan::SubDataIac;
                if (m_startable)
                    hold();
                else
                    out.append(char(b));
                break;
            }
            release();
            if (m_subLength >= TelnetReceiver::kMaxSubnegotiation) {
                m_scan = Scan::Data;  // the receiver gives it up, and reads this byte as the stream's
                continue;
            }
            ++m_subLength;
            out.append(char(b));
            break;
        case Scan::SubDataIac:
            if (b == SE && m_startable) {
                // When the start's first bytes were passed on already (its IAC ended a subnegotiation,
                // or a compressed stream ended inside it), the rest goes too with a NOP for its SE: the
                // receiver reads a subnegotiation ended by a command.
                if (m_heldFrom > 0) {
                    release();
                    out.append(char(NOP));
                }
                m_heldCount = 0;
                m_startable = false;
                m_scan = Scan::Data;
                budget -= out.size() - outAtStart;
                if (m_z->start()) {
                    m_compressing = true;
                } else {
                    m_failed = true;
                    m_error = QStringLiteral("Decompression could not start");
                }
                return i + 1;
            }
            release();
            if (b == IAC) {
                out.append(char(b));
                if (m_subLength >= TelnetReceiver::kMaxSubnegotiation) {
                    m_scan = Scan::Data;  // abandoned: the escaped 255 is text to the receiver
                } else {
                    ++m_subLength;
                    m_scan = Scan::SubData;
                }
            } else if (b == SE) {
                out.append(char(b));
                m_scan = Scan::Data;
            } else {
                // A command inside a subnegotiation ends it, and is read as a command: its IAC is out.
                m_scan = Scan::Iac;
                m_heldFrom = 1;
                m_heldCount = 0;
                continue;
            }
            break;
        }
        ++i;
    }
    budget -= out.size() - outAtStart;
    return i;
}

// A start sequence inside the compressed stream means nothing (compression is on already): its SE is
// turned into a NOP, so the receiver reads it as a subnegotiation ended by a command.
void Mccp::follow(char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n;) {
        const quint8 b = quint8(p[i]);
        switch (m_scan) {
        case Scan::Data: {
            const void *iac = std::memchr(p + i, IAC, size_t(n - i));
            if (!iac)
                return;
            i = static_cast<const char *>(iac) - p + 1;
            m_scan = Scan::Iac;
            m_heldFrom = 1;  // the IAC is out already
            m_heldCount = 0;
            continue;
        }
        case Scan::Iac:
            m_scan = b == SB ? Scan::SubOption : b >= WILL && b != IAC ? Scan::Option : Scan::Data;
            m_heldFrom = 2;
            break;
        case Scan::Option: m_scan = Scan::Data; break;
        case Scan::SubOption:
            m_subLength = 0;
            m_scan = Scan::SubData;
            m_startable = b == COMPRESS2;
            m_heldFrom = 3;
            break;
        case Scan::SubData:
            if (b == IAC) {
                m_scan = Scan::SubDataIac;
                m_heldFrom = 4;
                break;
            }
            m_startable = false;
            if (m_subLength >= TelnetReceiver::kMaxSubnegotiation) {
                m_scan = Scan::Data;
                continue;
            }
            ++m_subLength;
            break;
        case Scan::SubDataIac:
            if (b == SE && m_startable) {
                p[i] = char(NOP);
                m_startable = false;
                m_scan = Scan::Data;
                break;
            }
            m_startable = false;
            if (b == IAC) {
                m_scan = m_subLength >= TelnetReceiver::kMaxSubnegotiation ? Scan::Data : Scan::SubData;
                ++m_subLength;
            } else if (b == SE) {
                m_scan = Scan::Data;
            } else {
                m_scan = Scan::Iac;
                m_heldFrom = 1;
                continue;
            }
            break;
        }
        ++i;
    }
}

// Inflates into out until the input is used, the budget is spent or the compressed stream ends.
qsizetype Mccp::inflateSome(const char *p, qsizetype n, QByteArray &out, qsizetype &budget)
{
    z_stream &z = m_z->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(p));
    z.avail_in = uInt(std::min<qsizetype>(n, 1 << 30));
    const uInt given = z.avail_in;
    m_more = false;
    while (budget > 0) {
        const qsizetype at = out.size();
        const qsizetype room = std::min<qsizetype>(budget, 64 * 1024);
        out.resize(at + room);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + at);
        z.avail_out = uInt(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype made = room - qsizetype(z.avail_out);
        out.resize(at + made);
        follow(out.data() + at, made);
        budget -= made;
        if (rc == Z_STREAM_END) {
            m_compressing = false;
            break;
        }
        if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && z.avail_out > 0))
            break;  // needs more input
        if (rc != Z_OK) {
            m_failed = true;
            m_compressing = false;
            m_error = QStringLiteral("The compressed stream is corrupt (%1)")
                          .arg(QString::fromLatin1(z.msg ? z.msg : rc == Z_NEED_DICT ? "needs a dictionary"
                                                                                      : "inflate failed"));
            break;
        }
    }
    // Stopped by the limit: zlib may hold output of its own even when all input is taken.
    m_more = m_compressing && !m_failed && budget == 0;
    return qsizetype(given - z.avail_in);
}
