#pragma once
#include <QString>
#include <QStringView>
#include <memory>
#include <string>
#include <vector>

struct hs_database;
struct hs_scratch;

namespace Patterns {

// Which of many expressions can match a line, found in one pass over it for all of them (Vectorscan,
// in its prefiltering mode: it may name an expression that does not match, never leave out one that
// does). An expression it cannot take (a back-reference, look-behind...) is named for every line.
// Built on any thread; used on one.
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

private:
    Prefilter() = default;
    hs_database *m_db = nullptr;
    hs_scratch *m_scratch = nullptr;
    std::vector<int> m_ids;     // database id -> source index
    std::vector<int> m_always;  // ascending
    std::vector<int> m_found;
    std::vector<int> m_result;
    std::string m_bytes;
};

}
