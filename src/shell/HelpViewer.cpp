#include "shell/HelpViewer.h"

#include "app/DialogProtocol.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace {
QPointer<QTextBrowser> &viewer()
{
    static QPointer<QTextBrowser> v;
    return v;
}
}

namespace HelpViewer {

void ShowHelp(const QString &helpFile, int command)
{
    if (command != 3)
        return;
    QFile f(helpFile);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString html = QString::fromUtf8(f.readAll());
    if (!viewer()) {
        auto *v = new QTextBrowser;
        v->setAttribute(Qt::WA_DeleteOnClose);
        v->setWindowTitle(QStringLiteral("TWClient Help"));
        v->setOpenExternalLinks(false);
        v->resize(560, 480);
        QObject::connect(v, &QObject::destroyed, [] { Globals::FocusInputLine(); });
        viewer() = v;
    }
    viewer()->setSearchPaths({QFileInfo(helpFile).absolutePath()});
    viewer()->setHtml(html);
    viewer()->show();
    viewer()->raise();
}

QTextBrowser *Viewer()
{
    return viewer().data();
}

void CloseHelp()
{
    if (viewer())
        viewer()->close();
}

}
