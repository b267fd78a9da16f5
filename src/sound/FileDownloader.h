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

    // Sets CancelRequested; a transfer running underneath sees it at its next check and ends.
    void Cancel();
    // Starts fetching strURL into the file strDestination and returns at once.
    void Start(const QString &strURL, const QString &strDestination, const QString &UserName, const QString &Password);
    bool Running() const { return m_step != Step::Idle; }
    // Start, then lets events run until the end. True when the bytes written matched the announced
    // size (no size counts as a match).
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
    double m_byteCount = 0;
    bool m_overrun = false;
};
