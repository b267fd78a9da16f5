#include "../shell/MainFixture.h"
#include "net/Session.h"
#include "TestRunner.h"

#include "app/MacroSet.h"

#include <QTimer>
#include <future>
#include <thread>

namespace {
// A MUD on its own thread that writes a flood as fast as the connection takes it, waits for the
// trigger's reply, then for the client to leave.
class FloodingMud {
public:
    explicit FloodingMud(QByteArray flood) : m_flood(std::move(flood))
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        m_thread = std::thread([this, &port] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            if (!server.waitForNewConnection(30000))
                return;
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            s->write(m_flood);
            while (s->bytesToWrite() > 0 && s->waitForBytesWritten(30000)) {}
            QByteArray got;
            while (!got.contains("seen it") && s->waitForReadyRead(30000))
                got += s->readAll();
            m_replied = got.contains("seen it");
            while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(30000))
                s->readAll();
        });
        m_port = ready.get();
    }
    ~FloodingMud() { m_thread.join(); }
    quint16 port() const { return m_port; }
    bool replied() const { return m_replied; }

private:
    QByteArray m_flood;
    std::thread m_thread;
    quint16 m_port = 0;
    std::atomic<bool> m_replied = false;
};
}

// A MUD flooding a connected client through the program's own socket wiring: everything reaches the
// view, the trigger on the last line answers, and what waits to be shown stays in the kernel and at the
// server instead of piling up in the client.
class FloodViewTest : public QObject {
    Q_OBJECT
private slots:
    void floodIsShownWithBoundedBuffering()
    {
        QByteArray flood;
        for (int i = 0; flood.size() < 8 * 1024 * 1024; ++i)
            flood += "\x1b[1;32mThe goblin\x1b[0m hits you for \x1b[31m" + QByteArray::number(i) + "\x1b[0m.\r\n";
        flood += "The flood is over.\r\n";
        MainFixture f;
        App().CurrentSet().Triggers = {TriggerEntry{QStringLiteral("The flood is over."), QStringLiteral("seen it")}};
        // What the socket holds, looked at whenever the event loop runs (the dispatcher lets it run while
        // it works, and the socket reads on meanwhile).
        qint64 mostWaiting = 0;
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] { mostWaiting = qMax(mostWaiting, Sessions::Current().Socket().BytesReceived()); });
        look.start();
        {
            FloodingMud mud(flood);
            const int index = f.addMud(QStringLiteral("Flood"), mud.port());
            frmMain &m = f.open();
            if (m.cboMud->count() <= index)
                m.cboMud->addItem(QStringLiteral("Flood"));
            m.SelectMud(index);
            Globals::ConnectToMud();
            QVERIFY(QTest::qWaitFor([&] { return mud.replied(); }, 60000));
            QVERIFY(MainFixture::viewText().endsWith(QStringLiteral("The flood is over.\n")));
            Globals::DisconnectFromMud();
        }
        QVERIFY(mostWaiting > 0);
        QVERIFY2(mostWaiting <= 1024 * 1024, qPrintable(QString::number(mostWaiting)));
    }
};

TW_REGISTER_TEST(FloodViewTest)
#include "FloodViewTest.moc"
