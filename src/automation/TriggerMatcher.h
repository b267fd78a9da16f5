#pragma once
#include "automation/MacroSet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

namespace Macros {

// Finds, in one pass over a line, every trigger entry whose text occurs in it (exact, case-sensitive
// substring). All trigger texts go into one Aho-Corasick automaton, flattened into a transition table
// over the characters the texts use, so a line costs two table reads per character however many
// triggers there are. An entry with an empty text occurs in every non-empty line.
class TriggerMatcher {
public:
    TriggerMatcher() = default;
    explicit TriggerMatcher(const QList<TriggerEntry> &triggers);

    // Indices of the matching entries, ascending, each once.
    const std::vector<int> &Match(const QString &line);

private:
    static constexpr uint32_t kHasOutput = 0x80000000u;

    int classOf(char16_t c) const
    {
        if (c < 256)
            return m_lowClass[c];
        return m_highClass.value(c, 0);
    }
    void buildTable(const std::vector<QString> &texts);

    // Distinct texts; each lists the entries that hold it.
    std::vector<std::vector<int>> m_entriesOfText;
    std::vector<int> m_emptyEntries;

    // The automaton: row s, column class -> next state, kHasOutput set when a text ends there.
    int m_classes = 1;
    uint16_t m_lowClass[256] = {};
    QHash<char16_t, uint16_t> m_highClass;
    std::vector<uint32_t> m_next;
    std::vector<int> m_textAt;    // text ending exactly at a state, or -1
    std::vector<int> m_dictLink;  // nearest shorter suffix state where a text ends, or 0

    // Too many states times characters for a table: plain searches, one per text.
    bool m_plain = false;
    std::vector<QString> m_texts;

    std::vector<uint32_t> m_seen;  // per text: the line number it last matched in
    uint32_t m_lineNo = 0;
    std::vector<int> m_hits;
    std::vector<int> m_result;
};

}
