#include "HttpServer.h"

#include <QTcpSocket>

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
    const QByteArray data = s->property("request").toByteArray() + s->readAll();
    s->setProperty("request", data);
    if (!data.contains("\r\n\r\n"))
        return;
    requests << data.left(data.indexOf("\r\n\r\n") + 4);
    if (silent)
        return;
    if (!raw.isEmpty()) {
        s->write(raw);
        if (!holdOpen)
            s->disconnectFromHost();
        return;
    }
    const QByteArray reason = status == 200 ? "OK" : "Status";
    s->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    s->disconnectFromHost();
}
