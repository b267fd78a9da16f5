#include "app/Main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TWClient"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(TW_VERSION_MAJOR)
                                            .arg(TW_VERSION_MINOR)
                                            .arg(TW_VERSION_REVISION));
    Main();
    return app.exec();
}
