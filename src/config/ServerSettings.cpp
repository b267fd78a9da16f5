#include "config/ServerSettings.h"

#include "config/MRegistry.h"

namespace ServerSettings {

QString DefaultMudHost()
{
    return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Servers"), QStringLiteral("MudHost"),
                                 QStringLiteral("localhost"));
}

QString WebServer()
{
    return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Servers"), QStringLiteral("WebServer"),
                                 QStringLiteral("localhost"));
}

}
