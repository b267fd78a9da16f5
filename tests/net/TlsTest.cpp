/*
 * Checks the secure connections of wskTCP against small servers on the local machine, and the
 * verdicts of CertificateTrust over given lists of TLS errors without any network. The
 * certificates are made once in initTestCase and picked by name; the client is told of one test
 * authority at most, so the other stays unknown to it. Spies are attached before Connect so that
 * no signal is missed, and the tests then wait on them or on the state while the event loop runs.
 * State 7 is expected once connected, 8 after the server's close, 9 after an error and 0 after
 * Close().
 */
#include "TestCertificates.h"
#include "TestRunner.h"
#include "net/CertificateTrust.h"
#include "net/wskTCP.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

using CertificateTrust::Verdict;
using TestCertificates::Made;

// Lets a Verdict be a column of test data. The macro has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(CertificateTrust::Verdict)

namespace {
// A TLS echo server on 127.0.0.1: each connection is upgraded at once with the given certificate.
class EchoServer : public QTcpServer {
public:
    explicit EchoServer(const Made &made, const QList<QSslCertificate> &chain = {}) : m_made(made), m_chain(chain) {}

protected:
    // Builds the TLS socket from the raw descriptor and does not queue it as a pending connection,
    // so the server handles its connections itself. The certificate and key have to be set before
    // the encryption starts at the end.
    void incomingConnection(qintptr descriptor) override
    {
        auto *s = new QSslSocket(this);
        s->setSocketDescriptor(descriptor);
        // A chain is sent with the server's own certificate first and its issuers after it, the
        // order TLS asks for. Without a chain the client gets the leaf alone and has to find the
        // issuer itself.
        if (m_chain.isEmpty())
            s->setLocalCertificate(m_made.certificate);
        else
            s->setLocalCertificateChain(QList<QSslCertificate>{m_made.certificate} + m_chain);
        s->setPrivateKey(m_made.key);
        // The server asks for no certificate from the client, which has none to show.
        s->setPeerVerifyMode(QSslSocket::VerifyNone);
        connect(s, &QSslSocket::readyRead, s, [s] {
            // A command is recognised when one read holds exactly that line; anything else is
            // echoed as it came.
            const QByteArray got = s->readAll();
            if (got == "quit\r\n") {
                s->write("bye\r\n");
                s->disconnectFromHost();  // after what was written, with TLS's own goodbye
            } else if (got == "drop\r\n" || got == "reset\r\n") {
                s->write("bye\r\n");
                // What was written has to be pushed out first, because abort() throws away what is
                // still buffered and the client would miss the last line.
                s->flush();
#ifdef Q_OS_UNIX
                if (got == "reset\r\n") {  // not even TCP's goodbye
                    const linger now{1, 0};
                    ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
                }
#endif
                s->abort();  // the connection ends beneath TLS, with no goodbye of its own
            } else {
                s->write(got);
            }
        });
        // abort() in the lambda above can emit this signal while the socket's own slot is still
        // running, so the deletion is put off to the event loop.
        connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
        s->startServerEncryption();
    }

private:
    Made m_made;
    QList<QSslCertificate> m_chain;
};

// A server that takes the connection and does not speak TLS: it closes it, resets it, answers in
// plain text as a game does, or says nothing at all.
class NoTlsServer : public QTcpServer {
public:
    explicit NoTlsServer(const QByteArray &how) : m_how(how) {}
    // A test reads this list to learn that the connection has been taken. The sockets are children
    // of the server, which frees them.
    QList<QTcpSocket *> peers;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *s = new QTcpSocket(this);
        s->setSocketDescriptor(descriptor);
        peers << s;
        if (m_how == "plain text") {
            // The text goes out without waiting for the client's hello, so the client reads it
            // where it expects a TLS record.
            s->write("Welcome to the game!\r\nBy what name are you known? ");
            return;
        }
        // For any other word, such as silent, the connection stays open and unanswered, and the
        // client's own time limit has to end it.
        if (m_how != "closed" && m_how != "reset")
            return;
        // Once the client's hello has come (and been read, or the close would be a reset anyway).
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            s->readAll();
            if (m_how == "closed") {
                s->disconnectFromHost();
                return;
            }
#ifdef Q_OS_UNIX
            const linger now{1, 0};  // close at once, with a reset instead of a goodbye
            ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
#endif
            s->abort();
        });
    }

private:
    QByteArray m_how;
};
}

// Secure connections: the certificate check against real handshakes on 127.0.0.1, with certificates
// made for the run, and the decision over what the check found.
class TlsTest : public QObject {
    Q_OBJECT

    Made m_authority, m_strangeAuthority;
    QMap<QString, Made> m_certificates;

private slots:
    void initTestCase()
    {
        // A failure here, before the first test, keeps the others from running and failing one by
        // one for the same reason.
        if (!QSslSocket::supportsSsl())
            QFAIL("Qt has no TLS backend");
        const QStringList here{QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")};
        // The authorities come first because the certificates below are signed through pointers to
        // them. Both are made alike; what makes the second one strange is that no test gives it to
        // the client.
        m_authority = TestCertificates::Make({QStringLiteral("Test Authority"), {}, nullptr, -1, 30, true});
        m_strangeAuthority = TestCertificates::Make({QStringLiteral("Strange Authority"), {}, nullptr, -1, 30, true});
        // The keys are the words used in the certificate column of handshake_data(). A key missing
        // here would not fail at the lookup: operator[] would add an empty entry.
        m_certificates[u"trusted"_qs] = TestCertificates::Make({QStringLiteral("localhost"), here, &m_authority});
        m_certificates[u"self-signed"_qs] = TestCertificates::Make({QStringLiteral("localhost"), here});
        // The validity ends before the run begins, while the name and the issuer are good, so that
        // expiry is the one thing wrong.
        m_certificates[u"expired"_qs] = TestCertificates::Make({QStringLiteral("localhost"), here, &m_authority, -10, -1});
        m_certificates[u"wrong name"_qs] = TestCertificates::Make(
            {QStringLiteral("other.example"), {QStringLiteral("DNS:other.example")}, &m_authority});
        m_certificates[u"unknown authority"_qs] = TestCertificates::Make({QStringLiteral("localhost"), here, &m_strangeAuthority});
    }

    void handshake_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("stored");  // "same", "other" or none
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("reason");
        QTest::newRow("trusted") << "trusted" << "" << Verdict::Accept << "";
        // A certificate that passes the check is accepted whatever fingerprint is stored, so a
        // server may renew it without a question.
        QTest::newRow("trusted, another stored") << "trusted" << "other" << Verdict::Accept << "";
        QTest::newRow("self-signed") << "self-signed" << "" << Verdict::Ask << "it is self-signed";
        // The expected text stops before the date, which depends on the day of the run.
        QTest::newRow("expired") << "expired" << "" << Verdict::Ask << "it expired on ";
        QTest::newRow("wrong name") << "wrong name" << "" << Verdict::Ask
                                    << "it is made out for another name (other.example)";
        QTest::newRow("unknown authority") << "unknown authority" << "" << Verdict::Ask
                                           << "it was issued by an unknown authority";
        QTest::newRow("self-signed, trusted before") << "self-signed" << "same" << Verdict::AcceptStored
                                                     << "it is self-signed";
        // The certificate fails the check and differs from the stored one, and the change is the
        // graver news: the verdict is Changed and not Ask.
        QTest::newRow("self-signed, another trusted before") << "self-signed" << "other" << Verdict::Changed
                                                             << "certificate has changed";
    }
    void handshake()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, stored);
        QFETCH(Verdict, verdict);
        QFETCH(QString, reason);
        const Made &made = m_certificates[certificate];
        const QString fingerprint = TestCertificates::OpenSslFingerprint(made.certificate);
        const QString otherFingerprint = TestCertificates::OpenSslFingerprint(m_authority.certificate);
        EchoServer server(made);
        QVERIFY(server.listen(QHostAddress::LocalHost));

        wskTCP s;
        s.SetExtraAuthorities({m_authority.certificate});
        // The matching fingerprint is given in lower case and without colons, the other one as
        // OpenSSL writes it, so the comparison must not depend on the spelling.
        s.SetStoredFingerprint(stored == u"same" ? fingerprint.toLower().remove(u':')
                               : stored == u"other" ? otherFingerprint : QString());
        QSignalSpy connected(&s, &wskTCP::Connected);
        QSignalSpy error(&s, &wskTCP::Error);
        QSignalSpy question(&s, &wskTCP::CertificateQuestion);
        s.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), true);
        // Waiting for either signal lets an unexpected outcome fail at once on the verdict instead
        // of running into the timeout.
        QTRY_VERIFY(connected.count() + error.count() > 0);
        QCOMPARE(s.Trust().verdict, verdict);
        QCOMPARE(s.Trust().fingerprint, fingerprint);
        QVERIFY2(s.Trust().reason.contains(reason), qPrintable(s.Trust().reason));

        const bool goesOn = verdict == Verdict::Accept || verdict == Verdict::AcceptStored;
        if (goesOn) {
            QCOMPARE(connected.count(), 1);
            QCOMPARE(s.State(), 7);
            QVERIFY(s.Secure());
            s.SendData("look\r\n");
            // The echo is 6 bytes, four letters with CR and LF, and may take a while to come back;
            // waiting for the count makes sure that GetData() returns the whole line.
            QTRY_COMPARE(s.BytesReceived(), 6);
            QCOMPARE(s.GetData(), QByteArray("look\r\n"));
        } else {
            QCOMPARE(error.count(), 1);
            QCOMPARE(connected.count(), 0);
            QCOMPARE(s.State(), 9);
            QVERIFY(!s.Secure());
            const QString description = error[0][1].toString();
            QVERIFY2(description.contains(reason), qPrintable(description));
            QVERIFY2(description.contains(fingerprint), qPrintable(description));
            QCOMPARE(question.count(), 1);
            QCOMPARE(question[0][1].toString(), fingerprint);
            if (verdict == Verdict::Ask) {
                // With nothing stored there is no earlier fingerprint to show, so the third
                // argument is empty.
                QCOMPARE(question[0][2].toString(), QString());
            } else {  // the change is asked about with both fingerprints
                QVERIFY2(description.contains(otherFingerprint), qPrintable(description));
                QCOMPARE(question[0][2].toString(), otherFingerprint);
            }
        }
        // One outcome for each attempt: a refused certificate must not report a connection as
        // well, nor a good one an error.
        QCOMPARE(error.count() + connected.count(), 1);
        s.Close();
        QCOMPARE(s.State(), 0);
    }

    // A secure connection that the server ends is closed, not an error, unless it was reset; what came
    // last can be taken.
    void serverCloses_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("reset");
        QTest::newRow("with TLS's goodbye") << QByteArray("quit\r\n") << false;
        QTest::newRow("beneath TLS") << QByteArray("drop\r\n") << false;
#ifdef Q_OS_UNIX
        QTest::newRow("reset") << QByteArray("reset\r\n") << true;
#endif
    }
    void serverCloses()
    {
        QFETCH(QByteArray, command);
        QFETCH(bool, reset);
        EchoServer server(m_certificates[u"trusted"_qs]);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        wskTCP s;
        s.SetExtraAuthorities({m_authority.certificate});
        QSignalSpy closed(&s, &wskTCP::Closed);
        QSignalSpy error(&s, &wskTCP::Error);
        s.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), true);
        QTRY_COMPARE(s.State(), 7);
        s.SendData(command);
        // The sum has to be exactly 1, so an ending told both as closed and as an error fails
        // here.
        QTRY_COMPARE(closed.count() + error.count(), 1);
        QCOMPARE(error.count(), reset ? 1 : 0);
        QCOMPARE(s.State(), reset ? 9 : 8);
        if (reset)
            QCOMPARE(error[0][1].toString(), QStringLiteral("The server reset the connection"));
        // The server's last line is taken after the end was reported: neither the close nor the
        // reset may throw away data already received.
        QCOMPARE(s.GetData(), QByteArray("bye\r\n"));
        s.Close();
        QCOMPARE(s.State(), 0);
    }

    // The first byte on the wire is already TLS (a handshake record), not text to be upgraded later.
    void tlsFromTheFirstByte()
    {
        // A plain TCP server is enough, as it shows the raw bytes that the client sends. It never
        // answers, so the handshake cannot finish.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        wskTCP s;
        s.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), true);
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *peer = server.nextPendingConnection();
        QTRY_VERIFY(peer->bytesAvailable() >= 3);
        const QByteArray head = peer->read(3);
        // A TLS record begins with its type, 0x16 for a handshake, and then the major version 3.
        QCOMPARE(quint8(head[0]), quint8(0x16));
        QCOMPARE(quint8(head[1]), quint8(0x03));
        QVERIFY(s.State() != 7);  // not connected before the handshake ends
        delete peer;
    }

    // A root the client does not know, sent along with the chain, is a self-signed certificate in the
    // chain: asked about as self-signed, like a lone self-signed one.
    void selfSignedRootInTheChain()
    {
        const Made leaf = TestCertificates::Make(
            {QStringLiteral("localhost"), {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")}, &m_strangeAuthority});
        // Here the root travels with the leaf, and the reason becomes self-signed. In handshake()
        // the same authority's certificate comes alone and is told as issued by an unknown
        // authority.
        EchoServer server(leaf, {m_strangeAuthority.certificate});
        QVERIFY(server.listen(QHostAddress::LocalHost));
        wskTCP s;
        QSignalSpy error(&s, &wskTCP::Error);
        QSignalSpy question(&s, &wskTCP::CertificateQuestion);
        s.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), true);
        QTRY_COMPARE(error.count(), 1);
        QCOMPARE(s.Trust().verdict, Verdict::Ask);
        QVERIFY2(s.Trust().reason.contains(u"it is self-signed"), qPrintable(s.Trust().reason));
        QCOMPARE(question.count(), 1);
        QCOMPARE(question[0][1].toString(), TestCertificates::OpenSslFingerprint(leaf.certificate));
    }

    // A handshake that does not happen is an error like any other: told, in state 9, the socket
    // free for the next connection.
    void handshakeThatEnds_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        // Closed and reset share the number 10054, so the description alone tells them apart.
        QTest::newRow("closed") << QByteArray("closed") << 10054
                                << "The server closed the connection during the secure handshake";
        QTest::newRow("reset") << QByteArray("reset") << 10054
                               << "The server reset the connection during the secure handshake";
        QTest::newRow("plain text") << QByteArray("plain text") << 10014
                                    << "The server did not answer with TLS; is this its secure port?";
        // The 0.4 s in the text is the limit of 400 ms that the test sets, so the two must be
        // changed together.
        QTest::newRow("silent") << QByteArray("silent") << 10060
                                << "The server did not finish the secure handshake in time (0.4 s)";
    }
    void handshakeThatEnds()
    {
        QFETCH(QByteArray, how);
        QFETCH(int, number);
        QFETCH(QString, description);
        NoTlsServer server(how);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        wskTCP s;
        // The default of 30 seconds is checked before it is shortened for the test.
        QCOMPARE(s.HandshakeTimeout(), 30000);
        s.SetHandshakeTimeout(400);
        QSignalSpy error(&s, &wskTCP::Error);
        QSignalSpy connected(&s, &wskTCP::Connected);
        QSignalSpy closed(&s, &wskTCP::Closed);
        QSignalSpy question(&s, &wskTCP::CertificateQuestion);
        s.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), true);
        QTRY_VERIFY(!server.peers.isEmpty());
        // The other servers may already have ended the handshake by now, so the state in between
        // is looked at only for the silent one.
        if (how == "silent")  // connecting all the while, not "host resolved"
            QCOMPARE(s.State(), 6);
        QTRY_COMPARE_WITH_TIMEOUT(error.count(), 1, 20000);
        QCOMPARE(error[0][0].toInt(), number);
        QCOMPARE(error[0][1].toString(), description);
        QCOMPARE(s.State(), 9);
        // Gives the event loop time to deliver a late close or a second error, which the counts
        // below would then show.
        QTest::qWait(50);  // nothing follows the error
        QCOMPARE(error.count(), 1);
        QCOMPARE(connected.count() + closed.count() + question.count(), 0);
        s.Close();
        QCOMPARE(s.State(), 0);
    }

    void decide_data()
    {
        QTest::addColumn<QList<int>>("errors");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QStringList>("says");
        const QString same = QStringLiteral("same");
        QTest::newRow("nothing wrong") << QList<int>{} << "" << Verdict::Accept << QStringList{};
        QTest::newRow("nothing wrong, other stored") << QList<int>{} << "other" << Verdict::Accept << QStringList{};
        // The errors come in another order and one of them twice, but the sentence keeps its own
        // order: self-signed, then the name, then the expiry.
        QTest::newRow("each reason told once, in order")
            << QList<int>{QSslError::CertificateExpired, QSslError::HostNameMismatch, QSslError::SelfSignedCertificate,
                          QSslError::CertificateExpired}
            << "" << Verdict::Ask
            << QStringList{"could not be checked: it is self-signed, it is made out for another name (name.example), "
                           "it expired on 2001-02-03."};
        QTest::newRow("self-signed root in the chain") << QList<int>{QSslError::SelfSignedCertificateInChain} << ""
                                                       << Verdict::Ask << QStringList{": it is self-signed."};
        // OpenSSL reports a missing issuer as two errors, and both must fold into one reason. The
        // full stop in the expected text shows that nothing is added after it.
        QTest::newRow("chain without its root")
            << QList<int>{QSslError::UnableToGetLocalIssuerCertificate, QSslError::UnableToVerifyFirstCertificate}
            << "" << Verdict::Ask << QStringList{"it was issued by an unknown authority."};
        QTest::newRow("not yet valid is refused") << QList<int>{QSslError::CertificateNotYetValid} << ""
                                                  << Verdict::Refuse << QStringList{"was refused"};
        // A stored fingerprint excuses doubts about who issued the certificate or for which name,
        // but not a bad signature: Refuse comes before the comparison with what is stored.
        QTest::newRow("bad signature is refused, even when stored")
            << QList<int>{QSslError::SelfSignedCertificate, QSslError::CertificateSignatureFailed} << same
            << Verdict::Refuse << QStringList{"was refused", "signature"};
        QTest::newRow("stored matches") << QList<int>{QSslError::SelfSignedCertificate, QSslError::HostNameMismatch}
                                        << same << Verdict::AcceptStored << QStringList{"trusted for this MUD"};
        QTest::newRow("stored differs")
            << QList<int>{QSslError::SelfSignedCertificate} << "other" << Verdict::Changed
            << QStringList{"has changed", "fingerprint AA:BB, the server now presents", "and it is self-signed."};
    }
    void decide()
    {
        QFETCH(QList<int>, errors);
        QFETCH(QString, stored);
        QFETCH(Verdict, verdict);
        QFETCH(QStringList, says);
        // Only the names and the dates matter here; the certificate comes straight from OpenSSL.
        const Made made = TestCertificates::Make({QStringLiteral("name.example"), {QStringLiteral("DNS:name.example")}});
        const QString fingerprint = TestCertificates::OpenSslFingerprint(made.certificate);
        QList<QSslError> list;
        for (int e : errors)
            list << QSslError(QSslError::SslError(e), made.certificate);
        // The word same stands for the fingerprint of the certificate made just above, which is
        // not known when the table is written. AA:BB is too short to match any real one.
        const QString storedValue = stored == u"same" ? fingerprint : stored == u"other" ? u"AA:BB"_qs : QString();
        const auto d = CertificateTrust::Decide(list, made.certificate, storedValue);
        QCOMPARE(d.verdict, verdict);
        QCOMPARE(d.fingerprint, fingerprint);
        const QString expiry = made.certificate.expiryDate().toUTC().toString(u"yyyy-MM-dd");
        for (QString s : says) {
            // The date in the table is a placeholder for the real expiry, taken in UTC so that the
            // local time zone cannot shift the day.
            s.replace(u"2001-02-03"_qs, expiry);
            QVERIFY2(d.reason.contains(s), qPrintable(d.reason));
        }
        // A reason is given for each verdict but Accept, also for AcceptStored, where the user
        // still learns what the check found.
        QCOMPARE(d.reason.isEmpty(), verdict == Verdict::Accept);
    }

    // Without a certificate there is no fingerprint to compare or to ask about, so the stored
    // value cannot help and the outcome is Refuse.
    void noCertificateIsRefused()
    {
        const auto d = CertificateTrust::Decide({QSslError(QSslError::NoPeerCertificate)}, QSslCertificate(), u"AA"_qs);
        QCOMPARE(d.verdict, Verdict::Refuse);
        QVERIFY(d.fingerprint.isEmpty());
    }
};
TW_REGISTER_TEST(TlsTest)
#include "TlsTest.moc"
