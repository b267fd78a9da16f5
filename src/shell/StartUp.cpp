/*
 * Shows the splash or the main window, and answers an outside request to end by closing the
 * visible main window or else ending the process.
 */
#include "shell/StartUp.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "shell/frmMain.h"
#include "shell/frmStartUp.h"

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
    if (frmMain *main = frmMain::Existing(); main && main->isVisible()) {
        main->close();
        return;
    }
    Globals::EndProcess(0);
}

}
