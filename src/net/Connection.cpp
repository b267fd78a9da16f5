#include "net/Connection.h"

#include "app/ApplicationState.h"
#include "shell/frmMain.h"
#include "config/FileHandler.h"
#include "config/ServerSettings.h"
#include "net/Incoming.h"
#include "net/wskTCP.h"
#include "term/frmInput.h"
#include "term/SessionLog.h"
#include "term/frmOutput.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>

#include <functional>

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
    if (frmMain *m = frmMain::Existing())
        m->SetPanelText(panel, text);
}

// The controls of the toolbar and of the Mud menu follow the connection; the main window sets them.
void showConnectionState()
{
    if (frmMain *m = frmMain::Existing())
        m->ShowConnectionState();
}

void stopTimer(QTimer *frmOutput::*timer)
{
    if (frmOutput *out = frmOutput::Existing())
        (out->*timer)->stop();
}

// What ends or starts a connection's text (the close lines, a new connection) waits for a dispatch
// that is letting events run, so that everything received before comes first; the steps then run in
// the order they were asked for.
void afterDispatch(std::function<void()> step)
{
    static QList<std::function<void()>> waiting;
    static std::function<void()> poll;
    if (waiting.isEmpty() && !App().Dispatching) {
        step();
        return;
    }
    waiting.append(std::move(step));
    if (waiting.size() > 1)
        return;  // the poll is running
    poll = [] {
        if (App().Dispatching) {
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
        frmOutput::Instance().WriteDirect(line);
        SessionLogging::End();
    });
}
}

namespace Connection {

void finishClose();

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
    stopTimer(&frmOutput::tmrConnect);
    s.IsConnected = true;
    setPanel(1, QStringLiteral("Connected to: ") + currentMudName());
    s.ConnectedSeconds = 0;
    s.ConnectedMinutes = 0;
    s.ConnectedHours = 0;
    if (frmOutput *out = frmOutput::Existing())
        out->tmrLog->start();
    SessionLogging::Begin(currentMudName());
}

void wskTCP_DataArrival()
{
    Incoming::HandleDataArrival(MudSocket());
}

void wskTCP_Close()
{
    stopTimer(&frmOutput::tmrConnect);
    // What the peer sent last may still wait on the socket.
    if (MudSocket().BytesReceived() > 0)
        Incoming::HandleDataArrival(MudSocket());
    finishClose();
}

void finishClose()
{
    // A close that arrives while the dispatcher lets events run waits for it to finish, so that
    // everything received comes before "Connection Closed".
    writeClosed(QStringLiteral("\r\n\r\nConnection Closed"));
    afterDispatch([] {
        App().IsConnected = false;
        showConnectionState();
        setPanel(1, QString());
        stopTimer(&frmOutput::tmrLog);
        MudSocket().Close();
    });
}

void wskTCP_Error(int number, const QString &description)
{
    setPanel(1, QStringLiteral("Error: ") + QString::number(number) + u' ' + description);
    MudSocket().Close();
    App().IsConnected = false;
    stopTimer(&frmOutput::tmrConnect);
    showConnectionState();
    writeClosed(QStringLiteral("\r\n\r\nConnection Closed"));
    stopTimer(&frmOutput::tmrLog);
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
    s.ModernColour = {};
    s.Utf8Carry.clear();
    if (!FileHandler::AppFileExists(mud.Name, QString())) {
        FileHandler::MakeAppFolder(mud.Name);
        FileHandler::MakeAppFolder(mud.Name + QStringLiteral("/sounds"));
    }
    frmOutput &out = frmOutput::Instance();
    MudSocket().Connect(mud.Address, mud.Port);
    showConnectionState();
    out.tmrConnect->start();
    out.WriteDirect(QStringLiteral("\r\nAttempting connection to: ") + mud.Name);
    setPanel(1, QStringLiteral("Attempting connection to ") + mud.Name);
    if (frmInput *in = frmInput::Existing())
        in->FocusInput();
}

void DisconnectFromMud()
{
    ApplicationState &s = App();
    MudSocket().Close();
    s.IsConnected = false;
    writeClosed(QStringLiteral("\r\nConnection Closed\r\n"));
    showConnectionState();
    setPanel(1, QString());
    stopTimer(&frmOutput::tmrLog);
}

}
