// The sound-trigger parser: what it reports is consistent with the text, and a trigger reads the
// same whether its text arrives whole or cut short (the dispatcher waits on Incomplete).
#include "FuzzSupport.h"

#include "sound/SoundTrigger.h"

using SoundTrigger::Status;

namespace {
bool same(const SoundTrigger::Trigger &a, const SoundTrigger::Trigger &b)
{
    return a.status == b.status && a.music == b.music && a.fileName == b.fileName && a.url == b.url &&
           a.type == b.type && a.volume == b.volume && a.priority == b.priority && a.length == b.length &&
           a.lineBreak == b.lineBreak;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Game text: one character per byte. Most inputs get a trigger word in front, so the fuzzer
    // spends its time past it.
    QString text = QString::fromLatin1(FuzzSupport::Bytes(data, size));
    if (!text.startsWith(u"!!") && size > 0)
        text.prepend(data[0] & 1 ? u"!!MUSIC(" : u"!!SOUND(");

    const SoundTrigger::Trigger t = SoundTrigger::Parse(text);
    const bool word = text.startsWith(u"!!SOUND") || text.startsWith(u"!!MUSIC");
    if (!word && t.status != Status::NotTrigger)
        FuzzSupport::Fail(QStringLiteral("a trigger without its word"));

    if (t.status == Status::Complete) {
        if (t.length < 9 || t.length > text.size())
            FuzzSupport::Fail(QStringLiteral("length %1 outside the text").arg(t.length));
        qsizetype close = t.length - 1;
        while (close > 0 && (text[close] == u'\r' || text[close] == u'\n'))
            --close;
        if (text[close] != u')' || text.sliced(8, close - 8).contains(u')') || close >= SoundTrigger::kMaxLength)
            FuzzSupport::Fail(QStringLiteral("the trigger does not end at its first \")\""));
        if (t.lineBreak != (close + 1 < t.length))
            FuzzSupport::Fail(QStringLiteral("line break flag wrong"));
        if (t.length < text.size() && (text[t.length] == u'\r' || text[t.length] == u'\n'))
            FuzzSupport::Fail(QStringLiteral("a line break after the trigger left over"));
        const QString extension = t.music ? QStringLiteral(".mid") : QStringLiteral(".wav");
        if (!t.fileName.contains(extension) || (!t.url.isEmpty() && !t.url.contains(extension)))
            FuzzSupport::Fail(QStringLiteral("extension missing"));

        // More text after it, not starting with a line break, changes nothing.
        const SoundTrigger::Trigger longer = SoundTrigger::Parse(text.left(t.length) + QStringLiteral("x)\r\n"));
        if (!same(t, longer))
            FuzzSupport::Fail(QStringLiteral("text after the trigger changed it"));
        // Cut before its ")", it waits for the rest.
        for (qsizetype cut = 8; cut <= close; cut += 1 + cut / 8) {
            const Status s = SoundTrigger::Parse(QStringView(text).first(cut)).status;
            if (s != Status::Incomplete)
                FuzzSupport::Fail(QStringLiteral("cut at %1 of %2: not incomplete").arg(cut).arg(close));
        }
    } else if (t.status == Status::Incomplete) {
        if (text.size() >= SoundTrigger::kMaxLength || QStringView(text).sliced(std::min<qsizetype>(8, text.size())).contains(u')'))
            FuzzSupport::Fail(QStringLiteral("incomplete although its end is there or it is too long"));
    } else if (word && text.size() < SoundTrigger::kMaxLength) {
        FuzzSupport::Fail(QStringLiteral("a short trigger word refused"));
    }
    return 0;
}
