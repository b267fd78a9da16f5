/*
 * Keeps text settings in one INI file per application and turns what goes wrong into a
 * RegistryError. SaveRegString and GetRegString do the work: the names are checked, a QSettings is
 * opened for that one call, and its status is examined before the result counts. SaveSetting,
 * GetSetting and RemoveSetting catch the error for callers that cannot handle one and pass it to
 * tell. The calls share two function-level statics: the folder override and the flag that keeps a
 * lasting failure from being told over and over.
 */
#include "config/MRegistry.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "config/Convert.h"
#include "config/FileHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>
#include <cerrno>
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

// Each call gets its own object, so the status read afterwards belongs to that call alone.
std::unique_ptr<QSettings> open(const QString &app)
{
    auto s = std::make_unique<QSettings>(iniPath(app), QSettings::IniFormat);
    return s;
}

// Hands back the trimmed application and section through app and sec, but only tests the key: "
// TWClient " leads to TWClient.ini, while a key with spaces round it keeps them.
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

// Gives the number GetRegString adds to kErrSystemBase for a value that is no text: a list makes
// 0x800407D0 + 7 = 0x800407D7.
quint32 typeOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QStringList: return kRegMultiSz;
    case QMetaType::Int:
    case QMetaType::UInt: return kRegDword;
    default: return kRegBinary;
    }
}

// Why the file at path cannot be opened so, in the system's words; empty when it can.
QString openFailure(const QString &path, QIODevice::OpenMode mode)
{
    // The open is real, so the mode matters: SaveRegString passes Append with WriteOnly, because
    // WriteOnly alone would empty the very file being examined.
    QFile f(path);
    if (f.open(mode))
        return QString();
    return f.errorString();
}

// The store failed and the player was told; cleared when a value is saved again.
bool &failing()
{
    static bool told = false;
    return told;
}
// The constant exists only to have the lambda run at start-up, which registers the clearing of the
// flag for each application reset.
const bool kResetWithTheApplication = [] {
    OnResetApplicationState([] { failing() = false; });
    return true;
}();

void tell(bool saving, const QString &appName, const RegistryError &e)
{
    const QString app = Convert::TrimSpaces(appName);
    // A blank application name has no file to point at, so the folder is named instead.
    const QString what = QDir::toNativeSeparators(app.isEmpty() ? folder() : iniPath(app));
    const QString reason = e.reason.isEmpty() ? e.message : e.reason;
    // Inside a save stage FileHandler gets every failure and the flag is not consulted; outside,
    // only the first one raises a message. Both ways set the flag, so a failure during a stage
    // also silences later ones outside it.
    if (saving && FileHandler::InSaveStage()) {
        FileHandler::TellSaveFailure(what, reason);
    } else if (!failing()) {
        Globals::ShowMessage((saving ? QStringLiteral("Could not save ") : QStringLiteral("Could not read ")) + what +
                             QStringLiteral(": ") + reason);
    }
    failing() = true;
}
}

void SaveRegString(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    QString app, sec;
    check(appName, section, key, app, sec);
    // Cleared first, so that an error left by some earlier call is not reported as the reason
    // mkpath failed.
    errno = 0;
    if (!QDir().mkpath(folder())) {
        // A file in the folder's place answers "File exists"; what is wrong is that it is no folder.
        const QFileInfo in(folder());
        const int err = in.exists() && !in.isDir() ? ENOTDIR : errno;
        throw RegistryError{kErrSystemBase + kAccessDenied, QStringLiteral("Could not open/create registry section"),
                            err ? qt_error_string(err) : QString()};
    }
    auto s = open(app);
    s->beginGroup(sec);
    s->setValue(key, value);
    s->endGroup();
    // QSettings would otherwise put off the write, and the status below could not yet show that it
    // failed.
    s->sync();
    if (s->status() != QSettings::NoError) {
        // QSettings keeps no system error of its own; opening the file as it would tells why.
        QString reason = openFailure(iniPath(app), QIODevice::WriteOnly | QIODevice::Append);
        if (reason.isEmpty() && s->status() == QSettings::FormatError)
            reason = QStringLiteral("the file is not in the settings format");
        throw RegistryError{kErrSystemBase + kAccessDenied, QStringLiteral("Could not set key value"), reason};
    }
}

QString GetRegString(const QString &appName, const QString &section, const QString &key,
                     const QString &defaultValue)
{
    QString app, sec;
    check(appName, section, key, app, sec);
    // No file yet is the normal state of a new user, not an error. The names were checked before
    // this, so a blank one throws even then.
    if (!QFile::exists(iniPath(app)))
        return defaultValue;
    auto s = open(app);
    s->beginGroup(sec);
    const QVariant v = s->value(key);
    s->endGroup();
    if (s->status() != QSettings::NoError) {
        QString reason = openFailure(iniPath(app), QIODevice::ReadOnly);
        if (reason.isEmpty() && s->status() == QSettings::FormatError)
            reason = QStringLiteral("the file is not in the settings format");
        throw RegistryError{kErrSystemBase + kInvalidData, QStringLiteral("Could not open registry section"), reason};
    }
    // Only a key that is not there yields the default; a stored empty text is a valid value and is
    // returned as it is.
    if (!v.isValid())
        return defaultValue;
    // An INI line written by hand as key=a,b is read by QSettings as a list, and it is refused
    // here instead of being turned into an empty text.
    if (v.typeId() != QMetaType::QString)
        throw RegistryError{kErrSystemBase + typeOf(v), QStringLiteral("Registry data not a string")};
    return v.toString();
}

void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    try {
        SaveRegString(appName, section, key, value);
        // Reached only when the save did not throw; from here on the next failure is told again.
        failing() = false;
    } catch (const RegistryError &e) {
        tell(true, appName, e);
    }
}

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    try {
        return GetRegString(appName, section, key, defaultValue);
    } catch (const RegistryError &e) {
        tell(false, appName, e);
        return defaultValue;
    }
}

void DeleteSetting(const QString &appName)
{
    const QString app = Convert::TrimSpaces(appName);
    // Without this test a blank name would lead to a file called just ".ini".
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
        // The key cannot be blank here, since check refused that; QSettings::remove with an empty
        // key would clear the whole section.
        s->remove(key);
        s->endGroup();
        s->sync();
        if (s->status() != QSettings::NoError)
            throw RegistryError{kErrSystemBase + kAccessDenied, QStringLiteral("Could not delete key value")};
    } catch (const RegistryError &e) {
        tell(true, appName, e);
    }
}

void SetStoreFolder(const QString &f)
{
    storeFolder() = f;
}

}
