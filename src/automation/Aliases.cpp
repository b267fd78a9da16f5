#include "automation/Aliases.h"

#include "app/ApplicationState.h"
#include "automation/Patterns.h"

namespace Macros {

QString ExpandAlias(const QString &line)
{
    const ApplicationState &s = App();
    if (s.CurrentMacroSet < 0 || s.CurrentMacroSet >= s.MacroSets.size())
        return line;
    for (const AliasEntry &a : s.MacroSets[s.CurrentMacroSet].Aliases) {
        if (!a.IsEnabled)
            continue;
        if (!a.Options.Group.isEmpty() && s.MacroSets[s.CurrentMacroSet].DisabledGroups.contains(a.Options.Group))
            continue;
        if (a.Options.Kind != PatternKind::Text) {
            // A wildcard covers the whole line; a regular expression may match anywhere in it. Either
            // way the line becomes the replacement, with the captures put in.
            const Patterns::Pattern re = Patterns::Compiled(a.Options.Kind, a.Alias, a.Options.MatchCase);
            Patterns::Captures m;
            if (re.Match(line, &m) == Patterns::Result::Match)
                return Patterns::ExpandCaptures(a.Replace, m);
            continue;
        }
        // No word boundary: the alias only has to stand at the first character. An empty alias
        // stands at the start of every line that has a first character.
        const bool atStart = a.Alias.isEmpty() ? !line.isEmpty() : line.startsWith(a.Alias);
        if (atStart)
            return a.Replace + line.mid(a.Alias.size());
    }
    return line;
}

}
