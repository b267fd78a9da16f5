#include "shell/CloseSignals.h"
#include "shell/Main.h"
#include "extras/SanitizerDefaults.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // No Qt::AA_ShareOpenGLContexts: the browser window's library, loaded when the window first opens,
    // brings the web engine and the shared OpenGL context it needs (frmBrowser).
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TWClient"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(TW_VERSION_MAJOR)
                                            .arg(TW_VERSION_MINOR)
                                            .arg(TW_VERSION_REVISION));
    // The splash ends the process itself after saving; closing a window must not end it first.
    QApplication::setQuitOnLastWindowClosed(false);
    CloseSignals::Install();
    Main();
    return app.exec();
}
