/*
 * Shows an HTML help file in a single text browser window, made on first use, reused while it is
 * open, and deleted when it is closed.
 */
#include "shell/HelpViewer.h"

#include "app/DialogProtocol.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

namespace {
QPointer<QTextBrowser> &viewer()
{
    // Closing deletes the browser, and QPointer then turns null by itself, so the next ShowHelp
    // makes a new window instead of using a dead pointer.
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
        // Escape closes it, as it closes the dialogs.
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), v, v, &QWidget::close);
        escape->setContext(Qt::WindowShortcut);
        viewer() = v;
    }
    // Relative links and images in the page are looked up beside the help file, so the path is set
    // before the HTML is loaded.
    viewer()->setSearchPaths({QFileInfo(helpFile).absolutePath()});
    viewer()->setHtml(html);
    viewer()->show();
    viewer()->raise();
    // The keyboard goes to the help text, so it can be read and closed without the mouse.
    viewer()->activateWindow();
    viewer()->setFocus(Qt::OtherFocusReason);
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
