#include "automation/Patterns.h"

#include <QHash>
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
    for (PatternKind k : {PatternKind::Text, PatternKind::Wildcard, PatternKind::Regex}) {
        if (name == KindName(k))
            return k;
    }
    return std::nullopt;
}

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
    return out + QStringLiteral(")\\z");
}

QRegularExpression Compiled(PatternKind kind, const QString &pattern, bool matchCase)
{
    struct Key {
        PatternKind kind;
        bool matchCase;
        QString pattern;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k, size_t seed = 0) const
        {
            return qHash(k.pattern, seed) ^ (size_t(k.kind) << 1) ^ size_t(k.matchCase);
        }
    };
    static std::unordered_map<Key, QRegularExpression, KeyHash> cache;
    const Key key{kind, matchCase, pattern};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() > 20000)  // patterns edited many times over; start afresh
        cache.clear();
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (!matchCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(kind == PatternKind::Wildcard ? WildcardExpression(pattern) : pattern, options);
    if (re.isValid())
        re.optimize();
    cache.emplace(key, re);
    return re;
}

QString ExpandCaptures(const QString &action, const QRegularExpressionMatch &match)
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
            out += match.captured(d.unicode() - u'0');
            ++i;
        } else if (d == u'<') {
            const qsizetype close = action.indexOf(u'>', i + 2);
            const QString name = close < 0 ? QString() : action.mid(i + 2, close - i - 2);
            if (!name.isEmpty() && match.regularExpression().namedCaptureGroups().contains(name)) {
                out += match.captured(name);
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
