#include "automation/MacroSetFile.h"

#include "app/ApplicationState.h"
#include "app/EventPump.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "config/ClientConfig.h"
#include "config/Convert.h"
#include "config/FileHandler.h"

#include <QStringList>
#include <cmath>

namespace Macros {

namespace {
const QString kMacros = QStringLiteral("Macros");

QString fileName(const MacroSet &set)
{
    return set.Name + QStringLiteral(".mco");
}

// The group for a key name, in the order the writer puts them for one index.
struct KeyGroupName {
    const char16_t *name;
    MacroSet::KeyGroup MacroSet::*group;
};
const KeyGroupName kGroups[] = {
    {u"AltKey", &MacroSet::AltKey},
    {u"CTRLkey", &MacroSet::CTRLkey},
    {u"NormKey", &MacroSet::NormKey},
    {u"ShiftKey", &MacroSet::ShiftKey},
};

QStringList macroSetLines(const MacroSet &set)
{
    QStringList lines;
    for (int i = 0; i < MacroSet::KeyCount; ++i) {
        for (const KeyGroupName &g : kGroups) {
            const QString &text = (set.*g.group)[i];
            if (!text.isEmpty())
                lines << QString::fromUtf16(g.name) + QString::number(i) + u'=' + text;
        }
    }
    for (qsizetype i = 0; i < set.Triggers.size(); ++i) {
        const TriggerEntry &t = set.Triggers[i];
        if (t.Trigger.isEmpty())
            continue;
        // The action's own line breaks go out as they stand.
        lines << QStringLiteral("[Trigger]") << QStringLiteral("Value=") + QString::number(i)
              << QStringLiteral("Trigger=") + t.Trigger << QStringLiteral("React=") + t.React
              << QStringLiteral("~");
    }
    for (qsizetype i = 0; i < set.Aliases.size(); ++i) {
        const AliasEntry &a = set.Aliases[i];
        if (a.Alias.isEmpty())
            continue;
        lines << QStringLiteral("[Alias]") << QStringLiteral("Value=") + QString::number(i)
              << QStringLiteral("Alias=") + a.Alias << QStringLiteral("Replace=") + a.Replace
              << QStringLiteral("IsEnabled=") + Convert::BoolText(a.IsEnabled);
    }
    lines << QStringLiteral("[End]");
    return lines;
}

// The stop for a line the reader cannot place, and for a file that ends where a line must follow.
void setError(const QString &setName, const QString &line)
{
    Globals::ShowMessage(QStringLiteral("An error has occured in loading a macroset"));
    Globals::ShowMessage(QStringLiteral("Macroset ") + setName);
    Globals::ShowMessage(QStringLiteral("Curreadline ") + line);
    Globals::EndProcess(1);
}

// Reads one file into a copy of the set, so that a damaged file leaves the set as it was.
class SetReader {
public:
    SetReader(FileHandler::TextFileReader &in, MacroSet &set) : m_in(in), m_set(set) {}

    bool run()
    {
        if (m_in.atEnd()) {  // a file without a single line
            setError(m_set.Name, QString());
            return false;
        }
        QString line = m_in.readLine();
        // The last line is never looked at: in a written file it is "[End]".
        while (!m_in.atEnd()) {
            if (line.startsWith(u"[End]"))
                break;
            if (!readEntry(line))
                return false;
            line = m_in.readLine();
            EventPump::Yield();
        }
        return true;
    }

private:
    bool readEntry(const QString &line)
    {
        for (const KeyGroupName &g : kGroups) {
            const QString prefix = QString::fromUtf16(g.name);
            if (!line.startsWith(prefix))
                continue;
            const qint16 key = GetArrayPoint(prefix, line);
            if (key < 0)
                return false;
            (m_set.*g.group)[key] = ClientConfig::ValueAfterEquals(line);
            return true;
        }
        if (line.startsWith(u"[Trigger]"))
            return readTrigger(line);
        if (line.startsWith(u"[Alias]"))
            return readAlias(line);
        setError(m_set.Name, line);
        return false;
    }

    // The next line of a block; a file that ends inside a block is a damaged file.
    bool next(QString &line)
    {
        if (m_in.atEnd()) {
            setError(m_set.Name, line);
            return false;
        }
        line = m_in.readLine();
        return true;
    }

    bool readTrigger(QString line)
    {
        if (!next(line))
            return false;
        const qint32 n = GetTriggerValue(line);
        m_set.Triggers.resize(n + 1);
        if (!next(line))
            return false;
        QString trigger = ClientConfig::ValueAfterEquals(line);
        QString react;
        if (!next(line))
            return false;
        if (!line.startsWith(u'~')) {
            react = ClientConfig::ValueAfterEquals(line);
            for (;;) {
                if (!next(line))
                    return false;
                if (line.startsWith(u'~'))
                    break;
                react += QStringLiteral("\r\n") + line;
            }
        }
        m_set.Triggers[n] = TriggerEntry{trigger, react};
        return true;
    }

    bool readAlias(QString line)
    {
        if (!next(line))
            return false;
        const qint32 n = GetTriggerValue(line);
        m_set.Aliases.resize(n + 1);
        QString values[3];
        for (QString &v : values) {
            if (!next(line))
                return false;
            v = ClientConfig::ValueAfterEquals(line);
        }
        const std::optional<bool> enabled = Convert::ToBool(values[2]);
        if (!enabled) {
            setError(m_set.Name, line);
            return false;
        }
        m_set.Aliases[n] = AliasEntry{values[0], values[1], *enabled};
        return true;
    }

    FileHandler::TextFileReader &m_in;
    MacroSet &m_set;
};

bool validIndex(qsizetype index)
{
    return index >= 0 && index < App().MacroSets.size();
}
}

qint16 GetArrayPoint(const QString &prefix, const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    const QString indexText = line.mid(prefix.size(), eq < 0 ? -1 : eq - prefix.size());
    const std::optional<qint16> key = eq < 0 ? std::nullopt : Convert::ToInt16(indexText);
    if (key && *key >= 0 && *key < MacroSet::KeyCount)
        return *key;
    Globals::ShowMessage(QStringLiteral("An Error has occured loading the macros"));
    Globals::ShowMessage(QStringLiteral("GetArrayPoint ") + indexText);
    Globals::ShowMessage(QStringLiteral("Error Point \r\n") + line + QStringLiteral("\r\n"));
    Globals::EndProcess(1);
    return -1;
}

qint32 GetTriggerValue(const QString &line)
{
    const QString value = ClientConfig::ValueAfterEquals(line);
    const std::optional<double> v = Convert::ToNumber(value);
    const double n = v ? std::nearbyint(*v) : -1;
    if (n >= 0 && n <= kMaxEntryIndex)
        return qint32(n);
    Globals::ShowMessage(QStringLiteral("An error has occured loading a trigger value"));
    Globals::ShowMessage(line);
    Globals::ShowMessage(value);
    return 0;
}

bool NamesAFile(const QString &setName)
{
    return !setName.contains(u'/') && !setName.contains(u'\\') && !setName.contains(u':') &&
           !OneLineBox::HasControl(setName);
}

void WriteMacroSetFile(qsizetype index)
{
    if (!validIndex(index) || !NamesAFile(App().MacroSets[index].Name))
        return;
    const MacroSet &set = App().MacroSets[index];
    FileHandler::SaveTextFile(FileHandler::AppPath(fileName(set), kMacros), macroSetLines(set));
}

bool ReadMacroSetFile(qsizetype index)
{
    if (!validIndex(index) || !NamesAFile(App().MacroSets[index].Name))
        return true;
    MacroSet set = App().MacroSets[index];
    if (!FileHandler::AppFileExists(fileName(set), kMacros)) {
        WriteMacroSetFile(index);
        return true;
    }
    FileHandler::TextFileReader in;
    if (!in.open(FileHandler::AppPath(fileName(set), kMacros))) {
        setError(set.Name, QString());
        return false;
    }
    if (!SetReader(in, set).run())
        return false;
    // Events ran between the lines; the list may have changed under us.
    if (validIndex(index))
        App().MacroSets[index] = std::move(set);
    return true;
}

void LoadAllMacroSets()
{
    static bool running = false;  // the reader lets events run; never twice at once
    if (running)
        return;
    running = true;
    QStringList fileless;
    for (qsizetype i = 0; i < App().MacroSets.size(); ++i) {
        if (!NamesAFile(App().MacroSets[i].Name))
            fileless << App().MacroSets[i].Name;
        if (!ReadMacroSetFile(i))
            break;
    }
    App().CurrentMacroSet = 0;
    running = false;
    if (!fileless.isEmpty()) {
        Globals::ShowMessage(QStringLiteral("No file is read or written for the macro %1 %2 in Data/client.cfg: a "
                                            "file name may not hold \"/\", \"\\\" or \":\". %3 used, but %4 "
                                            "not kept.")
                                 .arg(fileless.size() == 1 ? QStringLiteral("set") : QStringLiteral("sets"),
                                      FileHandler::QuotedNames(fileless),
                                      fileless.size() == 1 ? QStringLiteral("It is") : QStringLiteral("They are"),
                                      fileless.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
    }
}

void SaveAllMacroSets()
{
    for (qsizetype i = 0; i < App().MacroSets.size(); ++i)
        WriteMacroSetFile(i);
}

}
