/*
 * Saves macro sets to text files in the Macros folder and loads them back. Each set has a main
 * .mco file with key texts, triggers and aliases, and a companion .mcx file, kept while there is
 * something to put in it, for pattern kinds, options, timers and switched-off groups. Writing
 * builds the lines first and saves the main file before the companion. Reading fills a copy of the
 * set from the .mco, then lays the companion over it, matching options to entries by index and
 * text. The copy replaces the set in App().MacroSets once both steps succeed, because events run
 * between lines.
 */
#include "automation/MacroSetFile.h"

#include "automation/Patterns.h"

#include "app/ApplicationState.h"
#include "app/EventPump.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "config/ClientConfig.h"
#include "config/Convert.h"
#include "config/FileHandler.h"

#include <QStringList>
#include <cmath>
#include <vector>

namespace Macros {

namespace {
const QString kMacros = QStringLiteral("Macros");

QString fileName(const MacroSet &set)
{
    return set.Name + QStringLiteral(".mco");
}

// The companion file: what the .mco cannot say (pattern kinds, options) of the entries it holds.
QString optionsFileName(const MacroSet &set)
{
    return set.Name + QStringLiteral(".mcx");
}

// The group for a key name, in the order the writer puts them for one index.
struct KeyGroupName {
    // Stands in front of the key code in a file line: "CTRLkey" with code 12 and the text "look"
    // gives "CTRLkey12=look".
    const char16_t *name;
    MacroSet::KeyGroup MacroSet::*group;
};
// Shared by the writer and SetReader, so a group added here is both saved and loaded. No name is
// the beginning of another, which lets the reader take the first prefix that fits.
const KeyGroupName kGroups[] = {
    {u"AltKey", &MacroSet::AltKey},
    {u"CTRLkey", &MacroSet::CTRLkey},
    {u"NormKey", &MacroSet::NormKey},
    {u"ShiftKey", &MacroSet::ShiftKey},
};

// Builds the whole .mco as a list of lines. Empty key texts, triggers and aliases are left out,
// but the others keep their own index in "Value=": with triggers at 0 and 2 and an empty one at 1,
// the file holds "Value=0" and "Value=2", and reading makes a list of three again.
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
    // An alias block has no closing "~": it is a fixed run of lines, and readAlias counts them. A
    // line added here must be added there too, or the reader takes it for the start of a new
    // entry.
    for (qsizetype i = 0; i < set.Aliases.size(); ++i) {
        const AliasEntry &a = set.Aliases[i];
        if (a.Alias.isEmpty())
            continue;
        lines << QStringLiteral("[Alias]") << QStringLiteral("Value=") + QString::number(i)
              << QStringLiteral("Alias=") + a.Alias << QStringLiteral("Replace=") + a.Replace
              << QStringLiteral("IsEnabled=") + Convert::BoolText(a.IsEnabled);
    }
    // Written even for an empty set. SetReader stops here, and it reports a file without a single
    // line as an error.
    lines << QStringLiteral("[End]");
    return lines;
}

// The companion file's lines: a block per entry whose options are not all defaults, naming the entry by
// its index and its text as the .mco holds them, so that an entry moved or dropped by a build that
// knows no companion file loses its options rather than passing them to another. Only the options
// that differ from the defaults are written. Nothing at all when every entry is plain.
QStringList optionLines(const MacroSet &set)
{
    using Convert::BoolText;
    QStringList lines;
    // A default-constructed options object is the yardstick for "plain". If a default in
    // TriggerOptions changes, companion files already written take on the new default for each
    // option they leave out.
    const TriggerOptions plainTrigger;
    for (qsizetype i = 0; i < set.Triggers.size(); ++i) {
        const TriggerEntry &t = set.Triggers[i];
        const TriggerOptions &o = t.Options;
        if (t.Trigger.isEmpty() || o == plainTrigger)
            continue;
        lines << QStringLiteral("[Trigger]") << QStringLiteral("Value=") + QString::number(i)
              << QStringLiteral("Trigger=") + t.Trigger;
        if (o.Kind != plainTrigger.Kind)
            lines << QStringLiteral("Kind=") + Patterns::KindName(o.Kind);
        // Name and member side by side. readTriggerOption holds the same pairs for the way back: a
        // name missing there would be passed over as unknown, and the option would be lost on the
        // next load.
        const std::pair<const char *, bool TriggerOptions::*> flags[] = {
            {"MatchCase", &TriggerOptions::MatchCase}, {"Enabled", &TriggerOptions::Enabled},
            {"Once", &TriggerOptions::Once},           {"StopHere", &TriggerOptions::StopHere},
            {"Gag", &TriggerOptions::Gag},             {"HighlightLine", &TriggerOptions::HighlightLine},
            {"Substitute", &TriggerOptions::Substitute}, {"Quiet", &TriggerOptions::Quiet}};
        // Compared with the default rather than with false, so a flag whose default is true is
        // written when it is off.
        for (const auto &[name, flag] : flags) {
            if (o.*flag != plainTrigger.*flag)
                lines << QLatin1String(name) + u'=' + BoolText(o.*flag);
        }
        const std::pair<const char *, QString TriggerOptions::*> texts[] = {
            {"HighlightFore", &TriggerOptions::HighlightFore}, {"HighlightBack", &TriggerOptions::HighlightBack},
            {"SubstituteText", &TriggerOptions::SubstituteText}, {"Sound", &TriggerOptions::Sound},
            {"Group", &TriggerOptions::Group}};
        // For texts, empty counts as the default, so an empty one is left out and comes back
        // empty.
        for (const auto &[name, text] : texts) {
            if (!(o.*text).isEmpty())
                lines << QLatin1String(name) + u'=' + o.*text;
        }
        lines << QStringLiteral("~");
    }
    const AliasOptions plainAlias;
    for (qsizetype i = 0; i < set.Aliases.size(); ++i) {
        const AliasEntry &a = set.Aliases[i];
        const AliasOptions &o = a.Options;
        if (a.Alias.isEmpty() || o == plainAlias)
            continue;
        lines << QStringLiteral("[Alias]") << QStringLiteral("Value=") + QString::number(i)
              << QStringLiteral("Alias=") + a.Alias;
        if (o.Kind != plainAlias.Kind)
            lines << QStringLiteral("Kind=") + Patterns::KindName(o.Kind);
        if (o.MatchCase != plainAlias.MatchCase)
            lines << QStringLiteral("MatchCase=") + BoolText(o.MatchCase);
        if (!o.Group.isEmpty())
            lines << QStringLiteral("Group=") + o.Group;
        lines << QStringLiteral("~");
    }
    // Timers carry no index: they exist only in the companion, and readTimer appends them in file
    // order. The first key tells the kind, so a repeating timer of 30 seconds becomes "Every=30"
    // and a single one "After=30".
    for (const TimerEntry &t : set.Timers) {
        if (t.Action.isEmpty())
            continue;
        lines << QStringLiteral("[Timer]") << (t.Repeat ? QStringLiteral("Every=") : QStringLiteral("After=")) + QString::number(t.Seconds)
              << QStringLiteral("Action=") + t.Action;
        if (!t.Group.isEmpty())
            lines << QStringLiteral("Group=") + t.Group;
        // On is what readTimer assumes, so just the switched-off state needs a line.
        if (!t.Enabled)
            lines << QStringLiteral("Enabled=False");
        lines << QStringLiteral("~");
    }
    // A group is on unless listed, so just the disabled ones have a block.
    for (const QString &group : set.DisabledGroups) {
        if (!group.isEmpty())
            lines << QStringLiteral("[Group]") << QStringLiteral("Name=") + group << QStringLiteral("Enabled=False")
                  << QStringLiteral("~");
    }
    // The end mark is added to a list that already has lines. An empty result must stay empty,
    // since WriteMacroSetFile takes it as the sign to delete the companion.
    if (!lines.isEmpty())
        lines << QStringLiteral("[End]");
    return lines;
}

// The stop for a line the reader cannot place, and for a file that ends where a line must follow.
void setError(const QString &setName, const QString &line)
{
    Globals::ShowMessage(QStringLiteral("An error has occured in loading a macroset"));
    Globals::ShowMessage(QStringLiteral("Macroset ") + setName);
    Globals::ShowMessage(QStringLiteral("Curreadline ") + line);
    // Callers still return false after this, so a half-read copy is not stored even if control
    // comes back here.
    Globals::EndProcess(1);
}

// Reads one file into a copy of the set, so that a damaged file leaves the set as it was.
class SetReader {
public:
    SetReader(FileHandler::TextFileReader &in, MacroSet &set) : m_in(in), m_set(set) {}

    // Walks the file one line ahead: a line is handled while another one follows it. With
    // "AltKey65=look" and then "[End]", the first is read as an entry, and the loop ends with
    // "[End]" in hand.
    bool run()
    {
        if (m_in.atEnd()) {  // a file without a single line
            setError(m_set.Name, QString());
            return false;
        }
        QString line = m_in.readLine();
        // The last line is never looked at: in a written file it is "[End]".
        while (!m_in.atEnd()) {
            // Ends the reading before readEntry sees the mark, which it would report as a line it
            // cannot place. Anything after the mark is ignored.
            if (line.startsWith(u"[End]"))
                break;
            if (!readEntry(line))
                return false;
            line = m_in.readLine();
            // Lets events run during a long load. They may change the global list of sets, which
            // is why this class works on a copy.
            EventPump::Yield();
        }
        return true;
    }

private:
    // Places one line by its beginning. Key texts fit on the line itself, while "[Trigger]" and
    // "[Alias]" hand over to a method that reads on to the end of the block. False means the error
    // was already shown.
    bool readEntry(const QString &line)
    {
        for (const KeyGroupName &g : kGroups) {
            const QString prefix = QString::fromUtf16(g.name);
            if (!line.startsWith(prefix))
                continue;
            // GetArrayPoint returns a code below KeyCount or -1, so the check for a negative value
            // is enough to keep the array access in range.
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
        // At this point the parameter still holds the previous line, so the message shows the last
        // line that could be read.
        if (m_in.atEnd()) {
            setError(m_set.Name, line);
            return false;
        }
        line = m_in.readLine();
        return true;
    }

    // The parameter arrives holding the header and then serves as the buffer for each following
    // line. Lines are taken by position: the index, the pattern, and the action up to "~".
    bool readTrigger(QString line)
    {
        if (!next(line))
            return false;
        const qint32 n = GetTriggerValue(line);
        // Makes room for the index, with default entries in any gap. The list ends one longer than
        // the index of the block just read, which suits the rising order the writer uses.
        // GetTriggerValue caps the index at kMaxEntryIndex and so limits the growth.
        m_set.Triggers.resize(n + 1);
        if (!next(line))
            return false;
        QString trigger = ClientConfig::ValueAfterEquals(line);
        QString react;
        if (!next(line))
            return false;
        // A block may close straight after its pattern; the action is then empty.
        if (!line.startsWith(u'~')) {
            react = ClientConfig::ValueAfterEquals(line);
            for (;;) {
                if (!next(line))
                    return false;
                if (line.startsWith(u'~'))
                    break;
                // The action's further lines have no key of their own and are joined again with CR
                // LF: "React=north" followed by "look" gives "north\r\nlook".
                react += QStringLiteral("\r\n") + line;
            }
        }
        // Builds the entry from its two texts, so its options start from their defaults again.
        // Those in the companion file are put in afterwards by OptionsReader.
        m_set.Triggers[n] = TriggerEntry{trigger, react};
        return true;
    }

    bool readAlias(QString line)
    {
        if (!next(line))
            return false;
        const qint32 n = GetTriggerValue(line);
        m_set.Aliases.resize(n + 1);
        // The pattern, the replacement and the enabled state, in the order macroSetLines writes
        // them.
        QString values[3];
        for (QString &v : values) {
            if (!next(line))
                return false;
            v = ClientConfig::ValueAfterEquals(line);
        }
        // Checked before the entry is stored: a state that is neither true nor false counts as
        // damage, not as "off".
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

// Reads a companion file into the set whose .mco has just been read. The same discipline as the .mco:
// a line the reader cannot place shows the three messages and ends the process. A block header it
// does not know (from a newer build) is passed over up to its "~", and so is an option name.
class OptionsReader {
public:
    // The two marker lists are sized from the entries read out of the .mco, so the set must be
    // complete by now and its lists must keep their length while this reader runs. The file name
    // takes the place of the set name in error messages.
    OptionsReader(FileHandler::TextFileReader &in, MacroSet &set, const QString &fileName)
        : m_in(in), m_set(set), m_file(fileName), m_triggerTaken(set.Triggers.size()), m_aliasTaken(set.Aliases.size())
    {
    }

    // Takes one block per turn and succeeds when it meets "[End]". The order of the checks
    // matters: the known headers come first, because the general "[...]" test fits them too and
    // would skip them.
    bool run()
    {
        while (!m_in.atEnd()) {
            QString line = m_in.readLine();
            if (line.startsWith(u"[End]"))
                return true;
            bool ok;
            if (line.startsWith(u"[Trigger]"))
                ok = readBlock(line, true);
            else if (line.startsWith(u"[Alias]"))
                ok = readBlock(line, false);
            else if (line.startsWith(u"[Group]"))
                ok = readGroup(line);
            else if (line.startsWith(u"[Timer]"))
                ok = readTimer(line);
            else if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2)
                ok = skipBlock(line);
            else
                ok = fail(line);
            if (!ok)
                return false;
            EventPump::Yield();
        }
        return fail(QString());  // no "[End]": the file was cut short
    }

private:
    // Returns false so that a caller can report and give up in one statement.
    bool fail(const QString &line)
    {
        setError(m_file, line);
        return false;
    }

    bool next(QString &line)
    {
        if (m_in.atEnd())
            return fail(line);
        line = m_in.readLine();
        return true;
    }

    // "[Group]", "Name=", then options ("Enabled=False" switches it off), then "~".
    bool readGroup(QString line)
    {
        if (!next(line))
            return false;
        if (!line.startsWith(u"Name="))
            return fail(line);
        const QString name = ClientConfig::ValueAfterEquals(line);
        // Without an "Enabled=" line the group counts as on, and the block changes nothing.
        bool enabled = true;
        for (;;) {
            if (!next(line))
                return false;
            if (line.startsWith(u'~'))
                break;
            const qsizetype eq = line.indexOf(u'=');
            // An equals sign at position 0 means an empty name and -1 means none at all; both are
            // damage. Of the named options only "Enabled" is looked at, and a value that is not a
            // boolean fails the block.
            if (eq <= 0 || (line.left(eq) == u"Enabled" && !readFlag(enabled, line.mid(eq + 1))))
                return fail(line);
        }
        // The name is added once, even when two blocks name the same group.
        if (!enabled && !name.isEmpty() && !m_set.DisabledGroups.contains(name))
            m_set.DisabledGroups << name;
        return true;
    }

    // "[Timer]", "Every=N" or "After=N" (seconds, 1 to a day), then "Action=" and options, then "~".
    bool readTimer(QString line)
    {
        if (!next(line))
            return false;
        const bool every = line.startsWith(u"Every=");
        const std::optional<double> n = Convert::ToNumber(ClientConfig::ValueAfterEquals(line));
        // The key, the number and its range are judged together, so a wrong key is refused even
        // with a good number. The upper limit is 24 * 60 * 60 = 86400 seconds.
        if ((!every && !line.startsWith(u"After=")) || !n || *n < 1 || *n > 86400)
            return fail(line);
        TimerEntry t;
        t.Repeat = every;
        // Cuts off a fraction: 1.5 becomes 1. The check for at least 1 came first, so the result
        // is not 0.
        t.Seconds = int(*n);
        for (;;) {
            if (!next(line))
                return false;
            if (line.startsWith(u'~'))
                break;
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                return fail(line);
            // A view into the line, not a copy: it must be used before next() puts another line
            // there.
            const QStringView name = QStringView(line).left(eq);
            if (name == u"Action")
                t.Action = line.mid(eq + 1);
            else if (name == u"Group")
                t.Group = line.mid(eq + 1);
            else if (name == u"Enabled" && !readFlag(t.Enabled, line.mid(eq + 1)))
                return fail(line);
        }
        // Matches optionLines, which writes no timer without an action.
        if (!t.Action.isEmpty())
            m_set.Timers << t;
        return true;
    }

    // Reads to the "~" without looking at the contents, so each kind of block added to this file
    // has to end with that line.
    bool skipBlock(QString line)
    {
        do {
            if (!next(line))
                return false;
        } while (!line.startsWith(u'~'));
        return true;
    }

    // The entry a block names: the one at its index when that holds its text, else the first one
    // not yet given options that does; -1 when the list no longer holds the text.
    template<typename Entry, typename Text>
    static qsizetype entryFor(const QList<Entry> &list, std::vector<bool> &taken, qint32 n, const QString &text, Text Entry::*field)
    {
        // The index is tried first so that equal texts keep their own options: with "foo" at 1 and
        // 4, a block for 4 goes to 4. If "foo" has moved from 3 to 1, the search below finds it
        // there. The marker stops a second block with the same text from overwriting the first
        // one's options. The caller makes sure that n is not negative.
        if (n < list.size() && !taken[n] && list[n].*field == text)
            return n;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!taken[i] && list[i].*field == text)
                return i;
        }
        return -1;
    }

    // Reads a trigger or an alias block, which differ only in the key of their text line and in
    // their options. The options are gathered first and handed to an entry after the closing "~",
    // so a block that breaks off changes nothing.
    bool readBlock(QString line, bool trigger)
    {
        if (!next(line))
            return false;
        const std::optional<double> value = Convert::ToNumber(ClientConfig::ValueAfterEquals(line));
        if (!line.startsWith(u"Value=") || !value || *value < 0 || *value > kMaxEntryIndex)
            return fail(line);
        const qint32 n = qint32(*value);
        if (!next(line))
            return false;
        if (!line.startsWith(trigger ? u"Trigger=" : u"Alias="))
            return fail(line);
        const QString text = ClientConfig::ValueAfterEquals(line);
        // Both start from their defaults, which stand for the options the file leaves out. Just
        // the one that fits the block is filled.
        TriggerOptions t;
        AliasOptions a;
        for (;;) {
            if (!next(line))
                return false;
            if (line.startsWith(u'~'))
                break;
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                return fail(line);
            if (!(trigger ? readTriggerOption(t, line.left(eq), line.mid(eq + 1))
                          : readAliasOption(a, line.left(eq), line.mid(eq + 1))))
                return fail(line);
        }
        if (trigger) {
            const qsizetype i = entryFor(m_set.Triggers, m_triggerTaken, n, text, &TriggerEntry::Trigger);
            // When no entry holds the text any more, the options are dropped without a message,
            // and reading goes on.
            if (i >= 0) {
                m_triggerTaken[i] = true;
                m_set.Triggers[i].Options = t;
            }
        } else {
            const qsizetype i = entryFor(m_set.Aliases, m_aliasTaken, n, text, &AliasEntry::Alias);
            if (i >= 0) {
                m_aliasTaken[i] = true;
                m_set.Aliases[i].Options = a;
            }
        }
        return true;
    }

    // False for a name that gives no kind, which makes the block fail. An unknown option name is
    // passed over, but an unknown kind is not.
    static bool readKind(PatternKind &kind, const QString &value)
    {
        const std::optional<PatternKind> k = Patterns::KindFromName(value);
        if (k)
            kind = *k;
        return k.has_value();
    }

    // Leaves the flag as it was when the value is not a boolean, and reports that by returning
    // false.
    static bool readFlag(bool &flag, const QString &value)
    {
        const std::optional<bool> b = Convert::ToBool(value);
        if (b)
            flag = *b;
        return b.has_value();
    }

    static bool readTriggerOption(TriggerOptions &o, const QString &name, const QString &value)
    {
        if (name == u"Kind")
            return readKind(o.Kind, value);
        // The counterpart of the table in optionLines. An option has to stand in both to survive
        // saving and loading.
        const std::pair<const char16_t *, bool TriggerOptions::*> flags[] = {
            {u"MatchCase", &TriggerOptions::MatchCase}, {u"Enabled", &TriggerOptions::Enabled},
            {u"Once", &TriggerOptions::Once},           {u"StopHere", &TriggerOptions::StopHere},
            {u"Gag", &TriggerOptions::Gag},             {u"HighlightLine", &TriggerOptions::HighlightLine},
            {u"Substitute", &TriggerOptions::Substitute}, {u"Quiet", &TriggerOptions::Quiet}};
        for (const auto &[n, flag] : flags) {
            if (name == QStringView(n))
                return readFlag(o.*flag, value);
        }
        const std::pair<const char16_t *, QString TriggerOptions::*> texts[] = {
            {u"HighlightFore", &TriggerOptions::HighlightFore}, {u"HighlightBack", &TriggerOptions::HighlightBack},
            {u"SubstituteText", &TriggerOptions::SubstituteText}, {u"Sound", &TriggerOptions::Sound},
            {u"Group", &TriggerOptions::Group}};
        for (const auto &[n, text] : texts) {
            if (name == QStringView(n)) {
                o.*text = value;
                return true;
            }
        }
        return true;  // an option of a newer build
    }

    // As for triggers: a bad value of a known option returns false, while an unknown name returns
    // true and is ignored.
    static bool readAliasOption(AliasOptions &o, const QString &name, const QString &value)
    {
        if (name == u"Kind")
            return readKind(o.Kind, value);
        if (name == u"MatchCase")
            return readFlag(o.MatchCase, value);
        if (name == u"Group")
            o.Group = value;
        return true;
    }

    FileHandler::TextFileReader &m_in;
    MacroSet &m_set;
    QString m_file;
    // One mark per entry, in list order, set once a block has given that entry its options. See
    // entryFor.
    std::vector<bool> m_triggerTaken;
    std::vector<bool> m_aliasTaken;
};

// Patterns of the set that do not compile: told once, as the set is read. They stay as they are, and
// match nothing until they are mended in the editor.
void reportInvalidPatterns(const MacroSet &set)
{
    QStringList bad;
    // Plain text needs no compiling and an empty pattern marks an unused entry, so both are left
    // out. Other patterns add one line with the error and its position when they do not compile.
    auto check = [&](const char *what, PatternKind kind, const QString &text, bool matchCase) {
        if (kind == PatternKind::Text || text.isEmpty())
            return;
        const Patterns::Pattern p = Patterns::Compiled(kind, text, matchCase);
        if (!p.IsValid())
            bad << QStringLiteral("%1 \"%2\": %3 at position %4")
                       .arg(QLatin1String(what), text, p.ErrorMessage())
                       .arg(p.ErrorOffset());
    };
    for (const TriggerEntry &t : set.Triggers)
        check("Trigger", t.Options.Kind, t.Trigger, t.Options.MatchCase);
    for (const AliasEntry &a : set.Aliases)
        check("Alias", a.Options.Kind, a.Alias, a.Options.MatchCase);
    // One message lists all the bad patterns, instead of one box for each.
    if (!bad.isEmpty())
        Globals::ShowMessage(QStringLiteral("The macro set \"%1\" holds patterns that are not valid; they match "
                                            "nothing until they are mended:\r\n")
                                 .arg(set.Name)
                             + bad.join(QStringLiteral("\r\n")));
}

// Asked again after reading as well, since the list may have become shorter while events ran.
bool validIndex(qsizetype index)
{
    return index >= 0 && index < App().MacroSets.size();
}
}

// Takes the key code from between the prefix and the equals sign: in "CTRLkey12=look" the prefix
// is 7 characters long and the sign is at 9, so the two characters from 7 on give 12. Without a
// sign the whole rest is cut out, to be shown in the message. A code outside 0 to KeyCount - 1 is
// refused, as it becomes an array index.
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
    // Rounds to a whole number, halves to the even one in the default rounding mode: 2.5 gives 2
    // and 3.5 gives 4. Text that is not a number becomes -1 and so fails the range check below.
    const double n = v ? std::nearbyint(*v) : -1;
    if (n >= 0 && n <= kMaxEntryIndex)
        return qint32(n);
    Globals::ShowMessage(QStringLiteral("An error has occured loading a trigger value"));
    Globals::ShowMessage(line);
    Globals::ShowMessage(value);
    return 0;
}

// The set's name becomes part of a path. A slash, backslash or colon could point to another folder
// or drive, so "a/b" is refused. Reading and writing both ask here first, and a refused set lives
// in memory only.
bool NamesAFile(const QString &setName)
{
    return !setName.contains(u'/') && !setName.contains(u'\\') && !setName.contains(u':') &&
           !OneLineBox::HasControl(setName);
}

// Does nothing for an index outside the list or a name that cannot be a file name. The main file
// goes first, and the companion follows only if that was saved, so the pair on disk keeps
// matching.
void WriteMacroSetFile(qsizetype index)
{
    if (!validIndex(index) || !NamesAFile(App().MacroSets[index].Name))
        return;
    const MacroSet &set = App().MacroSets[index];
    if (!FileHandler::SaveTextFile(FileHandler::AppPath(fileName(set), kMacros), macroSetLines(set)))
        return;  // the old companion still goes with the old .mco
    // With no options left, an existing companion must go: otherwise the next load would give the
    // old options back to entries that have become plain.
    const QStringList options = optionLines(set);
    if (!options.isEmpty())
        FileHandler::SaveTextFile(FileHandler::AppPath(optionsFileName(set), kMacros), options);
    else if (FileHandler::AppFileExists(optionsFileName(set), kMacros))
        FileHandler::DeleteAppFile(optionsFileName(set), kMacros);
}

// False means a damaged or unreadable file, and LoadAllMacroSets then stops. A set without a
// usable file name returns true, so the sets after it are still loaded.
bool ReadMacroSetFile(qsizetype index)
{
    if (!validIndex(index) || !NamesAFile(App().MacroSets[index].Name))
        return true;
    // A copy, not a reference: events that run during the reading may change the list and leave a
    // reference pointing at nothing.
    MacroSet set = App().MacroSets[index];
    // A set without a file gets one from what is in memory, and there is nothing to read back.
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
    set.DisabledGroups.clear();  // what the companion says, or none
    // readTimer appends, so timers already in the set would be doubled by each further load.
    set.Timers.clear();
    if (FileHandler::AppFileExists(optionsFileName(set), kMacros)) {
        FileHandler::TextFileReader options;
        if (!options.open(FileHandler::AppPath(optionsFileName(set), kMacros))) {
            setError(optionsFileName(set), QString());
            return false;
        }
        if (!OptionsReader(options, set, optionsFileName(set)).run())
            return false;
        // Done only after a companion was read, since pattern kinds other than the default come
        // from there.
        reportInvalidPatterns(set);
    }
    // Events ran between the lines; the list may have changed under us.
    if (validIndex(index))
        App().MacroSets[index] = std::move(set);
    return true;
}

// Reads the sets in list order and stops at the first that fails. The first set then becomes the
// current one, whether or not all were read.
void LoadAllMacroSets()
{
    static bool running = false;  // the reader lets events run; never twice at once
    if (running)
        return;
    running = true;
    QStringList fileless;
    // Goes by index and asks for the size on each turn, because the list may change while a file
    // is being read.
    for (qsizetype i = 0; i < App().MacroSets.size(); ++i) {
        if (!NamesAFile(App().MacroSets[i].Name))
            fileless << App().MacroSets[i].Name;
        if (!ReadMacroSetFile(i))
            break;
    }
    App().CurrentMacroSet = 0;
    running = false;
    // Names without a file are collected during the loop and told in one message, worded for one
    // set or for several.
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

// Sets whose names cannot be file names are skipped inside WriteMacroSetFile, so no check is
// needed here.
void SaveAllMacroSets()
{
    for (qsizetype i = 0; i < App().MacroSets.size(); ++i)
        WriteMacroSetFile(i);
}

}
