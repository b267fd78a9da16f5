#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "term/Announcer.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>

// A password typed while a loopback MUD asks to echo reaches no AT-SPI listener: no event on the
// accessibility bus, nor the object it comes from, carries any of its characters, whether typed,
// pasted or left in the line while the focus goes away and comes back.
class PasswordBusTest : public QObject {
    Q_OBJECT

    struct Event {
        QString type;
        QString role;
        QStringList fields;  // what a screen reader could speak: the event's data, name, description, text
    };

    QProcess m_listener;
    QByteArray m_buffer;
    QList<Event> m_events;
    bool m_ready = false;
    int m_marker = 0;

    void readListener()
    {
        m_buffer += m_listener.readAllStandardOutput();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line == "READY")
                m_ready = true;
            const QJsonArray e = QJsonDocument::fromJson(line).array();
            if (e.size() != 8)
                continue;
            m_events.append({e[0].toString(), e[4].toString(),
                             {e[3].toString(), e[5].toString(), e[6].toString(), e[7].toString()}});
        }
    }

    // Announces a marker and waits until the listener has it: every event sent before has arrived.
    bool throughMarker()
    {
        const QString marker = QStringLiteral("marker %1").arg(++m_marker);
        if (!QTest::qWaitFor([] { return Announcer::Pending() == 0; }, 30000))
            return false;
        Announcer::Announce(marker);
        return QTest::qWaitFor([&] {
            for (qsizetype i = m_events.size() - 1; i >= 0 && i >= m_events.size() - 50; --i)
                if (m_events[i].fields.contains(marker))
                    return true;
            return false;
        }, 30000);
    }

    static bool inputHasFocus()
    {
        frmInput *in = frmInput::Existing();
        QWidget *f = QApplication::focusWidget();
        return in && f && (f == in->cboInput || f == in->cboInput->lineEdit());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000),
                 "Qt's accessibility bridge did not come up on this bus");
        connect(&m_listener, &QProcess::readyReadStandardOutput, this, &PasswordBusTest::readListener);
        m_listener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString listener = QFileInfo(QStringLiteral(TW_A11Y_LISTENER)).dir().filePath(QStringLiteral("atspi_text_listener.py"));
        // Right after another listener left, the registry may fail to answer a new one: it starts again.
        for (int attempt = 0; attempt < 5 && !m_ready; ++attempt) {
            if (attempt > 0)
                QTest::qWait(500);
            m_listener.start(QStringLiteral("/usr/bin/python3"), {listener});
            QVERIFY(m_listener.waitForStarted(30000));
            QVERIFY(QTest::qWaitFor([&] { return m_ready || m_listener.state() != QProcess::Running; }, 30000));
            if (!m_ready)
                m_listener.waitForFinished(10000);
        }
        QCOMPARE(m_listener.state(), QProcess::Running);
        // The bridge learns of the new listener through the registry: announce until it passes events on.
        Announcer::SetEnabled(true);
        QVERIFY2(QTest::qWaitFor([&] {
                     if (Announcer::Pending() == 0)
                         Announcer::Announce(QStringLiteral("probe"));
                     for (const Event &e : std::as_const(m_events))
                         if (e.fields.contains(QStringLiteral("probe")))
                             return true;
                     return false;
                 }, 30000),
                 "the listener never saw an event");
    }
    void cleanupTestCase()
    {
        Announcer::SetEnabled(false);
        m_listener.kill();
        m_listener.waitForFinished(10000);
    }

    void passwordCharactersNeverOnTheBus()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Announcer::SetEnabled(true);
        frmInput &in = frmInput::Instance();
        in.FocusInput();
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        mud.send("Password: \xff\xfb\x01");
        QTRY_VERIFY_WITH_TIMEOUT(Sessions::Current().ServerEcho, 10000);
        QVERIFY(throughMarker());
        const qsizetype from = m_events.size();

        // Characters that nothing else the program shows meanwhile holds. Keys reach the window
        // through the X server: each step is waited for.
        const QString password = QStringLiteral("ZqXzQjKW");  // letters no panel, role or game line here holds
        QLineEdit *edit = in.cboInput->lineEdit();
        QTest::keyClicks(QApplication::focusWidget(), password.first(4));
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), password.first(4), 10000);
        // F6 to the output and back, the password in the line: the box is named again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QTRY_VERIFY_WITH_TIMEOUT(!inputHasFocus(), 10000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 10000);
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText(password.sliced(4, 2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), password.first(6), 10000);
        if (clipboard->supportsSelection()) {  // pasted with the middle button, as X offers it
            clipboard->setText(password.sliced(6), QClipboard::Selection);
            QTest::mouseClick(edit, Qt::MiddleButton, {}, QPoint(edit->width() - 2, edit->height() / 2));
        } else {
            QTest::keyClicks(QApplication::focusWidget(), password.sliced(6));
        }
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), password, 10000);
        // One taken back and typed again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), password.chopped(1), 10000);
        QTest::keyClicks(QApplication::focusWidget(), password.last(1));
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), password, 10000);
        QVERIFY(throughMarker());
        const qsizetype typed = m_events.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QByteArray received;  // the telnet answer to the request, then the password
        QTRY_VERIFY_WITH_TIMEOUT((received += mud.client->readAll()).endsWith('\r'), 10000);
        QVERIFY(received.endsWith(password.toLatin1() + '\r'));
        QVERIFY(throughMarker());

        int edits = 0;
        int named = 0;
        for (qsizetype i = from; i < m_events.size(); ++i) {
            const Event &e = m_events[i];
            for (const QString &field : e.fields)
                for (QChar c : password)
                    QVERIFY2(!field.contains(c), qPrintable(QStringLiteral("%1 (%2) carries %3: %4")
                                                                .arg(e.type, e.role, QString(c), e.fields.join(u'|'))));
            if (i < typed && e.type.startsWith(QLatin1String("object:text-changed:")))
                ++edits;
            if (e.role == QLatin1String("combo box") && e.type == QLatin1String("object:state-changed:focused")) {
                QCOMPARE(e.fields.value(1), QStringLiteral("Command"));
                ++named;
            }
        }
        // The typing and the focus did reach the listener: the checks above saw them.
        QVERIFY2(edits >= password.size(), qPrintable(QString::number(edits)));
        QVERIFY(named >= 1);
        QCOMPARE(in.Text(), QString());
    }
};

TW_REGISTER_TEST(PasswordBusTest)
#include "PasswordBusTest.moc"
