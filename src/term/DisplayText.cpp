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

// Completed lines go to the trigger matching in order, each with its LF; the rest waits in LineBuffer.
// They are taken out of LineBuffer first, so a nested call finds it in order.
void feedTriggers(const QString &text)
{
    QString &buffer = App().LineBuffer;
    buffer += text;
    const qsizetype last = buffer.lastIndexOf(u'\n');
    if (last < 0)
        return;
    const QString complete = buffer.left(last + 1);
    buffer.remove(0, last + 1);
    qsizetype from = 0;
    while (from < complete.size()) {
        const qsizetype lf = complete.indexOf(u'\n', from);
        Macros::CheckTriggers(complete.mid(from, lf + 1 - from));
        from = lf + 1;
    }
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
