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

}
