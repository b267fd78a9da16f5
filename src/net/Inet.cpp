#include "net/Inet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace {
int &idleTimeout()
{
    static int ms = 30000;
    return ms;
}
}

Inet::Inet(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

Inet::~Inet()
{
    Cancel();
}

int Inet::IdleTimeoutMs()
{
    return idleTimeout();
}

void Inet::SetIdleTimeoutMs(int ms)
{
    idleTimeout() = ms;
}

QByteArray Inet::OpenURL(const QString &url, int timeoutMs)
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_manager->get(request);

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    QByteArray body;
    if (reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    reply->deleteLater();
    return body;
}

void Inet::Execute(const QString &operation, const QString &extraHeaders)
{
    Cancel();
    m_headerDone = false;
    m_ended = false;
    m_timedOut = false;
    m_idle.start();

    QUrl url(URL);
    if (!UserName.isEmpty())
        url.setUserName(UserName);
    if (!Password.isEmpty())
        url.setPassword(Password);
    QNetworkRequest request(url);
    for (const QString &line : extraHeaders.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            request.setRawHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toLatin1());
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);

    QNetworkReply *reply = m_manager->sendCustomRequest(request, operation.toLatin1());
    m_reply = reply;
    auto activity = [this] {
        m_idle.start();
        if (m_wait)
            m_wait->quit();
    };
    connect(reply, &QNetworkReply::redirected, this, [reply, activity](const QUrl &to) {
        // Only to web addresses: never to a local file or another scheme.
        const QString scheme = to.scheme().toLower();
        if (scheme == u"http" || scheme == u"https")
            emit reply->redirectAllowed();
        else
            reply->abort();
        activity();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, activity] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply == m_reply && (status < 300 || status > 399))
            m_headerDone = true;
        activity();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, activity] {
        if (reply == m_reply)
            m_headerDone = true;
        activity();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, activity] {
        if (reply == m_reply)
            finishReply();
        activity();
    });
}

void Inet::finishReply()
{
    m_ended = true;
    m_headerDone = true;
}

bool Inet::StillExecuting() const
{
    return m_reply && !m_headerDone && !m_ended;
}

bool Inet::idleExpired()
{
    return m_idle.isValid() && m_idle.elapsed() >= idleTimeout();
}

void Inet::WaitForProgress()
{
    if (!m_reply || m_ended)
        return;
    if (!idleExpired()) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(int(std::max<qint64>(1, idleTimeout() - m_idle.elapsed())));
        QEventLoop *outer = m_wait;
        m_wait = &loop;
        loop.exec();
        m_wait = outer;
    }
    if (m_reply && !m_ended && idleExpired()) {
        m_timedOut = true;
        m_reply->abort();
    }
}

QString Inet::GetHeader() const
{
    if (!m_reply || !m_headerDone)
        return QString();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return QString();
    QString block = QStringLiteral("HTTP/1.1 ") + QString::number(status.toInt());
    const QString reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (!reason.isEmpty())
        block += u' ' + reason;
    block += QStringLiteral("\r\n");
    for (const auto &[name, value] : m_reply->rawHeaderPairs())
        block += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QStringLiteral("\r\n");
    return block + QStringLiteral("\r\n");
}

QString Inet::GetHeader(const QString &name) const
{
    if (!m_reply || !m_headerDone)
        return QString();
    return QString::fromLatin1(m_reply->rawHeader(name.toLatin1()));
}

QByteArray Inet::GetChunk(int size)
{
    while (m_reply && m_reply->bytesAvailable() < size && !m_ended)
        WaitForProgress();
    if (!m_reply)
        return QByteArray();
    return m_reply->read(size);
}

void Inet::Cancel()
{
    if (m_wait)
        m_wait->quit();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    m_ended = true;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}
