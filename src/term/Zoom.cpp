#include "term/Zoom.h"

#include "app/ApplicationState.h"
#include "config/Convert.h"
#include "config/MRegistry.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"

#include <QComboBox>
#include <QKeyEvent>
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
    s.OutputFontSize = QString::number(points, 'g', 7);
    MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("Font"),
                           s.OutputFontSize);
    if (frmOutput *out = frmOutput::Existing()) {
        for (QTextEdit *view : {out->rtfOutPut, out->rtfScroll}) {
            QFont f = view->font();
            f.setPointSizeF(points);
            view->setFont(f);
        }
    }
    if (frmInput *in = frmInput::Existing()) {
        QFont f = in->cboInput->font();
        f.setPointSizeF(points);
        in->cboInput->setFont(f);
        in->SetInputForm();
    }
    return points;
}

double Step(int step)
{
    const auto now = Convert::ToNumber(App().OutputFontSize);
    return SetSize(NextSize(now && *now > 0 ? *now : kDefault, step));
}

bool HandleKey(const QKeyEvent *key)
{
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
