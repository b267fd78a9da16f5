#include "config/ServerSettings.h"

#include "config/MRegistry.h"

namespace ServerSettings {

QString DefaultMudHost()
{
    return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Servers"), QStringLiteral("MudHost"),
                                 QStringLiteral("localhost"));
}

QString IdentificationAnswer()
{
    const QString value = MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Servers"),
                                                QStringLiteral("Identification"), QStringLiteral("TWClient2"));
    return value.leftJustified(9, u' ', true);
}

}
