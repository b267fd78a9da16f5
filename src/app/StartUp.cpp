/*
 * Opens the loading window, shows the main window, and answers a request to close.
 */
#include "app/StartUp.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/frmMain.h"
#include "app/frmStartUp.h"

namespace StartUp {

void Show()
{
    auto *splash = new frmStartUp;
    splash->show();
}

void ShowMainWindow()
{
    frmMain::Instance().show();
}

void RequestClose()
{
    if (App().ShuttingDown)
        return;  // already saving
    // A visible main window closes through its own handling; otherwise the process ends directly.
    if (frmMain *main = frmMain::Existing(); main && main->isVisible()) {
        main->close();
        return;
    }
    Globals::EndProcess(0);
}

}
