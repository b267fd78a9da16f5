#include "app/DialogProtocol.h"

#include "app/ApplicationState.h"
#include "shell/frmMain.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>

namespace {
void setFrameEnabled(bool enabled)
{
    frmMain *main = frmMain::Existing();
    if (!main)
        return;
    // The game window's title bar too: its close button would disconnect under an open dialog.
    if (frmOutput *out = frmOutput::Existing())
        (out->SubWindow() ? static_cast<QWidget *>(out->SubWindow()) : out)->setEnabled(enabled);
    if (frmInput *in = frmInput::Existing())
        in->setEnabled(enabled);
    main->picTool->setEnabled(enabled);
    for (QMenu *m : {main->mnuFile, main->Windows, main->Conf, main->mnuHelp})
        m->menuAction()->setEnabled(enabled);
    main->mnuMud->menuAction()->setEnabled(enabled && !App().ToolbarEnabled);
}
}

namespace Globals {

void DisableMainWindow()
{
    setFrameEnabled(false);
}

void EnableMainWindow()
{
    setFrameEnabled(true);
}

void FocusInputLine(QWidget *closing)
{
    frmMain *main = frmMain::Existing();
    frmInput *in = frmInput::Existing();
    if (!main || !in || !in->isEnabled())
        return;
    // The main window makes the line its focus child even while another window is active.
    in->FocusInput();
    if (QWidget *active = QApplication::activeWindow(); !active || active == main || active == closing)
        main->activateWindow();
}

}
