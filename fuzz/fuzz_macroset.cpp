// The .mco loader (UTF-8, or Windows-1252 when the file is not UTF-8): any file at all loads or is
// refused without a crash, and a file that loads cleanly comes back the same after saving and loading
// again, written in UTF-8.
#include "FuzzSupport.h"

#include "app/ApplicationState.h"
#include "automation/MacroSetFile.h"

namespace {
QString quoted(const QString &t)
{
    QString out;
    for (QChar c : t)
        out += c.unicode() < 32 || c.unicode() > 126 ? QStringLiteral("\\x%1").arg(c.unicode(), 0, 16) : QString(c);
    return u'"' + out + u'"';
}

// Where two sets differ, or an empty text when they are the same.
QString difference(const MacroSet &a, const MacroSet &b)
{
    if (a.Name != b.Name)
        return QStringLiteral("name");
    const std::pair<const MacroSet::KeyGroup *, const MacroSet::KeyGroup *> groups[] = {
        {&a.ShiftKey, &b.ShiftKey}, {&a.AltKey, &b.AltKey}, {&a.CTRLkey, &b.CTRLkey}, {&a.NormKey, &b.NormKey}};
    for (int g = 0; g < 4; ++g) {
        for (int k = 0; k < MacroSet::KeyCount; ++k) {
            if ((*groups[g].first)[k] != (*groups[g].second)[k])
                return QStringLiteral("key group %1, key %2: %3, then %4").arg(g).arg(k)
                    .arg(quoted((*groups[g].first)[k]), quoted((*groups[g].second)[k]));
        }
    }
    if (a.Triggers.size() != b.Triggers.size())
        return QStringLiteral("%1 triggers, then %2").arg(a.Triggers.size()).arg(b.Triggers.size());
    for (qsizetype i = 0; i < a.Triggers.size(); ++i) {
        const TriggerEntry &x = a.Triggers[i], &y = b.Triggers[i];
        if (x.Trigger != y.Trigger || x.React != y.React)
            return QStringLiteral("trigger %1: %2 %3, then %4 %5").arg(i)
                .arg(quoted(x.Trigger), quoted(x.React), quoted(y.Trigger), quoted(y.React));
    }
    if (a.Aliases.size() != b.Aliases.size())
        return QStringLiteral("%1 aliases, then %2").arg(a.Aliases.size()).arg(b.Aliases.size());
    for (qsizetype i = 0; i < a.Aliases.size(); ++i) {
        const AliasEntry &x = a.Aliases[i], &y = b.Aliases[i];
        if (x.Alias != y.Alias || x.Replace != y.Replace || x.IsEnabled != y.IsEnabled)
            return QStringLiteral("alias %1: %2 %3, then %4 %5").arg(i)
                .arg(quoted(x.Alias), quoted(x.Replace), quoted(y.Alias), quoted(y.Replace));
    }
    return QString();
}

// What the file can hold of a set: an entry with an empty trigger (or alias) text is not written, so
// it stands for an empty entry, and empty entries at the end of a list say nothing.
MacroSet written(MacroSet set)
{
    for (TriggerEntry &t : set.Triggers) {
        if (t.Trigger.isEmpty())
            t = TriggerEntry{};
    }
    while (set.Triggers.size() > 1 && set.Triggers.last().Trigger.isEmpty())
        set.Triggers.removeLast();
    for (AliasEntry &a : set.Aliases) {
        if (a.Alias.isEmpty())
            a = AliasEntry{};
    }
    while (set.Aliases.size() > 1 && set.Aliases.last().Alias.isEmpty())
        set.Aliases.removeLast();
    return set;
}

// Reads Macros/Fuzz.mco into a fresh set; true when it loaded with no message and no stop.
bool load()
{
    FuzzSupport::Reset();
    App().MacroSets = {MacroSet{}};
    App().MacroSets[0].Name = QStringLiteral("Fuzz");
    return Macros::ReadMacroSetFile(0) && !FuzzSupport::EndedWith() && FuzzSupport::Messages().isEmpty();
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::WriteFile(QStringLiteral("Macros/Fuzz.mco"), FuzzSupport::Bytes(data, size));
    if (!load())
        return 0;
    const MacroSet first = written(App().MacroSets[0]);
    Macros::WriteMacroSetFile(0);
    const QByteArray saved = FuzzSupport::ReadFile(QStringLiteral("Macros/Fuzz.mco"));
    if (!FuzzSupport::IsUtf8(saved))
        FuzzSupport::Fail(QStringLiteral("the saved file is not UTF-8"));
    if (!load())
        FuzzSupport::Fail(QStringLiteral("the saved file does not load: ") + FuzzSupport::Messages().join(u" | "));
    if (const QString d = difference(first, written(App().MacroSets[0])); !d.isEmpty())
        FuzzSupport::Fail(QStringLiteral("the set changed on saving and loading again: ") + d);
    Macros::WriteMacroSetFile(0);
    if (FuzzSupport::ReadFile(QStringLiteral("Macros/Fuzz.mco")) != saved)
        FuzzSupport::Fail(QStringLiteral("saving again writes another file"));
    return 0;
}
