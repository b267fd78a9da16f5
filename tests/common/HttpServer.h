#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>

// A small HTTP server on 127.0.0.1 for tests: answers every request with the set status and body,
// or, when silent, accepts the connection and never answers.
class HttpServer : public QTcpServer {
    Q_OBJECT
public:
    HttpServer();
    QString hostAndPort() const;  // "127.0.0.1:port"

    int status = 200;
    QByteArray body;
    bool silent = false;
    int delayMs = 0;  // the answer waits this long
    QMap<QByteArray, QByteArray> pages;  // bodies by request path; others get body
    QList<QByteArray> requests;  // the request header blocks, in order
    // When set, sent as the whole answer (status line, headers and body) instead of the above.
    QByteArray raw;
    // The connection stays open after the answer, as a server that stalls in the middle of a body.
    bool holdOpen = false;
    // The connection is broken off with a reset (TCP RST) once the answer is sent, not closed.
    bool resetAfter = false;

private:
    void answer(QTcpSocket *socket);
};
