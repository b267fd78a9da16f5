#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// The MUD connection's socket. States:
//   0 closed, 1 open, 2 listening, 3 connection pending, 4 resolving the host name, 5 host resolved,
//   6 connecting, 7 connected, 8 closed by the peer (closing), 9 error.
// Outcomes arrive as notifications on the UI thread; Close() is allowed in any state and returns to 0.
class wskTCP : public QObject {
    Q_OBJECT
public:
    explicit wskTCP(QObject *parent = nullptr);
    ~wskTCP() override;

    // Host name or dotted address; returns at once.
    void Connect(const QString &host, quint16 port);
    void Close();
    int State() const { return m_state; }
    // Sends the bytes as they are (callers choose the encoding). Nothing goes out unless connected.
    void SendData(const QByteArray &bytes);
    // Every byte that arrived and was not yet taken.
    QByteArray GetData();
    qint64 BytesReceived() const;
    // Grows with every Connect, so that state kept per connection can tell a new one.
    quint32 ConnectionNumber() const { return m_connection; }

signals:
    void Connected();
    void Closed();
    void Error(int number, const QString &description);
    void DataArrival(qint64 bytesTotal);

private:
    void onStateChanged(int qtState);
    void onError(int qtError);

    QTcpSocket *m_socket;
    int m_state = 0;
    bool m_closing = false;
    quint32 m_connection = 0;
};

// The program's one MUD connection.
wskTCP &MudSocket();
