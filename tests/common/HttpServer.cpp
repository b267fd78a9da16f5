/*
 * Gathers each connection's bytes until the request headers are complete, records them and answers
 * as the public fields say. silent is looked at first, then raw, and only without either is a
 * reply built from status, pages and body. Everything runs on the event loop of the server's
 * thread.
 */
#include "HttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

HttpServer::HttpServer()
{
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
        }
    });
}

QString HttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

void HttpServer::answer(QTcpSocket *s)
{
    // A request may arrive in pieces, so what came so far is kept on the socket and joined with
    // the new bytes at each call.
    const QByteArray data = s->property("request").toByteArray() + s->readAll();
    s->setProperty("request", data);
    if (!data.contains("\r\n\r\n"))
        return;
    requests << data.left(data.indexOf("\r\n\r\n") + 4);
    if (silent)
        return;
    if (!raw.isEmpty()) {
        s->write(raw);
        if (resetAfter) {
            // Closed at once with no lingering: the system answers with a reset instead of a close.
            auto reset = [s] {
                // Resetting with bytes still queued would lose part of the answer. The check runs
                // after each write, and once directly in case flush() has already emptied the
                // queue.
                if (s->bytesToWrite() > 0)
                    return;
                struct linger now = {1, 0};
                setsockopt(s->socketDescriptor(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&now), sizeof now);
                s->abort();
            };
            connect(s, &QTcpSocket::bytesWritten, s, reset);
            s->flush();
            reset();
        } else if (!holdOpen) {
            s->disconnectFromHost();
        }
        return;
    }
    const QList<QByteArray> requestLine = data.left(data.indexOf("\r\n")).split(' ');
    const QByteArray path = requestLine.size() > 1 ? requestLine[1] : QByteArray();
    const QByteArray content = pages.value(path, body);
    const QByteArray reason = status == 200 ? "OK" : "Status";
    const QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Length: " +
                             QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" + content;
    QPointer<QTcpSocket> socket(s);
    // The reply is captured by value, so fields changed during the delay do not affect it; the
    // QPointer turns null if the socket is deleted meanwhile.
    auto send = [socket, reply] {
        if (!socket)
            return;
        socket->write(reply);
        socket->disconnectFromHost();
    };
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, send);
    else
        send();
}
