/*
 * Raises windows and places dialogs by their owner's geometry.
 */
#include "app/WindowsOnTop.h"

#include <QWidget>

namespace WindowsOnTop {

void RaiseWindow(QWidget *window)
{
    if (!window)
        return;
    QWidget *top = window->window();
    top->raise();
    if (top->isVisible())
        top->activateWindow();
}

void PlaceOverOwner(QWidget *dialog)
{
    const QWidget *owner = dialog ? dialog->parentWidget() : nullptr;
    if (!owner)
        return;
    const QRect f = owner->geometry();
    // A third of the spare height goes above: an owner 600 high and a dialog 300 high leave 100
    // above, 200 below.
    dialog->move(f.x() + (f.width() - dialog->width()) / 2, f.y() + (f.height() - dialog->height()) / 3);
}

}
