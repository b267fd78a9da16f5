#include "config/FileHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
QString &folderOverride()
{
    static QString folder;
    return folder;
}

void makeWritable(const QString &path)
{
    QFile::Permissions p = QFile::permissions(path);
    if (!(p & QFile::WriteOwner))
        QFile::setPermissions(path, p | QFile::WriteOwner | QFile::WriteUser);
}
}

namespace FileHandler {

QString AppFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QCoreApplication::applicationDirPath();
}

void SetAppFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString AppPath(const QString &name, const QString &folder)
{
    const QString sep = QDir::separator();
    if (folder.isEmpty())
        return AppFolder() + sep + name;
    if (name.isEmpty())
        return AppFolder() + sep + folder;
    return AppFolder() + sep + folder + sep + name;
}

bool AppFileExists(const QString &name, const QString &folder)
{
    return QFileInfo::exists(AppPath(name, folder));
}

void MakeAppFolder(const QString &name)
{
    QDir(AppFolder()).mkpath(name);
}

void DeleteAppFile(const QString &name, const QString &folder)
{
    const QString path = AppPath(name, folder);
    if (!QFileInfo(path).isFile())
        return;
    makeWritable(path);
    QFile::remove(path);
}

bool WriteTextFile(const QString &path, const QStringList &lines)
{
    if (QFileInfo(path).isFile())
        makeWritable(path);  // a read-only file is replaced all the same
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails only when flushed at commit is not noticed by
    // QSaveFile, which would then rename a truncated file over the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    QByteArray data;
    for (const QString &line : lines) {
        data += line.toLocal8Bit();
        data += "\r\n";
    }
    if (file.write(data) != data.size() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool TextFileReader::open(const QString &path)
{
    m_lines.clear();
    m_next = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        m_lines.append(QString::fromLocal8Bit(data.mid(start, i - start)));
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        m_lines.append(QString::fromLocal8Bit(data.mid(start)));
    return true;
}

QString TextFileReader::readLine()
{
    if (atEnd())
        return QString();
    return m_lines[m_next++];
}

}
