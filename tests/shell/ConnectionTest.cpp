/*
 * Takes the program through connecting, being disconnected and disconnecting, by way of the
 * Globals calls or the toolbar and menu controls, against a scripted server on this machine. What
 * is checked is what the user would see: the game window's text, the status panels, the enabled
 * controls, and the timers behind them. The tests reach the connection through the shared App()
 * and Sessions::Current(), so each one that connects builds its own MainFixture first. The order
 * matters: the MUD must be in the list, the main window open and the MUD chosen before a
 * connection is started.
 */
#include "MainFixture.h"
#include "TestRunner.h"

#include "config/MRegistry.h"
#include "config/frmConnect.h"
#include "net/Connection.h"
#include "net/Session.h"
#include "net/StreamState.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

// Panel 1 carries the connection's status and panel 2 the connected time. The setting "tbar" with
// the value "1" starts the program with the toolbar hidden, so that the Mud menu is the layout in
// use.
class ConnectionTest : public QObject {
    Q_OBJECT

    // Both layouts' controls, whichever is shown.
    static void checkBoth(frmMain &m, bool idle)
    {
        // "idle" means that no connection exists and none is being attempted; the controls change
        // over when the attempt starts, not when it succeeds.
        checkControls(m, true, idle);
        checkControls(m, false, idle);
    }

    // The controls' own state: a hidden toolbar strip is disabled as a whole.
    static void checkControls(frmMain &m, bool toolbar, bool idle)
    {
        if (toolbar) {
            // isEnabledTo asks whether the control would be enabled if the strip were, so the
            // answer is the same with the toolbar shown or hidden. Plain isEnabled would be false
            // for all five on a hidden strip.
            QCOMPARE(m.cmdConn->isEnabledTo(m.picTool), idle);
            QCOMPARE(m.cmdDisco->isEnabledTo(m.picTool), !idle);
            QCOMPARE(m.cmdNew->isEnabledTo(m.picTool), idle);
            QCOMPARE(m.cmdDel->isEnabledTo(m.picTool), idle);
            QCOMPARE(m.cboMud->isEnabledTo(m.picTool), idle);
        } else {
            QCOMPARE(m.mnuConnect->isEnabled(), idle);
            QCOMPARE(m.mnuDisconnect->isEnabled(), !idle);
            QCOMPARE(m.mnuADCmud->isEnabled(), idle);
        }
    }

private slots:
    // The states 0 to 9 are those of the socket. Only some texts carry the MUD's name, and a
    // number outside the range, such as 10 or -1, gives an empty text.
    void statusText_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Connection Closed";
        QTest::newRow("1") << 1 << "Connection Open";
        QTest::newRow("2") << 2 << "Listening";
        QTest::newRow("3") << 3 << "Connection to Loop pending";
        QTest::newRow("4") << 4 << "Resolving host for Loop";
        QTest::newRow("5") << 5 << "Host Resolved";
        QTest::newRow("6") << 6 << "Connecting to Loop";
        QTest::newRow("7") << 7 << "Connected to Loop";
        QTest::newRow("8") << 8 << "Connection Closed by Loop";
        QTest::newRow("9") << 9 << "Error";
        QTest::newRow("10") << 10 << "";
        QTest::newRow("-1") << -1 << "";
    }
    void statusText()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QCOMPARE(Connection::StatusTextFor(state, QStringLiteral("Loop")), text);
    }

    // Each row starts one second before the time it expects, so a single tick shows the carry:
    // 0:59:59 becomes 1:00:00. The hours are not padded and go on to 12 without wrapping, while
    // minutes and seconds take two digits.
    void connectedClock_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::addColumn<QString>("after");
        QTest::newRow("59 s") << 0 << 0 << 58 << "Connected 0:00:59";
        QTest::newRow("one minute") << 0 << 0 << 59 << "Connected 0:01:00";
        QTest::newRow("5:09") << 0 << 5 << 8 << "Connected 0:05:09";
        QTest::newRow("one hour") << 0 << 59 << 59 << "Connected 1:00:00";
        QTest::newRow("twelve hours") << 11 << 59 << 59 << "Connected 12:00:00";
    }
    void connectedClock()
    {
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, s);
        QFETCH(QString, after);
        MainFixture f;
        frmMain &main = f.load();
        Sessions::Current().ConnectedHours = quint8(h);
        Sessions::Current().ConnectedMinutes = quint8(m);
        Sessions::Current().ConnectedSeconds = quint8(s);
        // The timer's handler is called directly, so the test does not have to wait for a real
        // second to pass.
        Connection::tmrLog_Timer(Sessions::Current());
        QCOMPARE(main.PanelText(2), after);
    }

    void clockFromConnect()
    {
        MainFixture f;
        LoopbackMud mud;
        const int index = f.addMud(QStringLiteral("Loop"), mud.port());
        frmMain &m = f.open();
        m.SelectMud(index);
        Globals::ConnectToMud();
        QTRY_VERIFY(Sessions::Current().IsConnected);
        for (int i = 0; i < 59; ++i)
            Connection::tmrLog_Timer(Sessions::Current());
        // The clock starts from zero at the connection, so 59 ticks give 0:00:59 and the 60th
        // carries into the minutes.
        QCOMPARE(m.PanelText(2), QStringLiteral("Connected 0:00:59"));
        Connection::tmrLog_Timer(Sessions::Current());
        QCOMPARE(m.PanelText(2), QStringLiteral("Connected 0:01:00"));
    }

    // These two rows also serve closingTheOutputWindowEndsTheConnection and disconnect, so a row
    // added here runs in those tests as well.
    void connectAndPeerCloses_data()
    {
        QTest::addColumn<bool>("toolbar");
        QTest::newRow("toolbar") << true;
        QTest::newRow("Mud menu") << false;
    }
    // Follows one connection from the attempt to the server's close. The checks before the first
    // QTRY_ wait cover what ConnectToMud does at once, before the event loop has had a chance to
    // report a connection.
    void connectAndPeerCloses()
    {
        QFETCH(bool, toolbar);
        MainFixture f;
        LoopbackMud mud;
        // Stored ahead of open(), so that the main window comes up with the toolbar already
        // hidden.
        if (!toolbar)
            MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Windows"), QStringLiteral("tbar"), QStringLiteral("1"));
        const int index = f.addMud(QStringLiteral("Loop"), mud.port());
        frmMain &m = f.open();
        m.SelectMud(index);
        App().CurrentMud = qint16(index);
        // The folder must be missing at first, or finding Loop/sounds afterwards would not show
        // that ConnectToMud made it.
        QVERIFY(!QDir(f.app.path(QStringLiteral("Loop"))).exists());

        Globals::ConnectToMud();
        checkControls(m, toolbar, false);
        QVERIFY(QDir(f.app.path(QStringLiteral("Loop/sounds"))).exists());
        QCOMPARE(MainFixture::viewText(), QStringLiteral("\nAttempting connection to: Loop\n"));
        QCOMPARE(m.PanelText(1), QStringLiteral("Attempting connection to Loop"));
        // The two timers take turns: tmrConnect polls the status every 100 ms during the attempt,
        // then stops when the connection is made, and tmrLog starts counting seconds.
        QVERIFY(Connection::tmrConnect(Sessions::Current()).isActive());
        QCOMPARE(Connection::tmrConnect(Sessions::Current()).interval(), 100);

        QTRY_VERIFY(Sessions::Current().IsConnected);
        // This text, with its colon, is set when the connection is made. The status poll writes
        // "Connected to Loop" without one, which is how the check after the direct poll call tells
        // the two apart.
        QCOMPARE(m.PanelText(1), QStringLiteral("Connected to: Loop"));
        QVERIFY(!Connection::tmrConnect(Sessions::Current()).isActive());
        QVERIFY(Connection::tmrLog(Sessions::Current()).isActive());
        QCOMPARE(Connection::tmrLog(Sessions::Current()).interval(), 1000);
        QCOMPARE(Sessions::Current().ConnectedSeconds, quint8(0));
        // The status poll follows the socket.
        Connection::tmrConnect_Timer(Sessions::Current());
        QCOMPARE(m.PanelText(1), QStringLiteral("Connected to Loop"));

        // The server side must have accepted the connection before the test sends through it or
        // uses mud.client.
        QVERIFY(mud.waitClient());
        mud.send("Welcome!\r\n");
        QTRY_VERIFY(MainFixture::viewText().endsWith(QStringLiteral("Welcome!\n")));
        // The last words before the close reach the view before "Connection Closed".
        mud.send("Goodbye.");
        mud.client->disconnectFromHost();
        QTRY_VERIFY(!Sessions::Current().IsConnected);
        // "Goodbye." came without a line end, so the close ends its line and leaves an empty one
        // before its message. Nothing follows "Connection Closed" here, whereas DisconnectFromMud
        // leaves a line end after it.
        QCOMPARE(MainFixture::viewText(),
                 QStringLiteral("\nAttempting connection to: Loop\nWelcome!\nGoodbye.\n\nConnection Closed"));
        QCOMPARE(m.PanelText(1), QString());
        QVERIFY(!Connection::tmrLog(Sessions::Current()).isActive());
        QCOMPARE(Sessions::Current().Socket().State(), 0);
        // The toolbar's controls are checked in both rows, even when the Mud menu is the layout
        // shown.
        checkControls(m, true, true);
        checkControls(m, toolbar, true);
    }

    // A peer that sends a burst and closes at once: all of it comes before "Connection Closed".
    void closeAfterABurst()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QByteArray burst;
        for (int i = 0; i < 20000; ++i)
            burst += "\x1b[1;3" + QByteArray::number(i % 7) + "mline " + QByteArray::number(i) + "\x1b[0m\r\n";
        // No line end follows, so the close also has to bring out an unfinished last line.
        burst += "last words";
        mud.send(burst);
        mud.client->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(!Sessions::Current().IsConnected, 20000);
        QVERIFY(MainFixture::viewText().endsWith(QStringLiteral("last words\n\nConnection Closed")));
        QCOMPARE(Sessions::Current().Socket().State(), 0);
    }

    // Disconnect pressed while a burst is being shown: what was received before it stays in front of
    // "Connection Closed".
    void disconnectDuringABurst()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QByteArray burst;
        // The burst must be long enough for the 1 ms timer to fire while it is still being
        // dispatched; otherwise "pressed" stays false and the wait below times out.
        for (int i = 0; i < 100000; ++i)
            burst += "\x1b[1;3" + QByteArray::number(i % 7) + "mline " + QByteArray::number(i) + "\x1b[0m\r\n";
        bool pressed = false;
        QTimer press;
        press.setInterval(1);
        connect(&press, &QTimer::timeout, &press, [&] {
            // The flag is set before the call, so that a timer event arriving during the
            // disconnect cannot press a second time.
            if (Sessions::Current().Stream().Dispatching && !pressed) {
                pressed = true;
                Globals::DisconnectFromMud();
            }
        });
        press.start();
        mud.send(burst);
        // Waits for three things: the disconnect was made inside the dispatch, the dispatch has
        // ended, and no received text is left over. Looking at the view earlier could miss text
        // that is still to come.
        QTRY_VERIFY_WITH_TIMEOUT(pressed && !Sessions::Current().Stream().Dispatching && Sessions::Current().Stream().IncomingText.isEmpty(), 20000);
        // Gives a late notification time to arrive, so that a second "Connection Closed" would
        // show up in the count below.
        QTest::qWait(20);
        QVERIFY(!Sessions::Current().IsConnected);
        const QString text = MainFixture::viewText();
        QVERIFY2(text.endsWith(QStringLiteral("\nConnection Closed\n")), qPrintable(text.right(80)));
        QCOMPARE(text.count(QStringLiteral("Connection Closed")), 1);
    }

    // Closing the output window ends the connection as Disconnect does; reopening it says so.
    void closingTheOutputWindowEndsTheConnection_data() { connectAndPeerCloses_data(); }
    void closingTheOutputWindowEndsTheConnection()
    {
        QFETCH(bool, toolbar);
        MainFixture f;
        LoopbackMud mud;
        if (!toolbar)
            MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Windows"), QStringLiteral("tbar"), QStringLiteral("1"));
        frmMain &m = f.open();
        QVERIFY(f.connectTo(mud));
        frmOutput::Instance().SubWindow()->close();
        // The window does not have to be gone as soon as close() returns, so the test waits until
        // no instance exists. Only then does the reopening below build a new one.
        QTRY_VERIFY(!frmOutput::Existing());
        QCOMPARE(Sessions::Current().Socket().State(), 0);
        QVERIFY(!Sessions::Current().IsConnected);
        QCOMPARE(m.PanelText(1), QString());
        checkBoth(m, true);
        // The server must see the end too, which shows that the socket was really closed and not
        // just marked so.
        QTRY_COMPARE(mud.client->state(), QAbstractSocket::UnconnectedState);
        m.GameW->trigger();
        // The new window starts with this message alone; the text of the closed one is not carried
        // over.
        QCOMPARE(MainFixture::viewText(), QStringLiteral("You will have to Reconnect to a Mud"));
        QVERIFY(!Connection::tmrLog(Sessions::Current()).isActive());
    }

    // Whatever path starts or ends the connection, the controls of both layouts follow it, so the
    // layout shown next offers what the connection allows.
    void controlsFollowTheConnection_data()
    {
        // Every row is a script that starts without a connection. "show" and "hide" switch the
        // toolbar, and the last word of a connect or disconnect step names the control to use.
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("connect from the Mud menu, show the toolbar, disconnect there")
            << false << QStringList{"connect menu", "show", "disconnect toolbar"};
        QTest::newRow("connect from the toolbar, disconnect from the Mud menu, show the toolbar")
            << true << QStringList{"connect toolbar", "hide", "disconnect menu", "show", "connect toolbar"};
        QTest::newRow("peer closes while the Mud menu is shown")
            << false << QStringList{"connect menu", "peer closes", "show"};
        QTest::newRow("peer closes while the toolbar is shown")
            << true << QStringList{"connect toolbar", "peer closes", "hide", "connect menu"};
    }
    // Works through the steps and checks the controls of both layouts after each one, so a control
    // left behind in the hidden layout fails at the step that caused it.
    void controlsFollowTheConnection()
    {
        QFETCH(bool, toolbar);
        QFETCH(QStringList, steps);
        MainFixture f;
        // Held by pointer because each ended connection gets a new server, whose port is then
        // written into the MUD's list entry.
        auto mud = std::make_unique<LoopbackMud>();
        if (!toolbar)
            MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Windows"), QStringLiteral("tbar"), QStringLiteral("1"));
        const int index = f.addMud(QStringLiteral("Loop"), mud->port());
        frmMain &m = f.open();
        // With the toolbar the MUD is chosen in the main window; with the Mud menu the choice is
        // set directly, without the dialog.
        if (toolbar)
            m.SelectMud(index);
        else
            App().CurrentMud = qint16(index);
        checkBoth(m, true);
        for (const QString &step : steps) {
            // The value expected after the step: connecting sets it to false, and ending the
            // connection leaves it true. In the second row "hide" comes while connected, so it is
            // false there, and true again after "disconnect menu".
            bool idle = true;
            if (step.startsWith(u"connect")) {
                if (step.endsWith(u"menu"))
                    m.mnuConnect->trigger();
                else
                    m.cmdConn->click();
                QTRY_VERIFY(Sessions::Current().IsConnected);
                QVERIFY(mud->waitClient());
                idle = false;
            } else if (step.startsWith(u"disconnect")) {
                if (step.endsWith(u"menu"))
                    m.mnuDisconnect->trigger();
                else
                    m.cmdDisco->click();
                // Checked without waiting, because Disconnect has to write its message before the
                // click or menu call returns. A close by the peer has to be waited for instead.
                QVERIFY(MainFixture::viewText().endsWith(QStringLiteral("Connection Closed\n")));
                mud = std::make_unique<LoopbackMud>();  // a new one for the next connection
                App().MudList[index].Port = mud->port();
            } else if (step == u"peer closes") {
                mud->client->disconnectFromHost();
                QTRY_VERIFY(!Sessions::Current().IsConnected);
                mud = std::make_unique<LoopbackMud>();
                App().MudList[index].Port = mud->port();
            } else {
                // The menu item is ticked while the toolbar is shown, so "hide" must find it
                // ticked and "show" unticked. A script with its steps in the wrong order stops
                // here.
                QVERIFY(m.mnutoolbar->isChecked() == (step == u"hide"));
                m.mnutoolbar->trigger();
                // Switching the layout must leave the connection as it is, so the expected value
                // is taken from the connection itself and the controls are compared with that.
                idle = !Sessions::Current().IsConnected;
            }
            QVERIFY2(Sessions::Current().IsConnected == !idle, qPrintable(step));
            checkBoth(m, idle);
        }
    }

    // With the toolbar hidden the MUD is chosen in the "Muds" dialog; panel 1 names that one.
    void connectedPanelNamesTheConnectedMud()
    {
        MainFixture f;
        LoopbackMud mud;
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Windows"), QStringLiteral("tbar"), QStringLiteral("1"));
        f.addMud(QStringLiteral("Loop"), mud.port());
        frmMain &m = f.open();
        m.mnuADCmud->trigger();
        // CurrentMud is not set by hand here: the choice goes through the dialog. Entry 1 has to
        // be the MUD added above, since the panel must name Loop.
        frmConnect::Instance().SelectMud(1);
        frmConnect::Instance().cmdDone->click();
        m.mnuConnect->trigger();
        QTRY_VERIFY(Sessions::Current().IsConnected);
        QCOMPARE(m.PanelText(1), QStringLiteral("Connected to: Loop"));
    }

    void disconnect_data() { connectAndPeerCloses_data(); }
    // Disconnects from this side after five counted seconds. The server sends nothing, so the
    // attempt line is the last text in front of "Connection Closed".
    void disconnect()
    {
        QFETCH(bool, toolbar);
        MainFixture f;
        LoopbackMud mud;
        if (!toolbar)
            MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Windows"), QStringLiteral("tbar"), QStringLiteral("1"));
        const int index = f.addMud(QStringLiteral("Loop"), mud.port());
        frmMain &m = f.open();
        App().CurrentMud = qint16(index);
        Globals::ConnectToMud();
        QTRY_VERIFY(Sessions::Current().IsConnected);
        for (int i = 0; i < 5; ++i)
            Connection::tmrLog_Timer(Sessions::Current());
        Globals::DisconnectFromMud();
        QVERIFY(!Sessions::Current().IsConnected);
        QCOMPARE(Sessions::Current().Socket().State(), 0);
        QVERIFY(MainFixture::viewText().endsWith(QStringLiteral("Loop\n\nConnection Closed\n")));
        checkControls(m, toolbar, true);
        // Panel 1 is emptied at once, while panel 2 keeps its time.
        QCOMPARE(m.PanelText(1), QString());
        QCOMPARE(m.PanelText(2), QStringLiteral("Connected 0:00:05"));  // kept until the next connection
        QVERIFY(!Connection::tmrLog(Sessions::Current()).isActive());
        QVERIFY(mud.waitClient());
        QTRY_COMPARE(mud.client->state(), QAbstractSocket::UnconnectedState);
    }

    // The attempt fails, so the error has to appear in panel 1 and in the game window, and the
    // controls have to return to idle without a connection ever having been made.
    void refusedConnection()
    {
        MainFixture f;
        quint16 port;
        {
            // Lives just long enough to supply a port number. Once it is gone nothing listens
            // there, and the connection is refused.
            LoopbackMud gone;
            port = gone.port();
        }
        const int index = f.addMud(QStringLiteral("Nobody"), port);
        frmMain &m = f.open();
        App().CurrentMud = qint16(index);
        // Without a time left in the panel, finding it empty later would not show that the failed
        // attempt cleared it.
        m.SetPanelText(2, Connection::ConnectedTimeText(0, 12, 5));  // an earlier connection's time
        Globals::ConnectToMud();
        QTRY_VERIFY(m.PanelText(1).startsWith(QStringLiteral("Error: ")));
        // The reason is in the game window too, and no connected time is shown for a connection never made.
        QVERIFY2(MainFixture::viewText().contains(u'\n' + m.PanelText(1) + u'\n'), qPrintable(MainFixture::viewText()));
        QCOMPARE(m.PanelText(2), QString());
        QVERIFY2(m.PanelText(1).startsWith(QStringLiteral("Error: 10061 ")), qPrintable(m.PanelText(1)));
        QVERIFY(!Sessions::Current().IsConnected);
        QVERIFY(m.cmdConn->isEnabled());
        QVERIFY(!m.cmdDisco->isEnabled());
        QVERIFY(m.cmdNew->isEnabled() && m.cmdDel->isEnabled());
        QVERIFY(MainFixture::viewText().startsWith(QStringLiteral("\nAttempting connection to: Nobody\n\nError: 10061 ")));
        QVERIFY(MainFixture::viewText().endsWith(QStringLiteral("\n\nConnection Closed")));
        QVERIFY(!Connection::tmrConnect(Sessions::Current()).isActive());
        // The panel keeps the error; typing a command gives the not-connected message.
        QTest::qWait(250);
        // The 250 ms cover more than two periods of the 100 ms status poll, so a poll still
        // running would have replaced the error by now.
        QVERIFY(m.PanelText(1).startsWith(QStringLiteral("Error: ")));
        frmInput &in = frmInput::Instance();
        in.SetText(QStringLiteral("look"));
        QTest::keyClick(in.cboInput, Qt::Key_Return);
        // The message is collected in the fixture's list, and the comparison of the whole list
        // also shows that no other message came before it.
        QCOMPARE(f.app.messages, QStringList{QStringLiteral("You need to connect to a mud first")});
    }

    // ConnectToMud creates the sounds folder together with a new MUD folder. When the MUD's folder
    // is already there, nothing is added to it, and the connection goes ahead all the same.
    void existingFolderIsLeftAlone()
    {
        MainFixture f;
        LoopbackMud mud;
        QDir().mkpath(f.app.path(QStringLiteral("Loop")));
        const int index = f.addMud(QStringLiteral("Loop"), mud.port());
        f.open();
        App().CurrentMud = qint16(index);
        Globals::ConnectToMud();
        QVERIFY(!QDir(f.app.path(QStringLiteral("Loop/sounds"))).exists());
        QTRY_VERIFY(Sessions::Current().IsConnected);
    }

    // The two calls follow each other without a return to the event loop, so the attempt is
    // stopped before a connection can be reported. Unlike a disconnect from an established
    // connection, panel 1 ends up with the text for state 0 instead of being left empty.
    void disconnectWhileConnecting()
    {
        MainFixture f;
        LoopbackMud mud;
        const int index = f.addMud(QStringLiteral("Loop"), mud.port());
        frmMain &m = f.open();
        App().CurrentMud = qint16(index);
        Globals::ConnectToMud();
        Globals::DisconnectFromMud();
        QVERIFY(m.cmdConn->isEnabled());
        // The status poll goes on and shows the closed socket.
        QTRY_COMPARE(m.PanelText(1), QStringLiteral("Connection Closed"));
        // Leaves time for a late notification from the abandoned attempt, which must not turn
        // IsConnected to true.
        QTest::qWait(200);
        QVERIFY(!Sessions::Current().IsConnected);
    }
};

TW_REGISTER_TEST(ConnectionTest)
#include "ConnectionTest.moc"
