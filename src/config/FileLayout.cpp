/*
 * Decides where the program keeps its data and finds its resources and libraries. Choose works
 * only from the two folders it is given and what exists on disk; Current feeds it the real ones
 * and keeps the answer for the life of the process. FileHandler::AppFolder falls back on that
 * answer, and ResourcePath and the plain Describe go through FileHandler in turn, so that a folder
 * set there is respected.
 */
#include "config/FileLayout.h"

#include "config/FileHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace FileLayout {

Choice Choose(const QString &programFolder, const QString &userDataHome)
{
    Choice c;
    c.programFolder = QDir::cleanPath(programFolder);
    const QString shared = QDir::cleanPath(c.programFolder + QStringLiteral("/../share/twclient"));
    // The help file in the shared folder is the mark of an installed program: for /usr/bin it is
    // looked for in /usr/share/twclient.
    const bool installed = QFileInfo::exists(shared + QStringLiteral("/twclient.hlp"));
    // An installed program is never portable, even where it could write (root and /usr/bin).
    if (!installed && QFileInfo(c.programFolder).isWritable()) {
        c.kind = Kind::Portable;
        c.dataFolder = c.resourceFolder = c.libraryFolder = c.programFolder;
        return c;
    }
    c.kind = Kind::User;
    c.dataFolder = QDir::cleanPath(userDataHome + QStringLiteral("/TWClient"));
    // A program that is not installed but sits in a read-only folder keeps its resources beside
    // it, and only its data moves to the user's folder.
    c.resourceFolder = installed ? shared : c.programFolder;
    const QString lib = QDir::cleanPath(c.programFolder + QStringLiteral("/../lib/twclient"));
    c.libraryFolder = QFileInfo(lib).isDir() ? lib : c.programFolder;
    return c;
}

const Choice &Current()
{
    // Worked out at the first call, which must come after the application object exists, as
    // applicationDirPath needs it.
    static const Choice choice = Choose(QCoreApplication::applicationDirPath(),
                                        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return choice;
}

QString ResourcePath(const QString &name)
{
    if (Current().kind == Kind::Portable)
        return FileHandler::AppPath(name, QString());
    return Current().resourceFolder + QLatin1Char('/') + name;
}

QString Describe(const Choice &choice)
{
    const QString data = QDir::toNativeSeparators(choice.dataFolder);
    if (choice.kind == Kind::Portable)
        return QStringLiteral("Files: beside the program, in %1").arg(data);
    return QStringLiteral("Files: in the user's data folder, %1").arg(data);
}

QString Describe()
{
    Choice c = Current();
    // Changes a copy, so that the text names the folder in use while the stored choice stays as it
    // is.
    c.dataFolder = FileHandler::AppFolder();
    return Describe(c);
}

}
