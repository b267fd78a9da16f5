#include "net/Connection.h"

#include "app/ApplicationState.h"
#include "app/ConnectionEvents.h"
#include "app/Globals.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "config/ServerSettings.h"
#include "net/Incoming.h"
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

QTimer *makeTimer(int interval, void (*tick)())
{
    auto *t = new QTimer;  // lives until the process ends
    t->setInterval(interval);
    QObject::connect(t, &QTimer::timeout, t, tick);
    return t;
}

// The socket's notifications reach the connection while a connection of the program's is in use.
QList<QMetaObject::Connection> &socketWiring()
{
    static QList<QMetaObject::Connection> wiring;
    return wiring;
}

void wireSocket()
{
    if (!socketWiring().isEmpty())
        return;
    wskTCP &socket = MudSocket();
    socketWiring() << QObject::connect(&socket, &wskTCP::Connected, &socket, &Connection::wskTCP_Connect)
                   << QObject::connect(&socket, &wskTCP::Closed, &socket, &Connection::wskTCP_Close)
                   << QObject::connect(&socket, &wskTCP::Error, &socket, &Connection::wskTCP_Error)
                   << QObject::connect(&socket, &wskTCP::DataArrival, &socket, [] { Connection::wskTCP_DataArrival(); });
}

void afterDispatch(std::function<void()> step);

// The player is asked whether to trust a certificate that could not be checked, or one that is not
// the certificate trusted before; "Yes" stores its fingerprint for the MUD (in place of the old one)
// and connects again. Asked after the error lines are written, and so that no stray key answers it.
// Wired for the program's life: the question follows the error, after which the socket is unwired.
void askAboutCertificate(const QString &reason, const QString &fingerprint, const QString &trusted)
{
    const QString mud = currentMudName();
    // Out of the socket's own notification: connecting again inside it would reuse a socket that is
    // still failing.
    QTimer::singleShot(0, qApp, [mud, reason, fingerprint, trusted] {
        afterDispatch([mud, reason, fingerprint, trusted] {
            if (mud.isEmpty() || mud != currentMudName() || Connection::InUse())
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

void wireQuestion()
{
    static bool wired = false;
    if (std::exchange(wired, true))
        return;
    QObject::connect(&MudSocket(), &wskTCP::CertificateQuestion, &MudSocket(), askAboutCertificate);
}

// The server hears of a screen reader whenever lines are announced: chosen in the menu, or on by
// default because one runs.
bool screenReaderOn()
{
    return Announcer::Enabled();
}

void unwireSocket()
{
    for (const QMetaObject::Connection &c : std::as_const(socketWiring()))
        QObject::disconnect(c);
    socketWiring().clear();
}

void stopTimers()
{
    Connection::tmrConnect().stop();
    Connection::tmrLog().stop();
}

const bool kResetWithTheApplication = [] {
    OnResetApplicationState([] {
        unwireSocket();
        stopTimers();
    });
    return true;
}();

// What ends or starts a connection's text (the close lines, a new connection) waits for a dispatch
// that is letting events run, so that everything received before comes first; the steps then run in
// the order they were asked for.
void afterDispatch(std::function<void()> step)
{
    static QList<std::function<void()>> waiting;
    static std::function<void()> poll;
    if (waiting.isEmpty() && !Incoming::Stream().Dispatching) {
        step();
        return;
    }
    waiting.append(std::move(step));
    if (waiting.size() > 1)
        return;  // the poll is running
    poll = [] {
        if (Incoming::Stream().Dispatching) {
            QTimer::singleShot(1, qApp, poll);
            return;
        }
        while (!waiting.isEmpty())
            waiting.takeFirst()();
    };
    QTimer::singleShot(1, qApp, poll);
}

// A cut "!!S", an unfinished trigger or escape is shown before the close line, not in front of the
// next connection's text.
void writeClosed(const QString &line)
{
    afterDispatch([line] {
        Incoming::FlushWaiting();
        emit ConnectionEvents::Instance().Line(line);
        emit ConnectionEvents::Instance().Ended();
    });
}
}

namespace Connection {

void finishClose();
void streamFailed();

QTimer &tmrConnect()
{
    static QTimer *timer = makeTimer(100, tmrConnect_Timer);
    return *timer;
}

QTimer &tmrLog()
{
    static QTimer *timer = makeTimer(1000, tmrLog_Timer);
    return *timer;
}

void SendIdentification()
{
    MudSocket().SendReply(ServerSettings::IdentificationAnswer().toLatin1() + '\r');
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

bool InUse()
{
    const int state = MudSocket().State();
    return App().IsConnected || (state >= 3 && state <= 7);
}

QString ConnectedTimeText(int hours, int minutes, int seconds)
{
    return QStringLiteral("Connected %1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

void wskTCP_Connect()
{
    ApplicationState &s = App();
    tmrConnect().stop();
    s.IsConnected = true;
    setPanel(1, QStringLiteral("Connected to: ") + currentMudName()
                    + (MudSocket().Secure() ? QStringLiteral(" (secure)") : QString()));
    s.ConnectedSeconds = 0;
    s.ConnectedMinutes = 0;
    s.ConnectedHours = 0;
    tmrLog().start();
    emit ConnectionEvents::Instance().Connected(currentMudName());
}

void wskTCP_DataArrival()
{
    if (!Incoming::HandleDataArrival(MudSocket()))
        streamFailed();
}

void wskTCP_Close()
{
    tmrConnect().stop();
    // What the peer sent last may still wait on the socket.
    if (MudSocket().BytesReceived() > 0 && !Incoming::HandleDataArrival(MudSocket())) {
        streamFailed();
        return;
    }
    finishClose();
}

// The received stream cannot be read on (a corrupt compressed stream): nothing after the fault is
// shown, and the connection ends with the reason.
void streamFailed()
{
    if (!socketWiring().isEmpty())
        wskTCP_Error(0, Incoming::StreamError());
}

void finishClose()
{
    // A close that arrives while the dispatcher lets events run waits for it to finish, so that
    // everything received comes before "Connection Closed".
    writeClosed(QStringLiteral("\r\n\r\nConnection Closed"));
    afterDispatch([] {
        App().IsConnected = false;
        App().ServerEcho = false;
        showConnectionState();
        setPanel(1, QString());
        tmrLog().stop();
        MudSocket().Close();
        unwireSocket();
    });
}

void wskTCP_Error(int number, const QString &description)
{
    const QString reason = QStringLiteral("Error: ") + QString::number(number) + u' ' + description;
    const bool wasConnected = App().IsConnected;
    setPanel(1, reason);
    if (!wasConnected)
        setPanel(2, QString());  // no time was counted for this connection
    MudSocket().Close();
    App().IsConnected = false;
    App().ServerEcho = false;
    tmrConnect().stop();
    showConnectionState();
    writeClosed(QStringLiteral("\r\n") + reason + QStringLiteral("\r\n\r\nConnection Closed"));
    tmrLog().stop();
    unwireSocket();
}

void tmrConnect_Timer()
{
    setPanel(1, Globals::StatusText());
}

void tmrLog_Timer()
{
    ApplicationState &s = App();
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

static void connectNow();

QString StatusText()
{
    return Connection::StatusTextFor(MudSocket().State(), currentMudName());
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
    afterDispatch(connectNow);
}

static void connectNow()
{
    ApplicationState &s = App();
    if (s.CurrentMud < 0 || s.CurrentMud >= s.MudList.size())
        return;
    const MudEntry mud = s.MudList[s.CurrentMud];
    // Whatever the last connection left waiting is shown as its own, not in front of this one.
    Incoming::FlushWaiting();
    s.LineBuffer.clear();
    // The decoding and sending follow the MUD's choice for the whole connection.
    s.ModernServer = ModernServer::IsModern(mud.Name);
    Incoming::Stream().ModernColour = {};
    Incoming::Stream().Utf8Carry.clear();
    const bool secure = SecureServer::IsSecure(mud.Name);
    Incoming::BeginConnection(secure, screenReaderOn());
    FileHandler::MakeMudFolder(mud.Name);
    ConnectionEvents &events = ConnectionEvents::Instance();
    emit events.Opening();
    wireSocket();
    wireQuestion();
    MudSocket().SetStoredFingerprint(SecureServer::TrustedFingerprint(mud.Name));
    MudSocket().Connect(mud.Address, mud.Port, secure);
    showConnectionState();
    Connection::tmrConnect().start();
    emit events.Line(QStringLiteral("\r\nAttempting connection to: ") + mud.Name + QStringLiteral("\r\n"));
    setPanel(1, QStringLiteral("Attempting connection to ") + mud.Name);
    emit events.InputWanted();
}

void DisconnectFromMud()
{
    ApplicationState &s = App();
    MudSocket().Close();
    s.IsConnected = false;
    s.ServerEcho = false;
    writeClosed(QStringLiteral("\r\nConnection Closed\r\n"));
    showConnectionState();
    setPanel(1, QString());
    Connection::tmrLog().stop();
    unwireSocket();
}

}
