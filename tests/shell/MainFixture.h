#pragma once
// Shared by the test folders of the windows: a fresh application with the real frame, a loopback MUD.
#include "Fixtures.h"

#include "app/ApplicationState.h"
#include "shell/HelpViewer.h"
#include "shell/Main.h"
#include "shell/frmMain.h"
#include "net/Connection.h"
#include "net/Session.h"
#include "net/wskTCP.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"

#include <QComboBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextEdit>
#include <memory>

class MainFixture {
public:
    MainFixture() { PrepareApplication(); }
    ~MainFixture()
    {
        HelpViewer::CloseHelp();
        delete frmMain::Existing();  // its children and dialogs go with it
        Sessions::Current().Socket().Close();
        QCoreApplication::processEvents();
    }

    // Loads the frame (without showing it).
    frmMain &load() { return frmMain::Instance(); }
    // Loads and shows the frame, as start-up does.
    frmMain &open()
    {
        frmMain &m = frmMain::Instance();
        m.show();
        m.activateWindow();
        if (!QTest::qWaitForWindowExposed(&m))
            qWarning("frame not exposed");
        return m;
    }

    // A MUD entry for a loopback server, appended to the list; returns its index.
    int addMud(const QString &name, quint16 port, const QString &host = QStringLiteral("127.0.0.1"))
    {
        MudEntry e;
        e.Name = name;
        e.Address = host;
        e.Port = port;
        App().MudList.append(e);
        return int(App().MudList.size() - 1);
    }

    // Opens the frame, adds a MUD for the loopback server and connects to it as the user does.
    bool connectTo(class LoopbackMud &mud);

    // The view's text as the widget shows it.
    static QString viewText()
    {
        frmOutput &out = frmOutput::Instance();
        out.FlushView();
        return out.rtfOutPut->toPlainText();
    }

    TempApp app;
};

// A MUD on 127.0.0.1 that accepts one client.
class LoopbackMud {
public:
    LoopbackMud() { server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server.serverPort(); }
    bool waitClient(int ms = 5000)
    {
        if (!client && server.hasPendingConnections())
            client.reset(server.nextPendingConnection());
        if (!client && server.waitForNewConnection(ms))
            client.reset(server.nextPendingConnection());
        if (client)
            client->setParent(nullptr);
        return client != nullptr;
    }
    void send(const QByteArray &bytes)
    {
        client->write(bytes);
        client->flush();
    }
    QTcpServer server;
    std::unique_ptr<QTcpSocket> client;
};

inline bool MainFixture::connectTo(LoopbackMud &mud)
{
    const int index = addMud(QStringLiteral("Loop"), mud.port());
    frmMain &m = open();
    if (m.cboMud->count() <= index)  // the frame was loaded before the MUD was added
        m.cboMud->addItem(QStringLiteral("Loop"));
    m.SelectMud(index);
    Globals::ConnectToMud();
    return QTest::qWaitFor([] { return Sessions::Current().IsConnected; }, 10000) && mud.waitClient();
}
