#include "config/MRegistry.h"

#include "config/Convert.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>
#include <memory>

namespace MRegistry {

namespace {
// Windows system codes and value types, so the error codes read as the store's callers expect.
constexpr quint32 kAccessDenied = 5;
constexpr quint32 kInvalidData = 13;
constexpr quint32 kRegBinary = 3;
constexpr quint32 kRegDword = 4;
constexpr quint32 kRegMultiSz = 7;

QString &storeFolder()
{
    static QString folder;
    return folder;
}

QString folder()
{
    if (!storeFolder().isEmpty())
        return storeFolder();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/TWClient");
}

// One INI file per application name.
QString iniPath(const QString &app)
{
    return folder() + u'/' + app + QStringLiteral(".ini");
}

std::unique_ptr<QSettings> open(const QString &app)
{
    auto s = std::make_unique<QSettings>(iniPath(app), QSettings::IniFormat);
    return s;
}

void check(const QString &appName, const QString &section, const QString &key, QString &app, QString &sec)
{
    app = Convert::TrimSpaces(appName);
    if (app.isEmpty())
        throw RegistryError{kErrAppNameEmpty, QStringLiteral("AppName may not be empty")};
    sec = Convert::TrimSpaces(section);
    if (sec.isEmpty())
        throw RegistryError{kErrSectionEmpty, QStringLiteral("Section may not be empty")};
    if (Convert::TrimSpaces(key).isEmpty())
        throw RegistryError{kErrKeyEmpty, QStringLiteral("Key may not be empty")};
}

quint32 typeOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QStringList: return kRegMultiSz;
    case QMetaType::Int:
    case QMetaType::UInt: return kRegDword;
    default: return kRegBinary;
    }
}

void reportOnce(const RegistryError &e)
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    qWarning("TWClient: the settings store failed (0x%08X %s); settings will not be kept.", e.code,
             qPrintable(e.message));
}
}

void SaveRegString(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    QString app, sec;
    check(appName, section, key, app, sec);
    if (!QDir().mkpath(folder()))
        throw RegistryError{kErrSystemBase + kAccessDenied, QStringLiteral("Could not open/create registry section")};
    auto s = open(app);
    s->beginGroup(sec);
    s->setValue(key, value);
    s->endGroup();
    s->sync();
    if (s->status() != QSettings::NoError)
        throw RegistryError{kErrSystemBase + kAccessDenied, QStringLiteral("Could not set key value")};
}

QString GetRegString(const QString &appName, const QString &section, const QString &key,
                     const QString &defaultValue)
{
    QString app, sec;
    check(appName, section, key, app, sec);
    if (!QFile::exists(iniPath(app)))
        return defaultValue;
    auto s = open(app);
    if (s->status() != QSettings::NoError)
        throw RegistryError{kErrSystemBase + kInvalidData, QStringLiteral("Could not open registry section")};
    s->beginGroup(sec);
    const QVariant v = s->value(key);
    s->endGroup();
    if (!v.isValid())
        return defaultValue;
    if (v.typeId() != QMetaType::QString)
        throw RegistryError{kErrSystemBase + typeOf(v), QStringLiteral("Registry data not a string")};
    return v.toString();
}

void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    try {
        SaveRegString(appName, section, key, value);
    } catch (const RegistryError &e) {
        reportOnce(e);
    }
}

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    try {
        return GetRegString(appName, section, key, defaultValue);
    } catch (const RegistryError &e) {
        reportOnce(e);
        return defaultValue;
    }
}

void DeleteSetting(const QString &appName)
{
    const QString app = Convert::TrimSpaces(appName);
    if (!app.isEmpty())
        QFile::remove(iniPath(app));
}

void RemoveSetting(const QString &appName, const QString &section, const QString &key)
{
    try {
        QString app, sec;
        check(appName, section, key, app, sec);
        if (!QFile::exists(iniPath(app)))
            return;
        auto s = open(app);
        s->beginGroup(sec);
        s->remove(key);
        s->endGroup();
        s->sync();
        if (s->status() != QSettings::NoError)
            throw RegistryError{kErrSystemBase + kAccessDenied, QStringLiteral("Could not delete key value")};
    } catch (const RegistryError &e) {
        reportOnce(e);
    }
}

void SetStoreFolder(const QString &f)
{
    storeFolder() = f;
}

}
