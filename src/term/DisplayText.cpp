#include "term/DisplayText.h"

#include "app/ApplicationState.h"
#include "app/WindowOwner.h"
#include "config/Convert.h"
#include "net/Session.h"
#include "term/frmOutput.h"

#include <algorithm>
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr qsizetype kKeptBufferMax = 64 * 1024;

const bool kPenResetWithTheApplication = [] {
    OnResetApplicationState([] { Output::PenOf(Sessions::Current()) = Output::Pen(); });
    return true;
}();

// The cached number of the font size text, read again only when the text changes.
double fontSize(const QString &text)
{
    static QString last;
    static double size = 10;
    // The same shared text is the common case: no comparison of characters then.
    if (last.isNull() || ((text.size() != last.size() || text.constData() != last.constData()) && text != last)) {
        last = text;
        const auto v = Convert::ToNumber(text);
        size = v && *v > 0 ? *v : 10.0;
    }
    return size;
}

// The next CR or LF at or after i, or n.
qsizetype nextBreak(const QChar *d, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const auto *p = reinterpret_cast<const char16_t *>(d);
    const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf))))
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (d[i] == u'\r' || d[i] == u'\n')
            break;
    return i;
}

}

namespace Output {

Prepared WithoutCR(const QString &text, QString &buffer)
{
    const QChar *d = text.constData();
    const qsizetype n = text.size();
    qsizetype firstLF = -1, lastLF = -1;
    qsizetype i = nextBreak(d, 0, n);
    for (; i < n && d[i] == u'\n'; i = nextBreak(d, i + 1, n)) {
        if (firstLF < 0)
            firstLF = i;
        lastLF = i;
    }
    if (i == n)
        return {text, firstLF, lastLF};
    // From the first CR on, the text is copied a stretch at a time.
    buffer.resize(n);
    QChar *out = buffer.data();
    std::copy_n(d, i, out);
    qsizetype o = i;
    for (qsizetype from = i + 1; from < n;) {
        const qsizetype at = nextBreak(d, from, n);
        std::copy_n(d + from, at - from, out + o);
        o += at - from;
        if (at < n && d[at] == u'\n') {
            if (firstLF < 0)
                firstLF = o;
            lastLF = o;
            out[o++] = d[at];
        }
        from = at + 1;
    }
    buffer.resize(o);
    return {buffer, firstLF, lastLF};
}

void DisplayText(const QString &text)
{
    if (text.isEmpty())
        return;
    static QString kept;  // nothing it calls comes back here, so one buffer serves every call
    AppendText(PenOf(Sessions::Current()), WithoutCR(text, kept).text);
    if (kept.capacity() > kKeptBufferMax)
        kept = QString();  // a burst's buffer is not held for the rest of the session
}

namespace {
// The output window, created on first use as long as there is a frame to hold it.
frmOutput *outputWindow()
{
    if (frmOutput *out = frmOutput::Existing())
        return out;
    return WindowOwner::ChildArea() ? &frmOutput::Instance() : nullptr;
}

// One run at the end of the view, the view trimmed first when it has grown past its limit.
void appendRun(ApplicationState &s, frmOutput &out, QStringView text, quint32 colour, const OutputStyle &style, double size)
{
    OutputModel &view = out.Model();
    if (out.TrimDue()) {
        s.RedrawEnabled = false;
        view.KeepLast(out.KeptAfterTrim());
        s.RedrawEnabled = true;
    }
    view.Append(text, colour, style, s.OutputFontName, size);
}
}

bool AppendText(const Pen &pen, const QString &text)
{
    frmOutput *out = outputWindow();
    if (!out)
        return false;
    ApplicationState &s = App();
    appendRun(s, *out, text, pen.Colour, pen.Style, fontSize(s.OutputFontSize));
    // The scroll bar follows the end, unless the user has scrolled back by the time it is drawn.
    out->FollowEnd();
    return true;
}

bool AppendRuns(const QString &text, const std::vector<Run> &runs, const std::vector<OutputStyle> &styles)
{
    frmOutput *out = outputWindow();
    if (!out)
        return false;
    ApplicationState &s = App();
    const double size = fontSize(s.OutputFontSize);
    static const OutputStyle plain;
    auto styleOf = [&](const Run &r) -> const OutputStyle & {
        return size_t(r.Style) < styles.size() ? styles[size_t(r.Style)] : plain;
    };
    if (out->OutputLimitLines() > 0) {
        // A limit in lines: where a trim leaves off depends on the text before it, run by run.
        qsizetype from = 0;
        for (const Run &r : runs) {
            if (r.End > from)
                appendRun(s, *out, QStringView(text).sliced(from, r.End - from), r.Colour, styleOf(r), size);
            from = r.End;
        }
        out->FollowEnd();
        return true;
    }
    // A limit in characters: the block goes in at once, with the trim its runs would have met. Each
    // trim keeps the end of what came before it, so the last one alone gives the same text.
    OutputModel &view = out->Model();
    static std::vector<OutputModel::Mark> marks;
    marks.clear();
    marks.reserve(runs.size());
    // Formats by colour and style index: nothing drops formats until the block is in, so what was found
    // for a run holds for the block's later runs of the same colour and style.
    // Kept from block to block and told apart by the block's number, as style indices are the block's own.
    struct Found {
        quint32 colour;
        int style;
        int format;
        quint32 block = 0;
    };
    static std::array<Found, 256> found{};
    static quint32 blockNumber = 0;
    if (++blockNumber == 0) {
        found = {};
        blockNumber = 1;
    }
    const qsizetype limit = out->OutputLimit();
    const qsizetype kept = out->KeptAfterTrim();
    qsizetype length = view.Length();
    qsizetype keep = -1;  // what the last trim leaves, counted on to the block's end; -1 without one
    qsizetype from = 0;
    for (const Run &r : runs) {
        if (r.End > from) {
            if (length > limit) {
                length = std::min(length, std::max<qsizetype>(kept, 0));
                keep = length;
            }
            Found &f = found[(r.Colour * 0x9E3779B1u ^ quint32(r.Style) * 0x85EBCA77u) >> 24];
            if (f.block != blockNumber || f.style != r.Style || f.colour != r.Colour)
                f = {r.Colour, r.Style, view.FormatIndex(r.Colour, styleOf(r), s.OutputFontName, size), blockNumber};
            marks.push_back({from, f.format});
            length += r.End - from;
            if (keep >= 0)
                keep += r.End - from;
            from = r.End;
        }
    }
    view.AppendMarked(QStringView(text).first(from), marks);
    if (keep >= 0) {
        s.RedrawEnabled = false;
        view.KeepLast(keep);
        s.RedrawEnabled = true;
    }
    if (marks.capacity() > 4096)
        marks = {};
    out->FollowEnd();
    return true;
}

Pen &PenOf(Session &session)
{
    return session.Part<Pen>();
}

void SetPlainStyle(OutputStyle &s, quint8 attributes)
{
    s.Attributes = attributes;
    s.Background = 0;
    if (!s.Link.isNull())
        s.Link = QString();
}

}
