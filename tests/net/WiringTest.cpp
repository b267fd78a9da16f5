#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "term/DisplayText.h"

#include "config/ServerSettings.h"
#include "net/Connection.h"
#include "net/Session.h"
#include "net/StreamState.h"
#include "net/Incoming.h"
#include "net/SendCommand.h"
#include "term/frmInput.h"

#include <QTest>
#include <QTimer>

// The program's own road: the output window's socket wiring, the dispatcher, the view and the triggers,
// against a scripted MUD on 127.0.0.1.
class WiringTest : public QObject {
    Q_OBJECT

    // What the MUD has received so far, waiting until it ends with what is expected.
    static bool receives(LoopbackMud &mud, QByteArray &got, const QByteArray &ending, int ms = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                got += mud.client->readAll();
                return got.endsWith(ending);
            },
            ms);
    }

    static void enter(const QString &text)
    {
        frmInput &in = frmInput::Instance();
        in.SetText(text);
        QTest::keyClick(in.cboInput, Qt::Key_Return);
    }

    // A burst long enough that its dispatch lets events run; `during` runs once inside it.
    static void duringABurst(LoopbackMud &mud, const std::function<void()> &during)
    {
        QByteArray burst;
        for (int i = 0; burst.size() < 4 * 1024 * 1024; ++i)
            burst += "\x1b[1;31mThe orc hits you, line " + QByteArray::number(i) + "\r\n";
        bool fired = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (Sessions::Current().Stream().Dispatching && !fired) {
                fired = true;
                during();
            }
        });
        poll.start(0);
        mud.send(burst);
        QTRY_VERIFY_WITH_TIMEOUT(fired, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!Sessions::Current().Stream().Dispatching, 20000);
        QTest::qWait(50);
    }

private slots:
    // The connection ends while a burst is being shown: what was received before stays in front of
    // "Connection Closed", and a new connection's line comes after it.
    void errorDuringABurst()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        duringABurst(mud, [] { Connection::wskTCP_Error(Sessions::Current(), 10054, QStringLiteral("reset")); });
        const QString v = MainFixture::viewText();
        QVERIFY2(v.endsWith(QStringLiteral("\n\nConnection Closed")), qPrintable(v.right(120)));
    }
    void reconnectDuringABurst()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        LoopbackMud next;
        duringABurst(mud, [&] {
            Globals::DisconnectFromMud();
            App().MudList.last().Port = quint16(next.port());
            Globals::ConnectToMud();
        });
        QTRY_VERIFY(Sessions::Current().IsConnected);
        const QString v = MainFixture::viewText();
        const qsizetype closed = v.lastIndexOf(QStringLiteral("Connection Closed"));
        const qsizetype attempt = v.lastIndexOf(QStringLiteral("Attempting connection to: Loop"));
        QVERIFY2(closed > 0 && attempt > closed, qPrintable(v.right(160)));
        QVERIFY(!QStringView(v).sliced(closed).contains(QStringLiteral("orc")));
    }
    // A burst of several MB ends while the dispatcher lets events run, and the MUD stays silent with the
    // connection open: its last line is still shown and fires its trigger.
    void burstThenSilence()
    {
        MainFixture f;
        LoopbackMud mud;
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("The dragon dies"), QStringLiteral("get all")}};
        QVERIFY(f.connectTo(mud));
        QByteArray burst;
        static const char *const colours[] = {"\x1b[1;31m", "\x1b[0;32m", "\x1b[1;33m", "\x1b[0m"};
        for (int i = 0; burst.size() < 6 * 1024 * 1024; ++i)
            burst += QByteArray(colours[i % 4]) + "The orc hits you. You hit the orc, line " + QByteArray::number(i) + "\r\n";
        burst += "\x1b[1;37mThe dragon dies.\r\n";
        mud.send(burst);
        QByteArray got;
        QVERIFY2(receives(mud, got, "get all\r", 60000), got.constData());
        QTRY_VERIFY_WITH_TIMEOUT(MainFixture::viewText().endsWith(QStringLiteral("The dragon dies.\n")), 10000);
        QCOMPARE(Sessions::Current().Socket().State(), 7);
        QVERIFY(Sessions::Current().Stream().IncomingText.isEmpty());
    }

    // The close notification takes what still waits on the socket when no data notification came for it
    // (as while the dispatcher ran): it is shown before "Connection Closed".
    void closeTakesBytesStillOnTheSocket()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QObject::disconnect(&Sessions::Current().Socket(), &wskTCP::DataArrival, &frmOutput::Instance(), nullptr);
        mud.send("last words");
        mud.client->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(!Sessions::Current().IsConnected, 10000);
        QVERIFY2(MainFixture::viewText().endsWith(QStringLiteral("last words\n\nConnection Closed")),
                 qPrintable(MainFixture::viewText().right(60).replace(u'\n', u'|')));
    }

    // Text that waits for its end when the connection closes is shown before "Connection Closed", and
    // nothing of it comes in front of the next connection's text.
    void waitingTextComesBeforeTheClose_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cut stop word") << QByteArray("Hello\r\n!!S") << "Hello\n!!S";
        QTest::newRow("unfinished trigger") << QByteArray("Hello\r\n!!SOUND(rain") << "Hello\n!!SOUND(rain";
        QTest::newRow("unfinished escape") << QByteArray("Hello\x1b[1;3") << "Hello[1;3";
    }
    void waitingTextComesBeforeTheClose()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QString, shown);
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        mud.send(tail);
        mud.client->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(!Sessions::Current().IsConnected, 10000);
        QVERIFY2(MainFixture::viewText().endsWith(shown + QStringLiteral("\n\nConnection Closed")),
                 qPrintable(MainFixture::viewText().right(60).replace(u'\n', u'|')));
        // The next connection starts clean.
        LoopbackMud next;
        App().MudList.last().Port = qint16(next.port());
        Globals::ConnectToMud();
        QVERIFY(QTest::qWaitFor([] { return Sessions::Current().IsConnected; }, 10000) && next.waitClient());
        next.send("Welcome\r\n");
        QTRY_VERIFY(MainFixture::viewText().endsWith(QStringLiteral("Connection Closed\nAttempting connection to: Loop\nWelcome\n")));
    }

    // A MUD marked modern: commands end with CR LF (typed, split and from triggers), typed text goes out
    // as UTF-8, received UTF-8 shows as its characters, colours come one parameter at a time.
    void modernServer()
    {
        MainFixture f;
        LoopbackMud mud;
        ModernServer::SetModern(QStringLiteral("Loop"), true);
        App().EscChar = QStringLiteral(";");
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("hungry"), QStringLiteral("eat bread")}};
        QVERIFY(f.connectTo(mud));
        QVERIFY(Sessions::Current().ModernServer);
        enter(QStringView(u"look;say caf\u00e9").toString());
        QByteArray got;
        QVERIFY2(receives(mud, got, "say caf\xc3\xa9\r\n"), got.constData());
        QCOMPARE(got, QByteArray("look\r\nsay caf\xc3\xa9\r\n"));
        mud.send("You say, \"caf\xc3");
        mud.send("\xa9\"\n\x1b[2J\x1b[1m\x1b[31mYou are hungry.\x1b[0m\n");
        got.clear();
        QVERIFY2(receives(mud, got, "eat bread\r\n"), got.constData());
        QTRY_VERIFY(MainFixture::viewText().endsWith(QStringView(u"You say, \"caf\u00e9\"\nYou are hungry.\n").toString()));
        QCOMPARE(Output::PenOf(Sessions::Current()).Colour, App().ColourTable[White]);
    }

    // With the choice off, as it always was: CR alone, one byte per character.
    void classicServer()
    {
        MainFixture f;
        LoopbackMud mud;
        ModernServer::SetModern(QStringLiteral("Other"), true);  // another MUD's choice does not apply
        App().EscChar = QStringLiteral(";");
        QVERIFY(f.connectTo(mud));
        QVERIFY(!Sessions::Current().ModernServer);
        enter(QStringView(u"look;say caf\u00e9").toString());
        QByteArray got;
        QVERIFY2(receives(mud, got, "say caf\xe9\r"), got.constData());
        QCOMPARE(got, QByteArray("look\rsay caf\xe9\r"));
        mud.send("caf\xc3\xa9\r\n");
        QTRY_VERIFY(MainFixture::viewText().endsWith(QStringView(u"caf\u00c3\u00a9\n").toString()));
    }
};
TW_REGISTER_TEST(WiringTest)
#include "WiringTest.moc"
