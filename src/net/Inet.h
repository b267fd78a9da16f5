#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QNetworkAccessManager;
class QNetworkReply;

// The HTTP client: GET requests over QNetworkAccessManager, either whole (OpenURL) or as a request
// whose headers and body the caller reads step by step (Execute, StillExecuting, GetHeader, GetChunk).
class Inet : public QObject {
    Q_OBJECT
public:
    explicit Inet(QObject *parent = nullptr);
    ~Inet() override;

    // Fetches the URL and returns its body, at most maxBytes of it (the request stops there); empty
    // when nothing came (no answer within the time-out, a refused address, an error status). Blocks
    // the caller until then, while the event loop goes on underneath, so callers guard their own
    // timers against running meanwhile.
    QByteArray OpenURL(const QString &url, int timeoutMs, qint64 maxBytes);

    // Used by the next Execute.
    QString URL;
    QString UserName;
    QString Password;

    // Starts the request; extraHeaders holds "Name: value" lines, each ended by CR LF. Redirects are
    // followed to http and https addresses only, at most five.
    void Execute(const QString &operation, const QString &extraHeaders);
    // True until the response headers are in or the request has ended. Never blocks.
    bool StillExecuting() const;
    // The response header block, status line first, ended by an empty line; empty when no answer came.
    QString GetHeader() const;
    // That header's value, empty when absent.
    QString GetHeader(const QString &name) const;
    // Body bytes received and not read yet; never more than kReadBuffer, as the socket is read only
    // as fast as the body is taken.
    qint64 BytesAvailable() const;
    // Up to size of the body bytes received so far; never waits. Empty when none are in.
    QByteArray GetChunk(int size);
    // No more body will come: the request ended (completely, in error, timed out or cancelled).
    bool Ended() const { return m_ended; }
    // Ends any request in progress.
    void Cancel();
    // The request ended because the server sent nothing for the idle time-out.
    bool TimedOut() const { return m_timedOut; }
    // The request ended without the server finishing its answer: a network error, a cut chunked
    // body, the idle time-out or a cancel. A body without a length that the server ends by closing
    // the connection is a finished answer.
    bool Broken() const { return m_broken; }

    // Time without any data after which a request is given up (30 s; tests shorten it).
    static int IdleTimeoutMs();
    static void SetIdleTimeoutMs(int ms);

    // Body bytes held in memory per request at most, whatever the server sends.
    static constexpr qint64 kReadBuffer = 64 * 1024;

signals:
    // Something happened to the request: its headers came, body bytes came, it ended or timed out.
    void Progress();

private:
    void send();
    void finishReply();
    void idleCheck();

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    QNetworkRequest m_request;
    QByteArray m_operation;
    int m_redirects = 0;
    QElapsedTimer m_idle;          // since the request last showed any activity
    QTimer *m_idleTimer;
    bool m_headerDone = false;
    bool m_ended = true;
    bool m_timedOut = false;
    bool m_broken = false;
};
