#include "term/DisplayText.h"

#include "app/ApplicationState.h"
#include "shell/frmMain.h"
#include "automation/Triggers.h"
#include "config/Convert.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"

#include <QComboBox>
#include <algorithm>
#include <QLineEdit>
#include <QPointer>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr qsizetype kKeptBufferMax = 64 * 1024;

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

// The text without its CRs, with where its first and last LF are (-1 when it has none): one pass over
// it. The common case, a text without CR, is not copied; otherwise the copy is made into `buffer`.
struct Prepared {
    const QString &text;
    qsizetype firstLF = -1;
    qsizetype lastLF = -1;
};
Prepared withoutCR(const QString &text, QString &buffer)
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

// The input line after new output (select all after a send when sent text is kept, else the caret at
// the end). It is only touched when something could have changed it since the last time: the user
// edited it, or the kept/just-sent state differs.
void selectInputLine(const ApplicationState &s)
{
    static QPointer<QLineEdit> watched;
    static bool dirty = true;
    static bool lastSelectAll = false;
    frmInput *in = frmInput::Existing();
    if (!in)
        return;
    QLineEdit *edit = in->cboInput->lineEdit();
    if (edit != watched) {
        watched = edit;
        dirty = true;
        if (edit) {
            auto mark = [] { dirty = true; };
            QObject::connect(edit, &QLineEdit::textChanged, edit, mark);
            QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, mark);
            QObject::connect(edit, &QLineEdit::selectionChanged, edit, mark);
        }
    }
    const bool selectAll = s.KeepSentText && s.JustSent;
    if (!dirty && selectAll == lastSelectAll)
        return;
    in->SelectAfterOutput();
    dirty = false;
    lastSelectAll = selectAll;
}

// What one unfinished line keeps for trigger matching; a longer line is matched from its last part.
constexpr qsizetype kLineCap = 64 * 1024;
// The longest storage kept for the next line; a rare long line's is given back.
constexpr qsizetype kSpareMax = 4096;

// Completed lines go to the trigger matching in order, each with its LF; the rest waits in LineBuffer.
// Only the new text is searched, so a line sent in many small pieces costs its length once. The rest
// is put in LineBuffer before any line is matched, so a nested call finds the buffer in order. Lines
// wholly inside the text are matched in place, without a copy.
void feedTriggers(QString &buffer, const Prepared &text)
{
    const QStringView t(text.text);
    const qsizetype lf = text.firstLF;
    if (lf < 0) {
        buffer += t;
        // Trimmed in steps of a whole cap, so that the trimming too costs the line's length once.
        if (buffer.size() > 2 * kLineCap)
            buffer.remove(0, buffer.size() - kLineCap);
        return;
    }
    auto capped = [](QStringView line) { return line.size() > kLineCap + 1 ? line.last(kLineCap + 1) : line; };
    // The buffers' storage goes round between the line being completed and the new rest, so a flood of
    // lines does not allocate one per line.
    static QString spare;
    QString first;
    first.swap(buffer);
    first += t.first(lf + 1);
    const qsizetype last = text.lastLF;
    buffer.swap(spare);
    buffer.resize(0);
    buffer += t.sliced(last + 1);

    const QStringView head = capped(first);
    Macros::CheckTriggers(head.size() == first.size() ? first : QString::fromRawData(head.data(), head.size()));
    for (qsizetype from = lf + 1, end; from <= last; from = end + 1) {
        end = t.indexOf(u'\n', from);
        const QStringView line = capped(t.sliced(from, end + 1 - from));
        Macros::CheckTriggers(QString::fromRawData(line.data(), line.size()));
    }
    first.resize(0);
    if (first.capacity() <= kSpareMax)
        spare.swap(first);
}
}

namespace Output {

void DisplayText(const QString &text)
{
    if (destination()) {
        destination()(text, App().CurrentColour);
        return;
    }
    if (text.isEmpty())
        return;  // nothing to show, no line to complete
    ApplicationState &s = App();
    // One buffer kept from call to call; a call made by a trigger's echo inside this one has its own.
    static QString kept;
    static int depth = 0;
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } inCall;
    QString local;
    const Prepared prepared = withoutCR(text, depth == 1 ? kept : local);
    const QString &t = prepared.text;
    feedTriggers(s.LineBuffer, prepared);

    // The output window is created on first use, as long as there is a frame to hold it.
    frmOutput *out = frmOutput::Existing();
    if (!out) {
        if (!frmMain::Existing())
            return;
        out = &frmOutput::Instance();
    }

    OutputModel &view = out->Model();
    if (out->TrimDue()) {
        s.RedrawEnabled = false;
        view.KeepLast(out->KeptAfterTrim());
        s.RedrawEnabled = true;
    }
    view.Append(t, s.CurrentColour, s.OutputFontName, fontSize(s.OutputFontSize));
    // The scroll bar follows the end, unless the user has scrolled back by the time it is drawn.
    out->FollowEnd();
    selectInputLine(s);
    if (depth == 1 && kept.capacity() > kKeptBufferMax)
        kept = QString();  // a burst's buffer is not held for the rest of the session
}

void SetDestination(Destination d)
{
    destination() = std::move(d);
}

}
