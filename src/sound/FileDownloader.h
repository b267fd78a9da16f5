#pragma once
#include <QObject>
#include <QString>

class Inet;

// Fetches one URL into a file with an HTTP GET and reports status, progress, completion and errors
// through its signals, which are raised during DownloadFile on the thread that called it.
class FileDownloader : public QObject {
    Q_OBJECT
public:
    explicit FileDownloader(QObject *parent = nullptr);

    bool CancelRequested = false;
    ::Inet *Inet = nullptr;

    // Sets CancelRequested; a transfer running underneath sees it at its next check and ends.
    void Cancel();
    // True when the bytes written matched the announced size (no size counts as a match).
    bool DownloadFile(const QString &strURL, const QString &strDestination, const QString &UserName,
                      const QString &Password);

    // "/" for a URL and "\" (or the platform's separator) otherwise. The part after the last
    // separator when the name is wanted, else the part up to and including it; the whole path when
    // there is no separator.
    static QString GetFilePart(const QString &path, bool nameWanted, bool isUrl);
    // Free bytes of the file system that holds the path (or its nearest existing parent).
    static double GetFreeSpace(const QString &path);

signals:
    void DownloadErrors(const QString &strError);
    void DownloadEvents(const QString &strEvent);
    void DowloadComplete();
    void DownloadProgress(const QString &intPercent);

private:
    bool m_running = false;
};
