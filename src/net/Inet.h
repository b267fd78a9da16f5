#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

// The HTTP client: GET requests over QNetworkAccessManager, either whole (OpenURL) or as a request
// whose headers and body the caller reads step by step (Execute, StillExecuting, GetHeader, GetChunk).
class Inet : public QObject {
    Q_OBJECT
public:
    explicit Inet(QObject *parent = nullptr);
    ~Inet() override;

    // Fetches the URL and returns the whole body; empty when nothing came (no answer within the
    // time-out, a refused address, an error status). Blocks the caller until then, while the event
    // loop goes on underneath, so callers guard their own timers against running meanwhile.
    QByteArray OpenURL(const QString &url, int timeoutMs);

    // Used by the next Execute.
    QString URL;
    QString UserName;
    QString Password;

    // Starts the request; extraHeaders holds "Name: value" lines, each ended by CR LF. Redirects are
    // followed to http and https addresses only, at most five.
    void Execute(const QString &operation, const QString &extraHeaders);
    // True until the response headers are in or the request has ended. Never blocks.
    bool StillExecuting() const;
    // Lets events run until something happens to the request (or a time-out check is due).
    void WaitForProgress();
    // The response header block, status line first, ended by an empty line; empty when no answer came.
    QString GetHeader() const;
    // That header's value, empty when absent.
    QString GetHeader(const QString &name) const;
    // The next body bytes: waits (letting events run) until size bytes are in or the body has ended,
    // so only the last chunk is short; empty at the end. A body that stays silent for the idle
    // time-out ends there.
    QByteArray GetChunk(int size);
    // Ends any request in progress.
    void Cancel();
    // The request ended because the server sent nothing for the idle time-out.
    bool TimedOut() const { return m_timedOut; }

    // Time without any data after which a request is given up (30 s; tests shorten it).
    static int IdleTimeoutMs();
    static void SetIdleTimeoutMs(int ms);

private:
    void send();
    void finishReply();
    bool idleExpired();

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    QNetworkRequest m_request;
    QByteArray m_operation;
    int m_redirects = 0;
    QEventLoop *m_wait = nullptr;  // the wait running now, ended early by news of the request
    QElapsedTimer m_idle;          // since the request last showed any activity
    bool m_headerDone = false;
    bool m_ended = true;
    bool m_timedOut = false;
};
