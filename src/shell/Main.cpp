#include "shell/Main.h"

#include "app/ApplicationState.h"
#include "shell/StartUp.h"
#include "shell/Wiring.h"
#include "config/FileHandler.h"
#include "config/MudListFile.h"

void PrepareApplication()
{
    Wiring::Install();
    ApplicationState &s = App();
    s.DownloadWindows = {nullptr};
    s.DownloadSlotUsed = {0};
    s.DownloadSlotMax = 0;

    for (const QString &folder : {QStringLiteral("Macros"), QStringLiteral("Data")}) {
        if (!FileHandler::AppFileExists(QString(), folder))
            FileHandler::MakeAppFolder(folder);
    }
    // Stray copies beside the program; the ones in Data are the real ones.
    for (const QString &file : {QStringLiteral("client.cfg"), QStringLiteral("muds.lst")}) {
        if (FileHandler::AppFileExists(file, QString()))
            FileHandler::DeleteAppFile(file, QString());
    }

    s.ShuttingDown = false;
    s.JustSent = false;
    s.MudList = {MudListFile::DefaultMud()};
    s.MacroSets = {MacroSet{}};
}

void Main()
{
    PrepareApplication();
    StartUp::Show();
}
