// The telnet receiver: a block cut into pieces anywhere gives the same text, the same answers and
// the same state left over as the whole block.
#include "FuzzSupport.h"

#include "net/TelnetReceiver.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds where the cuts fall; the rest is the block.
    const unsigned seed = data[0];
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
    return 0;
}
