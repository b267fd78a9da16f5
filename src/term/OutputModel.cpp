/*
 * Keeps output as one string, with spans that say from which position on a format holds, and a
 * table of the formats the spans point into. Append finds or adds the format, starts a span if it
 * differs from the last one, then adds the text; KeepLast trims the front and now and then drops
 * unused formats. Positions are absolute: they count from m_start and go on rising through
 * trimming and clearing. Spans lie in chunks that copies of the model share, so a chunk is copied
 * before it is written to. Format numbers hold only as long as the table id stays the same.
 */
#include "term/OutputModel.h"

namespace {
constexpr size_t kSmallTable = 16;

}

// The font name is the same text at every call: its hash is made once.
size_t OutputModel::formatKey(quint32 colour, const OutputStyle &style, const QString &fontName, double fontSize)
{
    // Comparing the buffer's address is enough: m_hashedFont shares that buffer, so it can't be
    // freed and reused for another name meanwhile.
    if (fontName.constData() != m_hashedFont.constData() || fontName.size() != m_hashedFont.size()) {
        m_hashedFont = fontName;
        m_fontHash = qHash(fontName);
    }
    const size_t link = style.Link.isEmpty() ? 0 : qHash(style.Link);
    return qHashMulti(m_fontHash, colour, style.Background, style.Attributes, link, fontSize);
}

void OutputModel::indexFormat(size_t key, int format)
{
    // At most half the slots are filled, so a probe always meets a free one and ends. With 64
    // slots the 33rd entry makes 66 > 64 and the table grows to 128. Sizes must stay powers of
    // two, since the mask stands in for a modulo.
    if ((m_slotsUsed + 1) * 2 > m_slots.size()) {
        // Grown from the slots themselves: their keys are at hand, no format is hashed again.
        std::vector<Slot> old(std::max<size_t>(64, m_slots.size() * 2), Slot{0, -1});
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.Format < 0)
                continue;
            size_t i = slot.Key & mask;
            while (m_slots[i].Format >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = key & mask;
    while (m_slots[i].Format >= 0)
        i = (i + 1) & mask;
    m_slots[i] = {quint32(key), format};
    ++m_slotsUsed;
}

void OutputModel::rebuildIndex()
{
    m_slots.clear();
    m_slotsUsed = 0;
    if (m_formats.size() <= kSmallTable) {
        m_slots.shrink_to_fit();
        return;
    }
    size_t size = 64;
    // Starts at most a quarter full, so that new formats don't force growth at once: 17 formats
    // need 68, which gives 128 slots.
    while (size < 4 * m_formats.size())
        size *= 2;
    m_slots.assign(size, Slot{0, -1});
    const size_t mask = size - 1;
    // In the table's order: of formats alike, the first is the one found.
    for (size_t f = 0; f < m_formats.size(); ++f) {
        const OutputFormat &format = m_formats[f];
        const size_t key = formatKey(format.Colour, format.Style, format.FontName, format.FontSize);
        size_t i = key & mask;
        while (m_slots[i].Format >= 0)
            i = (i + 1) & mask;
        m_slots[i] = {quint32(key), int(f)};
        ++m_slotsUsed;
    }
}

int OutputModel::formatIndex(quint32 colour, const OutputStyle &style, const QString &fontName, double fontSize)
{
    auto same = [&](const OutputFormat &f) { return f.Colour == colour && f.FontSize == fontSize
            && ((f.FontName.size() == fontName.size() && f.FontName.constData() == fontName.constData())
                || f.FontName == fontName) && f.Style == style; };
    if (m_lastFormat >= 0 && same(m_formats[size_t(m_lastFormat)]))
        return m_lastFormat;
    // The top six bits of the mixed value pick one of 64 entries. Two formats may fall on the same
    // entry; the full comparison below then fails and the entry is overwritten, which costs a
    // lookup but gives no wrong format.
    int &recent = m_recent[(colour * 0x9E3779B1u ^ style.Background * 0x85EBCA77u ^ style.Attributes * 0xC2B2AE3Du) >> 26];
    if (recent >= 0 && size_t(recent) < m_formats.size() && same(m_formats[size_t(recent)]))
        return m_lastFormat = recent;
    recent = lookUpFormat(colour, style, fontName, fontSize);
    return m_lastFormat = recent;
}

int OutputModel::lookUpFormat(quint32 colour, const OutputStyle &style, const QString &fontName, double fontSize)
{
    auto same = [&](const OutputFormat &f) { return f.Colour == colour && f.FontSize == fontSize
            && ((f.FontName.size() == fontName.size() && f.FontName.constData() == fontName.constData())
                || f.FontName == fontName) && f.Style == style; };
    // A session sees a few colours in a few fonts: the table mostly stays small. Today's colours can
    // make it large, and then it is looked up by a hash.
    if (m_formats.size() <= kSmallTable) {
        for (size_t i = 0; i < m_formats.size(); ++i)
            if (same(m_formats[i]))
                return m_lastFormat = int(i);
    } else {
        if (m_slots.empty())
            rebuildIndex();
        const size_t key = formatKey(colour, style, fontName, fontSize);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = key & mask; m_slots[i].Format >= 0; i = (i + 1) & mask)
            if (m_slots[i].Key == quint32(key) && same(m_formats[size_t(m_slots[i].Format)]))
                return m_lastFormat = m_slots[i].Format;
        // A full table takes no more formats: the text gets the format used last instead of a new
        // one.
        if (m_formats.size() >= size_t(kMaxFormats) && m_lastFormat >= 0)
            return m_lastFormat;
        m_formats.push_back(OutputFormat{colour, fontName, fontSize, style});
        indexFormat(key, int(m_formats.size() - 1));
        return m_lastFormat = int(m_formats.size() - 1);
    }
    m_formats.push_back(OutputFormat{colour, fontName, fontSize, style});
    // The 17th format is where the linear search ends; the index is built here with the new format
    // already in it.
    if (m_formats.size() == kSmallTable + 1)
        rebuildIndex();
    return m_lastFormat = int(m_formats.size() - 1);
}

void OutputModel::SetFontSize(double fontSize)
{
    // Formats that differed only in size become alike; the first of them is the one found from now on.
    for (OutputFormat &f : m_formats)
        f.FontSize = fontSize;
    rebuildIndex();
    // The formats keep their numbers, so spans stay valid, but a remembered entry could name a
    // later one of formats now alike.
    m_recent.fill(-1);
    m_tableId = newTableId();  // what was made from the old formats no longer matches them
}

void OutputModel::Append(QStringView text, quint32 colour, const OutputStyle &style, const QString &fontName, double fontSize)
{
    if (text.isEmpty())
        return;
    const int f = formatIndex(colour, style, fontName, fontSize);
    // The span goes in before the text, while End() is still the position where the new text
    // begins.
    if (m_chunks.empty() || m_chunks.back()->back().Format != f)
        pushSpan(Span{End(), f});
    m_text.append(text);
    if (m_countLines)
        m_lineEnds += text.count(u'\n');
}

// The marks' offsets count from the start of text and must ascend, and their formats must be
// numbers of the current table. With base 100, last format 2 and marks 0:2, 5:2, 9:3, one span is
// added, at 109. An empty model needs a mark at 0, since KeepLast reads the first chunk unchecked.
void OutputModel::AppendMarked(QStringView text, const std::vector<Mark> &marks)
{
    if (text.isEmpty())
        return;
    const qint64 base = End();
    int last = m_chunks.empty() ? -1 : m_chunks.back()->back().Format;
    Chunk *own = nullptr;  // the last chunk, once pushSpan has made sure no copy shares it
    for (const Mark &m : marks) {
        if (m.Format == last)
            continue;
        last = m.Format;
        if (own && own->size() < kChunkSpans) {
            own->push_back(Span{base + m.At, m.Format});
        } else {
            pushSpan(Span{base + m.At, m.Format});
            own = m_chunks.back().get();
        }
    }
    m_text.append(text);
    if (m_countLines)
        m_lineEnds += text.count(u'\n');
}

void OutputModel::pushSpan(Span span)
{
    if (m_chunks.empty() || m_chunks.back()->size() >= kChunkSpans) {
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(kChunkSpans);
        m_chunks.push_back(std::move(chunk));
    } else if (m_chunks.back().use_count() > 1) {
        auto own = std::make_shared<Chunk>(*m_chunks.back());  // a copy of the model shares it
        own->reserve(kChunkSpans);
        m_chunks.back() = std::move(own);
    }
    m_chunks.back()->push_back(span);
}

void OutputModel::KeepLast(qsizetype keep)
{
    const qsizetype drop = m_text.size() - qMax<qsizetype>(keep, 0);
    if (drop <= 0)
        return;
    if (m_countLines)
        m_lineEnds -= QStringView(m_text).first(drop).count(u'\n');
    m_text.remove(0, drop);
    m_start += drop;
    // Spans wholly before the start go; the first one left may start before it.
    for (;;) {
        const Chunk &first = *m_chunks.front();
        const bool inFirst = m_skip + 1 < first.size();
        if (!inFirst && m_chunks.size() < 2)
            break;
        // With spans at 0, 40 and 90 and a new start of 50, the first goes and the one at 40
        // stays, as it covers 50. Moving m_skip leaves the chunk itself untouched, so a shared one
        // needs no copy. The last span is never dropped.
        const Span &second = inFirst ? first[m_skip + 1] : m_chunks[1]->front();
        if (second.Start > m_start)
            break;
        if (++m_skip == first.size()) {
            m_chunks.pop_front();
            m_skip = 0;
        }
    }
    if (m_formats.size() >= m_compactAt) {
        dropUnusedFormats();
        m_compactAt = std::max(kCompactMin, 2 * m_formats.size());
    }
}

quint64 OutputModel::newTableId()
{
    // One counter serves all models, so two tables made separately never have the same id.
    static quint64 next = 0;
    return ++next;
}

// Formats no span uses any more go, and the spans are renumbered, so a long session of changing
// colours keeps a table the size of what it shows. Chunks a copy shares are copied first.
void OutputModel::dropUnusedFormats()
{
    std::vector<int> remap(m_formats.size(), -1);
    std::vector<OutputFormat> kept;
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        const Chunk &chunk = *m_chunks[c];
        for (size_t i = c == 0 ? m_skip : 0; i < chunk.size(); ++i) {
            int &to = remap[size_t(chunk[i].Format)];
            if (to < 0) {
                to = int(kept.size());
                kept.push_back(std::move(m_formats[size_t(chunk[i].Format)]));
            }
        }
    }
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        if (m_chunks[c].use_count() > 1) {
            auto own = std::make_shared<Chunk>(*m_chunks[c]);
            own->reserve(kChunkSpans);
            m_chunks[c] = std::move(own);
        }
        Chunk &chunk = *m_chunks[c];
        // Spans before m_skip are dead and their formats may be gone, with -1 in remap; they get 0
        // as a filler.
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i].Format = (c == 0 && i < m_skip) ? 0 : remap[size_t(chunk[i].Format)];
    }
    m_lastFormat = m_lastFormat >= 0 ? remap[size_t(m_lastFormat)] : -1;
    m_formats = std::move(kept);
    rebuildIndex();
    m_recent.fill(-1);
    m_tableId = newTableId();
}

void OutputModel::Clear()
{
    // Positions go on after the cleared text: a start of 100 with 50 characters becomes 150, so an
    // old position never points at new text.
    m_start += m_text.size();
    m_text.clear();
    m_chunks.clear();
    m_skip = 0;
    m_lineEnds = 0;
}

void OutputModel::CountLines(bool on)
{
    m_countLines = on;
    m_lineEnds = on ? QStringView(m_text).count(u'\n') : 0;
}

// Looks for lines + 1 line ends from the back, so an unfinished last line comes on top of the
// count: "a\nb\nc" gives 3 for one line, which is "b\nc", and 1 for none.
qsizetype OutputModel::LengthOfLastLines(qsizetype lines) const
{
    if (m_countLines && lines >= m_lineEnds)
        return m_text.size();
    qsizetype at = m_text.size();
    for (qsizetype n = 0; n <= lines; ++n) {
        if (at <= 0)
            return m_text.size();
        // The test for 0 above matters: lastIndexOf takes -1 as the last character and would start
        // again from the end.
        at = m_text.lastIndexOf(u'\n', at - 1);
        if (at < 0)
            return m_text.size();
    }
    return m_text.size() - (at + 1);
}

QString OutputModel::TextFrom(qint64 from) const
{
    // A position already trimmed away gives the whole text, one past the end an empty string.
    from = qBound(m_start, from, End());
    return m_text.sliced(qsizetype(from - m_start));
}

qint64 OutputModel::LineStartBefore(qint64 pos, qint64 floor) const
{
    floor = qMax(floor, m_start);
    pos = qMin(pos, End());
    if (pos <= floor)
        return floor;
    // A line end at pos itself is left out. With m_start 100, text "ab\ncd", pos 104 and floor 0,
    // the floor rises to 100, the line end is found at offset 2 and the result is 103.
    const QStringView between = QStringView(m_text).sliced(qsizetype(floor - m_start), qsizetype(pos - floor));
    const qsizetype lf = between.lastIndexOf(u'\n');
    return lf < 0 ? floor : floor + lf + 1;
}
