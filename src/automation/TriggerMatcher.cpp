#include "automation/TriggerMatcher.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace Macros {

namespace {
// Cells (4 bytes each) for full rows: 8 MB at most, whatever the number of triggers.
constexpr size_t kRowCells = size_t(1) << 21;
// Up to this many edges a linear scan beats a binary search.
constexpr uint32_t kLinearEdges = 8;
}

TriggerMatcher::TriggerMatcher(const QList<TriggerEntry> &triggers)
{
    build(triggers);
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

void TriggerMatcher::build(const QList<TriggerEntry> &triggers)
{
    // Classes in character order, so texts sorted by code unit are sorted by class too. Class 0 is
    // kept for the characters no text holds, unless the texts hold every code unit there is.
    struct Text {
        uint64_t key;  // the first characters' classes, packed, first in the high bits
        const char16_t *units;
        uint32_t size;
        uint32_t entry;
    };
    std::vector<Text> sorted;
    sorted.reserve(size_t(triggers.size()));
    m_class.assign(0x10000, 0);
    size_t used = 0;
    size_t characters = 1;
    for (qsizetype i = 0; i < triggers.size(); ++i) {
        if (triggers[i].Options.Kind != PatternKind::Text)
            continue;  // matched as a pattern, not here
        const QString &t = triggers[i].Trigger;
        if (t.isEmpty()) {
            m_emptyEntries.push_back(int(i));
            continue;
        }
        const char16_t *units = reinterpret_cast<const char16_t *>(t.constData());
        for (qsizetype j = 0; j < t.size(); ++j) {
            used += m_class[units[j]] == 0;
            m_class[units[j]] = 1;
        }
        characters += size_t(t.size());
        sorted.push_back(Text{0, units, uint32_t(t.size()), uint32_t(i)});
    }
    if (sorted.empty())
        return;
    m_firstClass = used < m_class.size() ? 1 : 0;
    m_classes = m_firstClass;
    for (size_t c = 0; c < m_class.size(); ++c) {
        if (m_class[c])
            m_class[c] = uint16_t(m_classes++);
    }

    // Sorted by a key of as many leading classes as fit in 64 bits (each one up, so that a shorter
    // text sorts before its extensions), and only on a tie by the rest of the text: few comparisons
    // then read the texts themselves, which lie all over the heap. Equal texts end up side by side,
    // in entry order.
    const uint32_t top = m_classes - m_firstClass;  // the largest class, counted from one
    const unsigned bits = unsigned(std::bit_width(top));
    const uint32_t perKey = 64 / bits;
    for (Text &t : sorted) {
        uint64_t key = 0;
        const uint32_t m = std::min(t.size, perKey);
        for (uint32_t j = 0; j < m; ++j)
            key |= uint64_t(m_class[t.units[j]] + 1 - m_firstClass) << (64 - bits * (j + 1));
        t.key = key;
    }
    std::sort(sorted.begin(), sorted.end(), [perKey](const Text &a, const Text &b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.size > perKey && b.size > perKey) {
            const char16_t *pa = a.units + perKey, *pb = b.units + perKey;
            const auto [ea, eb] = std::mismatch(pa, a.units + a.size, pb, b.units + b.size);
            if (ea != a.units + a.size && eb != b.units + b.size)
                return *ea < *eb;
        }
        if (a.size != b.size)
            return a.size < b.size;
        return a.entry < b.entry;
    });

    // Texts are numbered in sorted order. The trie is built from them in that order: each text shares
    // its common prefix with the one before, a new child is always the last (largest) of its parent,
    // and states come in depth-first order.
    std::unique_ptr<uint16_t[]> clsOf(new uint16_t[characters]);
    std::unique_ptr<uint32_t[]> childrenOf(new uint32_t[characters]);
    std::unique_ptr<uint32_t[]> depthOf(new uint32_t[characters]);
    std::vector<uint32_t> endOf;  // per text: its state
    endOf.reserve(sorted.size());
    clsOf[0] = 0;
    childrenOf[0] = 0;
    depthOf[0] = 0;
    uint32_t n = 1;
    uint32_t maxDepth = 0;
    std::vector<uint32_t> path{0};
    m_textFirst.reserve(sorted.size() + 1);
    m_entries.reserve(sorted.size());
    const Text *previous = nullptr;
    for (const Text &t : sorted) {
        uint32_t common = 0;
        if (previous) {
            const uint32_t m = std::min(t.size, previous->size);
            while (common < m && t.units[common] == previous->units[common])
                ++common;
            if (common == t.size && t.size == previous->size) {  // the same text again
                m_entries.push_back(int(t.entry));
                continue;
            }
        }
        path.resize(size_t(common) + 1);
        for (uint32_t j = common; j < t.size; ++j) {
            const uint32_t node = n++;
            clsOf[node] = m_class[t.units[j]];
            childrenOf[node] = 0;
            depthOf[node] = j + 1;
            ++childrenOf[path.back()];
            path.push_back(node);
        }
        maxDepth = std::max(maxDepth, t.size);
        endOf.push_back(path.back());
        m_textFirst.push_back(uint32_t(m_entries.size()));
        m_entries.push_back(int(t.entry));
        previous = &t;
    }
    m_textFirst.push_back(uint32_t(m_entries.size()));
    m_seen.assign(m_textFirst.size() - 1, 0);
    m_textAt.assign(n, -1);
    for (size_t id = 0; id < endOf.size(); ++id)
        m_textAt[endOf[id]] = int(id);
    m_onlyStart = sorted.front().units[0] == sorted.back().units[0] ? int(sorted.front().units[0]) : -1;

    // Breadth-first order is depth-first order sorted (stably) by depth, and a state's children
    // follow its predecessor's children there.
    std::vector<uint32_t> bfs(n);
    {
        std::vector<uint32_t> at(size_t(maxDepth) + 2, 0);
        for (uint32_t s = 0; s < n; ++s)
            ++at[depthOf[s] + 1];
        for (size_t d = 1; d < at.size(); ++d)
            at[d] += at[d - 1];
        for (uint32_t s = 0; s < n; ++s)
            bfs[at[depthOf[s]]++] = s;
    }

    // A list small enough gets full rows everywhere: one read a character. A larger one gets them
    // where the scan would otherwise search or fall back most: the root, the states one character
    // deep (where failures land) and every branching state, shallowest first, while the budget lasts.
    const size_t k = m_classes;
    size_t cellsLeft = std::max(kRowCells, k);
    if (size_t(n) * k <= cellsLeft) {
        m_rowOwner = bfs;
    } else {
        // The candidates in depth-first order, sorted by depth: breadth-first order among them.
        std::vector<uint64_t> candidates;
        for (uint32_t s = 0; s < n; ++s) {
            if (s == 0 || depthOf[s] == 1 || childrenOf[s] >= 2)
                candidates.push_back(uint64_t(depthOf[s]) << 32 | s);
        }
        std::sort(candidates.begin(), candidates.end());
        const size_t rows = std::min(candidates.size(), cellsLeft / k);
        m_rowOwner.resize(rows);
        for (size_t r = 0; r < rows; ++r)
            m_rowOwner[r] = uint32_t(candidates[r]);
    }
    // Per state: its reference. It takes the place of the depths, done with now (memory fresh from the
    // system costs a fault a page).
    uint32_t *refOf = depthOf.get();
    for (uint32_t s = 0; s < n; ++s)
        refOf[s] = s;
    for (size_t r = 0; r < m_rowOwner.size(); ++r)
        refOf[m_rowOwner[r]] = uint32_t(r * k) | kFullRow;
    m_rows.assign(m_rowOwner.size() * k, refOf[0]);
    m_states.assign(n, State{0, kLeaf});
    m_dictLink.assign(n, 0);
    // Per place in breadth-first order: the reference of the state's failure state.
    std::unique_ptr<uint32_t[]> failAt(new uint32_t[n]);
    failAt[0] = refOf[0];

    // Breadth first, so every failure state, and every state a transition from it reaches, is done
    // before the states that fail to it: the rows and references step() reads are final.
    size_t firstChild = 1;  // where the children of the state at bfs[h] start in bfs
    for (size_t h = 0; h < n; ++h) {
        const uint32_t s = bfs[h];
        const uint32_t children = childrenOf[s];
        const size_t childrenBegin = firstChild, childrenEnd = firstChild + children;
        firstChild = childrenEnd;
        for (size_t i = childrenBegin; i < childrenEnd; ++i) {
            const uint32_t c = bfs[i];
            const uint32_t f = s == 0 ? refOf[0] : step(failAt[h], clsOf[c]);
            failAt[i] = f;
            m_states[c].fail = f;
            uint32_t link = 0;
            if (f & kHasOutput) {
                const uint32_t fs = stateOf(f);
                link = m_textAt[fs] >= 0 ? fs : m_dictLink[fs];
                m_dictLink[c] = link;
            }
            if (m_textAt[c] >= 0 || link != 0)
                refOf[c] |= kHasOutput;
            if (refOf[c] & kFullRow)
                m_states[c] = State{refOf[c], kRowState};
        }
        if (refOf[s] & kFullRow) {
            uint32_t *row = m_rows.data() + (refOf[s] & kIndex);
            if (s != 0) {
                const uint32_t f = failAt[h];
                if (f & kFullRow)
                    std::copy_n(m_rows.data() + (f & kIndex), k, row);
                else {
                    for (size_t c = m_firstClass; c < k; ++c)
                        row[c] = step(f, uint16_t(c));
                }
            }
            for (size_t i = childrenBegin; i < childrenEnd; ++i)
                row[clsOf[bfs[i]]] = refOf[bfs[i]];
            continue;
        }
        State &st = m_states[s];
        Q_ASSERT(children == 0 || bfs[childrenBegin] == s + 1);
        if (children == 1) {
            const uint32_t child = refOf[s + 1];
            st.info = kOne | clsOf[s + 1] | (child & kHasOutput ? kChildHasOutput : 0) |
                      (child & kFullRow ? kChildHasRow : 0);
        } else if (children > 1) {
            st.info = kMany | uint32_t(m_many.size());
            m_many.push_back(Edges{uint32_t(m_edgeClass.size()), children});
            for (size_t i = childrenBegin; i < childrenEnd; ++i) {
                m_edgeClass.push_back(clsOf[bfs[i]]);
                m_edgeTarget.push_back(refOf[bfs[i]]);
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
    bytes += m_textFirst.capacity() * sizeof(uint32_t) + m_entries.capacity() * sizeof(int) +
             m_emptyEntries.capacity() * sizeof(int) + m_class.capacity() * sizeof(uint16_t) +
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
        m_result.insert(m_result.end(), m_entries.begin() + m_textFirst[id], m_entries.begin() + m_textFirst[id + 1]);
    if (m_result.size() > 1)
        std::sort(m_result.begin(), m_result.end());
    return m_result;
}

}
