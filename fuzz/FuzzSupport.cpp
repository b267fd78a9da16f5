/*
 * Gives the fuzz targets a process they can run the client's code in: a temporary folder for files
 * and settings, and sinks that note messages and a requested end. Init() must come before
 * everything that touches the folder, and Reset() before each input, so that no input sees what an
 * earlier one left. PlainColour() stands apart and needs neither.
 */
#include "FuzzSupport.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

namespace {
struct Records {
    QStringList messages;
    // Empty as long as nothing has asked for the process to end, which keeps an end with code 0
    // distinct.
    std::optional<int> endedWith;
};
Records &records()
{
    static Records r;
    return r;
}
QTemporaryDir *folder = nullptr;
}

void Init()
{
    // Makes further calls harmless: the folder pointer doubles as the mark that the setup is done.
    if (folder)
        return;
    // Static because QCoreApplication keeps references to these for as long as it lives.
    static int argc = 1;
    static char name[] = "twfuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives as long as the process
    folder = new QTemporaryDir;
    QDir(folder->path()).mkpath(QStringLiteral("settings"));
    FileHandler::SetAppFolder(folder->path());
    MRegistry::SetStoreFolder(folder->path() + QStringLiteral("/settings"));
    Globals::SetMessageSink([](const QString &t) { records().messages << t; });
    Globals::SetEndSink([](int code) { records().endedWith = code; });
}

void Reset()
{
    ResetApplicationState();
    // Emptied last, so that anything reported during the reset itself is dropped too.
    records() = Records{};
}

QString AppFolder()
{
    return folder->path();
}

void WriteFile(const QString &relative, const QByteArray &bytes)
{
    const QString p = folder->path() + u'/' + relative;
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    // A short write stops the run as well, since the target would otherwise test other bytes than
    // its input.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Fail(QStringLiteral("cannot write ") + p);
}

QByteArray ReadFile(const QString &relative)
{
    QFile f(folder->path() + u'/' + relative);
    // A file that cannot be opened and an empty one give the same result.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QStringList &Messages()
{
    return records().messages;
}

std::optional<int> EndedWith()
{
    return records().endedWith;
}

bool IsUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8(bytes);
    return !utf8.hasError();
}

void Fail(const QString &what)
{
    std::fprintf(stderr, "\n*** %s\n", qPrintable(what));
    std::abort();
}

}

namespace FuzzSupport {

ColourName PlainColour(const QString &p)
{
    static const ColourName normal[8] = {Black, LRed, LGreen, Orange, LBlue, LPurple, LCyan, LGrey};
    static const ColourName bright[8] = {Grey, BRed, BGreen, Yellow, BBlue, BPurple, BCyan, White};
    if (p == u"0m")
        return White;
    // The length test comes first and keeps the indexes from the end valid.
    if (p.size() < 3 || !p.endsWith(u'm') || p[p.size() - 3] != u'3')
        return White;
    const int digit = p[p.size() - 2].unicode() - '0';
    if (digit < 0 || digit > 7)
        return White;
    const QString prefix = p.first(p.size() - 3);
    // "0;1;32m" leaves the prefix "0;1;" and the digit 2, so it falls through to BGreen below. A
    // bare "30m" is Black, but "31m" and "1;30m" match neither test and end as White.
    if (prefix == u"0;" || prefix == u"0;0;" || prefix == u"0;5;" || (prefix.isEmpty() && digit == 0))
        return normal[digit];
    if (prefix == u"0;1;" || prefix == u"1;5;" || (prefix == u"1;" && digit != 0))
        return bright[digit];
    return White;
}

}
