#include "automation/Prefilter.h"

#include <hs/hs.h>

#include <algorithm>
#include <cctype>

namespace Patterns {

namespace {
// An expression with a literal this long goes to the database of literals, which compiles in a
// moment however many there are; the others to the prefiltering one, which takes long for many.
constexpr size_t kMinLiteral = 3;

// The longest run of plain characters that every match of a PCRE2 expression contains, or nothing
// when none can be told for sure. It errs one way only: whatever it does not fully understand ends
// a run, or gives up on the expression. Only ASCII is taken; ignoring case, not k or s either, which
// PCRE2 also matches with the Kelvin sign and the long s.
class RequiredLiteral {
public:
    RequiredLiteral(QStringView expression, bool caseless) : m_e(expression), m_caseless(caseless) {}

    std::string Find()
    {
        std::vector<std::string> runs;
        bool alternation = false;
        if (!sequence(false, runs, alternation) || m_i != m_e.size() || alternation)
            return {};
        std::string best;
        for (std::string &r : runs)
            if (r.size() > best.size())
                best = std::move(r);
        return best;
    }

private:
    enum class Quantity { One, AtLeastOne, MaybeNone };

    char16_t at(qsizetype i) const { return i < m_e.size() ? m_e[i].unicode() : u'\0'; }
    bool more() const { return m_i < m_e.size(); }

    // Skips to just past `close`; false when it never comes.
    bool skipPast(char16_t close)
    {
        while (more() && at(m_i) != close)
            ++m_i;
        if (!more())
            return false;
        ++m_i;
        return true;
    }

    // A quantifier after an atom, consumed with its lazy or possessive mark.
    Quantity quantifier()
    {
        Quantity q = Quantity::One;
        const char16_t c = at(m_i);
        if (!more()) {
            return q;
        } else if (c == u'?' || c == u'*') {
            q = Quantity::MaybeNone;
            ++m_i;
        } else if (c == u'+') {
            q = Quantity::AtLeastOne;
            ++m_i;
        } else if (c == u'{') {
            // Anything like a repeat count counts as one that may be zero.
            qsizetype j = m_i + 1;
            while (j < m_e.size() && (QChar(at(j)).isDigit() || at(j) == u',' || at(j) == u' '))
                ++j;
            if (j >= m_e.size() || at(j) != u'}')
                return q;
            m_i = j + 1;
            q = Quantity::MaybeNone;
        } else {
            return q;
        }
        if (at(m_i) == u'?' || at(m_i) == u'+')
            ++m_i;
        return q;
    }

    // At a backslash: 1 with the character when it stands for itself, 0 when it is something else,
    // -1 to give up.
    int escape(char &literal)
    {
        const char16_t d = at(m_i + 1);
        if (m_i + 1 >= m_e.size() || d == u'Q' || d == u'E' || d == u'c')
            return -1;
        m_i += 2;
        if (d >= 0x80)
            return 0;
        if (!QChar(d).isLetterOrNumber()) {
            literal = char(d);
            return 1;
        }
        if (QChar(d).isDigit()) {
            while (more() && QChar(at(m_i)).isDigit())
                ++m_i;
            return 0;
        }
        const char16_t open = at(m_i);
        if (open == u'{' || open == u'<' || open == u'\'')
            return skipPast(open == u'{' ? u'}' : open == u'<' ? u'>' : u'\'') ? 0 : -1;
        if (d == u'p' || d == u'P') {
            ++m_i;  // a one-letter property: "\pL"
        } else if (d == u'x') {
            for (int k = 0; k < 2 && more() && at(m_i) < 0x80 && std::isxdigit(int(at(m_i))); ++k)
                ++m_i;
        } else if (d == u'g') {
            if (at(m_i) == u'+' || at(m_i) == u'-')
                ++m_i;
            while (more() && QChar(at(m_i)).isDigit())
                ++m_i;
        }
        return 0;
    }

    // At "[": past its closing "]".
    bool characterClass()
    {
        ++m_i;
        if (at(m_i) == u'^')
            ++m_i;
        if (at(m_i) == u']')
            ++m_i;
        while (more()) {
            const char16_t c = at(m_i);
            if (c == u'\\') {
                if (at(m_i + 1) == u'Q' || at(m_i + 1) == u'E')
                    return false;
                m_i += 2;
            } else if (c == u'[' && at(m_i + 1) == u':') {
                m_i += 2;
                while (more() && !(at(m_i) == u':' && at(m_i + 1) == u']'))
                    ++m_i;
                if (!more())
                    return false;
                m_i += 2;
            } else if (c == u']') {
                ++m_i;
                return true;
            } else {
                ++m_i;
            }
        }
        return false;
    }

    // At "(": past its ")" and its quantifier; the group's runs join `runs` when every match has them.
    bool group(std::vector<std::string> &runs)
    {
        ++m_i;
        bool counts = true;
        if (at(m_i) == u'*')
            return false;  // a verb
        if (at(m_i) == u'?') {
            ++m_i;
            const char16_t c = at(m_i), next = at(m_i + 1);
            if (c == u':') {
                ++m_i;
            } else if ((c == u'<' && next != u'=' && next != u'!') || (c == u'P' && next == u'<')) {
                if (!skipPast(u'>'))
                    return false;
            } else if (c == u'\'') {
                ++m_i;
                if (!skipPast(u'\''))
                    return false;
            } else if (c == u'=' || c == u'!' || c == u'>' || c == u'|' || c == u'<') {
                counts = false;  // looking around, atomic, branch reset: read through, not taken
                m_i += c == u'<' ? 2 : 1;
            } else if (c == u'#') {
                return skipPast(u')');
            } else {
                return false;  // options, recursion, conditions and the like
            }
        }
        std::vector<std::string> inner;
        bool alternation = false;
        if (!sequence(true, inner, alternation) || at(m_i) != u')' || !more())
            return false;
        ++m_i;
        if (quantifier() != Quantity::MaybeNone && counts && !alternation)
            runs.insert(runs.end(), inner.begin(), inner.end());
        return true;
    }

    // A sequence of atoms up to the ")" that closes it (inside a group) or the end, its runs put in
    // `runs`; `alternation` says that it has a "|" of its own.
    bool sequence(bool inside, std::vector<std::string> &runs, bool &alternation)
    {
        std::string run;
        auto end = [&] {
            if (!run.empty())
                runs.push_back(std::move(run));
            run.clear();
        };
        while (more()) {
            const char16_t c = at(m_i);
            if (c == u')') {
                if (!inside)
                    return false;
                break;
            }
            if (c == u'|') {
                alternation = true;
                end();
                ++m_i;
                continue;
            }
            if (c == u'(') {
                end();
                if (!group(runs))
                    return false;
                continue;
            }
            if (c == u'[') {
                end();
                if (!characterClass())
                    return false;
                quantifier();
                continue;
            }
            if (c == u'*' || c == u'+' || c == u'?' || c == u'{')
                return false;  // a quantifier where none belongs, or a brace read as itself
            char literal = 0;
            int plain = 0;
            if (c == u'\\') {
                plain = escape(literal);
                if (plain < 0)
                    return false;
            } else {
                ++m_i;
                if (c != u'.' && c != u'^' && c != u'$' && c < 0x80) {
                    plain = 1;
                    literal = char(c);
                }
            }
            if (plain && m_caseless && (literal == 'k' || literal == 'K' || literal == 's' || literal == 'S'))
                plain = 0;
            const Quantity q = quantifier();
            if (!plain || q == Quantity::MaybeNone) {
                end();
                continue;
            }
            run += literal;
            if (q == Quantity::AtLeastOne)
                end();
        }
        end();
        return true;
    }

    QStringView m_e;
    bool m_caseless;
    qsizetype m_i = 0;
};
}

std::string Prefilter::RequiredText(const QString &expression, bool matchCase)
{
    return RequiredLiteral(expression, !matchCase).Find();
}

std::shared_ptr<Prefilter> Prefilter::Build(const std::vector<Source> &sources)
{
    std::shared_ptr<Prefilter> p(new Prefilter);
    std::vector<std::string> expressions;
    std::vector<unsigned> flags;
    std::vector<int> ids;  // the sources for the prefiltering database
    std::vector<std::string> literals;
    std::vector<int> literalIds;
    for (size_t i = 0; i < sources.size(); ++i) {
        const bool caseless = !sources[i].MatchCase;
        expressions.push_back(sources[i].Expression.toStdString());
        flags.push_back(HS_FLAG_PREFILTER | HS_FLAG_SINGLEMATCH | HS_FLAG_UTF8 | HS_FLAG_ALLOWEMPTY
                        | (caseless ? unsigned(HS_FLAG_CASELESS) : 0u));
        std::string literal = RequiredLiteral(sources[i].Expression, caseless).Find();
        if (literal.size() >= kMinLiteral) {
            literals.push_back(std::move(literal));
            literalIds.push_back(int(i));
        } else {
            ids.push_back(int(i));
        }
    }
    if (!literals.empty()) {
        std::vector<const char *> texts;
        std::vector<size_t> lengths;
        std::vector<unsigned> literalFlags, hsIds;
        for (size_t k = 0; k < literals.size(); ++k) {
            texts.push_back(literals[k].data());
            lengths.push_back(literals[k].size());
            literalFlags.push_back(HS_FLAG_SINGLEMATCH | (sources[size_t(literalIds[k])].MatchCase ? 0u : unsigned(HS_FLAG_CASELESS)));
            hsIds.push_back(unsigned(literalIds[k]));
        }
        hs_database_t *db = nullptr;
        hs_compile_error_t *error = nullptr;
        if (hs_compile_lit_multi(texts.data(), literalFlags.data(), hsIds.data(), lengths.data(), unsigned(texts.size()),
                                 HS_MODE_STREAM, nullptr, &db, &error) == HS_SUCCESS) {
            p->m_literalDb = db;
            p->m_ids = literalIds;
        } else {
            hs_free_compile_error(error);
            ids.insert(ids.end(), literalIds.begin(), literalIds.end());  // the slow road for all
            std::sort(ids.begin(), ids.end());
        }
    }
    // An expression the compiler refuses goes to the ones named for every line, and the rest is
    // compiled again.
    while (!ids.empty()) {
        std::vector<const char *> texts;
        std::vector<unsigned> hsIds;
        std::vector<unsigned> ourFlags;
        for (int id : ids) {
            texts.push_back(expressions[size_t(id)].c_str());
            hsIds.push_back(unsigned(id));
            ourFlags.push_back(flags[size_t(id)]);
        }
        hs_database_t *db = nullptr;
        hs_compile_error_t *error = nullptr;
        if (hs_compile_multi(texts.data(), ourFlags.data(), hsIds.data(), unsigned(ids.size()), HS_MODE_STREAM, nullptr,
                             &db, &error) == HS_SUCCESS) {
            p->m_db = db;
            p->m_ids.insert(p->m_ids.end(), ids.begin(), ids.end());
            break;
        }
        const int bad = error ? error->expression : -1;
        hs_free_compile_error(error);
        if (bad < 0 || size_t(bad) >= ids.size()) {
            p->m_always.insert(p->m_always.end(), ids.begin(), ids.end());
            break;
        }
        p->m_always.push_back(ids[size_t(bad)]);
        ids.erase(ids.begin() + bad);
    }
    p->m_literals = p->m_literalDb ? literalIds.size() : 0;
    std::sort(p->m_ids.begin(), p->m_ids.end());
    std::sort(p->m_always.begin(), p->m_always.end());
    return p;
}

Prefilter::~Prefilter()
{
    for (hs_stream *s : {m_stream, m_literalStream})
        if (s)
            hs_close_stream(s, nullptr, nullptr, nullptr);
    hs_free_scratch(m_scratch);
    hs_free_database(m_db);
    hs_free_database(m_literalDb);
}

const std::vector<int> &Prefilter::Candidates(QStringView line)
{
    m_result.clear();
    m_found.clear();
    if (m_db || m_literalDb) {
        // One scratch space serves both databases.
        bool scratch = m_scratch != nullptr;
        if (!scratch) {
            scratch = (!m_db || hs_alloc_scratch(m_db, &m_scratch) == HS_SUCCESS)
                      && (!m_literalDb || hs_alloc_scratch(m_literalDb, &m_scratch) == HS_SUCCESS);
            if (!scratch) {
                hs_free_scratch(m_scratch);
                m_scratch = nullptr;
            }
        }
        if (!scratch) {
            m_found = m_ids;  // no scratch space: every expression stays a candidate
        } else {
            // UTF-8 of the line; a lone surrogate becomes U+FFFD, which can only make more candidates.
            const QByteArray utf8 = line.toUtf8();
            m_bytes.assign(utf8.constData(), size_t(utf8.size()));
            auto onMatch = [](unsigned id, unsigned long long, unsigned long long, unsigned, void *ctx) -> int {
                static_cast<Prefilter *>(ctx)->m_found.push_back(int(id));
                return 0;
            };
            // Each line is a stream of its own: Vectorscan 5.4's block mode misses some matches that end
            // where the data ends ("ow+|ar+gh" in "... you: ow"); its streams do not.
            for (auto [db, stream] : {std::pair{m_literalDb, &m_literalStream}, std::pair{m_db, &m_stream}}) {
                if (!db)
                    continue;
                if (!*stream && hs_open_stream(db, 0, stream) != HS_SUCCESS) {
                    *stream = nullptr;
                    m_found = m_ids;
                    break;
                }
                if (hs_scan_stream(*stream, m_bytes.data(), unsigned(m_bytes.size()), 0, m_scratch, onMatch, this) != HS_SUCCESS
                    || hs_reset_stream(*stream, 0, m_scratch, onMatch, this) != HS_SUCCESS) {
                    hs_close_stream(*stream, nullptr, nullptr, nullptr);
                    *stream = nullptr;
                    m_found = m_ids;
                    break;
                }
            }
        }
        std::sort(m_found.begin(), m_found.end());
    }
    std::merge(m_found.begin(), m_found.end(), m_always.begin(), m_always.end(), std::back_inserter(m_result));
    return m_result;
}

}
