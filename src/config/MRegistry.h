#pragma once
#include <QString>
#include <QtGlobal>

// The settings store: texts addressed by application, section and key, kept per user in INI files.
namespace MRegistry {

// A failure of the store, with its 32-bit code and message.
struct RegistryError {
    quint32 code;
    QString message;
    QString reason = QString();  // the system's words for it, when known
};

constexpr quint32 kErrAppNameEmpty = 0x800403E8;
constexpr quint32 kErrSectionEmpty = 0x800403E9;
constexpr quint32 kErrKeyEmpty = 0x800403EA;
constexpr quint32 kErrSystemBase = 0x800407D0;

// Both throw RegistryError. Application and section names are trimmed of spaces; the key is used
// exactly as given. A read never creates anything.
void SaveRegString(const QString &appName, const QString &section, const QString &key, const QString &value);
QString GetRegString(const QString &appName, const QString &section, const QString &key,
                     const QString &defaultValue);

// For callers that must never stop because the store failed: a failure is told as a failed save is
// ("Could not save <file>: <reason>", "Could not read ..."), once per save stage, and outside the
// stages once until a value can be saved again (closing one window writes several); a read falls
// back to the default.
void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &value);
QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue);
// Removes every entry of an application.
void DeleteSetting(const QString &appName);
// Removes one key; failures are reported as SaveSetting's are.
void RemoveSetting(const QString &appName, const QString &section, const QString &key);

// Tests keep the store in a temporary folder; empty goes back to the user's configuration folder.
void SetStoreFolder(const QString &folder);

}
