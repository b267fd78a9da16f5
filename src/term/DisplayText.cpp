#include "term/DisplayText.h"

#include "app/ApplicationState.h"
#include "app/frmMain.h"
#include "automation/Triggers.h"
#include "config/Convert.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"

namespace {
Output::Destination &destination()
{
    static Output::Destination d;
    return d;
}

constexpr qsizetype kTrimAbove = 15000;
constexpr qsizetype kKeepAfterTrim = 8000;

// The cached number of the font size text, read again only when the text changes.
double fontSize(const QString &text)
{
    static QString last;
    static double size = 10;
    if (text != last || last.isNull()) {
        last = text;
        const auto v = Convert::ToNumber(text);
        size = v && *v > 0 ? *v : 10.0;
    }
    return size;
}

// What one unfinished line keeps for trigger matching; a longer line is matched from its last part.
constexpr qsizetype kLineCap = 64 * 1024;

// Completed lines go to the trigger matching in order, each with its LF; the rest waits in LineBuffer.
// Only the new text is searched, so a line sent in many small pieces costs its length once. The lines
// are taken out of LineBuffer before any is matched, so a nested call finds the buffer in order.
void feedTriggers(const QString &text)
{
    QString &buffer = App().LineBuffer;
    const QStringView t(text);
    qsizetype lf = t.indexOf(u'\n');
    if (lf < 0) {
        buffer += t;
        // Trimmed in steps of a whole cap, so that the trimming too costs the line's length once.
        if (buffer.size() > 2 * kLineCap)
            buffer.remove(0, buffer.size() - kLineCap);
        return;
    }
    auto capped = [](QString line) {
        if (line.size() > kLineCap + 1)
            line.remove(0, line.size() - kLineCap - 1);
        return line;
    };
    QStringList lines;
    QString first = std::move(buffer);
    first += t.first(lf + 1);
    lines << capped(std::move(first));
    for (qsizetype from = lf + 1; (lf = t.indexOf(u'\n', from)) >= 0; from = lf + 1)
        lines << capped(t.sliced(from, lf + 1 - from).toString());
    buffer = t.sliced(t.lastIndexOf(u'\n') + 1).toString();
    for (const QString &line : std::as_const(lines))
        Macros::CheckTriggers(line);
}
}

namespace Output {

void DisplayText(const QString &text)
{
    if (destination()) {
        destination()(text, App().CurrentColour);
        return;
    }
    ApplicationState &s = App();
    QString t = text;
    if (t.contains(u'\r'))
        t.remove(u'\r');
    feedTriggers(t);

    // The output window is created on first use, as long as there is a frame to hold it.
    frmOutput *out = frmOutput::Existing();
    if (!out) {
        if (!frmMain::Existing())
            return;
        out = &frmOutput::Instance();
    }

    OutputModel &view = out->Model();
    if (view.Length() > kTrimAbove) {
        s.RedrawEnabled = false;
        view.KeepLast(kKeepAfterTrim);
        s.RedrawEnabled = true;
    }
    view.Append(t, s.CurrentColour, s.OutputFontName, fontSize(s.OutputFontSize));
    out->ScheduleView();

    if (!s.ScrolledBack)
        out->FollowEnd();
    if (frmInput *in = frmInput::Existing())
        in->SelectAfterOutput();
}

void SetDestination(Destination d)
{
    destination() = std::move(d);
}

}
