#pragma once
#include "app/MacroSet.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

namespace Macros {

// Finds, in one pass over a line (cut in pieces scanned side by side once the automaton outgrows the
// caches), every trigger entry whose text occurs in it (exact, case-sensitive
// substring over UTF-16 code units). All trigger texts go into one Aho-Corasick automaton. The states
// where texts branch (the root, the first characters, the ends of shared words) get full transition
// rows over the characters the texts use, so the scan takes one read there; every other state keeps
// only its own edges, sorted, and a failure link. A trie has fewer branching states than texts, and
// the rows have a cell budget besides, so the automaton stays compact at any size and a line's cost
// does not grow with the number of triggers. An entry with an empty text occurs in every non-empty line.
// Only entries of the kind Text take part.
class TriggerMatcher {
public:
    TriggerMatcher() = default;
    explicit TriggerMatcher(const QList<TriggerEntry> &triggers);

    // Indices of the matching entries, ascending, each once.
    const std::vector<int> &Match(const QString &line);

    // Bytes held by the automaton and its bookkeeping.
    size_t MemoryUsage() const;

private:
    // A reference to a state, as rows, edges and failure links hold it: with a full row, the row's
    // first cell; otherwise the state's number. So moving between states with rows reads nothing but
    // rows, and the scan tests one bit to know whether a text ends there.
    static constexpr uint32_t kHasOutput = 0x80000000u;
    static constexpr uint32_t kFullRow = 0x40000000u;
    static constexpr uint32_t kIndex = 0x3FFFFFFFu;  // a gigabyte of trigger text would be needed to overflow it

    // Eight bytes a state, so that more of the tails of texts stay in the caches. A state's first
    // child is always the next state (the trie is numbered depth first), so one child needs only its
    // class. A state with a row keeps its reference in place of the failure link, for the parent that
    // reaches it that way.
    struct State {
        uint32_t fail;  // reference; for a state with a row, its own reference
        uint32_t info;  // kind, and for one child its class and flags, for more the index of its edges
    };
    static constexpr uint32_t kKind = 0xC0000000u;
    static constexpr uint32_t kLeaf = 0;
    static constexpr uint32_t kOne = 0x40000000u;
    static constexpr uint32_t kMany = 0x80000000u;
    static constexpr uint32_t kRowState = 0xC0000000u;
    static constexpr uint32_t kChildHasOutput = 0x10000u;  // with kOne
    static constexpr uint32_t kChildHasRow = 0x20000u;     // with kOne
    struct Edges {
        uint32_t first, count;
    };

    static constexpr size_t kPieces = 4;
    // Lines this long are scanned in kPieces pieces side by side, once the automaton is too large for
    // the caches to hold.
    static constexpr size_t kSplitFrom = 48;
    static constexpr size_t kSplitBytes = size_t(1) << 20;

    uint32_t step(uint32_t ref, uint16_t cls) const;
    uint32_t advance(uint32_t ref, uint16_t cls) const;
    void collect(uint32_t ref);
    uint32_t scanSplit(const char16_t *text, size_t n);
    void scanFromStarts(const char16_t *text, size_t n);
    uint32_t stateOf(uint32_t ref) const;
    void build(const QList<TriggerEntry> &triggers);

    // Distinct texts, numbered in sorted order; text i is held by the entries
    // m_entries[m_textFirst[i] .. m_textFirst[i + 1]).
    std::vector<uint32_t> m_textFirst;
    std::vector<int> m_entries;
    std::vector<int> m_emptyEntries;

    // Character -> class; 0 for characters no text uses. Classes follow character order.
    std::vector<uint16_t> m_class;
    uint32_t m_classes = 1;
    uint16_t m_firstClass = 1;  // 0 when the texts use every code unit and no class is left over
    int m_onlyStart = -1;  // the one character every text starts with, or -1

    // States are numbered depth first, so a run of single children (the tail of a text) lies
    // together in memory.
    std::vector<State> m_states;
    std::vector<Edges> m_many;          // per state without a row and with several children
    std::vector<uint16_t> m_edgeClass;  // edges of states without a row and with several children,
    std::vector<uint32_t> m_edgeTarget; // sorted by class
    std::vector<uint32_t> m_rows;       // full rows, m_classes cells each
    std::vector<uint32_t> m_rowOwner;   // per row: its state
    std::vector<int> m_textAt;          // text ending exactly at a state, or -1
    std::vector<uint32_t> m_dictLink;   // nearest shorter suffix state where a text ends, or 0

    std::vector<uint32_t> m_seen;  // per text: the line number it last matched in
    uint32_t m_lineNo = 0;
    bool m_split = false;
    std::vector<uint32_t> m_refs;  // per character of the line: the state after it
    std::vector<int> m_hits;
    std::vector<int> m_result;
};

}
