#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

// The HTTP client: plain GET requests over QNetworkAccessManager.
class Inet : public QObject {
    Q_OBJECT
public:
    explicit Inet(QObject *parent = nullptr);

    // Fetches the URL and returns the whole body; empty when nothing came (no answer within the
    // time-out, a refused address, an error status). Blocks the caller until then, while the event
    // loop goes on underneath, so callers guard their own timers against running meanwhile.
    QByteArray OpenURL(const QString &url, int timeoutMs);

private:
    QNetworkAccessManager *m_manager;
};
