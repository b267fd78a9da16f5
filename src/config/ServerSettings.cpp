/*
 * Gives the settings store's texts a meaning: server addresses under fixed keys, and per-MUD
 * choices under the MUD's name. Nothing is cached, so each question reads the store again and a
 * changed value counts at once. As the name alone is the key, list entries with the same name
 * share their settings.
 */
#include "config/ServerSettings.h"

#include "config/MRegistry.h"

namespace ServerSettings {

namespace {
QString server(const char *key, const QString &defaultValue)
{
    return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Servers"), QLatin1String(key),
                                 defaultValue);
}
}

QString DefaultMudHost()
{
    return server("MudHost", QStringLiteral("localhost"));
}

QString WebServer()
{
    // The default is put together from the MUD host, so setting only "MudHost" to "example" gives
    // "example:1235" here.
    return server("WebServer", DefaultMudHost() + QStringLiteral(":1235"));
}

QString IdentificationAnswer()
{
    // The last argument allows cutting: "ABC" gets six spaces after it, and "ABCDEFGHIJK" becomes
    // "ABCDEFGHI".
    return server("Identification", QStringLiteral("TWClient2")).leftJustified(9, u' ', true);
}

QString HomePage()
{
    return server("HomePage", QStringLiteral("http://%1:1235/").arg(DefaultMudHost()));
}

void ForgetMud(const QString &mudName)
{
    // The store refuses a blank key and would tell the player of a failed save, so a nameless MUD
    // stops here.
    if (mudName.trimmed().isEmpty())
        return;
    // These must match the section names used by the functions below; a new per-MUD section has to
    // be added here, or its value would pass to a later MUD of the same name.
    for (const char *section : {"Modern", "TLS", "Certificates"})
        MRegistry::RemoveSetting(QStringLiteral("TWClient"), QLatin1String(section), mudName);
}

}

namespace ModernServer {

bool IsModern(const QString &mudName)
{
    if (mudName.trimmed().isEmpty())
        return false;
    // Only the exact text "True" means on; a missing key reads as empty and so means off.
    return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Modern"), mudName, QString()) ==
           QStringLiteral("True");
}

void SetModern(const QString &mudName, bool on)
{
    if (mudName.trimmed().isEmpty())
        return;
    MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Modern"), mudName,
                           on ? QStringLiteral("True") : QStringLiteral("False"));
}

}

namespace SecureServer {

bool IsSecure(const QString &mudName)
{
    if (mudName.trimmed().isEmpty())
        return false;
    return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("TLS"), mudName, QString()) ==
           QStringLiteral("True");
}

void SetSecure(const QString &mudName, bool on)
{
    if (mudName.trimmed().isEmpty())
        return;
    MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("TLS"), mudName,
                           on ? QStringLiteral("True") : QStringLiteral("False"));
}

QString TrustedFingerprint(const QString &mudName)
{
    if (mudName.trimmed().isEmpty())
        return QString();
    // An empty answer means that no fingerprint is stored for this name.
    return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Certificates"), mudName, QString());
}

void SetTrustedFingerprint(const QString &mudName, const QString &fingerprint)
{
    if (mudName.trimmed().isEmpty())
        return;
    // There is one fingerprint per name, so this replaces an earlier one.
    MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Certificates"), mudName, fingerprint);
}

void ForgetTrustedFingerprint(const QString &mudName)
{
    if (mudName.trimmed().isEmpty())
        return;
    MRegistry::RemoveSetting(QStringLiteral("TWClient"), QStringLiteral("Certificates"), mudName);
}

}
