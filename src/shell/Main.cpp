#include "shell/Main.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "shell/StartUp.h"
#include "config/FileHandler.h"
#include "config/MudListFile.h"

#include <QLockFile>

void PrepareApplication()
{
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
    s.AtLineStart = false;
    s.MudList = {MudListFile::DefaultMud()};
    s.MacroSets = {MacroSet{}};
}

bool ClaimAppFolder()
{
    // Held until the process ends; a lock left by a copy that died is taken over as stale.
    static QLockFile *lock = nullptr;
    delete lock;
    lock = new QLockFile(FileHandler::AppPath(QStringLiteral("twclient.lock"), QString()));
    lock->setStaleLockTime(0);
    App().SecondCopy = false;
    if (lock->tryLock(0))
        return true;
    if (Globals::AskYesNo(QStringLiteral("The client is already running from this folder. Quit?")))
        return false;
    App().SecondCopy = true;
    return true;
}

void Main()
{
    PrepareApplication();
    if (!ClaimAppFolder()) {
        Globals::EndProcess(0);
        return;
    }
    StartUp::Show();
}
