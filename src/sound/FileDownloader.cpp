#include "sound/FileDownloader.h"

#include "net/Inet.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <cmath>

namespace {

// How long the body is read before the other events have their turn.
constexpr int kSliceMs = 10;

QString writeFailure(int number, const QString &description)
{
    return QStringLiteral("Cannot write file to disk.\r\rError %1: %2").arg(number).arg(description);
}

}

FileDownloader::FileDownloader(QObject *parent) : QObject(parent), Inet(new ::Inet(this))
{
    // News of the request is taken on at the next pass of the event loop, never inside the
    // network's own signal.
    connect(Inet, &::Inet::Progress, this, [this] {
        if (m_step == Step::Headers || m_step == Step::Body)
            schedule();
    });
}

FileDownloader::~FileDownloader()
{
    // Gone in the middle of a transfer: its partial file goes too.
    if (m_step >= Step::Body) {
        m_file.close();
        QFile::remove(m_destination);
    }
}

void FileDownloader::Cancel()
{
    CancelRequested = true;
    // A wait for the server ends now instead of at the next news from it.
    if (Running()) {
        Inet->Cancel();
        schedule();
    }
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

QString FileDownloader::TooLargeMessage(qint64 limit)
{
    constexpr qint64 kMB = 1024 * 1024;
    const QString size = limit % kMB == 0      ? QStringLiteral("%1 MB").arg(limit / kMB)
                         : limit % 1024 == 0 ? QStringLiteral("%1 KB").arg(limit / 1024)
                                             : QStringLiteral("%1 bytes").arg(limit);
    return QStringLiteral("The file is larger than the limit of %1.").arg(size);
}

void FileDownloader::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &FileDownloader::advance, Qt::QueuedConnection);
}

void FileDownloader::advance()
{
    m_scheduled = false;
    switch (m_step) {
    case Step::Idle:
        break;
    case Step::Begin:
        begin();
        break;
    case Step::Headers:
        headers();
        break;
    case Step::Prepare:
        prepare();
        break;
    case Step::Body:
        body();
        break;
    }
}

void FileDownloader::Start(const QString &strURL, const QString &strDestination, const QString &UserName,
                           const QString &Password)
{
    if (Running())
        return;
    CancelRequested = false;
    m_url = strURL;
    m_destination = strDestination;
    m_fileSize = 0;
    m_byteCount = 0;
    m_sized = true;
    m_broken = false;
    Inet->URL = strURL;
    Inet->UserName = UserName;
    Inet->Password = Password;
    m_step = Step::Begin;
    emit DownloadEvents(QStringLiteral("Getting file information"));
    schedule();  // pending events run first
}

bool FileDownloader::DownloadFile(const QString &strURL, const QString &strDestination, const QString &UserName,
                                  const QString &Password)
{
    bool result = false;
    QEventLoop loop;
    const auto done = connect(this, &FileDownloader::Finished, &loop, [&](bool r) {
        result = r;
        loop.quit();
    });
    Start(strURL, strDestination, UserName, Password);
    if (Running())
        loop.exec();
    disconnect(done);
    return result;
}

void FileDownloader::begin()
{
    // The window may have closed while the first events ran: then nothing is asked of the server.
    if (CancelRequested)
        return finish();
    // Resuming stays off: every request asks for the whole file.
    const qint64 startOffset = 0;
    m_step = Step::Headers;
    Inet->Execute(QStringLiteral("GET"), QStringLiteral("Range: bytes=%1-\r\n").arg(startOffset));
}

void FileDownloader::headers()
{
    if (CancelRequested)
        return finish();
    if (Inet->StillExecuting())
        return;  // the next news of the request comes back here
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

    const QString lengthText = Inet->GetHeader(QStringLiteral("Content-Length")).trimmed();
    m_sized = !lengthText.isEmpty();
    // Without a length a cut body cannot be told from a whole one: the HTTP stack reports a reset or
    // a close before the end as a normal end, for a plain body always and for a chunked one when the
    // cut arrives with the rest of the answer. Such a file is not taken.
    if (!m_sized)
        return fail(QStringLiteral("The server did not give the file's length, so a cut transfer cannot be told from a whole one."));
    bool sizeOk = false;
    m_fileSize = m_sized ? lengthText.toDouble(&sizeOk) : 0;
    if (!sizeOk || !std::isfinite(m_fileSize) || m_fileSize < 0)
        m_fileSize = 0;
    if (m_sized && m_fileSize == 0)
        return finish();
    if (SizeLimit > 0 && m_fileSize > double(SizeLimit))
        return fail(TooLargeMessage(SizeLimit));

    // The announced length against the space left on the file system that will hold the file:
    // the body is written as it comes, so the disk, not the memory, is what it fills.
    if (m_sized && GetFreeSpace(m_destination) < m_fileSize) {
        emit DownloadErrors(QStringLiteral("There is not enough free space on disk for this file."));
        return finish();
    }
    m_step = Step::Prepare;
    schedule();  // pending events run first
}

void FileDownloader::prepare()
{
    if (CancelRequested)
        return finish();
    m_byteCount = 0;
    const QString folder = GetFilePart(m_destination, false, false);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        return fail(writeFailure(76, QStringLiteral("Path not found")));
    m_file.setFileName(m_destination);
    // Shortened on opening: a longer file from before must not keep its tail behind the new bytes.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(writeFailure(75, QStringLiteral("Path/File access error")));
    m_step = Step::Body;
    body();
}

void FileDownloader::body()
{
    // Chunks are taken for a slice of time, then the other events have their turn.
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        // Only the last chunk is short: a part of one waits for the rest, or for the end.
        if (!Inet->Ended() && Inet->BytesAvailable() < 1024)
            return;
        QByteArray chunk = Inet->GetChunk(1024);
        // Never more than announced: what goes past it is a broken transfer, not part of the file.
        if (m_sized && m_byteCount + chunk.size() > m_fileSize) {
            chunk.truncate(qsizetype(m_fileSize - m_byteCount));
            m_broken = true;
        }
        // Nothing past the limit reaches the disk.
        if (SizeLimit > 0 && m_byteCount + chunk.size() > double(SizeLimit)) {
            m_broken = true;
            m_file.close();
            return fail(TooLargeMessage(SizeLimit));
        }
        if (!chunk.isEmpty() && m_file.write(chunk) != chunk.size()) {
            const bool full = m_file.error() == QFileDevice::ResourceError;
            m_file.close();
            return fail(full ? writeFailure(61, QStringLiteral("Disk full"))
                             : writeFailure(57, QStringLiteral("Device I/O error")));
        }
        if (CancelRequested || m_broken)
            break;
        m_byteCount += chunk.size();
        if (m_sized)
            emit DownloadProgress(QString::number(std::nearbyint(m_byteCount / m_fileSize * 100), 'f', 0));
        if (chunk.size() <= 1)
            break;
        if (slice.elapsed() >= kSliceMs) {
            schedule();
            return;
        }
    }
    if (!m_file.flush()) {
        m_file.close();
        return fail(writeFailure(61, QStringLiteral("Disk full")));
    }
    m_file.close();
    finish();
}

void FileDownloader::fail(const QString &message)
{
    emit DownloadErrors(message);
    CancelRequested = true;
    finish();
}

void FileDownloader::finish()
{
    if (m_step == Step::Idle)
        return;
    if (m_file.isOpen())
        m_file.close();
    bool result;
    if (m_byteCount == m_fileSize && !m_broken) {
        if (!CancelRequested)
            emit DowloadComplete();
        result = true;
    } else {
        if (!QFileInfo::exists(m_destination))
            CancelRequested = true;
        else if (!CancelRequested)
            emit DownloadErrors(QStringLiteral("The connection with the server was reset."));
        if (QFileInfo::exists(m_destination))
            QFile::remove(m_destination);
        result = false;
    }
    Inet->Cancel();
    m_step = Step::Idle;
    emit Finished(result);
}
