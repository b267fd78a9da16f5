#include "sound/FileDownloader.h"

#include "net/Inet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cmath>

namespace {

void letEventsRun()
{
    QCoreApplication::processEvents();
}

QString writeFailure(int number, const QString &description)
{
    return QStringLiteral("Cannot write file to disk.\r\rError %1: %2").arg(number).arg(description);
}

}

FileDownloader::FileDownloader(QObject *parent) : QObject(parent), Inet(new ::Inet(this)) {}

void FileDownloader::Cancel()
{
    CancelRequested = true;
    // A wait for the server ends now instead of at the next news from it.
    if (m_running)
        Inet->Cancel();
}

QString FileDownloader::GetFilePart(const QString &path, bool nameWanted, bool isUrl)
{
    qsizetype at = path.lastIndexOf(u'/');
    if (!isUrl)
        at = std::max(at, path.lastIndexOf(u'\\'));
    if (at < 0)
        return path;
    return nameWanted ? path.mid(at + 1) : path.left(at + 1);
}

double FileDownloader::GetFreeSpace(const QString &path)
{
    QFileInfo at(path);
    while (!at.exists()) {
        const QString parent = at.absolutePath();
        if (parent == at.absoluteFilePath())
            return 0;
        at = QFileInfo(parent);
    }
    QStorageInfo storage(at.absoluteFilePath());
    return storage.isValid() ? double(storage.bytesAvailable()) : 0;
}

bool FileDownloader::DownloadFile(const QString &strURL, const QString &strDestination, const QString &UserName,
                                  const QString &Password)
{
    m_running = true;
    CancelRequested = false;
    double fileSize = 0;
    double byteCount = 0;
    bool overrun = false;

    emit DownloadEvents(QStringLiteral("Getting file information"));
    letEventsRun();

    Inet->URL = strURL;
    Inet->UserName = UserName;
    Inet->Password = Password;
    // Resuming stays off: every request asks for the whole file.
    const qint64 startOffset = 0;

    auto ending = [&]() {
        bool result;
        if (byteCount == fileSize && !overrun) {
            if (!CancelRequested)
                emit DowloadComplete();
            result = true;
        } else {
            if (!QFileInfo::exists(strDestination))
                CancelRequested = true;
            else if (!CancelRequested)
                emit DownloadErrors(QStringLiteral("The connection with the server was reset."));
            if (QFileInfo::exists(strDestination))
                QFile::remove(strDestination);
            result = false;
        }
        Inet->Cancel();
        m_running = false;
        return result;
    };
    auto fail = [&](const QString &message) {
        emit DownloadErrors(message);
        CancelRequested = true;
        return ending();
    };

    // The window may have closed while the first events ran: then nothing is asked of the server.
    if (CancelRequested)
        return ending();
    Inet->Execute(QStringLiteral("GET"), QStringLiteral("Range: bytes=%1-\r\n").arg(startOffset));
    while (Inet->StillExecuting()) {
        Inet->WaitForProgress();
        if (CancelRequested)
            return ending();
    }
    if (CancelRequested)
        return ending();
    if (Inet->TimedOut())
        return fail(QStringLiteral("The connection with the server was reset."));

    const QString header = Inet->GetHeader();
    const QString status = header.mid(9, 3);
    if (status == u"200" || status == u"206") {
        // the body follows
    } else if (status == u"204") {
        return fail(QStringLiteral("Nothing to download!"));
    } else if (status == u"401") {
        return fail(QStringLiteral("Authorization failed!"));
    } else if (status == u"404") {
        return fail(QStringLiteral("The file, \"") + Inet->URL + QStringLiteral("\" was not found!"));
    } else if (header.isEmpty() || status == u"\r\n") {
        return fail(QStringLiteral("Cannot establish connection."));
    } else {
        QString statusLine = header.left(header.indexOf(u'\r') + 1);
        if (statusLine.isEmpty())
            statusLine = QStringLiteral("<nothing>");
        return fail(QStringLiteral("The server returned the following response:\r\r") + statusLine);
    }

    bool sizeOk = false;
    fileSize = Inet->GetHeader(QStringLiteral("Content-Length")).trimmed().toDouble(&sizeOk);
    if (!sizeOk || !std::isfinite(fileSize) || fileSize < 0)
        fileSize = 0;
    if (fileSize == 0)
        return ending();

    // Every destination, not only one on a drive letter: the file system that will hold the file.
    if (GetFreeSpace(strDestination) < fileSize) {
        emit DownloadErrors(QStringLiteral("There is not enough free space on disk for this file."));
        return ending();
    }

    letEventsRun();
    if (CancelRequested)
        return ending();
    byteCount = 0;

    const QString folder = GetFilePart(strDestination, false, false);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        return fail(writeFailure(76, QStringLiteral("Path not found")));
    QFile file(strDestination);
    // Shortened on opening: a longer file from before must not keep its tail behind the new bytes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(writeFailure(75, QStringLiteral("Path/File access error")));

    for (;;) {
        QByteArray chunk = Inet->GetChunk(1024);
        // Never more than announced: what goes past it is a broken transfer, not part of the file.
        if (byteCount + chunk.size() > fileSize) {
            chunk.truncate(qsizetype(fileSize - byteCount));
            overrun = true;
        }
        if (!chunk.isEmpty() && file.write(chunk) != chunk.size()) {
            const bool full = file.error() == QFileDevice::ResourceError;
            file.close();
            return fail(full ? writeFailure(61, QStringLiteral("Disk full"))
                             : writeFailure(57, QStringLiteral("Device I/O error")));
        }
        if (CancelRequested || overrun)
            break;
        byteCount += chunk.size();
        emit DownloadProgress(QString::number(std::nearbyint(byteCount / fileSize * 100), 'f', 0));
        letEventsRun();
        if (chunk.size() <= 1)
            break;
    }
    if (!file.flush()) {
        file.close();
        return fail(writeFailure(61, QStringLiteral("Disk full")));
    }
    file.close();
    return ending();
}
