#include "extras/WebBrowser.h"

#include "app/Globals.h"
#include "config/FileLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QPointer>
#include <QWidget>

namespace WebBrowser {
namespace {

using Entry = QWidget *(*)();

QString &folderSetting()
{
    static QString folder;
    return folder;
}

QPointer<QWidget> &window()
{
    static QPointer<QWidget> w;
    return w;
}

// Once loaded the library stays for the rest of the run: the engine cannot start a second time.
// Loading it again only finds it loaded.
Entry entry(QString *error)
{
    QLibrary lib(QDir(LibraryFolder()).filePath(QLatin1String(kLibraryName)));
    lib.setLoadHints(QLibrary::PreventUnloadHint);
    const auto resolved = reinterpret_cast<Entry>(lib.resolve(kEntryName));
    if (!resolved)
        *error = lib.errorString();
    return resolved;
}

}

QString LibraryFolder()
{
    return folderSetting().isEmpty() ? FileLayout::Current().libraryFolder : folderSetting();
}

void SetLibraryFolder(const QString &folder)
{
    folderSetting() = folder;
}

QWidget *Open()
{
    QString error;
    const Entry open = entry(&error);
    if (!open) {
        Globals::ShowMessage(QStringLiteral("The web browser could not be loaded: %1").arg(error));
        return nullptr;
    }
    window() = open();
    return window();
}

QWidget *OpenAt(const QString &address)
{
    QWidget *w = Open();
    // The window lives in its library: it is reached through its one invokable entry.
    if (w)
        QMetaObject::invokeMethod(w, "OpenAddress", Q_ARG(QString, address));
    return w;
}

QWidget *Existing()
{
    return window();
}

void Close()
{
    if (QWidget *w = window())
        w->close();
}

}
