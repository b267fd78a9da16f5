// One GMCP message (the bytes between IAC SB 201 and IAC SE): it parses or is refused without a crash;
// a message that parses goes into the tree and is found there under its package, and one that is
// refused has a line to show.
#include "FuzzSupport.h"

#include "net/Gmcp.h"


extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload = FuzzSupport::Bytes(data, size);
    const Gmcp::Message m = Gmcp::Parse(payload);
    if (m.fault != Gmcp::Fault::None) {
        if (Gmcp::FaultLine(m).isEmpty())
            FuzzSupport::Fail(QStringLiteral("a refused message has no line"));
        return 0;
    }
    if (m.package.isEmpty() || m.value.isUndefined())
        FuzzSupport::Fail(QStringLiteral("a message parsed without a package or value"));
    Gmcp::Tree tree;
    int changes = 0;
    tree.Changed = [&changes](const QString &, const QJsonValue &) { ++changes; };
    tree.Set(m.package, m.value);
    if (changes != 1 || tree.Value(m.package) != m.value)
        FuzzSupport::Fail(QStringLiteral("the tree does not give back the value of ") + m.package);
    return 0;
}
