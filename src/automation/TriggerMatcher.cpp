#include "automation/TriggerMatcher.h"

#include <algorithm>
#include <deque>

namespace Macros {

namespace {
// Beyond this many table cells (4 bytes each) the automaton would cost more memory than it saves.
constexpr size_t kMaxCells = size_t(1) << 21;
}

TriggerMatcher::TriggerMatcher(const QList<TriggerEntry> &triggers)
{
    QHash<QString, int> textIds;
    std::vector<QString> texts;
    for (qsizetype i = 0; i < triggers.size(); ++i) {
        const QString &t = triggers[i].Trigger;
        if (t.isEmpty()) {
            m_emptyEntries.push_back(int(i));
            continue;
        }
        auto it = textIds.constFind(t);
        if (it == textIds.cend()) {
            it = textIds.insert(t, int(texts.size()));
            texts.push_back(t);
            m_entriesOfText.emplace_back();
        }
        m_entriesOfText[*it].push_back(int(i));
    }
    m_seen.assign(texts.size(), 0);
    buildTable(texts);
}

void TriggerMatcher::buildTable(const std::vector<QString> &texts)
{
    size_t totalLength = 0;
    for (const QString &t : texts) {
        totalLength += size_t(t.size());
        for (QChar qc : t) {
            const char16_t c = qc.unicode();
            if (classOf(c) != 0)
                continue;
            if (c < 256)
                m_lowClass[c] = uint16_t(m_classes);
            else
                m_highClass.insert(c, uint16_t(m_classes));
            ++m_classes;
        }
    }
    const size_t maxStates = totalLength + 1;
    if (maxStates * size_t(m_classes) > kMaxCells || m_classes > 0xFFFF) {  // kMaxCells < 2^31
        m_plain = true;
        m_texts = texts;
        return;
    }

    // The trie; a missing edge is kMissing until the failure links fill it in.
    constexpr uint32_t kMissing = 0x7FFFFFFFu;
    const size_t k = size_t(m_classes);
    m_next.assign(k, kMissing);
    m_textAt.assign(1, -1);
    for (size_t id = 0; id < texts.size(); ++id) {
        size_t s = 0;
        for (QChar qc : texts[id]) {
            uint32_t &edge = m_next[s * k + size_t(classOf(qc.unicode()))];
            if (edge == kMissing) {
                edge = uint32_t(m_textAt.size());
                m_textAt.push_back(-1);
                m_next.resize(m_next.size() + k, kMissing);
            }
            s = m_next[s * k + size_t(classOf(qc.unicode()))];
        }
        m_textAt[s] = int(id);
    }

    // Breadth first: every state's failure state is shallower, so its row is already complete.
    const size_t states = m_textAt.size();
    std::vector<uint32_t> fail(states, 0);
    m_dictLink.assign(states, 0);
    std::deque<uint32_t> queue;
    for (size_t c = 0; c < k; ++c) {
        uint32_t &edge = m_next[c];
        if (edge == kMissing)
            edge = 0;
        else
            queue.push_back(edge);
    }
    while (!queue.empty()) {
        const uint32_t s = queue.front();
        queue.pop_front();
        const uint32_t f = fail[s];
        m_dictLink[s] = m_textAt[f] >= 0 ? int(f) : m_dictLink[f];
        for (size_t c = 0; c < k; ++c) {
            uint32_t &edge = m_next[s * k + c];
            const uint32_t viaFail = m_next[f * k + c];
            if (edge == kMissing) {
                edge = viaFail;
            } else {
                fail[edge] = viaFail;
                queue.push_back(edge);
            }
        }
    }
    // Edges hold the start of the target's row, so the scan adds instead of multiplying, and a bit
    // that marks targets where some text ends, so the scan tests one bit.
    for (uint32_t &edge : m_next) {
        const bool output = m_textAt[edge] >= 0 || m_dictLink[edge] != 0;
        edge = uint32_t(edge * k) | (output ? kHasOutput : 0);
    }
}

const std::vector<int> &TriggerMatcher::Match(const QString &line)
{
    m_result.clear();
    if (line.isEmpty())
        return m_result;
    m_hits.clear();
    if (++m_lineNo == 0) {  // wrapped: forget the old line numbers
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_lineNo = 1;
    }

    if (m_plain) {
        for (size_t id = 0; id < m_texts.size(); ++id) {
            if (line.contains(m_texts[id], Qt::CaseSensitive))
                m_hits.push_back(int(id));
        }
    } else if (!m_entriesOfText.empty()) {
        const size_t k = size_t(m_classes);
        const uint32_t *next = m_next.data();
        const char16_t *p = reinterpret_cast<const char16_t *>(line.constData());
        const char16_t *end = p + line.size();
        uint32_t row = 0;
        for (; p != end; ++p) {
            row = next[row + uint32_t(classOf(*p))];
            if (!(row & kHasOutput))
                continue;
            row &= ~kHasOutput;
            const size_t s = row / k;
            for (int t = m_textAt[s] >= 0 ? int(s) : m_dictLink[s]; t != 0; t = m_dictLink[t]) {
                const int id = m_textAt[t];
                if (m_seen[id] != m_lineNo) {
                    m_seen[id] = m_lineNo;
                    m_hits.push_back(id);
                }
            }
        }
    }

    m_result = m_emptyEntries;
    for (int id : m_hits)
        m_result.insert(m_result.end(), m_entriesOfText[id].begin(), m_entriesOfText[id].end());
    if (m_result.size() > 1)
        std::sort(m_result.begin(), m_result.end());
    return m_result;
}

}
