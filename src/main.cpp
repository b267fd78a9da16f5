#include "app/CloseSignals.h"
#include "app/Main.h"
#include "extras/SanitizerDefaults.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The web engine comes with the browser window's library, loaded when the window first opens. Even
    // then it needs the application's shared OpenGL context, made only when this is set first: without
    // it the engine crashes on its first page, on a display and offscreen alike.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
