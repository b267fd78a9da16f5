#include "term/DisplayText.h"

#include "app/ApplicationState.h"
#include "app/frmMain.h"
#include "automation/Triggers.h"
#include "config/Convert.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"

#include <QComboBox>
#include <algorithm>
#include <QLineEdit>
#include <QPointer>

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

// The text without its CRs. The common case, a text without CR, is not copied; otherwise the copy is
// made into `buffer`.
const QString &withoutCR(const QString &text, QString &buffer)
{
    const qsizetype first = text.indexOf(u'\r');
    if (first < 0)
        return text;
    buffer.resize(text.size());
    QChar *out = buffer.data();
    std::copy_n(text.constData(), first, out);
    out += first;
    for (const QChar c : QStringView(text).sliced(first + 1))
        if (c != u'\r')
            *out++ = c;
    buffer.resize(out - buffer.constData());
    return buffer;
}

// The input line after new output (select all after a send when sent text is kept, else the caret at
// the end). It is only touched when something could have changed it since the last time: the user
// edited it, or the kept/just-sent state differs.
void selectInputLine()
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
    const ApplicationState &s = App();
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
void feedTriggers(const QString &text)
{
    QString &buffer = App().LineBuffer;
    const QStringView t(text);
    const qsizetype lf = t.indexOf(u'\n');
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
    const qsizetype last = t.lastIndexOf(u'\n');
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
    const QString &t = withoutCR(text, depth == 1 ? kept : local);
    feedTriggers(t);

    // The output window is created on first use, as long as there is a frame to hold it.
    frmOutput *out = frmOutput::Existing();
    if (!out) {
        if (!frmMain::Existing())
            return;
        out = &frmOutput::Instance();
    }

    OutputModel &view = out->Model();
    if (view.Length() > out->OutputLimit()) {
        s.RedrawEnabled = false;
        view.KeepLast(out->KeptAfterTrim());
        s.RedrawEnabled = true;
    }
    view.Append(t, s.CurrentColour, s.OutputFontName, fontSize(s.OutputFontSize));
    // The scroll bar follows the end, unless the user has scrolled back by the time it is drawn.
    out->FollowEnd();
    selectInputLine();
    if (depth == 1 && kept.capacity() > kKeptBufferMax)
        kept = QString();  // a burst's buffer is not held for the rest of the session
}

void SetDestination(Destination d)
{
    destination() = std::move(d);
}

}
