/*
 * Points the program's folders, settings store, message boxes and process end at one TempApp while
 * it lives, and resets them when it goes.
 */
#include "Fixtures.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "shell/Wiring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempApp::TempApp()
{
    Wiring::Install();
    ResetApplicationState();
    // The settings folder has to exist before the store is pointed at it.
    QDir(m_dir.path()).mkpath(QStringLiteral("settings"));
    FileHandler::SetAppFolder(m_dir.path());
    MRegistry::SetStoreFolder(m_dir.path() + QStringLiteral("/settings"));
    Globals::SetMessageSink([this](const QString &t) { messages << t; });
    Globals::SetEndSink([this](int code) { endedWith = code; });
}

TempApp::~TempApp()
{
    // Both sinks captured this object, so they must be taken out before its members are destroyed.
    Globals::SetMessageSink({});
    Globals::SetEndSink({});
    FileHandler::SetAppFolder(QString());
    MRegistry::SetStoreFolder(QString());
    ResetApplicationState();
}

QString TempApp::path(const QString &relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.path() + u'/' + relative;
}

QByteArray TempApp::read(const QString &relative) const
{
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TempApp::write(const QString &relative, const QByteArray &bytes) const
{
    const QString p = path(relative);
    // Creates the parent folders first, so a path such as "Macros/Default.mco" works in a fresh
    // folder.
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray crlf(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}
