#include "net/Mccp.h"

#include <zlib.h>

#include <cstring>

namespace {
constexpr quint8 IAC = 255, SB = 250, SE = 240, WILL = 251, COMPRESS2 = 86;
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
// bytes of a possible start are held back in m_scan until it is clear what they are.
qsizetype Mccp::scanPlain(const char *p, qsizetype n, QByteArray &out, qsizetype &budget)
{
    static const char prefix[4] = {char(IAC), char(SB), char(COMPRESS2), char(IAC)};
    const auto release = [&out](qsizetype count) { out.append(prefix, count); };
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
                ++i;
            }
            continue;
        }
        case Scan::Iac:
            if (b == SB) {
                m_scan = Scan::Sub;
            } else {
                release(1);
                out.append(char(b));
                m_scan = b >= WILL && b != IAC ? Scan::Option : Scan::Data;
            }
            break;
        case Scan::Option:  // the option byte, whatever it is
            out.append(char(b));
            m_scan = Scan::Data;
            break;
        case Scan::Sub:
            if (b == COMPRESS2) {
                m_scan = Scan::Sub86;
            } else {
                release(2);
                out.append(char(b));
                m_scan = Scan::SubSkip;
            }
            break;
        case Scan::SubSkip:  // the receiver skips the byte after the option unchecked
            out.append(char(b));
            m_scan = Scan::Data;
            break;
        case Scan::Sub86:
            if (b == IAC) {
                m_scan = Scan::Sub86Iac;
            } else {
                release(3);
                out.append(char(b));
                m_scan = Scan::Data;
            }
            break;
        case Scan::Sub86Iac:
            if (b == SE) {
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
            // The IAC after the option was skipped by the receiver, so this byte reads as it would
            // after any option: an IAC starts a command, anything else is data.
            release(4);
            if (b == IAC) {
                m_scan = Scan::Iac;
            } else {
                out.append(char(b));
                m_scan = Scan::Data;
            }
            break;
        }
        ++i;
    }
    budget -= out.size() - outAtStart;
    return i;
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
