// The telnet receiver: a block cut into pieces anywhere gives the same text, the same answers and
// the same state left over as the whole block; so does the receiving step of the program, which for a
// modern server decodes UTF-8 too (valid UTF-8 as UTF-8, anything else one character per byte).
#include "FuzzSupport.h"

#include "app/ApplicationState.h"
#include "net/Incoming.h"
#include "net/Session.h"
#include "net/StreamState.h"
#include "net/Mccp.h"
#include "net/TelnetReceiver.h"

#include <QStringDecoder>

namespace {
struct Received {
    QString text, carry;
    QByteArray replies;
};

Received receive(const QByteArray &block, bool modern, unsigned seed, bool whole)
{
    FuzzSupport::Reset();
    Sessions::Current().ModernServer = modern;
    const StreamState &a = Sessions::Current().Stream();
    Received out;
    unsigned r = seed * 2654435761u + 3;
    for (qsizetype at = 0; at < block.size();) {
        r = r * 1103515245u + 12345u;
        const qsizetype n = whole ? block.size() : std::min(qsizetype(seed == 0 ? 1 : (r >> 16) % 7), block.size() - at);
        out.replies += Incoming::Receive(Sessions::Current(), QByteArrayView(block).sliced(at, n), 1);
        at += n;
    }
    // What the decompressor still holds is fed on, as the road does before it reads again.
    while (modern && a.Decompress && a.Decompress->Pending())
        out.replies += Incoming::Receive(Sessions::Current(), QByteArrayView(), 1);
    out.text = a.IncomingText + a.AfterPrompts.join(QString());
    out.carry = a.Utf8Carry;
    return out;
}

void receivingStep(const QByteArray &block, bool modern, unsigned seed, const TelnetReceiver::Result &classic)
{
    // A modern server's stream is inflated first and answered with the modern options.
    TelnetReceiver::Result telnet = classic;
    if (modern) {
        Mccp z;
        QByteArray plain;
        z.Feed(block, plain);
        while (z.Pending())
            z.Feed(QByteArrayView(), plain);
        TelnetReceiver::State s;
        TelnetReceiver::Options o;
        o.modern = true;
        telnet = TelnetReceiver::Receive(s, o, plain);
    }
    const Received whole = receive(block, modern, seed, true);
    const Received cut = receive(block, modern, seed, false);
    if (cut.text != whole.text || cut.carry != whole.carry || cut.replies != whole.replies)
        FuzzSupport::Fail(QStringLiteral("receiving step, cut block differs: text %1 / %2 characters, carry %3 / %4")
                              .arg(cut.text.size()).arg(whole.text.size()).arg(cut.carry.size()).arg(whole.carry.size()));
    if (whole.replies != telnet.replies)
        FuzzSupport::Fail(QStringLiteral("receiving step answers otherwise than the telnet receiver"));
    if (!modern) {
        if (whole.text != telnet.text || !whole.carry.isEmpty())
            FuzzSupport::Fail(QStringLiteral("receiving step keeps other text than the telnet receiver"));
        return;
    }
    // Nothing lost or made up: encoded again, every character gives back its bytes.
    // (The bytes once, not per character: copies of the whole text for every character were what
    // the sanitizer's quarantine of freed memory piled up, input after input.)
    const QByteArray bytes = telnet.text.toLatin1();
    QByteArray again;
    again.reserve(bytes.size());
    for (qsizetype i = 0; i < whole.text.size(); ++i) {
        const QChar c = whole.text[i];
        if (c.isHighSurrogate() && i + 1 < whole.text.size() && whole.text[i + 1].isLowSurrogate()) {
            again += whole.text.sliced(i, 2).toUtf8();
            ++i;
        } else if (c.unicode() >= 0x80 && c.unicode() <= 0xFF && !c.isSurrogate()) {
            // Either a decoded character or a byte that was not UTF-8.
            const QByteArray asUtf8 = QString(c).toUtf8();
            const QByteArrayView rest = QByteArrayView(bytes).sliced(std::min<qsizetype>(again.size(), bytes.size()));
            again += rest.startsWith(asUtf8) ? asUtf8 : QByteArray(1, char(c.unicode()));
        } else {
            again += QString(c).toUtf8();
        }
    }
    again += whole.carry.toLatin1();
    if (again != bytes)
        FuzzSupport::Fail(QStringLiteral("decoded text does not give back its bytes"));
    // Valid UTF-8 reads as any UTF-8 decoder reads it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    if (!utf8.hasError() && whole.carry.isEmpty() && decoded != whole.text)
        FuzzSupport::Fail(QStringLiteral("valid UTF-8 decoded otherwise"));
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds where the cuts fall (bit 7: a modern server); the rest is the block.
    const unsigned seed = data[0] & 0x7F;
    const bool modern = data[0] & 0x80;
    const QByteArray block = FuzzSupport::Bytes(data + 1, size - 1);

    TelnetReceiver::State whole;
    const TelnetReceiver::Result expected = TelnetReceiver::Receive(whole, block);

    TelnetReceiver::State state;
    QString text;
    QByteArray replies;
    qsizetype at = 0;
    unsigned r = seed * 2654435761u + 1;
    while (at < block.size()) {
        r = r * 1103515245u + 12345u;
        const qsizetype piece = seed == 0 ? 1 : qsizetype((r >> 16) % 7);  // empty pieces too
        const qsizetype n = std::min(piece, block.size() - at);
        TelnetReceiver::Receive(state, QByteArrayView(block).sliced(at, n), text, replies);
        at += n;
    }
    if (text != expected.text || replies != expected.replies)
        FuzzSupport::Fail(QStringLiteral("cut block differs: text %1 / %2 characters, replies %3 / %4 bytes")
                              .arg(text.size()).arg(expected.text.size())
                              .arg(replies.size()).arg(expected.replies.size()));
    if (state.step != whole.step || state.command != whole.command)
        FuzzSupport::Fail(QStringLiteral("cut block leaves another state"));
    // One character per data byte: nothing wider than a byte comes out.
    for (QChar c : expected.text) {
        if (c.unicode() > 0xFF)
            FuzzSupport::Fail(QStringLiteral("character above 255"));
    }
    receivingStep(block, modern, seed, expected);

    // The answers for a modern server: cut anywhere, the same text, answers, prompt ends and verdict.
    TelnetReceiver::Options o;
    o.modern = true;
    o.columns = int(seed % 3) * 127;
    o.rows = 24;
    o.secure = seed & 1;
    TelnetReceiver::State mWhole, mCut;
    const TelnetReceiver::Result modernWhole = TelnetReceiver::Receive(mWhole, o, block);
    TelnetReceiver::Result modernCut;
    r = seed * 2654435761u + 5;
    for (qsizetype m = 0; m < block.size();) {
        r = r * 1103515245u + 12345u;
        const qsizetype n = std::min(seed == 0 ? qsizetype(1) : qsizetype((r >> 16) % 7), block.size() - m);
        TelnetReceiver::Receive(mCut, o, QByteArrayView(block).sliced(m, n), modernCut);
        m += n;
    }
    if (modernCut.text != modernWhole.text || modernCut.replies != modernWhole.replies
        || modernCut.promptEnds != modernWhole.promptEnds || modernCut.droppable != modernWhole.droppable)
        FuzzSupport::Fail(QStringLiteral("modern answers: cut block differs"));
    if (mCut.sub.size() > TelnetReceiver::kMaxSubnegotiation)
        FuzzSupport::Fail(QStringLiteral("subnegotiation kept past its limit"));
    for (qsizetype i = 1; i < modernWhole.promptEnds.size(); ++i)
        if (modernWhole.promptEnds[i] < modernWhole.promptEnds[i - 1] || modernWhole.promptEnds[i] > modernWhole.text.size())
            FuzzSupport::Fail(QStringLiteral("prompt ends out of order"));
    return 0;
}
