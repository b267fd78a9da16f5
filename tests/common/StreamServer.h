#pragma once
#include <QByteArray>
#include <QSemaphore>
#include <QString>
#include <atomic>

class QThread;

// An HTTP server on 127.0.0.1 in a thread of its own, for what a fast server does to the client:
// it answers one request with the head (status line and headers, ended by an empty line), then
// writes body bytes as fast as the client takes them, length of them or without end (length < 0).
class StreamServer {
public:
    StreamServer(const QByteArray &head, qint64 length);
    ~StreamServer();

    QString hostAndPort() const;
    qint64 sent() const { return m_sent; }  // body bytes written so far
    bool over() const { return m_over; }    // the connection has ended

private:
    void run(const QByteArray &head, qint64 length);

    QThread *m_thread = nullptr;
    QSemaphore m_ready;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
    std::atomic<bool> m_over{false};
};

// Bytes the process holds allocated on its heap now (the sanitizer's count, or the C library's); -1
// when neither can tell.
qint64 HeapInUse();
