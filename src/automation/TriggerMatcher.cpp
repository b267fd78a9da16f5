#include "automation/TriggerMatcher.h"

#include <QHash>
#include <algorithm>

namespace Macros {

namespace {
// Cells (4 bytes each) for full rows: 8 MB at most, whatever the number of triggers.
constexpr size_t kRowCells = size_t(1) << 21;
// Up to this many edges a linear scan beats a binary search.
constexpr uint32_t kLinearEdges = 8;
}

TriggerMatcher::TriggerMatcher(const QList<TriggerEntry> &triggers)
{
    QHash<QString, int> textIds;
    textIds.reserve(triggers.size());
    std::vector<QString> texts;
    texts.reserve(size_t(triggers.size()));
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
    build(texts);
    for (const QString &t : texts) {
        const int c = t[0].unicode();
        if (&t == &texts.front())
            m_onlyStart = c;
        else if (c != m_onlyStart)
            m_onlyStart = -1;
    }
}

// The full transition on a character of class cls: the state's own edge, else that of its failure
// state, down to a state with a full row (the root has one).
inline uint32_t TriggerMatcher::step(uint32_t ref, uint16_t cls) const
{
    for (;;) {
        if (ref & kFullRow)
            return m_rows[(ref & kIndex) + cls];
        const uint32_t index = ref & kIndex;
        const State &st = m_states[index];
        const uint32_t kind = st.info & kKind;
        if (kind == kOne) {
            if (uint16_t(st.info) == cls) {
                if (st.info & kChildHasRow)
                    return m_states[index + 1].fail;
                return (index + 1) | (st.info & kChildHasOutput ? kHasOutput : 0);
            }
        } else if (kind == kMany) {
            const Edges many = m_many[st.info & kIndex];
            const uint16_t *edges = m_edgeClass.data() + many.first;
            const uint16_t *e = edges;
            if (many.count <= kLinearEdges) {
                while (e != edges + many.count && *e != cls)
                    ++e;
            } else {
                e = std::lower_bound(edges, edges + many.count, cls);
            }
            if (e != edges + many.count && *e == cls)
                return m_edgeTarget[many.first + uint32_t(e - edges)];
        }
        ref = st.fail;
    }
}

// One character on. A character no text holds needs no test of its own: no edge has its class, and
// every row sends it to the root, so nothing continues through it.
inline uint32_t TriggerMatcher::advance(uint32_t ref, uint16_t cls) const
{
    return ref & kFullRow ? m_rows[(ref & kIndex) + cls] : step(ref, cls);
}

inline void TriggerMatcher::collect(uint32_t ref)
{
    const uint32_t s = stateOf(ref & ~kHasOutput);
    for (uint32_t t = m_textAt[s] >= 0 ? s : m_dictLink[s]; t != 0; t = m_dictLink[t]) {
        const int id = m_textAt[t];
        if (m_seen[id] != m_lineNo) {
            m_seen[id] = m_lineNo;
            m_hits.push_back(id);
        }
    }
}

// With thousands of texts nearly every step reads memory outside the caches, and one after the other
// the reads wait on each other. So the line is cut in pieces scanned side by side, each from the root,
// and the reads of the pieces overlap. A piece's state is right once the true state is no deeper than
// the characters the piece has read; each piece but the first is then mended by carrying on the scan
// of the piece before it until the two agree (in game text, within a word or two). Only when a piece
// is too short for that is the rest of the line scanned again in one run. Returns the states written,
// or-ed together: without kHasOutput no text ends in the line.
uint32_t TriggerMatcher::scanSplit(const char16_t *text, size_t n)
{
    constexpr size_t k = kPieces;
    m_refs.resize(n);
    uint32_t *refs = m_refs.data();
    const uint16_t *classOf = m_class.data();
    const size_t piece = n / k;
    uint32_t all = 0;

    uint32_t ref[k];
    for (size_t j = 0; j < k; ++j)
        ref[j] = kFullRow;
    for (size_t i = 0; i < piece; ++i) {
#pragma GCC unroll 8
        for (size_t j = 0; j < k; ++j) {
            const size_t at = j * piece + i;
            refs[at] = ref[j] = advance(ref[j], classOf[text[at]]);
            all |= ref[j];
        }
    }
    for (size_t at = k * piece; at < n; ++at) {  // the last piece's few extra characters
        refs[at] = ref[k - 1] = advance(ref[k - 1], classOf[text[at]]);
        all |= ref[k - 1];
    }

    // Mending, side by side again: piece j carries on from the end state of piece j - 1, read before
    // any mending writes it, which is right once piece j - 1 is mended within itself.
    size_t at[k];
    size_t end[k];
    uint32_t open = 0;  // bit j: piece j still mending
    for (size_t j = 1; j < k; ++j) {
        ref[j] = refs[j * piece - 1];
        at[j] = j * piece;
        end[j] = j + 1 < k ? (j + 1) * piece : n;
        open |= 1u << j;
    }
    size_t unmended = k;  // the first piece that ran out before it agreed
    while (open) {
#pragma GCC unroll 8
        for (size_t j = 1; j < k; ++j) {
            if (!(open & (1u << j)))
                continue;
            const uint32_t next = advance(ref[j], classOf[text[at[j]]]);
            if (next == refs[at[j]]) {
                open &= ~(1u << j);
                continue;
            }
            refs[at[j]] = ref[j] = next;
            all |= next;
            if (++at[j] == end[j]) {
                open &= ~(1u << j);
                unmended = std::min(unmended, j);
            }
        }
    }
    // Pieces before the first unmended one are right, and so is that one's own scan: go on from its end.
    if (unmended + 1 < k) {
        uint32_t r = refs[end[unmended] - 1];
        for (size_t i = end[unmended]; i < n; ++i) {
            refs[i] = r = advance(r, classOf[text[i]]);
            all |= r;
        }
    }
    return all;
}

inline uint32_t TriggerMatcher::stateOf(uint32_t ref) const
{
    return ref & kFullRow ? m_rowOwner[(ref & kIndex) / m_classes] : ref & kIndex;
}

void TriggerMatcher::build(const std::vector<QString> &texts)
{
    if (texts.empty())
        return;

    // Classes in character order, so texts sorted by code unit are sorted by class too. Class 0 is
    // kept for the characters no text holds, unless the texts hold every code unit there is.
    m_class.assign(0x10000, 0);
    size_t used = 0;
    for (const QString &t : texts) {
        for (QChar c : t) {
            used += m_class[c.unicode()] == 0;
            m_class[c.unicode()] = 1;
        }
    }
    m_firstClass = used < m_class.size() ? 1 : 0;
    m_classes = m_firstClass;
    for (size_t c = 0; c < m_class.size(); ++c) {
        if (m_class[c])
            m_class[c] = uint16_t(m_classes++);
    }

    // The trie, built from the sorted texts: each text shares its common prefix with the one before,
    // a new child is always the last (largest) of its parent, and states come in depth-first order.
    std::vector<uint32_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    auto units = [&](uint32_t id) { return reinterpret_cast<const char16_t *>(texts[id].constData()); };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const char16_t *pa = units(a), *pb = units(b);
        return std::lexicographical_compare(pa, pa + texts[a].size(), pb, pb + texts[b].size());
    });
    struct Node {
        uint32_t firstChild = 0, lastChild = 0, nextSibling = 0;  // 0: none (the root is no child)
        uint16_t children = 0, cls = 0;
        uint8_t depth = 0;  // capped: only "one deep" matters
    };
    size_t characters = 1;
    for (const QString &t : texts)
        characters += size_t(t.size());
    std::vector<Node> trie(1);
    trie.reserve(characters);
    std::vector<uint32_t> path{0};
    const QString *previous = nullptr;
    for (uint32_t id : order) {
        const QString &t = texts[id];
        qsizetype common = 0;
        if (previous) {
            while (common < t.size() && common < previous->size() && t[common] == (*previous)[common])
                ++common;
        }
        path.resize(size_t(common) + 1);
        for (qsizetype j = common; j < t.size(); ++j) {
            const uint32_t parent = path.back();
            const uint32_t node = uint32_t(trie.size());
            trie.push_back(Node{});
            trie.back().cls = m_class[t[j].unicode()];
            trie.back().depth = uint8_t(std::min(trie[parent].depth + 1, 255));
            if (trie[parent].lastChild)
                trie[trie[parent].lastChild].nextSibling = node;
            else
                trie[parent].firstChild = node;
            trie[parent].lastChild = node;
            ++trie[parent].children;
            path.push_back(node);
        }
        m_textAt.resize(trie.size(), -1);
        m_textAt[path.back()] = int(id);
        previous = &t;
    }
    const uint32_t n = uint32_t(trie.size());
    m_textAt.resize(n, -1);

    // A list small enough gets full rows everywhere: one read a character. A larger one gets them
    // where the scan would otherwise search or fall back most: the root, the states one character
    // deep (where failures land) and every branching state, shallowest first, while the budget lasts.
    std::vector<uint32_t> bfs;
    bfs.reserve(n);
    bfs.push_back(0);
    for (size_t head = 0; head < bfs.size(); ++head) {
        for (uint32_t v = trie[bfs[head]].firstChild; v; v = trie[v].nextSibling)
            bfs.push_back(v);
    }
    const size_t k = m_classes;
    size_t cellsLeft = std::max(kRowCells, k);
    std::vector<uint32_t> refOf(n);  // per state: its reference
    for (uint32_t s = 0; s < n; ++s)
        refOf[s] = s;
    const bool everywhere = size_t(n) * k <= cellsLeft;
    for (uint32_t s : bfs) {
        if (cellsLeft < k)
            break;
        if (!everywhere && s != 0 && trie[s].depth != 1 && trie[s].children < 2)
            continue;
        cellsLeft -= k;
        refOf[s] = uint32_t(m_rowOwner.size() * k) | kFullRow;
        m_rowOwner.push_back(s);
    }
    m_rows.assign(m_rowOwner.size() * k, refOf[0]);
    m_states.assign(n, State{0, kLeaf});
    m_dictLink.assign(n, 0);
    std::vector<uint32_t> fail(n, 0);

    // Breadth first, so every failure state, and every state a transition from it reaches, is done
    // before the states that fail to it: the rows and references step() reads are final.
    for (uint32_t s : bfs) {
        const Node &node = trie[s];
        for (uint32_t c = node.firstChild; c; c = trie[c].nextSibling) {
            const uint32_t f = s == 0 ? 0 : stateOf(step(refOf[fail[s]], trie[c].cls));
            fail[c] = f;
            m_states[c].fail = refOf[f];
            m_dictLink[c] = m_textAt[f] >= 0 ? f : m_dictLink[f];
            if (m_textAt[c] >= 0 || m_dictLink[c] != 0)
                refOf[c] |= kHasOutput;
            if (refOf[c] & kFullRow)
                m_states[c] = State{refOf[c], kRowState};
        }
        if (refOf[s] & kFullRow) {
            uint32_t *row = m_rows.data() + (refOf[s] & kIndex);
            if (s != 0) {
                const uint32_t f = refOf[fail[s]];
                if (f & kFullRow)
                    std::copy_n(m_rows.data() + (f & kIndex), k, row);
                else {
                    for (size_t c = m_firstClass; c < k; ++c)
                        row[c] = step(f, uint16_t(c));
                }
            }
            for (uint32_t c = node.firstChild; c; c = trie[c].nextSibling)
                row[trie[c].cls] = refOf[c];
            continue;
        }
        State &st = m_states[s];
        Q_ASSERT(node.children == 0 || node.firstChild == s + 1);
        if (node.children == 1) {
            const uint32_t child = refOf[node.firstChild];
            st.info = kOne | trie[node.firstChild].cls | (child & kHasOutput ? kChildHasOutput : 0) |
                      (child & kFullRow ? kChildHasRow : 0);
        } else if (node.children > 1) {
            st.info = kMany | uint32_t(m_many.size());
            m_many.push_back(Edges{uint32_t(m_edgeClass.size()), node.children});
            for (uint32_t c = node.firstChild; c; c = trie[c].nextSibling) {
                m_edgeClass.push_back(trie[c].cls);
                m_edgeTarget.push_back(refOf[c]);
            }
        }
    }
    m_edgeClass.shrink_to_fit();
    m_edgeTarget.shrink_to_fit();
    m_many.shrink_to_fit();
    m_split = m_rows.size() * sizeof(uint32_t) + m_states.size() * sizeof(State) +
                  m_edgeTarget.size() * (sizeof(uint32_t) + sizeof(uint16_t)) >
              kSplitBytes;
}

size_t TriggerMatcher::MemoryUsage() const
{
    size_t bytes = sizeof(*this);
    for (const auto &e : m_entriesOfText)
        bytes += sizeof(e) + e.capacity() * sizeof(int);
    bytes += m_emptyEntries.capacity() * sizeof(int) + m_class.capacity() * sizeof(uint16_t) +
             m_states.capacity() * sizeof(State) + m_edgeClass.capacity() * sizeof(uint16_t) +
             m_many.capacity() * sizeof(Edges) +
             m_edgeTarget.capacity() * sizeof(uint32_t) +
             m_rowOwner.capacity() * sizeof(uint32_t) +
             m_textAt.capacity() * sizeof(int) + m_dictLink.capacity() * sizeof(uint32_t) +
             m_rows.capacity() * sizeof(uint32_t) + m_seen.capacity() * sizeof(uint32_t) +
             m_refs.capacity() * sizeof(uint32_t) + m_hits.capacity() * sizeof(int) +
             m_result.capacity() * sizeof(int);
    return bytes;
}

// The scan when every text starts with one character: at the root it jumps to that character's next
// place, so the characters that start no text are passed over by a fast search.
Q_NEVER_INLINE void TriggerMatcher::scanFromStarts(const char16_t *text, size_t n)
{
    const uint16_t *classOf = m_class.data();
    const QStringView whole(text, qsizetype(n));
    const QChar start = QChar(char16_t(m_onlyStart));
    uint32_t ref = kFullRow;
    for (size_t i = 0; i < n; ++i) {
        if (ref == kFullRow) {
            const qsizetype at = whole.indexOf(start, qsizetype(i));
            if (at < 0)
                break;
            i = size_t(at);
        }
        ref = advance(ref, classOf[text[i]]);
        if (ref & kHasOutput)
            collect(ref);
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

    if (!m_states.empty()) {
        const char16_t *text = reinterpret_cast<const char16_t *>(line.constData());
        const size_t n = size_t(line.size());
        if (n < kSplitFrom || !m_split) {
            const uint16_t *classOf = m_class.data();
            if (m_onlyStart >= 0) {
                scanFromStarts(text, n);
            } else {
                uint32_t ref = kFullRow;
                for (size_t i = 0; i < n; ++i) {
                    ref = advance(ref, classOf[text[i]]);
                    if (ref & kHasOutput)
                        collect(ref);
                }
            }
        } else if (scanSplit(text, n) & kHasOutput) {
            for (size_t i = 0; i < n; ++i) {
                if (m_refs[i] & kHasOutput)
                    collect(m_refs[i]);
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
