/*
 * Changes the font size of the game text from the keyboard. HandleKey picks a step, Step reads the
 * size now in ApplicationState, NextSize works out the new one, and SetSize stores it and applies
 * it to whichever of the output and input windows exist.
 */
#include "term/Zoom.h"

#include "app/ApplicationState.h"
#include "app/Twips.h"
#include "config/Convert.h"
#include "config/MRegistry.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

namespace Zoom {

double NextSize(double current, int step)
{
    if (step == 0)
        return kDefault;
    // A size between whole points goes to the next whole point in the step's direction.
    const double next = step > 0 ? std::floor(current) + step : std::ceil(current) + step;
    return std::clamp(next, kSmallest, kLargest);
}

double SetSize(double points)
{
    ApplicationState &s = App();
    // Step reads this text back as its starting size. The bounds are applied in NextSize, not
    // here.
    s.OutputFontSize = QString::number(points, 'g', 7);
    MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("Font"),
                           s.OutputFontSize);
    if (frmOutput *out = frmOutput::Existing()) {
        for (QTextEdit *view : {out->rtfOutPut, out->rtfScroll}) {
            QFont f = view->font();
            f.setPointSizeF(points);
            view->setFont(f);
        }
        out->SetTextSize(points);
    }
    if (frmInput *in = frmInput::Existing()) {
        QFont f = in->cboInput->font();
        f.setPointSizeF(points);
        in->cboInput->setFont(f);
        QMdiSubWindow *sub = in->SubWindow();
        if (!sub)
            return points;
        // The input line grows with its font, and the output window above gives up (or takes back)
        // the room, so that its newest lines stay in sight.
        const int oldTop = sub->y();
        sub->resize(sub->width(), in->cboInput->sizeHint().height() + 4);
        in->SetInputForm();
        const int newTop = sub->y();
        frmOutput *out = frmOutput::Existing();
        if (out && out->SubWindow() && out->WindowState() == 0) {
            const QRect g = out->SubWindow()->geometry();
            // Only an output window that reached the input line follows it: with its top at 0, its
            // height 570 and the input line's top going from 570 to 564, it becomes 564 high. One
            // that ended higher up keeps its height.
            if (g.y() + g.height() >= oldTop && newTop > g.y())
                out->SetHeight(Twips::FromPixels(newTop - g.y()));
        }
    }
    return points;
}

double Step(int step)
{
    const auto now = Convert::ToNumber(App().OutputFontSize);
    // A stored size that is no number or not above zero counts as the default, so a step up from
    // it gives 11.
    return SetSize(NextSize(now && *now > 0 ? *now : kDefault, step));
}

bool HandleKey(const QKeyEvent *key)
{
    // Ctrl+Alt is left out because AltGr arrives as that pair on Windows; Shift is not looked at,
    // as many layouts need it for plus.
    if (!(key->modifiers() & Qt::ControlModifier) || (key->modifiers() & Qt::AltModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: Step(1); return true;
    case Qt::Key_Minus: Step(-1); return true;
    case Qt::Key_0: Step(0); return true;
    default: return false;
    }
}

}
