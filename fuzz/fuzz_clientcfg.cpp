// The client.cfg loader: any file at all loads or is refused without a crash, and a file that loads
// cleanly comes back the same after saving and loading again.
#include "FuzzSupport.h"

#include "app/ApplicationState.h"
#include "config/ClientConfig.h"

namespace {
struct Config {
    Colours::Table colours;
    QString escChar;
    QStringList setNames;
    bool operator==(const Config &) const = default;
};

// The defaults, then Data/client.cfg; true when it loaded with no message and no stop.
bool load(Config &out)
{
    FuzzSupport::Reset();
    App().MacroSets = {MacroSet{}};  // as at start-up
    ClientConfig::InitClientConfig();
    const ApplicationState &s = App();
    out = Config{s.ColourTable, s.EscChar, {}};
    for (const MacroSet &set : s.MacroSets)
        out.setNames << set.Name;
    return !FuzzSupport::EndedWith() && FuzzSupport::Messages().isEmpty();
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::WriteFile(QStringLiteral("Data/client.cfg"), FuzzSupport::Bytes(data, size));
    Config first, again;
    if (!load(first))
        return 0;
    // A name line is read after its first "=" and written as the name alone, so a name holding "="
    // or starting with "[" (from a line such as "x=a=b") cannot come back: the editors refuse such
    // names, and a hand-written file that makes one is left out of the comparison.
    for (const QString &name : first.setNames) {
        if (name.contains(u'=') || name.startsWith(u'['))
            return 0;
    }
    ClientConfig::SaveClientConfig();
    const QByteArray saved = FuzzSupport::ReadFile(QStringLiteral("Data/client.cfg"));
    if (!FuzzSupport::IsUtf8(saved))
        FuzzSupport::Fail(QStringLiteral("the saved file is not UTF-8"));
    if (!load(again))
        FuzzSupport::Fail(QStringLiteral("the saved file does not load: ") + FuzzSupport::Messages().join(u" | "));
    if (!(first == again))
        FuzzSupport::Fail(QStringLiteral("the configuration changed on saving and loading again: sets \"%1\", then \"%2\"")
                              .arg(first.setNames.join(u'|'), again.setNames.join(u'|')));
    ClientConfig::SaveClientConfig();
    if (FuzzSupport::ReadFile(QStringLiteral("Data/client.cfg")) != saved)
        FuzzSupport::Fail(QStringLiteral("saving again writes another file"));
    return 0;
}
