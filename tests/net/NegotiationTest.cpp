#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Gmcp.h"
#include "net/Session.h"

#include "app/Globals.h"
#include "config/ServerSettings.h"
#include "net/Connection.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {
constexpr quint8 IAC = 255, WILL = 251, WONT = 252, DO = 253, DONT = 254;

QByteArray command(quint8 verb, quint8 option)
{
    const char c[3] = {char(IAC), char(verb), char(option)};
    return QByteArray(c, 3);
}

// The widget the keyboard types into.
QWidget *focus()
{
    (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000);
    return QApplication::focusWidget();
}

// A server that acknowledges every acknowledgement: each WILL, WONT, DO or DONT the client sends is
// answered with its agreement (DO for WILL, WILL for DO, DONT for WONT, WONT for DONT), followed by a
// probe the client refuses every time (DO 201), so that the client's answer to the probe shows it
// has read the acknowledgements before it.
class Acknowledger : public QObject {
public:
    explicit Acknowledger(LoopbackMud &mud) : m_mud(mud)
    {
        connect(mud.client.get(), &QTcpSocket::readyRead, this, [this] { take(); });
    }
    void start(const QByteArray &offers)
    {
        m_mud.send(offers + probe());
    }
    int rounds = 0;        // answers from the client that held more than the probe's refusal
    int settled = 0;       // answers that held nothing but the refusal
    qint64 received = 0;   // bytes the client sent

private:
    static QByteArray probe() { return command(DO, 201); }
    void take()
    {
        m_pending += m_mud.client->readAll();
        for (;;) {
            const qsizetype probeAnswer = m_pending.indexOf(command(WONT, 201));
            if (probeAnswer < 0)
                return;
            const QByteArray round = m_pending.first(probeAnswer);
            m_pending.remove(0, probeAnswer + 3);
            received += round.size() + 3;
            if (round.isEmpty()) {
                ++settled;
                continue;
            }
            if (++rounds > 100)
                return;  // the client does not stop; the test has seen enough
            QByteArray acks;
            for (qsizetype i = 0; i + 2 < round.size();) {
                const quint8 verb = quint8(round[i + 1]);
                if (verb == 250) {  // a subnegotiation (the window size) is not acknowledged
                    const qsizetype end = round.indexOf(QByteArray("\xff\xf0", 2), i);
                    i = end < 0 ? round.size() : end + 2;
                    continue;
                }
                const quint8 back = verb == WILL ? DO : verb == DO ? WILL : verb == WONT ? DONT : WONT;
                acks += command(back, quint8(round[i + 2]));
                i += 3;
            }
            m_mud.send(acks + probe());
        }
    }
    LoopbackMud &m_mud;
    QByteArray m_pending;
};
}

// Telnet options against servers that keep their own state, through the program's road.
class NegotiationTest : public QObject {
    Q_OBJECT

private slots:
    // twisted.conch.telnet asks for the password with WILL ECHO and waits for each answer before it
    // asks again: both passwords are hidden as typed, sent, and kept out of the view and the history.
    void twistedAsksForThePasswordTwice()
    {
        const QString script = QStringLiteral(QT_TESTCASE_SOURCEDIR "/net/peers/twisted_login.py");
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
            QSKIP("needs /usr/bin/python3 with python3-twisted");
        QVERIFY(QFileInfo::exists(script));
        QProcess server;
        server.start(QStringLiteral("/usr/bin/python3"), {script});
        QVERIFY(server.waitForStarted());
        QByteArray said;
        QRegularExpressionMatch port;
        const bool started = QTest::qWaitFor(
            [&] {
                said += server.readAllStandardOutput() + server.readAllStandardError();
                port = QRegularExpression(QStringLiteral("^port (\\d+)$"), QRegularExpression::MultilineOption)
                           .match(QString::fromLatin1(said));
                return port.hasMatch() || server.state() == QProcess::NotRunning;
            },
            20000);
        if (said.contains("No module named 'twisted"))
            QSKIP("needs python3-twisted");
        QVERIFY2(started && port.hasMatch(), said.constData());

        MainFixture f;
        // Lines end with CR LF, as Twisted wants them.
        ModernServer::SetModern(QStringLiteral("Twisted"), true);
        const int index = f.addMud(QStringLiteral("Twisted"), quint16(port.captured(1).toUInt()));
        frmMain &m = f.open();
        m.SelectMud(index);
        Globals::ConnectToMud();
        QTRY_VERIFY_WITH_TIMEOUT(Sessions::Current().IsConnected, 10000);
        QComboBox *box = frmInput::Instance().cboInput;

        // The second question comes only after the client has answered WONT ECHO with DONT ECHO.
        const QStringList questions{QStringLiteral("Password: "), QStringLiteral("Retype password: ")};
        for (qsizetype i = 0; i < questions.size(); ++i) {
            QTRY_VERIFY2_WITH_TIMEOUT(MainFixture::viewText().endsWith(questions[i]), qPrintable(MainFixture::viewText()), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(Sessions::Current().ServerEcho, 10000);
            QWidget *typing = focus();
            QVERIFY(typing);
            QTest::keyClicks(typing, QStringLiteral("Zebra9xyz"));
            QCOMPARE(box->lineEdit()->echoMode(), QLineEdit::Password);
            QTest::keyClick(focus(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT((said += server.readAllStandardOutput()).count("line: Zebra9xyz\n") == i + 1, 10000);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(MainFixture::viewText().contains(QStringLiteral("Passwords are the same. Welcome.")),
                                  qPrintable(MainFixture::viewText()), 10000);
        QVERIFY(!Sessions::Current().ServerEcho);
        said += server.readAllStandardOutput();
        QCOMPARE(said.count("line: Zebra9xyz\n"), 2);
        QVERIFY2(!said.contains("negotiation failed"), said.constData());
        QVERIFY(!MainFixture::viewText().contains(QStringLiteral("Zebra9xyz")));
        for (int i = 0; i < box->count(); ++i)
            QVERIFY(!box->itemText(i).contains(QStringLiteral("Zebra9xyz")));
        Globals::DisconnectFromMud();
        server.kill();
        server.waitForFinished(5000);
    }

    // A server that acknowledges every answer gets a round or two, whatever it offers, not a loop.
    void acknowledgingServerGetsFewRounds_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QByteArray>("offers");
        // Never both ways for one option: a server asking on and off in every round is asked to be
        // answered in every round.
        const QByteArray all = command(WILL, 1) + command(DO, 24) + command(DO, 1) + command(WILL, 201) + command(DO, 31)
                               + command(WILL, 86) + command(WONT, 3) + command(DONT, 5) + command(DO, 0)
                               + command(WILL, 25) + command(DO, 42);
        QTest::newRow("echo") << false << command(WILL, 1);
        QTest::newRow("classic, every kind") << false << all;
        QTest::newRow("modern, every kind") << true << all;
    }
    void acknowledgingServerGetsFewRounds()
    {
        QFETCH(bool, modern);
        QFETCH(QByteArray, offers);
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), modern);
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Acknowledger server(mud);
        server.start(offers);
        QTRY_VERIFY_WITH_TIMEOUT(server.settled > 0 || server.rounds > 100, 20000);
        QVERIFY2(server.rounds <= 2, qPrintable(QString::number(server.rounds)));
        // One answer per offer at most, the window size with its agreement, the GMCP hello with its
        // agreement, and the probe's refusals.
        const qsizetype hello = modern && offers.contains(command(WILL, 201)) ? Gmcp::Hello().size() : 0;
        QVERIFY2(server.received <= offers.size() + 9 + hello + 3 * (server.rounds + server.settled),
                 qPrintable(QString::number(server.received)));
    }
};
TW_REGISTER_TEST(NegotiationTest)
#include "NegotiationTest.moc"
