#include "app/StartUp.h"

#include "app/frmMain.h"
#include "automation/MacroSetFile.h"
#include "config/ClientConfig.h"
#include "config/FileHandler.h"
#include "config/MudListFile.h"

namespace StartUp {

// Until the splash window exists the loading stages run straight through.
void Show()
{
    MudListFile::LoadMudList();
    ClientConfig::InitClientConfig();
    if (!FileHandler::AppFileExists(QString(), QStringLiteral("Macros")))
        FileHandler::MakeAppFolder(QStringLiteral("Macros"));
    Macros::LoadAllMacroSets();
    frmMain::Instance().show();
}

}
