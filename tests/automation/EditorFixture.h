#pragma once
// The real frame with an editor's menu item, a loopback MUD connected through the connection
// lifecycle, the input box answered from a list.
#include "../shell/MainFixture.h"

#include "app/Globals.h"
#include "net/Connection.h"
#include "net/SendCommand.h"

#include <QAbstractButton>
#include <QListWidget>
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
    bool connect() { return f.connectTo(mud); }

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
    // Steps as the user takes them in the alias or trigger editor: "new", "edit", "cancel", "add",
    // "done", "delete", "select N", and "type TEXT=ACTION", which typeIn puts into the two boxes.
    template <class Editor, class TypeIn>
    static void run(Editor &d, QListWidget *list, const QStringList &steps, TypeIn typeIn)
    {
        for (const QString &s : steps) {
            if (s == QLatin1String("new"))
                d.cmdNew->click();
            else if (s == QLatin1String("edit"))
                d.cmdEdit->click();
            else if (s == QLatin1String("cancel"))
                d.cmdCancel->click();
            else if (s == QLatin1String("add"))
                d.cmdAdd->click();
            else if (s == QLatin1String("done"))
                d.cmdDone->click();
            else if (s == QLatin1String("delete"))
                d.cmdDelete->click();
            else if (s.startsWith(QLatin1String("select ")))
                list->setCurrentRow(s.mid(7).toInt());
            else if (s.startsWith(QLatin1String("type ")))
                typeIn(s.mid(5).section(u'=', 0, 0), s.mid(5).section(u'=', 1));
            else
                qFatal("unknown step");
        }
    }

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
