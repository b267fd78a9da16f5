#include "app/StartUp.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/frmStartUp.h"

#include <QApplication>

namespace StartUp {

void Show()
{
    auto *splash = new frmStartUp;
    splash->show();
}

void ShowMainWindow() {}

void RequestClose()
{
    if (App().ShuttingDown)
        return;  // already saving
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible()) {
            w->close();
            return;
        }
    }
    Globals::EndProcess(0);
}

}
