#include "../shell/MainFixture.h"
#include "TestCertificates.h"
#include "TestRunner.h"

#include "app/Globals.h"
#include "config/ServerSettings.h"
#include "net/CertificateTrust.h"
#include "net/Session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {
const QStringList kHere{QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")};

// Runs `act` once on the first message box that opens, as soon as it has the keyboard, then closes
// the box if `act` left it open, so that a failing test ends instead of waiting on it.
class WhenBoxOpens : public QObject {
public:
    explicit WhenBoxOpens(std::function<void(QMessageBox *)> act) : m_act(std::move(act))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || done)
                return;
            if (!m_seen.isValid())
                m_seen.start();
            if (!box->isAncestorOf(QApplication::focusWidget()) && m_seen.elapsed() < 10000)
                return;  // the window system has yet to give it the keyboard
            done = true;
            m_act(box);
            if (box->isVisible())
                box->done(QMessageBox::Cancel);
        });
        m_poll.start(2);
    }
    bool done = false;

private:
    std::function<void(QMessageBox *)> m_act;
    QTimer m_poll;
    QElapsedTimer m_seen;
};

QAbstractButton *button(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text().remove(u'&') == text)
            return b;
    return nullptr;
}

// Keys to whatever has the keyboard, as a player types them.
void typeAt(const QString &keys)
{
    for (const QChar c : keys)
        if (QWidget *w = QApplication::focusWidget())
            QTest::keyClick(w, c.toLatin1());
}

void pressAt(Qt::Key key)
{
    if (QWidget *w = QApplication::focusWidget())
        QTest::keyClick(w, key);
}
}

// The question whether to trust a certificate, as a player meets it: a real box, real keys sent to
// whatever has the focus, a TLS server on 127.0.0.1.
class TrustQuestionTest : public QObject {
    Q_OBJECT

    QString m_typed;

    static QLineEdit *inputLine() { return frmInput::Instance().cboInput->lineEdit(); }

    // Opens the frame with a secure MUD "Loop" for the server selected, and connects to it.
    static void connectTo(MainFixture &f, const TestCertificates::TlsServer &mud)
    {
        SecureServer::SetSecure(QStringLiteral("Loop"), true);
        const int index = f.addMud(QStringLiteral("Loop"), mud.serverPort());
        frmMain &m = f.open();
        m.SelectMud(index);
        Globals::ConnectToMud();
    }

private slots:
    void init()
    {
        Globals::SetInputSink({});
    }
    void cleanup()
    {
        Globals::SetDeliberateGuard(500);
    }

    // Keys typed for the game as the question opens answer nothing and are kept for the input line;
    // later, a letter still answers nothing and Return is "No".
    void strayKeysAnswerNothing()
    {
        MainFixture f;
        // Every key below comes "as the box opens", however slow the machine is at the moment.
        Globals::SetDeliberateGuard(60000);
        const TestCertificates::Made made = TestCertificates::Make({QStringLiteral("localhost"), kHere});
        TestCertificates::TlsServer mud(made);
        bool openAfterKeys = false, openAfterLetter = false, keyboardInBox = false, noIsDefault = false;
        bool accessKeys = true;
        WhenBoxOpens when([&](QMessageBox *box) {
            keyboardInBox = box->isAncestorOf(QApplication::focusWidget());
            noIsDefault = box->defaultButton() && box->defaultButton() == button(box, u"No"_qs);
            accessKeys = false;
            for (QAbstractButton *b : box->buttons())
                accessKeys = accessKeys || !b->shortcut().isEmpty() || b->text().contains(u'&');
            typeAt(QStringLiteral("y"));
            pressAt(Qt::Key_Return);
            typeAt(QStringLiteral("say hi everyone"));
            openAfterKeys = box->isVisible();
            Globals::SetDeliberateGuard(0);  // the first moments are over
            typeAt(QStringLiteral("y"));
            openAfterLetter = box->isVisible();
            pressAt(Qt::Key_Return);
        });
        connectTo(f, mud);
        QTRY_VERIFY_WITH_TIMEOUT(when.done, 20000);
        QVERIFY(keyboardInBox);
        QVERIFY(noIsDefault);
        QVERIFY(!accessKeys);
        QVERIFY(openAfterKeys);
        QVERIFY(openAfterLetter);
        QTest::qWait(300);  // a connection that followed a "Yes" would start now
        QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Loop")), QString());
        QVERIFY(!Sessions::Current().IsConnected);
        QCOMPARE(mud.connections, 1);
        QCOMPARE(inputLine()->text(), QStringLiteral("ysay hi everyoney"));
    }

    // A deliberate answer is given with the mouse or by keyboard (Tab to "Yes", Return): the
    // fingerprint is stored and the connection made again, securely.
    void deliberateYes_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }
    void deliberateYes()
    {
        QFETCH(bool, byKeyboard);
        MainFixture f;
        Globals::SetDeliberateGuard(0);
        const TestCertificates::Made made = TestCertificates::Make({QStringLiteral("localhost"), kHere});
        TestCertificates::TlsServer mud(made);
        QString text;
        WhenBoxOpens when([&](QMessageBox *box) {
            text = box->text();
            if (!byKeyboard) {
                if (QAbstractButton *yes = button(box, u"Yes"_qs))
                    QTest::mouseClick(yes, Qt::LeftButton);
                return;
            }
            pressAt(Qt::Key_Tab);
            if (QApplication::focusWidget() == button(box, u"Yes"_qs))
                pressAt(Qt::Key_Return);
        });
        connectTo(f, mud);
        QTRY_VERIFY_WITH_TIMEOUT(when.done, 20000);
        const QString fingerprint = TestCertificates::OpenSslFingerprint(made.certificate);
        QVERIFY2(text.contains(fingerprint) && text.contains(u"Trust this certificate for Loop?"), qPrintable(text));
        QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Loop")), fingerprint);
        QTRY_VERIFY_WITH_TIMEOUT(Sessions::Current().IsConnected, 20000);
        QVERIFY(Sessions::Current().Socket().Secure());
        QCOMPARE(mud.connections, 2);
    }

    // A certificate other than the one trusted: a warning naming both fingerprints, "No" by default;
    // "Yes" trusts the new one in place of the old, "No" keeps the old and stays disconnected.
    void changedCertificate_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No, by Return") << false;
    }
    void changedCertificate()
    {
        QFETCH(bool, yes);
        MainFixture f;
        Globals::SetDeliberateGuard(0);
        const TestCertificates::Made before = TestCertificates::Make({QStringLiteral("localhost"), kHere});
        const TestCertificates::Made now = TestCertificates::Make({QStringLiteral("localhost"), kHere});
        const QString old = TestCertificates::OpenSslFingerprint(before.certificate);
        const QString presented = TestCertificates::OpenSslFingerprint(now.certificate);
        SecureServer::SetTrustedFingerprint(QStringLiteral("Loop"), old);
        TestCertificates::TlsServer mud(now);
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool noIsDefault = false;
        WhenBoxOpens when([&](QMessageBox *box) {
            text = box->text();
            icon = box->icon();
            noIsDefault = box->defaultButton() == button(box, u"No"_qs);
            if (yes) {
                if (QAbstractButton *b = button(box, u"Yes"_qs))
                    QTest::mouseClick(b, Qt::LeftButton);
            } else {
                pressAt(Qt::Key_Return);
            }
        });
        connectTo(f, mud);
        QTRY_VERIFY_WITH_TIMEOUT(when.done, 20000);
        QCOMPARE(icon, QMessageBox::Warning);
        QVERIFY(noIsDefault);
        QVERIFY2(text.contains(old) && text.contains(presented) && text.contains(u"in place of the old one?"),
                 qPrintable(text));
        if (yes) {
            QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Loop")), presented);
            QTRY_VERIFY_WITH_TIMEOUT(Sessions::Current().IsConnected, 20000);
            return;
        }
        QTest::qWait(300);
        QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Loop")), old);
        QVERIFY(!Sessions::Current().IsConnected);
        QCOMPARE(mud.connections, 1);
    }

    // "Forget Trusted Certificate" for the current MUD: the next connection asks again.
    void forgetTrustedCertificate()
    {
        MainFixture f;
        const TestCertificates::Made made = TestCertificates::Make({QStringLiteral("localhost"), kHere});
        const QString fingerprint = TestCertificates::OpenSslFingerprint(made.certificate);
        SecureServer::SetTrustedFingerprint(QStringLiteral("Loop"), fingerprint);
        SecureServer::SetTrustedFingerprint(QStringLiteral("Other"), fingerprint);
        const int index = f.addMud(QStringLiteral("Loop"), 23);
        frmMain &m = f.open();
        m.SelectMud(0);
        emit m.Conf->aboutToShow();
        QVERIFY(!m.mnuForgetCertificate->isEnabled());
        m.SelectMud(index);
        emit m.Conf->aboutToShow();
        QVERIFY(m.mnuForgetCertificate->isEnabled());
        QCOMPARE(m.mnuForgetCertificate->text(), QStringLiteral("For&get Trusted Certificate"));
        m.mnuForgetCertificate->trigger();
        QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Loop")), QString());
        QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Other")), fingerprint);
        emit m.Conf->aboutToShow();
        QVERIFY(!m.mnuForgetCertificate->isEnabled());
    }

    // Delete Mud asks first, "No" by default: a press of the button and a stray Return delete nothing.
    void deleteMudAsksFirst()
    {
        MainFixture f;
        const int index = f.addMud(QStringLiteral("Loop"), 23);
        SecureServer::SetTrustedFingerprint(QStringLiteral("Loop"), QStringLiteral("AA:BB"));
        frmMain &m = f.open();
        m.SelectMud(index);
        QString asked;
        WhenBoxOpens no([&](QMessageBox *box) {
            asked = box->text();
            pressAt(Qt::Key_Return);
        });
        m.cmdDel->setFocus();
        QTest::keyClick(m.cmdDel, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(no.done, 20000);
        QCOMPARE(asked, QStringLiteral("Delete the MUD Loop from the list?"));
        QCOMPARE(App().MudList.size(), index + 1);
        QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Loop")), QStringLiteral("AA:BB"));

        WhenBoxOpens yes([&](QMessageBox *box) {
            if (QAbstractButton *b = button(box, u"Yes"_qs))
                QTest::mouseClick(b, Qt::LeftButton);
        });
        m.SelectMud(index);
        m.cmdDel->click();
        QTRY_VERIFY_WITH_TIMEOUT(yes.done, 20000);
        QCOMPARE(App().MudList.size(), index);
        QCOMPARE(SecureServer::TrustedFingerprint(QStringLiteral("Loop")), QString());
    }
};

TW_REGISTER_TEST(TrustQuestionTest)
#include "TrustQuestionTest.moc"
