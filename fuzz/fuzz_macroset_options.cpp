// The companion file of a set (pattern kinds and options beside its .mco): any file at all loads or is
// refused without a crash, and one that loads cleanly gives the same options after saving and loading
// again, written in UTF-8, and the same file when saved once more. The .mco is fixed, so the blocks find
// entries to land on, and stays what it was.
#include "FuzzSupport.h"

#include "app/ApplicationState.h"
#include "automation/MacroSetFile.h"

namespace {
const QByteArray kMco = "[Trigger]\r\nValue=0\r\nTrigger=a*\r\nReact=one\r\n~\r\n"
                        "[Trigger]\r\nValue=1\r\nTrigger=(\\w+) arrives\r\nReact=wave %1\r\n~\r\n"
                        "[Trigger]\r\nValue=2\r\nTrigger=a*\r\nReact=two\r\n~\r\n"
                        "[Alias]\r\nValue=0\r\nAlias=k *\r\nReplace=kill %1\r\nIsEnabled=True\r\n"
                        "[Alias]\r\nValue=1\r\nAlias=gt\r\nReplace=tell group\r\nIsEnabled=False\r\n[End]\r\n";

bool load()
{
    FuzzSupport::Reset();
    App().MacroSets = {MacroSet{}};
    App().MacroSets[0].Name = QStringLiteral("Fuzz");
    return Macros::ReadMacroSetFile(0) && !FuzzSupport::EndedWith() && FuzzSupport::Messages().isEmpty();
}

QString difference(const MacroSet &a, const MacroSet &b)
{
    if (a.Triggers.size() != b.Triggers.size() || a.Aliases.size() != b.Aliases.size())
        return QStringLiteral("entry counts");
    for (qsizetype i = 0; i < a.Triggers.size(); ++i) {
        if (!(a.Triggers[i].Options == b.Triggers[i].Options) || a.Triggers[i].Trigger != b.Triggers[i].Trigger)
            return QStringLiteral("trigger %1").arg(i);
    }
    for (qsizetype i = 0; i < a.Aliases.size(); ++i) {
        if (!(a.Aliases[i].Options == b.Aliases[i].Options) || a.Aliases[i].Alias != b.Aliases[i].Alias)
            return QStringLiteral("alias %1").arg(i);
    }
    if (a.DisabledGroups != b.DisabledGroups)
        return QStringLiteral("groups");
    if (a.Timers != b.Timers)
        return QStringLiteral("timers");
    return QString();
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::WriteFile(QStringLiteral("Macros/Fuzz.mco"), kMco);
    FuzzSupport::WriteFile(QStringLiteral("Macros/Fuzz.mcx"), FuzzSupport::Bytes(data, size));
    if (!load())
        return 0;
    const MacroSet first = App().MacroSets[0];
    Macros::WriteMacroSetFile(0);
    if (FuzzSupport::ReadFile(QStringLiteral("Macros/Fuzz.mco")) != kMco)
        FuzzSupport::Fail(QStringLiteral("options changed the .mco"));
    const QByteArray saved = FuzzSupport::ReadFile(QStringLiteral("Macros/Fuzz.mcx"));
    if (!FuzzSupport::IsUtf8(saved))
        FuzzSupport::Fail(QStringLiteral("the saved companion is not UTF-8"));
    if (!load())
        FuzzSupport::Fail(QStringLiteral("the saved companion does not load: ") + FuzzSupport::Messages().join(u" | "));
    if (const QString d = difference(first, App().MacroSets[0]); !d.isEmpty())
        FuzzSupport::Fail(QStringLiteral("the options changed on saving and loading again: ") + d);
    Macros::WriteMacroSetFile(0);
    if (FuzzSupport::ReadFile(QStringLiteral("Macros/Fuzz.mcx")) != saved)
        FuzzSupport::Fail(QStringLiteral("saving again writes another companion"));
    return 0;
}
