#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <memory>

// Compressed telnet (option 86) on the receiving side, with no I/O of its own: the bytes read from the
// socket go in, the plain telnet stream for the receiver comes out. The start sequence IAC SB 86 IAC SE
// is taken out of the stream; what follows it is inflated until the compressed stream ends, and the
// bytes after its end are plain again. Wherever the blocks are cut, the output is the same.
//
// Inflating is bounded: one call gives at most kMaxInflated bytes more than the block it was handed, and
// what is left waits inside. While Pending() is true the caller calls Feed again (an empty block will do)
// before reading more, so a small block that inflates to a lot (a zip bomb) never fills memory.
class Mccp {
public:
    static constexpr qsizetype kMaxInflated = 256 * 1024;

    Mccp();
    ~Mccp();
    Mccp(const Mccp &) = delete;
    Mccp &operator=(const Mccp &) = delete;

    // Appends the plain stream of this block (and of what waited) to out. False once the compressed
    // stream proved corrupt: nothing after the fault comes out, now or later, and ErrorText() says why.
    bool Feed(QByteArrayView block, QByteArray &out);
    QByteArray Feed(QByteArrayView block);

    bool Pending() const { return (!m_held.isEmpty() || m_more) && !m_failed; }
    bool Compressing() const { return m_compressing; }
    bool Failed() const { return m_failed; }
    QString ErrorText() const { return m_error; }
    // Back to a plain stream with nothing held, for a new connection.
    void Reset();

private:
    // Where the telnet receiver (as it reads a modern server) is in the stream that comes out, so that
    // the start is taken exactly where the receiver would read one: never an IAC IAC, an option byte,
    // or a lookalike inside another subnegotiation, and never missed after one.
    enum class Scan : quint8 { Data, Iac, Option, SubOption, SubData, SubDataIac };

    static constexpr qsizetype kMaxStep = 5;  // the most one input byte can give out
    qsizetype scanPlain(const char *p, qsizetype n, QByteArray &out, qsizetype &budget);
    qsizetype inflateSome(const char *p, qsizetype n, QByteArray &out, qsizetype &budget);
    // Follows the receiver through bytes that came out of the compressed stream.
    void follow(char *p, qsizetype n);

    struct Stream;
    std::unique_ptr<Stream> m_z;
    Scan m_scan = Scan::Data;
    qsizetype m_subLength = 0;  // bytes of the subnegotiation under way, as the receiver counts them
    bool m_startable = false;   // the subnegotiation under way is IAC SB 86 with nothing after it yet
    quint8 m_heldFrom = 0;      // the bytes of a possible start held back: from this one of its five
    quint8 m_heldCount = 0;     // ... this many (those before were passed on)
    bool m_compressing = false;
    bool m_more = false;  // the limit stopped inflating: zlib may hold more output
    bool m_failed = false;
    QString m_error;
    QByteArray m_held;  // input not yet taken because the output limit was reached
};
