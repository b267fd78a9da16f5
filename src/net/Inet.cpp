/*
 * Fetches web addresses in two ways over one network manager: a blocking fetch that waits in an
 * event loop of its own, and a stepwise request whose caller polls or listens for Progress. The
 * stepwise request has one current reply, whose signals set the flags that the query methods read.
 * A followed redirect swaps in a new reply while the headers still count as awaited. An ended
 * reply is kept so that the rest of its body can be read, until the next start or a cancel drops
 * it.
 */
#include "net/Inet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace {
constexpr int kMaxRedirects = 5;

// One value for every Inet object. A change reaches a running request when its armed timer next
// fires, as idleCheck reads the value afresh.
int &idleTimeout()
{
    static int ms = 30000;
    return ms;
}
}

Inet::Inet(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_idleTimer(new QTimer(this))
{
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &Inet::idleCheck);
}

Inet::~Inet()
{
    // Cuts the reply's signals before aborting it, so no Progress goes out during destruction.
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

QByteArray Inet::OpenURL(const QString &url, int timeoutMs, qint64 maxBytes)
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_manager->get(request);
    // Read as it comes and no further than wanted: an endless body is cut, never piled up.
    reply->setReadBufferSize(std::min(maxBytes, kReadBuffer) + 1);

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QByteArray body;
    bool cut = false;
    auto take = [&] {
        if (cut || !reply->isOpen())
            return;
        // Asks only for what is still missing, so body never exceeds maxBytes: with a limit of
        // 1000 and 600 held, at most 400 more are read, and reaching 1000 ends the wait.
        body += reply->read(maxBytes - body.size());
        if (body.size() >= maxBytes) {
            cut = true;
            loop.quit();
        }
    };
    connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    // A reply that has already ended may send no further finished signal, and the loop would then
    // have nothing to quit it.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    take();

    // A body cut at the limit is kept; one that ended in an error, the time-out's abort included,
    // is dropped whole.
    if (!cut && reply->error() != QNetworkReply::NoError)
        body.clear();
    // Comes before the abort, whose signals would otherwise still reach take and the loop.
    reply->disconnect(&loop);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
    return body;
}

void Inet::Execute(const QString &operation, const QString &extraHeaders)
{
    // Must precede the resets below, as cancelling a held reply sets m_ended and m_broken.
    Cancel();
    m_headerDone = false;
    m_ended = false;
    m_timedOut = false;
    m_broken = false;
    m_idle.start();
    m_idleTimer->start(idleTimeout());

    QUrl url(URL);
    if (!UserName.isEmpty())
        url.setUserName(UserName);
    if (!Password.isEmpty())
        url.setPassword(Password);
    QNetworkRequest request(url);
    for (const QString &line : extraHeaders.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        // Splits at the first colon only, so "Host: a:80" gives the value "a:80"; a line without a
        // name is skipped.
        if (colon > 0)
            request.setRawHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toLatin1());
    }
    // The bytes as stored, so that Content-Length counts what arrives.
    if (!request.hasRawHeader("Accept-Encoding"))
        request.setRawHeader("Accept-Encoding", "identity");
    // Redirects are followed here, where their target can be checked before anything is sent.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_request = request;
    m_operation = operation.toLatin1();
    m_redirects = 0;
    send();
}

namespace {
// The address a redirect answer sends to, or an empty one when the answer is no redirect.
QUrl redirectTarget(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return QUrl();
    const QByteArray location = reply->rawHeader("Location");
    if (location.isEmpty())
        return QUrl();
    return reply->url().resolved(QUrl::fromEncoded(location));
}
}

void Inet::send()
{
    QNetworkReply *reply = m_manager->sendCustomRequest(m_request, m_operation);
    // The socket is read only as fast as the body is taken, so a fast server fills no memory.
    reply->setReadBufferSize(kReadBuffer);
    m_reply = reply;
    auto activity = [this] {
        m_idle.start();
        emit Progress();
    };
    // Followed only to web addresses (never to a local file or another scheme), five at most;
    // a redirect not followed is the answer.
    auto follows = [this](QNetworkReply *r) {
        const QUrl to = redirectTarget(r);
        const QString scheme = to.scheme().toLower();
        // With five redirects followed, m_redirects is 5 and a sixth redirect is handed to the
        // caller as the answer.
        return to.isValid() && (scheme == u"http" || scheme == u"https") && m_redirects < kMaxRedirects;
    };
    auto answered = [this, reply, follows] {
        // Statuses below 200 are interim, so the final headers are still to come.
        if (reply == m_reply && !follows(reply) &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 200)
            m_headerDone = true;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [answered, activity] {
        answered();
        activity();
    });
    connect(reply, &QNetworkReply::readyRead, this, [answered, activity] {
        answered();
        activity();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, activity, follows] {
        if (reply == m_reply) {
            if (follows(reply)) {
                ++m_redirects;
                m_request.setUrl(redirectTarget(reply));
                m_reply = nullptr;
                reply->deleteLater();
                send();
            } else {
                // Set before activity() emits Progress, so listeners find the final state.
                m_broken = reply->error() != QNetworkReply::NoError;
                finishReply();
            }
        }
        activity();
    });
}

void Inet::finishReply()
{
    m_ended = true;
    // Set even when no headers came, so that StillExecuting turns false; GetHeader then finds no
    // status and returns empty.
    m_headerDone = true;
    m_idleTimer->stop();
}

bool Inet::StillExecuting() const
{
    return m_reply && !m_headerDone && !m_ended;
}

void Inet::idleCheck()
{
    if (!m_reply || m_ended)
        return;
    // Activity restarts only the clock, not the timer. With a 30000 ms limit and data last seen at
    // 20000, the timer fires at 30000, finds 10000 elapsed and re-arms for the remaining 20000.
    const qint64 left = idleTimeout() - m_idle.elapsed();
    if (left > 0) {
        m_idleTimer->start(int(left));
        return;
    }
    // Set ahead of the abort, whose finished signal leads to Progress.
    m_timedOut = true;
    m_reply->abort();  // its end comes as news of the request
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

qint64 Inet::BytesAvailable() const
{
    // An aborted reply is closed, so it counts as having nothing to read.
    return m_reply && m_reply->isOpen() ? m_reply->bytesAvailable() : 0;
}

QByteArray Inet::GetChunk(int size)
{
    if (!m_reply || !m_reply->isOpen())
        return QByteArray();
    return m_reply->read(size);
}

void Inet::Cancel()
{
    m_idleTimer->stop();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // Cleared and disconnected before the abort, so the finished handler doesn't run and no
    // Progress is emitted.
    m_reply = nullptr;
    m_ended = true;
    m_broken = true;
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}
