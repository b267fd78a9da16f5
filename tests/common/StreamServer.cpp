/*
 * Serves one client from a thread of its own: first head, then length bytes of filler, or filler
 * without end when length is negative. The waits in run are short, so the destructor can stop it
 * at any stage.
 */
#include "StreamServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define TW_HEAP_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_HEAP_SANITIZER 1
#endif
#endif
#ifdef TW_HEAP_SANITIZER
#include <cstddef>
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer's runtime has it
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

StreamServer::StreamServer(const QByteArray &head, qint64 length)
{
    m_thread = QThread::create([this, head, length] { run(head, length); });
    m_thread->start();
    // Blocks until run has stored the port, so hostAndPort is valid once the constructor returns.
    m_ready.acquire();
}

StreamServer::~StreamServer()
{
    m_stop = true;
    // A QThread must not be deleted while it still runs.
    m_thread->wait();
    delete m_thread;
}

QString StreamServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void StreamServer::run(const QByteArray &head, qint64 length)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    m_ready.release();
    bool connected = false;
    // Wakes every 100 ms to look at m_stop, as no client may ever come.
    while (!m_stop && !(connected = server.waitForNewConnection(100))) {
    }
    if (!connected) {
        m_over = true;
        return;
    }
    QTcpSocket *s = server.nextPendingConnection();
    QByteArray request;
    while (!m_stop && !request.contains("\r\n\r\n") && s->state() == QAbstractSocket::ConnectedState) {
        if (s->waitForReadyRead(100))
            request += s->readAll();
    }
    s->write(head);
    const QByteArray block(64 * 1024, '7');
    while (!m_stop && s->state() == QAbstractSocket::ConnectedState && (length < 0 || m_sent < length)) {
        // The last block is cut to fit: a length of 100000 goes out as 65536 and then 34464 bytes.
        const qint64 n = length < 0 ? block.size() : std::min<qint64>(block.size(), length - m_sent);
        if (s->write(block.constData(), n) != n)
            break;
        // Counts bytes handed to the socket, which may be ahead of what the client has read.
        m_sent += n;
        // No more than a few blocks wait in our own buffer: the client's reading sets the pace.
        while (!m_stop && s->bytesToWrite() > 4 * block.size() && s->state() == QAbstractSocket::ConnectedState)
            s->waitForBytesWritten(100);
    }
    while (!m_stop && s->bytesToWrite() > 0 && s->state() == QAbstractSocket::ConnectedState)
        s->waitForBytesWritten(100);
    s->disconnectFromHost();
    if (s->state() != QAbstractSocket::UnconnectedState)
        s->waitForDisconnected(1000);
    delete s;
    m_over = true;
}

qint64 HeapInUse()
{
#ifdef TW_HEAP_SANITIZER
    return qint64(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // glibc counts blocks it got through mmap apart from the rest, so large buffers show up only
    // in hblkhd.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#else
    // -1 means the heap can't be measured on this platform.
    return -1;
#endif
}
