#include "net/Connection.h"

#include "app/ApplicationState.h"
#include "app/ConnectionEvents.h"
#include "app/Globals.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "config/ServerSettings.h"
#include "net/Incoming.h"
#include "net/Session.h"
#include "net/StreamState.h"
#include "net/wskTCP.h"
#include "term/Announcer.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>

#include <functional>
#include <utility>

namespace {
QString currentMudName()
{
    ApplicationState &s = App();
    if (s.CurrentMud < 0 || s.CurrentMud >= s.MudList.size())
        return QString();
    return s.MudList[s.CurrentMud].Name;
}

void setPanel(int panel, const QString &text)
{
    emit ConnectionEvents::Instance().Panel(panel, text);
}

// The controls of the toolbar and of the Mud menu follow the connection; the frame sets them.
void showConnectionState()
{
    emit ConnectionEvents::Instance().StateChanged();
}

// The socket's notifications reach the connection while a connection of the program's is in use.
void wireSocket(Session &s)
{
    if (!s.SocketWiring.isEmpty())
        return;
    wskTCP &socket = s.Socket();
    s.SocketWiring << QObject::connect(&socket, &wskTCP::Connected, &socket, [&s] { Connection::wskTCP_Connect(s); })
                   << QObject::connect(&socket, &wskTCP::Closed, &socket, [&s] { Connection::wskTCP_Close(s); })
                   << QObject::connect(&socket, &wskTCP::Error, &socket,
                                       [&s](int number, const QString &description) {
                                           Connection::wskTCP_Error(s, number, description);
                                       })
                   << QObject::connect(&socket, &wskTCP::DataArrival, &socket, [&s] { Connection::wskTCP_DataArrival(s); });
}

void afterDispatch(Session &s, std::function<void()> step);

// The player is asked whether to trust a certificate that could not be checked, or one that is not
// the certificate trusted before; "Yes" stores its fingerprint for the MUD (in place of the old one)
// and connects again. Asked after the error lines are written, and so that no stray key answers it.
// Wired for the session's life: the question follows the error, after which the socket is unwired.
void askAboutCertificate(Session &s, const QString &reason, const QString &fingerprint, const QString &trusted)
{
    const QString mud = s.MudName;
    // Out of the socket's own notification: connecting again inside it would reuse a socket that is
    // still failing.
    QTimer::singleShot(0, &s.Socket(), [&s, mud, reason, fingerprint, trusted] {
        afterDispatch(s, [&s, mud, reason, fingerprint, trusted] {
            if (mud.isEmpty() || mud != currentMudName() || Connection::InUse(s))
                return;
            Globals::Question question;
            question.deliberate = true;
            if (trusted.isEmpty()) {
                question.text = reason + QStringLiteral("\n\nSHA-256 fingerprint:\n") + fingerprint
                                + QStringLiteral("\n\nTrust this certificate for ") + mud + QStringLiteral("?");
            } else {
                question.warning = true;
                question.text = reason
                                + QStringLiteral("\n\nThis happens when the server was given a new certificate, or "
                                                 "when someone between you and the server pretends to be it."
                                                 "\n\nTrust the new certificate for ")
                                + mud + QStringLiteral(" in place of the old one?");
            }
            if (!Globals::Ask(question))
                return;
            SecureServer::SetTrustedFingerprint(mud, fingerprint);
            Globals::ConnectToMud();
        });
    });
}

struct QuestionWired {
    bool wired = false;
};

void wireQuestion(Session &s)
{
    if (std::exchange(s.Part<QuestionWired>().wired, true))
        return;
    QObject::connect(&s.Socket(), &wskTCP::CertificateQuestion, &s.Socket(),
                     [&s](const QString &reason, const QString &fingerprint, const QString &trusted) {
                         askAboutCertificate(s, reason, fingerprint, trusted);
                     });
}

// The server hears of a screen reader whenever lines are announced: chosen in the menu, or on by
// default because one runs.
bool screenReaderOn()
{
    return Announcer::Enabled();
}

void unwireSocket(Session &s)
{
    for (const QMetaObject::Connection &c : std::as_const(s.SocketWiring))
        QObject::disconnect(c);
    s.SocketWiring.clear();
}

const bool kResetWithTheApplication = [] {
    OnResetApplicationState([] { unwireSocket(Sessions::Current()); });
    return true;
}();

// What ends or starts a connection's text (the close lines, a new connection) waits for a dispatch
// that is letting events run, so that everything received before comes first; the steps then run in
// the order they were asked for.
struct Waiting {
    QList<std::function<void()>> steps;
};

void pollDispatch(Session &s)
{
    if (s.Stream().Dispatching) {
        QTimer::singleShot(1, &s.Socket(), [&s] { pollDispatch(s); });
        return;
    }
    QList<std::function<void()>> &waiting = s.Part<Waiting>().steps;
    while (!waiting.isEmpty())
        waiting.takeFirst()();
}

void afterDispatch(Session &s, std::function<void()> step)
{
    QList<std::function<void()>> &waiting = s.Part<Waiting>().steps;
    if (waiting.isEmpty() && !s.Stream().Dispatching) {
        step();
        return;
    }
    waiting.append(std::move(step));
    if (waiting.size() > 1)
        return;  // the poll is running
    QTimer::singleShot(1, &s.Socket(), [&s] { pollDispatch(s); });
}

// A cut "!!S", an unfinished trigger or escape is shown before the close line, not in front of the
// next connection's text.
void writeClosed(Session &s, const QString &line)
{
    afterDispatch(s, [&s, line] {
        Incoming::FlushWaiting(s);
        emit ConnectionEvents::Instance().Line(line);
        emit ConnectionEvents::Instance().Ended(&s);
    });
}
}

namespace Connection {

void finishClose(Session &s);
void streamFailed(Session &s);

QTimer &tmrConnect(Session &s)
{
    QTimer &t = s.ConnectTimer();
    if (!std::exchange(s.ConnectTimerWired, true))
        QObject::connect(&t, &QTimer::timeout, &t, [&s] { tmrConnect_Timer(s); });
    return t;
}

QTimer &tmrLog(Session &s)
{
    QTimer &t = s.ClockTimer();
    if (!std::exchange(s.ClockTimerWired, true))
        QObject::connect(&t, &QTimer::timeout, &t, [&s] { tmrLog_Timer(s); });
    return t;
}

void SendIdentification(Session &s)
{
    s.Socket().SendReply(ServerSettings::IdentificationAnswer().toLatin1() + '\r');
}

QString StatusTextFor(int state, const QString &name)
{
    switch (state) {
    case 0: return QStringLiteral("Connection Closed");
    case 1: return QStringLiteral("Connection Open");
    case 2: return QStringLiteral("Listening");
    case 3: return QStringLiteral("Connection to ") + name + QStringLiteral(" pending");
    case 4: return QStringLiteral("Resolving host for ") + name;
    case 5: return QStringLiteral("Host Resolved");
    case 6: return QStringLiteral("Connecting to ") + name;
    case 7: return QStringLiteral("Connected to ") + name;
    case 8: return QStringLiteral("Connection Closed by ") + name;
    case 9: return QStringLiteral("Error");
    default: return QString();
    }
}

bool InUse(const Session &s)
{
    const int state = s.Socket().State();
    return s.IsConnected || (state >= 3 && state <= 7);
}

QString ConnectedTimeText(int hours, int minutes, int seconds)
{
    return QStringLiteral("Connected %1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

void wskTCP_Connect(Session &session)
{
    Session &s = session;
    tmrConnect(s).stop();
    s.IsConnected = true;
    setPanel(1, QStringLiteral("Connected to: ") + s.MudName
                    + (session.Socket().Secure() ? QStringLiteral(" (secure)") : QString()));
    s.ConnectedSeconds = 0;
    s.ConnectedMinutes = 0;
    s.ConnectedHours = 0;
    tmrLog(s).start();
    emit ConnectionEvents::Instance().Connected(&s, s.MudName);
}

void wskTCP_DataArrival(Session &s)
{
    if (!Incoming::HandleDataArrival(s))
        streamFailed(s);
}

void wskTCP_Close(Session &s)
{
    tmrConnect(s).stop();
    // What the peer sent last may still wait on the socket.
    if (s.Socket().BytesReceived() > 0 && !Incoming::HandleDataArrival(s)) {
        streamFailed(s);
        return;
    }
    finishClose(s);
}

// The received stream cannot be read on (a corrupt compressed stream): nothing after the fault is
// shown, and the connection ends with the reason.
void streamFailed(Session &s)
{
    if (!s.SocketWiring.isEmpty())
        wskTCP_Error(s, 0, Incoming::StreamError(s));
}

void finishClose(Session &s)
{
    // A close that arrives while the dispatcher lets events run waits for it to finish, so that
    // everything received comes before "Connection Closed".
    writeClosed(s, QStringLiteral("\r\n\r\nConnection Closed"));
    afterDispatch(s, [&s] {
        s.IsConnected = false;
        s.ServerEcho = false;
        showConnectionState();
        setPanel(1, QString());
        tmrLog(s).stop();
        s.Socket().Close();
        unwireSocket(s);
    });
}

void wskTCP_Error(Session &s, int number, const QString &description)
{
    const QString reason = QStringLiteral("Error: ") + QString::number(number) + u' ' + description;
    const bool wasConnected = s.IsConnected;
    setPanel(1, reason);
    if (!wasConnected)
        setPanel(2, QString());  // no time was counted for this connection
    s.Socket().Close();
    s.IsConnected = false;
    s.ServerEcho = false;
    tmrConnect(s).stop();
    showConnectionState();
    writeClosed(s, QStringLiteral("\r\n") + reason + QStringLiteral("\r\n\r\nConnection Closed"));
    tmrLog(s).stop();
    unwireSocket(s);
}

void tmrConnect_Timer(Session &)
{
    setPanel(1, Globals::StatusText());
}

void tmrLog_Timer(Session &s)
{
    if (++s.ConnectedSeconds == 60) {
        s.ConnectedSeconds = 0;
        if (++s.ConnectedMinutes == 60) {
            s.ConnectedMinutes = 0;
            ++s.ConnectedHours;
        }
    }
    setPanel(2, ConnectedTimeText(s.ConnectedHours, s.ConnectedMinutes, s.ConnectedSeconds));
}

}

namespace Globals {

static void connectNow(Session &session);

QString StatusText()
{
    return Connection::StatusTextFor(Sessions::Current().Socket().State(), currentMudName());
}

void ConnectToMud()
{
    // An entry whose port is no TCP port loads with the list, but is never connected to.
    const ApplicationState &s = App();
    if (s.CurrentMud >= 0 && s.CurrentMud < s.MudList.size() && s.MudList[s.CurrentMud].Port == 0) {
        Globals::ShowMessage(QStringLiteral("Port Not Valid"));
        return;
    }
    // After the last connection's text and its close line, should they still be on their way.
    Session &session = Sessions::Current();
    afterDispatch(session, [&session] { connectNow(session); });
}

static void connectNow(Session &session)
{
    ApplicationState &s = App();
    if (s.CurrentMud < 0 || s.CurrentMud >= s.MudList.size())
        return;
    const MudEntry mud = s.MudList[s.CurrentMud];
    session.MudName = mud.Name;
    // Whatever the last connection left waiting is shown as its own, not in front of this one.
    Incoming::FlushWaiting(session);
    session.LineBuffer.clear();
    // The decoding and sending follow the MUD's choice for the whole connection.
    session.ModernServer = ModernServer::IsModern(mud.Name);
    session.Stream().ModernColour = {};
    session.Stream().Utf8Carry.clear();
    const bool secure = SecureServer::IsSecure(mud.Name);
    Incoming::BeginConnection(session, secure, screenReaderOn());
    FileHandler::MakeMudFolder(mud.Name);
    ConnectionEvents &events = ConnectionEvents::Instance();
    emit events.Opening(&session);
    wireSocket(session);
    wireQuestion(session);
    session.Socket().SetStoredFingerprint(SecureServer::TrustedFingerprint(mud.Name));
    session.Socket().Connect(mud.Address, mud.Port, secure);
    showConnectionState();
    Connection::tmrConnect(session).start();
    emit events.Line(QStringLiteral("\r\nAttempting connection to: ") + mud.Name + QStringLiteral("\r\n"));
    setPanel(1, QStringLiteral("Attempting connection to ") + mud.Name);
    emit events.InputWanted();
}

void DisconnectFromMud()
{
    Session &session = Sessions::Current();
    session.Socket().Close();
    session.IsConnected = false;
    session.ServerEcho = false;
    writeClosed(session, QStringLiteral("\r\nConnection Closed\r\n"));
    showConnectionState();
    setPanel(1, QString());
    Connection::tmrLog(session).stop();
    unwireSocket(session);
}

}
