#pragma once
#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <vector>

// What a stretch of output shows besides its colour and font (modern servers only; the fixed table
// leaves it empty): a background, attributes and the hyperlink it belongs to.
struct OutputStyle {
    enum Attribute : quint8 { Bold = 1, Italic = 4, Underline = 8, Strike = 16, HasBackground = 128 };
    quint32 Background = 0;  // COLORREF layout, with HasBackground
    quint8 Attributes = 0;
    QString Link;
    bool operator==(const OutputStyle &o) const
    {
        // Most text has no link: two empty ones are told apart without a call.
        return Background == o.Background && Attributes == o.Attributes && Link.size() == o.Link.size()
            && (Link.isEmpty() || Link == o.Link);
    }
    bool IsPlain() const { return Attributes == 0 && Link.isEmpty(); }
};

// One colour and font of the output.
struct OutputFormat {
    quint32 Colour = 0;  // COLORREF layout
    QString FontName;
    double FontSize = 10;
    OutputStyle Style;
};

// What the output view shows: one text with the stretches of one format marked in it. Positions are
// absolute (they keep counting across trims), so the widget can be brought up to date by deleting what
// the model dropped at the front and appending what it gained at the end. A copy is cheap: the text is
// shared until one side changes.
class OutputModel {
public:
    qsizetype Length() const { return m_text.size(); }
    qint64 Start() const { return m_start; }
    qint64 End() const { return m_start + m_text.size(); }
    // The line ends (LF) it holds, while they are counted: only a limit in lines needs them, and
    // counting costs a pass over every append and trim.
    qsizetype LineCount() const { return m_lineEnds; }
    void CountLines(bool on);
    bool CountsLines() const { return m_countLines; }
    // Characters after the line end before the last `lines` ones: the last `lines` lines and the
    // unfinished one; the whole length when it holds no more.
    qsizetype LengthOfLastLines(qsizetype lines) const;

    // Text of the same format as the last stretch joins it.
    void Append(QStringView text, quint32 colour, const QString &fontName, double fontSize)
    {
        Append(text, colour, OutputStyle(), fontName, fontSize);
    }
    void Append(QStringView text, quint32 colour, const OutputStyle &style, const QString &fontName, double fontSize);
    // Text of several formats in one go, the same as appending its stretches one by one: each mark says
    // where in the text a stretch starts (the first at 0, none empty) and its format, from FormatIndex.
    struct Mark {
        qsizetype At;
        int Format;
    };
    void AppendMarked(QStringView text, const std::vector<Mark> &marks);
    // The format of text in this colour, style and font, added to the table when it is new.
    int FormatIndex(quint32 colour, const OutputStyle &style, const QString &fontName, double fontSize)
    {
        return formatIndex(colour, style, fontName, fontSize);
    }
    // Formats a model holds at most: past them, text takes the format of the text before it (a server
    // that changes true colour at every letter cannot grow the table without end). A trim drops the
    // formats no text left uses, so only a scroll-back holding this many colours at once meets it.
    static constexpr int kMaxFormats = 262144;
    // Every stretch held takes this font size (the game text zoomed).
    void SetFontSize(double fontSize);
    // Drops everything but the last `keep` characters.
    void KeepLast(qsizetype keep);
    void Clear();

    // The plain text from an absolute position to the end.
    QString TextFrom(qint64 from) const;
    // The same without a copy, valid until the model next changes.
    QStringView ViewFrom(qint64 from) const
    {
        return QStringView(m_text).sliced(qsizetype(std::clamp<qint64>(from - m_start, 0, m_text.size())));
    }
    QString Text() const { return m_text; }

    // The start of the line holding the absolute position: just after the LF before it, searching back
    // no further than `floor` (returned when no LF lies between).
    qint64 LineStartBefore(qint64 pos, qint64 floor) const;

    const OutputFormat &Format(int index) const { return m_formats[size_t(index)]; }
    int FormatCount() const { return int(m_formats.size()); }
    // Names the table: a copy has the same until either drops unused formats, and an index means the
    // same format in two models with the same name (up to the smaller count).
    quint64 TableId() const { return m_tableId; }

    // Calls f(text, formatIndex) for every stretch of one format between the absolute positions.
    template <class F>
    void ForEachRun(qint64 from, qint64 to, F &&f) const
    {
        from = std::max(from, m_start);
        to = std::min(to, End());
        if (from >= to || m_chunks.empty())
            return;
        // The last span starting at or before from: the chunk, then the span within it.
        auto chunk = std::upper_bound(m_chunks.begin() + 1, m_chunks.end(), from,
                                      [](qint64 pos, const std::shared_ptr<Chunk> &c) { return pos < c->front().Start; });
        size_t c = size_t(chunk - m_chunks.begin()) - 1;
        const Chunk &in = *m_chunks[c];
        auto it = std::upper_bound(in.begin() + (c == 0 ? qsizetype(m_skip) : 0), in.end(), from,
                                   [](qint64 pos, const Span &s) { return pos < s.Start; });
        size_t i = size_t(it - in.begin());
        if (i > (c == 0 ? m_skip : 0))
            --i;
        // Walks each chunk's spans directly; the chunk list is looked at only where a chunk ends.
        const size_t chunks = m_chunks.size();
        const Span *s = in.data() + i, *chunkEnd = in.data() + in.size();
        for (;;) {
            const Span &span = *s++;
            if (span.Start >= to)
                break;
            bool last = false;
            if (s == chunkEnd) {
                if (++c == chunks) {
                    last = true;
                } else {
                    s = m_chunks[c]->data();
                    chunkEnd = s + m_chunks[c]->size();
                }
            }
            const qint64 b = std::max(from, span.Start);
            const qint64 e = last ? to : std::min(to, s->Start);
            if (e > b)
                f(QStringView(m_text).sliced(qsizetype(b - m_start), qsizetype(e - b)), span.Format);
            if (last)
                break;
        }
    }

private:
    struct Span {
        qint64 Start;  // absolute; the first span may start before the model does
        int Format;
    };
    // The spans, in chunks that copies of the model share: a copy (the scroll-back pane's snapshot)
    // copies no span, and appending after it copies at most the last chunk.
    using Chunk = std::vector<Span>;
    static constexpr size_t kChunkSpans = 4096;
    int formatIndex(quint32 colour, const OutputStyle &style, const QString &fontName, double fontSize);
    int lookUpFormat(quint32 colour, const OutputStyle &style, const QString &fontName, double fontSize);
    void pushSpan(Span span);
    void dropUnusedFormats();
    static quint64 newTableId();

    QString m_text;
    std::deque<std::shared_ptr<Chunk>> m_chunks;
    size_t m_skip = 0;  // spans at the front of the first chunk that a trim dropped
    std::vector<OutputFormat> m_formats;
    // The formats by their key once the table is no longer small: open addressing in a power-of-two
    // table at most half full, each slot the key's low bits and the format's index (-1 empty). Rebuilt
    // whole when formats go, without an allocation per format.
    struct Slot {
        quint32 Key;
        int Format;
    };
    std::vector<Slot> m_slots;
    size_t m_slotsUsed = 0;
    void indexFormat(size_t key, int format);
    void rebuildIndex();
    size_t formatKey(quint32 colour, const OutputStyle &style, const QString &fontName, double fontSize);
    QString m_hashedFont;  // the font name whose hash is at hand, and that hash
    size_t m_fontHash = 0;
    int m_lastFormat = -1;
    // Formats found lately, by a few bits of their colour and style: a colour code per word or letter
    // switches among a few formats, and most runs find theirs here at the first look. -1 is none; the
    // entry is checked, so a stale one only costs the search.
    static constexpr size_t kRecent = 64;
    std::array<int, kRecent> m_recent = filledRecent();
    static constexpr std::array<int, kRecent> filledRecent()
    {
        std::array<int, kRecent> a{};
        a.fill(-1);
        return a;
    }
    qint64 m_start = 0;
    qsizetype m_lineEnds = 0;
    bool m_countLines = false;
    quint64 m_tableId = newTableId();
    size_t m_compactAt = kCompactMin;  // the table's size at which a trim drops unused formats
    static constexpr size_t kCompactMin = 4096;
};
