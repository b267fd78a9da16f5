#pragma once
// The real frame with an editor's menu item, a loopback MUD connected through the connection
// lifecycle, the input box answered from a list.
#include "../app/MainFixture.h"

#include "app/Globals.h"
#include "net/Connection.h"
#include "net/SendCommand.h"

#include <QAbstractButton>
#include <QMenu>

class EditorFixture {
public:
    EditorFixture()
    {
        App().EscChar = QStringLiteral(";");
        Globals::SetInputSink([this](const QString &prompt) {
            prompts << prompt;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    ~EditorFixture() { Globals::SetInputSink({}); }

    frmMain &open() { return f.open(); }

    // Opens the frame and connects to the loopback MUD as the user does.
    bool connect()
    {
        const int index = f.addMud(QStringLiteral("Loop"), mud.port());
        frmMain &m = f.open();
        m.SelectMud(index);
        Globals::ConnectToMud();
        return QTest::qWaitFor([] { return App().IsConnected; }, 10000) && mud.waitClient();
    }

    // Every byte the MUD got so far: a marker is sent behind them and waited for.
    QByteArray received()
    {
        static const QByteArray marker = "\x01sync\x01\r";
        Globals::SendCommand(QString::fromLatin1(marker.chopped(1)));
        const bool got = QTest::qWaitFor([&] {
            m_got += mud.client->readAll();
            return m_got.endsWith(marker);
        }, 10000);
        if (!got)
            return QByteArray("<no marker: ") + m_got + '>';
        const QByteArray out = m_got.chopped(marker.size());
        m_got.clear();
        return out;
    }

    // A line typed into the input line and sent with Enter.
    static void type(const QString &line)
    {
        frmInput &in = frmInput::Instance();
        in.SetText(line);
        in.cboInput_KeyDown(13);
    }

    // A line sent by the MUD, waited for until the output window shows it; false when it never does.
    [[nodiscard]] bool receive(const QString &line)
    {
        mud.send(line.toLatin1() + "\r\n");
        return QTest::qWaitFor([&] { return MainFixture::viewText().contains(line); }, 10000);
    }

    // Whether the frame takes input: its strip and menus.
    static bool frameEnabled(frmMain &m) { return m.picTool->isEnabled() && m.Conf->menuAction()->isEnabled(); }
    static bool frameDisabled(frmMain &m) { return !m.picTool->isEnabled() && !m.Conf->menuAction()->isEnabled(); }

    // The names of the enabled widgets among the named ones, in the given order.
    static QStringList enabled(const QList<std::pair<QString, QWidget *>> &named)
    {
        QStringList out;
        for (const auto &[name, w] : named)
            if (w->isEnabled())
                out << name;
        return out;
    }

    MainFixture f;
    LoopbackMud mud;
    QStringList prompts;
    QStringList answers;

private:
    QByteArray m_got;
};
