/*
 * Builds the program's paths from one base folder and reads and replaces text files as a whole.
 * AppFolder gives the base, an override coming before the chosen layout, and AppPath adds to it
 * for the other functions. SaveTextFile wraps WriteTextFile with the messages to the player, and
 * TellSaveFailure holds back repeats by means of a record it shares with SaveStage. TextFileReader
 * decodes and splits the file in open; after that, atEnd and readLine only walk the list of lines.
 */
#include "config/FileHandler.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "config/FileLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <utility>

namespace {
// Held inside a function so that it is built at first use, whatever the order in which static
// objects are set up.
QString &folderOverride()
{
    static QString folder;
    return folder;
}

// The printable characters Windows-1252 puts at 0x80 to 0x9F; its five unused codes keep their
// Latin-1 value, as Windows itself reads them, so that no byte is lost.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Adds the write permission and keeps the others. It has to run before a save, as QSaveFile
// refuses to open over an existing file that is not writable, and before a delete, which Windows
// refuses for a read-only file.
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
    return FileLayout::Current().dataFolder;
}

void SetAppFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString AppPath(const QString &name, const QString &folder)
{
    const QString sep = QDir::separator();
    // With both texts empty this branch answers, giving the application folder with a separator at
    // its end.
    if (folder.isEmpty())
        return AppFolder() + sep + name;
    if (name.isEmpty())
        return AppFolder() + sep + folder;
    return AppFolder() + sep + folder + sep + name;
}

bool AppFileExists(const QString &name, const QString &folder)
{
    // True for a folder as well as a file; MakeMudFolder depends on that.
    return QFileInfo::exists(AppPath(name, folder));
}

void MakeAppFolder(const QString &name)
{
    // Cleaned before the tests, so that "a/../../b" becomes "../b" and is caught by its start.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(name));
    if (clean.isEmpty() || QDir::isAbsolutePath(clean) || clean == u".." || clean.startsWith(u"../") ||
        clean.contains(u':'))
        return;
    QDir(AppFolder()).mkpath(clean);
}

bool ValidMudName(const QString &name)
{
    if (name.isEmpty() || name == u" " || name == u"." || name == u"..")
        return false;
    // Without separators the name is a single level, directly below the application folder.
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':') && !OneLineBox::HasControl(name);
}

QString MudFolder(const QString &mudName)
{
    return ValidMudName(mudName) ? mudName : QString();
}

QString QuotedNames(const QStringList &names)
{
    constexpr qsizetype kShown = 10;
    QStringList quoted;
    for (qsizetype i = 0; i < names.size() && i < kShown; ++i)
        quoted << u'"' + names[i] + u'"';
    QString text = quoted.join(QStringLiteral(", "));
    // Twelve names give the first ten in quotes, then " and 2 more".
    if (names.size() > kShown)
        text += QStringLiteral(" and %1 more").arg(names.size() - kShown);
    return text;
}

void MakeMudFolder(const QString &mudName)
{
    const QString folder = MudFolder(mudName);
    if (folder.isEmpty() || AppFileExists(folder, QString()))
        return;
    MakeAppFolder(folder);
    MakeAppFolder(folder + QStringLiteral("/sounds"));
}

void DeleteAppFile(const QString &name, const QString &folder)
{
    const QString path = AppPath(name, folder);
    // A folder of that name is left alone, as is a name that does not exist.
    if (!QFileInfo(path).isFile())
        return;
    makeWritable(path);
    QFile::remove(path);
}

bool WriteTextFile(const QString &path, const QStringList &lines, QString *reason)
{
    if (QFileInfo(path).isFile())
        makeWritable(path);  // a read-only file is replaced all the same
    QSaveFile file(path);
    // The system's words for what went wrong; Qt's own, when it has any.
    auto failed = [&] {
        // Read before the calls below can change it. It is set to 0 before the open, so an error
        // left over from earlier work is not reported.
        const int err = errno;
        if (reason) {
            *reason = file.errorString();
            if ((reason->isEmpty() || *reason == u"Unknown error") && err != 0)
                *reason = qt_error_string(err);
        }
        return false;
    };
    // Answered with a fixed text before the open, when no system call has yet failed to supply a
    // reason.
    if (QFileInfo(path).isDir()) {
        if (reason)
            *reason = QStringLiteral("Is a directory");
        return false;
    }
    // Unbuffered: a buffered write that fails only when flushed at commit is not noticed by
    // QSaveFile, which would then rename a truncated file over the good one.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    // The whole file is put together in memory and written in one call, so one comparison of sizes
    // finds a short write. The lines "a" and "b" make the 6 bytes a, CR, LF, b, CR, LF; no lines
    // make an empty file.
    QByteArray data;
    for (const QString &line : lines) {
        data += line.toUtf8();
        data += "\r\n";
    }
    if (file.write(data) != data.size() || file.error() != QFileDevice::NoError) {
        // The reason is taken first, because cancelWriting puts its own error text in place of it.
        const bool result = failed();
        file.cancelWriting();
        return result;
    }
    // Only commit renames the new file over the old one; every return before it leaves the
    // target's contents untouched.
    return file.commit() || failed();
}

namespace {
struct SaveReports {
    int stages = 0;     // SaveStage objects alive
    bool told = false;  // a failure was told in the current stage
};
SaveReports &saveReports()
{
    static SaveReports r;
    return r;
}
}

SaveStage::SaveStage()
{
    // Only the outermost stage clears the flag. One opened inside another finds a count of 1 or
    // more and keeps it, so both share a single message.
    if (saveReports().stages++ == 0)
        saveReports().told = false;
}

SaveStage::~SaveStage()
{
    // The flag stays as it is: outside a stage it is not consulted, and the next outermost stage
    // clears it.
    --saveReports().stages;
}

bool InSaveStage()
{
    return saveReports().stages > 0;
}

bool TellSaveFailure(const QString &what, const QString &reason)
{
    SaveReports &r = saveReports();
    // With no stage alive every failure is told, whatever the flag says.
    if (r.stages > 0 && r.told)
        return false;
    r.told = true;
    Globals::ShowMessage(QStringLiteral("Could not save ") + what + QStringLiteral(": ") +
                         (reason.isEmpty() ? QStringLiteral("Unknown error") : reason));
    return true;
}

bool SaveTextFile(const QString &path, const QStringList &lines)
{
    ApplicationState &s = App();
    if (s.SecondCopy) {  // the files belong to the copy that started first
        // exchange returns the old value and sets the flag, so the message appears at the first
        // refused save and not at later ones. The caller gets false each time.
        if (!std::exchange(s.SecondCopyTold, true))
            Globals::ShowMessage(QStringLiteral("Not saved: the client is already running from this folder, and "
                                                "only that copy saves its files."));
        return false;
    }
    QString reason;
    if (WriteTextFile(path, lines, &reason))
        return true;
    TellSaveFailure(QDir::fromNativeSeparators(QDir(AppFolder()).relativeFilePath(path)), reason);
    return false;
}

bool TextFileReader::open(const QString &path)
{
    // Cleared before the file is opened, so a reader can be used again, and after a failed open it
    // is simply at its end.
    m_lines.clear();
    m_next = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = DecodeText(file.readAll());
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        m_lines.append(text.mid(start, i - start));
        // CR LF counts as one ending by skipping the LF: "a", CR LF, LF, "b" gives the three lines
        // "a", an empty one and "b".
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Keeps a last line that has no ending; a file that closes with one gets no extra empty line.
    if (start < n)
        m_lines.append(text.mid(start));
    return true;
}

QString DecodeText(const QByteArray &bytes)
{
    // Stateless: a sequence cut off at the end of the file is an error too, not left pending.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // The conversion runs as the text is assigned, so hasError has an answer only after this line.
    // A single bad sequence sends the whole file through the Windows-1252 reading below.
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // A file once saved as UTF-8 with a byte order mark and then edited on a Windows-1252 system.
    const QByteArrayView body = QByteArrayView(bytes).startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3)
                                                                                 : QByteArrayView(bytes);
    text.resize(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto b = uchar(body[i]);
        // One byte makes one character: 0x80 becomes U+20AC through the table, while 0xE9 is
        // outside its range and becomes U+00E9 directly.
        text[i] = b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

QString TextFileReader::readLine()
{
    // The empty text is the same as that of a blank line, so callers must ask atEnd to tell them
    // apart.
    if (atEnd())
        return QString();
    return m_lines[m_next++];
}

}
