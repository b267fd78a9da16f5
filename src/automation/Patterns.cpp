/*
 * Turns wildcard and regular-expression entries into PCRE2 code, matches lines against it, and
 * puts what was captured into the entry's action. Compiled keeps each result, errors too, in a
 * cache; Pattern::Match copies the group positions into a Captures, which ExpandCaptures then
 * reads. PatternError and TestDescription run the same steps for an editor and answer in words.
 * The cache, the match context and each Code's match data are shared without a lock, so calls must
 * not overlap across threads.
 */
#include "automation/Patterns.h"

// Must come before pcre2.h. 16-bit units are what QString holds, so text goes in unconverted and
// PCRE2's offsets serve directly as QString indices.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QHash>
#include <QRegularExpression>
#include <unordered_map>

namespace Patterns {

QString KindName(PatternKind kind)
{
    switch (kind) {
    case PatternKind::Wildcard:
        return QStringLiteral("Wildcard");
    case PatternKind::Regex:
        return QStringLiteral("Regular expression");
    case PatternKind::Text:
        break;
    }
    return QStringLiteral("Text");
}

std::optional<PatternKind> KindFromName(const QString &name)
{
    // Comparing with KindName keeps the spellings in one place. The match is exact, case included,
    // and a new kind has to be added to this list to be found.
    for (PatternKind k : {PatternKind::Text, PatternKind::Wildcard, PatternKind::Regex}) {
        if (name == KindName(k))
            return k;
    }
    return std::nullopt;
}

// Literal characters are gathered so that each run is escaped in one go before a "*" or "?" and at
// the end: "a.b*?" becomes "\A(?:a\.b(.*?).)\z".
QString WildcardExpression(const QString &wildcard)
{
    QString out = QStringLiteral("\\A(?:");
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            out += QRegularExpression::escape(literal);
        literal.clear();
    };
    for (QChar c : wildcard) {
        if (c == u'*') {
            flush();
            out += QStringLiteral("(.*?)");
        } else if (c == u'?') {
            flush();
            out += u'.';
        } else {
            literal += c;
        }
    }
    flush();
    // The closing \z makes the lazy groups stretch: "hi *" on "hi Bob" captures "Bob", where
    // without it the group would stop at the empty text.
    return out + QStringLiteral(")\\z");
}

// Owns both PCRE2 objects and is held through shared_ptr; a plain copy would free them twice. Each
// match overwrites data, so results must be copied out before the next one.
struct Code {
    pcre2_code_16 *code = nullptr;
    pcre2_match_data_16 *data = nullptr;
    ~Code()
    {
        pcre2_match_data_free_16(data);
        pcre2_code_free_16(code);
    }
};

namespace {
// A view need not end in a zero, so callers pass the length along; GroupNumber can do without
// because it hands over a whole QString.
PCRE2_SPTR16 units(QStringView t)
{
    return reinterpret_cast<PCRE2_SPTR16>(t.utf16());
}

// One match context for every match: the budget, and the machine-code stack.
pcre2_match_context_16 *matchContext()
{
    static pcre2_match_context_16 *context = [] {
        pcre2_match_context_16 *c = pcre2_match_context_create_16(nullptr);
        pcre2_set_match_limit_16(c, kMatchLimit);
        pcre2_set_depth_limit_16(c, kDepthLimit);
        // The stack grows from 32 KB to at most 1 MB. Outgrowing it is a negative match code,
        // which Match reports as Failed.
        if (pcre2_jit_stack_16 *stack = pcre2_jit_stack_create_16(32 * 1024, 1024 * 1024, nullptr))
            pcre2_jit_stack_assign_16(c, nullptr, stack);
        return c;
    }();
    return context;
}
}

QString Captures::Captured(int group) const
{
    const qsizetype b = Start(group), e = End(group);
    // Rejects a group that took no part (-1), and an end before its start, which \K inside a
    // lookaround can produce.
    if (b < 0 || e < b || e > Subject.size())
        return QString();
    return Subject.sliced(b, e - b).toString();
}

int Captures::GroupNumber(const QString &name) const
{
    if (!From || name.isEmpty())
        return -1;
    const int n = pcre2_substring_number_from_name_16(From->code, units(name));
    // PCRE2 answers with a negative code for an unknown name and also for one that several groups
    // share; both become -1.
    return n > 0 ? n : -1;
}

Result Pattern::Match(QStringView subject, Captures *captures) const
{
    if (!m_code)
        return Result::NoMatch;
    // An empty view may have no storage; PCRE2 wants a pointer all the same.
    static const char16_t empty = 0;
    const PCRE2_SPTR16 s = subject.isEmpty() ? reinterpret_cast<PCRE2_SPTR16>(&empty) : units(subject);
    const int rc = pcre2_match_16(m_code->code, s, PCRE2_SIZE(subject.size()), 0, 0, m_code->data, matchContext());
    if (rc == PCRE2_ERROR_NOMATCH)
        return Result::NoMatch;
    if (rc < 0)
        return Result::Failed;
    // Filled on a match only; otherwise the caller's captures keep their old contents. Subject is
    // a view, so the matched text must outlive them.
    if (captures) {
        const uint32_t pairs = pcre2_get_ovector_count_16(m_code->data);
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer_16(m_code->data);
        captures->Subject = subject;
        captures->From = m_code;
        captures->Spans.resize(size_t(2 * pairs));
        // rc is one more than the highest group that matched. For "(a)|(b)" on "a" it is 2 of 3
        // pairs, so entries 4 and 5, group 2, become -1.
        for (uint32_t i = 0; i < 2 * pairs; ++i)
            captures->Spans[i] = ov[i] == PCRE2_UNSET || i >= uint32_t(2 * rc) ? -1 : qsizetype(ov[i]);
    }
    return Result::Match;
}

Pattern Compiled(PatternKind kind, const QString &pattern, bool matchCase)
{
    struct Key {
        PatternKind kind;
        bool matchCase;
        QString pattern;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const { return qHash(k.pattern) ^ (size_t(k.kind) << 1) ^ size_t(k.matchCase); }
    };
    static std::unordered_map<Key, Pattern, KeyHash> cache;
    const Key key{kind, matchCase, pattern};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    // Clearing does not disturb patterns or captures still in use, since they share ownership of
    // their Code.
    if (cache.size() > 20000)  // patterns edited many times over; start afresh
        cache.clear();
    // Any kind but Wildcard is compiled as a regular expression, so callers deal with Text
    // beforehand.
    const QString expression = kind == PatternKind::Wildcard ? WildcardExpression(pattern) : pattern;
    // Game text may hold lone surrogates (one character per byte never does; decoded UTF-8 may not
    // be whole): they match nothing rather than stopping the match.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (!matchCase)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    Pattern p;
    pcre2_code_16 *code = pcre2_compile_16(units(expression), PCRE2_SIZE(expression.size()), options, &error, &offset, nullptr);
    if (!code) {
        char16_t buffer[256];
        const int n = pcre2_get_error_message_16(error, reinterpret_cast<PCRE2_UCHAR16 *>(buffer), 256);
        p.m_error = n > 0 ? QString::fromUtf16(buffer, n) : QStringLiteral("error %1").arg(error);
        // A wildcard's expression is ours; its position would mean nothing to the player.
        p.m_offset = kind == PatternKind::Wildcard ? -1 : qsizetype(offset);
    } else {
        pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);  // where there is no JIT, the interpreter serves
        auto c = std::make_shared<Code>();
        c->code = code;
        // Sized from the pattern, the data has room for every group, so a successful match never
        // returns 0.
        c->data = pcre2_match_data_create_from_pattern_16(code, nullptr);
        p.m_code = std::move(c);
    }
    cache.emplace(key, p);
    return p;
}

// Captured text is appended without being scanned again, so a "%2" inside it stays as it is. One
// digit is read: with group 1 "Bob", "%12" gives "Bob2".
QString ExpandCaptures(const QString &action, const Captures &match)
{
    if (!action.contains(u'%'))
        return action;
    QString out;
    out.reserve(action.size());
    const qsizetype n = action.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = action[i];
        if (c != u'%' || i + 1 == n) {
            out += c;
            continue;
        }
        const QChar d = action[i + 1];
        if (d == u'%') {
            out += u'%';
            ++i;
        } else if (d >= u'0' && d <= u'9') {
            out += match.Captured(d.unicode() - u'0');
            ++i;
        } else if (d == u'<') {
            const qsizetype close = action.indexOf(u'>', i + 2);
            // Without a closing ">" the name is empty, GroupNumber gives -1, and the "%" is copied
            // like any other character.
            const QString name = close < 0 ? QString() : action.mid(i + 2, close - i - 2);
            const int group = match.GroupNumber(name);
            if (group > 0) {
                out += match.Captured(group);
                i = close;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

}

namespace Patterns {

QString PatternError(PatternKind kind, const QString &pattern, bool matchCase)
{
    if (kind == PatternKind::Text)
        return QString();
    const Pattern p = Compiled(kind, pattern, matchCase);
    if (p.IsValid())
        return QString();
    if (p.ErrorOffset() < 0)
        return p.ErrorMessage();
    return QStringLiteral("%1 at position %2").arg(p.ErrorMessage()).arg(p.ErrorOffset());
}

QString TestDescription(PatternKind kind, const QString &pattern, bool matchCase, const QString &action,
                        const QString &sample, bool alias)
{
    if (sample.isEmpty())
        return QStringLiteral("Type a line to test.");
    if (const QString error = PatternError(kind, pattern, matchCase); !error.isEmpty())
        return QStringLiteral("The pattern is not valid: ") + error;
    QString sends;
    QStringList captured;
    if (kind == PatternKind::Text) {
        const bool fires = alias ? sample.startsWith(pattern) : sample.contains(pattern);
        if (!fires)
            return QStringLiteral("Does not fire.");
        // An alias keeps what follows its text: "gg" with action "get gold" turns "gg all" into
        // "get gold all". A "%" in the action is not expanded for this kind.
        sends = alias ? action + sample.mid(pattern.size()) : action;
    } else {
        Captures m;
        const Result r = Compiled(kind, pattern, matchCase).Match(sample, &m);
        if (r == Result::Failed)
            return QStringLiteral("Gives up: the pattern takes too long to match this line.");
        if (r == Result::NoMatch)
            return QStringLiteral("Does not fire.");
        // Spans holds two entries per group, hence the doubled index. Group 0 is listed too, and a
        // group that took no part shows as "".
        for (int i = 0; size_t(2 * i) < m.Spans.size(); ++i)
            captured << u'%' + QString::number(i) + QStringLiteral(" = \"") + m.Captured(i) + u'"';
        sends = ExpandCaptures(action, m);
    }
    QString out = QStringLiteral("Fires.");
    if (!captured.isEmpty())
        out += QStringLiteral(" Captures: ") + captured.join(QStringLiteral(", ")) + u'.';
    out += QStringLiteral(" Sends: ") + QString(sends).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    return out;
}

}
