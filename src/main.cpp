#include "shell/CloseSignals.h"
#include "shell/Main.h"
#include "extras/SanitizerDefaults.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

namespace {
void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("TWClient"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(TW_VERSION_MAJOR)
                                                .arg(TW_VERSION_MINOR)
                                                .arg(TW_VERSION_REVISION));
}

// Prints what the command line asked for; -1 when the program is to start.
int commandLine(const QStringList &arguments)
{
    QString out, err;
    const int code = CommandLine(arguments.mid(1), out, err);
    std::fputs(out.toLocal8Bit().constData(), stdout);
    std::fputs(err.toLocal8Bit().constData(), stderr);
    return code;
}
}

int main(int argc, char *argv[])
{
    // --help and --version answer without a display.
    for (int i = 1; i < argc; ++i) {
        for (const char *o : {"--help", "-h", "--version", "-v"}) {
            if (std::strcmp(argv[i], o) == 0) {
                QCoreApplication core(argc, argv);
                setNames();
                return commandLine(QCoreApplication::arguments());
            }
        }
    }
    // No Qt::AA_ShareOpenGLContexts: the browser window's library, loaded when the window first opens,
    // brings the web engine and the shared OpenGL context it needs (frmBrowser).
    QApplication app(argc, argv);
    setNames();
    if (const int code = commandLine(QApplication::arguments()); code >= 0)
        return code;
    // The splash ends the process itself after saving; closing a window must not end it first.
    QApplication::setQuitOnLastWindowClosed(false);
    CloseSignals::Install();
    Main();
    return app.exec();
}
