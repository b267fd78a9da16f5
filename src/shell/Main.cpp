/*
 * Takes the process from its start to the splash window. Main() first prepares the state and
 * folders, then claims the application folder, and hands over to StartUp::Show() only if the
 * player did not choose to quit. The claim leaves its result in App().SecondCopy, which the frame
 * later reads for its title. CommandLine() stands apart from that chain: it only fills the two
 * strings and returns a code.
 */
#include "shell/Main.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "shell/StartUp.h"
#include "shell/Wiring.h"
#include "config/FileHandler.h"
#include "config/FileLayout.h"
#include "config/MudListFile.h"

#include <QDir>
#include <QLockFile>
#include <cerrno>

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
    // Both lists start with one entry, so index 0 is valid before any file has been loaded.
    s.MudList = {MudListFile::DefaultMud()};
    s.MacroSets = {MacroSet{}};
}

bool ClaimAppFolder()
{
    // Held until the process ends; a lock left by a copy that died is taken over as stale.
    static QLockFile *lock = nullptr;
    // Null on the first call; on a later one this releases the lock this process holds, which the
    // attempt below would otherwise run into.
    delete lock;
    const QString path = FileHandler::AppPath(QStringLiteral("twclient.lock"), QString());
    lock = new QLockFile(path);
    // Zero turns off the test by age, so a copy that has been running for hours keeps its claim; a
    // dead owner is still noticed by its process id.
    lock->setStaleLockTime(0);
    App().SecondCopy = false;
    App().SecondCopyTold = false;
    // Cleared so that a value read after a failed attempt does not come from some earlier call.
    errno = 0;
    if (lock->tryLock(0)) {
        Globals::AtEndProcess([] { lock->unlock(); });
        return true;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        // Not another copy: the folder cannot be written. Go on; the saves tell what fails.
        const QString reason = lock->error() == QLockFile::PermissionError ? QStringLiteral("Permission denied")
                               : errno != 0                                ? qt_error_string(errno)
                                                                           : QStringLiteral("Unknown error");
        Globals::ShowMessage(QStringLiteral("Could not make the lock file %1: %2. A second copy started from this "
                                            "folder would not be noticed.")
                                 .arg(QDir::toNativeSeparators(path), reason));
        return true;
    }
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

int CommandLine(const QStringList &args, QString &out, QString &err)
{
    const QString version =
        QStringLiteral("TWClient %1.%2.%3\n").arg(TW_VERSION_MAJOR).arg(TW_VERSION_MINOR).arg(TW_VERSION_REVISION);
    const QString files = FileLayout::Describe() + QLatin1Char('\n');
    // Help and version are looked for anywhere in the list, and help wins: "--foo -v" prints the
    // version and returns 0.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out = QStringLiteral("Usage: twclient [option]\n"
                             "Tarnwyck Mud Client, a client for text games played over telnet.\n\n"
                             "  -h, --help     show this help and exit\n"
                             "  -v, --version  show the version and where the files are kept, and exit\n\n"
                             "Qt's own options (-platform, -style, ...) are taken too.\n") +
              files;
        return 0;
    }
    if (args.contains(QStringLiteral("--version")) || args.contains(QStringLiteral("-v"))) {
        out = version + files;
        return 0;
    }
    if (args.isEmpty())
        return -1;
    // Only the first argument is named: "--foo bar" reports the unknown option '--foo' and returns
    // 2.
    const QString &first = args.first();
    err = first.startsWith(QLatin1Char('-')) ? QStringLiteral("twclient: unknown option '%1'\n").arg(first)
                                             : QStringLiteral("twclient: unexpected argument '%1'\n").arg(first);
    err += QStringLiteral("Try 'twclient --help'.\n");
    return 2;
}
