#include "app/StartUp.h"

#include "config/ClientConfig.h"
#include "config/MudListFile.h"

namespace StartUp {

// Until the splash window exists the loading stages run straight through.
void Show()
{
    MudListFile::LoadMudList();
    ClientConfig::InitClientConfig();
}

}
