#pragma once
#include <QString>
#include <QStringView>
#include <memory>
#include <string>
#include <vector>

struct hs_database;
struct hs_scratch;
struct hs_stream;

namespace Patterns {

// Which of many expressions can match a line, found in one pass over it for all of them (Vectorscan,
// in its prefiltering mode: it may name an expression that does not match, never leave out one that
// does). An expression that holds a plain text every match must contain is looked for by that text;
// the others by Vectorscan's reading of the whole expression. An expression it cannot take (a
// back-reference, look-behind...) is named for every line. Built on any thread; used on one.
class Prefilter {
public:
    struct Source {
        QString Expression;  // PCRE2 syntax, as the entry is matched
        bool MatchCase = true;
    };
    static std::shared_ptr<Prefilter> Build(const std::vector<Source> &sources);
    ~Prefilter();
    Prefilter(const Prefilter &) = delete;
    Prefilter &operator=(const Prefilter &) = delete;

    // The indices of the sources that may match the line, ascending.
    const std::vector<int> &Candidates(QStringView line);
    // Sources named for every line.
    size_t Always() const { return m_always.size(); }
    // Sources looked for by a plain text of theirs.
    size_t Literals() const { return m_literals; }
    // The longest plain text (UTF-8) that every match of the expression holds, as the scanner finds
    // it; empty when it cannot tell.
    static std::string RequiredText(const QString &expression, bool matchCase);

private:
    Prefilter() = default;
    hs_database *m_db = nullptr;         // whole expressions, prefiltering
    hs_database *m_literalDb = nullptr;  // their required texts
    hs_scratch *m_scratch = nullptr;
    hs_stream *m_stream = nullptr;  // one line at a time, reset after each
    hs_stream *m_literalStream = nullptr;
    size_t m_literals = 0;
    std::vector<int> m_ids;     // the sources in either database, ascending (ids are source indices)
    std::vector<int> m_always;  // ascending
    std::vector<int> m_found;
    std::vector<int> m_result;
    std::string m_bytes;
};

}
