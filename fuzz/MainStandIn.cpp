// The frame as the message boxes see it, without the windows: there is none, so a message would
// open on its own. The fuzz targets record messages instead of showing them.
#include "shell/frmMain.h"

frmMain *frmMain::Existing()
{
    return nullptr;
}
