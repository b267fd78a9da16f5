#pragma once
#include <QFile>
#include <QObject>
#include <QString>

class Inet;

// Fetches one URL into a file with an HTTP GET and reports status, progress, completion and errors
// through its signals. The transfer runs beside everything else on the UI thread: Start returns at
// once, the body is written as it is read (never held whole), and Finished tells the end.
class FileDownloader : public QObject {
    Q_OBJECT
public:
    explicit FileDownloader(QObject *parent = nullptr);
    ~FileDownloader() override;

    bool CancelRequested = false;
    ::Inet *Inet = nullptr;
    // The most bytes a file may have; 0 for no limit. An announced size past it is refused at once,
    // and a body that grows past it is cut and its partial file removed.
    qint64 SizeLimit = 0;

    // Sets CancelRequested; a transfer running underneath sees it at its next check and ends.
    void Cancel();
    // Starts fetching strURL into the file strDestination and returns at once.
    void Start(const QString &strURL, const QString &strDestination, const QString &UserName, const QString &Password);
    bool Running() const { return m_step != Step::Idle; }
    // Start, then lets events run until the end. True when the bytes written matched the announced
    // size; without one, when a chunked body reached its last piece and nothing broke it off (a
    // body that ends only with the connection is refused at its headers).
    bool DownloadFile(const QString &strURL, const QString &strDestination, const QString &UserName,
                      const QString &Password);

    // "/" for a URL and "\" (or the platform's separator) otherwise. The part after the last
    // separator when the name is wanted, else the part up to and including it; the whole path when
    // there is no separator.
    static QString GetFilePart(const QString &path, bool nameWanted, bool isUrl);
    // Free bytes of the file system that holds the path (or its nearest existing parent).
    static double GetFreeSpace(const QString &path);
    // "The file is larger than the limit of 16 MB." for a limit of 16 MB.
    static QString TooLargeMessage(qint64 limit);

signals:
    void DownloadErrors(const QString &strError);
    void DownloadEvents(const QString &strEvent);
    void DowloadComplete();
    void DownloadProgress(const QString &intPercent);
    // The transfer has ended, with the result DownloadFile gives.
    void Finished(bool result);

private:
    enum class Step { Idle, Begin, Headers, Prepare, Body };
    void advance();
    void schedule();
    void begin();
    void headers();
    void prepare();
    void body();
    void finish();
    void fail(const QString &message);

    Step m_step = Step::Idle;
    bool m_scheduled = false;
    QString m_url;
    QString m_destination;
    QFile m_file;
    double m_fileSize = 0;
    bool m_sized = true;  // false: no Content-Length, a chunked body read to its last piece
    double m_byteCount = 0;
    bool m_broken = false;  // the body did not come whole: past its length or the limit, or cut
};
