#include "app/DialogProtocol.h"

#include "app/ApplicationState.h"
#include "shell/frmMain.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"

#include <QMenu>

namespace {
void setFrameEnabled(bool enabled)
{
    frmMain *main = frmMain::Existing();
    if (!main)
        return;
    if (frmOutput *out = frmOutput::Existing())
        out->setEnabled(enabled);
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

}
