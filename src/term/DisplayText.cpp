#include "term/DisplayText.h"

#include "app/ApplicationState.h"
#include "app/WindowOwner.h"
#include "config/Convert.h"
#include "term/frmOutput.h"

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr qsizetype kKeptBufferMax = 64 * 1024;

OutputStyle &currentStyle()
{
    static OutputStyle style;
    return style;
}
const bool kStyleResetWithTheApplication = [] {
    OnResetApplicationState([] { currentStyle() = OutputStyle(); });
    return true;
}();

Output::Destination &destination()
{
    static Output::Destination d;
    return d;
}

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
    if (destination()) {
        destination()(text, App().CurrentColour);
        return;
    }
    if (text.isEmpty())
        return;
    static QString kept;  // nothing it calls comes back here, so one buffer serves every call
    AppendText(WithoutCR(text, kept).text);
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
void appendRun(frmOutput &out, QStringView text, quint32 colour, const OutputStyle &style, double size)
{
    ApplicationState &s = App();
    OutputModel &view = out.Model();
    if (out.TrimDue()) {
        s.RedrawEnabled = false;
        view.KeepLast(out.KeptAfterTrim());
        s.RedrawEnabled = true;
    }
    view.Append(text, colour, style, s.OutputFontName, size);
}
}

bool AppendText(const QString &text)
{
    frmOutput *out = outputWindow();
    if (!out)
        return false;
    const ApplicationState &s = App();
    appendRun(*out, text, s.CurrentColour, currentStyle(), fontSize(s.OutputFontSize));
    // The scroll bar follows the end, unless the user has scrolled back by the time it is drawn.
    out->FollowEnd();
    return true;
}

bool AppendRuns(const QString &text, const std::vector<Run> &runs, const std::vector<OutputStyle> &styles)
{
    frmOutput *out = outputWindow();
    if (!out)
        return false;
    const double size = fontSize(App().OutputFontSize);
    static const OutputStyle plain;
    qsizetype from = 0;
    for (const Run &r : runs) {
        if (r.End > from)
            appendRun(*out, QStringView(text).sliced(from, r.End - from), r.Colour,
                      size_t(r.Style) < styles.size() ? styles[size_t(r.Style)] : plain, size);
        from = r.End;
    }
    out->FollowEnd();
    return true;
}

const OutputStyle &CurrentStyle()
{
    return currentStyle();
}

void SetStyle(const OutputStyle &style)
{
    currentStyle() = style;
}

bool HasDestination()
{
    return bool(destination());
}

void SetDestination(Destination d)
{
    destination() = std::move(d);
}

}
