// Keys as a desktop delivers them: to the widget that holds the focus, menus through the menu bar's own
// shortcuts, and what reaches a loopback MUD read back from its socket.
#include "MainFixture.h"
#include "net/Session.h"
#include "TestRunner.h"

#include "config/MRegistry.h"
#include "config/ServerSettings.h"
#include "term/DisplayText.h"
#include "term/FindBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStyleOptionTitleBar>
#include <QTextBrowser>

namespace {

// The widget the keyboard types into, once the window that should hold it is active.
QWidget *focus()
{
    (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000);
    return QApplication::focusWidget();
}

QComboBox *inputLine()
{
    return frmInput::Instance().cboInput;
}

// The lines a loopback MUD received, telnet commands left out.
class Received {
public:
    explicit Received(LoopbackMud &mud) : m_mud(mud) {}
    QStringList lines()
    {
        QCoreApplication::processEvents();
        if (m_mud.client)
            m_buffer += m_mud.client->readAll();
        QByteArray text;
        for (qsizetype i = 0; i < m_buffer.size(); ++i) {
            if (quint8(m_buffer[i]) == 255 && i + 2 < m_buffer.size()) {
                i += 2;
                continue;
            }
            text += m_buffer[i];
        }
        QStringList out = QString::fromLatin1(text).split(u'\r');
        out.removeLast();  // what follows the last line end
        for (QString &l : out)
            if (l.startsWith(u'\n'))
                l.remove(0, 1);
        return out;
    }
    // Waits for n lines in all.
    bool waitFor(int n)
    {
        return QTest::qWaitFor([&] { return lines().size() >= n; }, 5000);
    }

private:
    LoopbackMud &m_mud;
    QByteArray m_buffer;
};

void typeLine(const QString &text)
{
    QTest::keyClicks(focus(), text);
    QTest::keyClick(focus(), Qt::Key_Return);
}

// The window a menu item or button opened, once it is the active one.
QWidget *activeOtherThan(QWidget *main)
{
    (void)QTest::qWaitFor([&] { QWidget *w = QApplication::activeWindow(); return w && w != main; }, 3000);
    QWidget *w = QApplication::activeWindow();
    return w != main ? w : nullptr;
}

QPushButton *buttonTitled(QWidget *window, const QString &title)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->isVisible() && b->text().remove(u'&') == title)
            return b;
    return nullptr;
}

}

class KeyPathTest : public QObject {
    Q_OBJECT

    // Opens one of the program's dialogs or windows as the user does.
    static void openWindow(frmMain &m, const QString &which)
    {
        if (which == "Macros") m.mnuMacros->trigger();
        else if (which == "Alias") m.mnuAlias->trigger();
        else if (which == "Triggers") m.mnuTriggers->trigger();
        else if (which == "Fonts Setup") m.mnuSetUp->trigger();
        else if (which == "Sound Configuration") m.mnuSound->trigger();
        else if (which == "Add Mud") QTest::mouseClick(m.cmdNew, Qt::LeftButton);
        else if (which == "Muds") m.mnuADCmud->trigger();
        else if (which == "About") m.mnuAbout->trigger();
        else if (which == "help") m.mnuGHlp->trigger();
    }

    static void windows_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("button");  // the button that closes it; none for a title-bar close
        QTest::newRow("Macros") << "Macros" << "Done";
        QTest::newRow("Alias") << "Alias" << "Done";
        QTest::newRow("Triggers") << "Triggers" << "Done";
        QTest::newRow("Fonts Setup") << "Fonts Setup" << "Cancel";
        QTest::newRow("Sound Configuration") << "Sound Configuration" << "Done";
        QTest::newRow("Add Mud") << "Add Mud" << "Cancel";
        QTest::newRow("Muds") << "Muds" << "Done";
        QTest::newRow("About") << "About" << "OK";
        QTest::newRow("help") << "help" << "";
    }

private slots:
    // What is typed is what is sent, whatever the history holds; Up and Down reach the history.
    void noCompletionFromHistory_data()
    {
        QTest::addColumn<QStringList>("earlier");
        QTest::addColumn<QString>("typed");  // "^" is Up, "v" is Down
        QTest::addColumn<QString>("shown");
        QTest::newRow("prefix of a command") << QStringList{"say hello there"} << "s" << "s";
        QTest::newRow("other case") << QStringList{"Say Hello"} << "s" << "s";
        QTest::newRow("stored login") << QStringList{"connect bob secret", "look"} << "c" << "c";
        QTest::newRow("longer prefix") << QStringList{"north", "nod"} << "no" << "no";
        QTest::newRow("down past newest") << QStringList{"look", "score"} << "^v" << "";
        QTest::newRow("back and down past newest") << QStringList{"look", "score"} << "^^vv" << "";
        QTest::newRow("down, then up") << QStringList{"look", "score"} << "^v^" << "score";
        // Down past the newest entry empties only a recalled line; a line being typed stays.
        QTest::newRow("down keeps a typed line") << QStringList{"look", "score"} << "kill orcv" << "kill orc";
        QTest::newRow("down keeps a typed line, no history") << QStringList{} << "eat piev" << "eat pie";
        QTest::newRow("down twice after browsing") << QStringList{"look", "score"} << "^vsmilevv" << "smile";
    }
    void noCompletionFromHistory()
    {
        QFETCH(QStringList, earlier);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Received got(mud);
        for (const QString &line : earlier)
            typeLine(line);
        QVERIFY(got.waitFor(int(earlier.size())));
        for (QChar c : typed) {
            if (c == u'^')
                QTest::keyClick(focus(), Qt::Key_Up);
            else if (c == u'v')
                QTest::keyClick(focus(), Qt::Key_Down);
            else
                QTest::keyClicks(focus(), QString(c));
        }
        QCOMPARE(frmInput::Instance().Text(), shown);
        QTest::keyClick(focus(), Qt::Key_Return);
        QVERIFY(got.waitFor(int(earlier.size()) + 1));
        QCOMPARE(got.lines().last(), shown);
    }

    // Whichever window closed, the next key goes to the input line.
    void focusBackAfterEachWindow_data() { windows_data(); }
    void focusBackAfterEachWindow()
    {
        QFETCH(QString, which);
        QFETCH(QString, button);
        MainFixture f;
        f.app.write(QStringLiteral("twclient.hlp"), "<html><body>Help</body></html>");
        frmMain &m = f.open();
        QCOMPARE(focus(), inputLine());
        openWindow(m, which);
        QWidget *w = activeOtherThan(&m);
        QVERIFY(w);
        if (button.isEmpty()) {
            w->close();
        } else {
            QPushButton *b = buttonTitled(w, button);
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QTRY_VERIFY(!w->isVisible() || QApplication::activeWindow() == &m);
        QTRY_COMPARE(QApplication::activeWindow(), &m);
        QCOMPARE(m.focusWidget(), inputLine());
        QCOMPARE(focus(), inputLine());
        QTest::keyClicks(focus(), QStringLiteral("look"));
        QCOMPARE(frmInput::Instance().Text(), QStringLiteral("look"));
    }

    // Escape closes every dialog as its Cancel or Done does, and the keyboard is back in the input line.
    void escapeClosesEachDialog_data() { windows_data(); }
    void escapeClosesEachDialog()
    {
        QFETCH(QString, which);
        QFETCH(QString, button);
        if (button.isEmpty())
            QSKIP("not a dialog");
        MainFixture f;
        frmMain &m = f.open();
        openWindow(m, which);
        QWidget *w = activeOtherThan(&m);
        QVERIFY(w);
        QPushButton *b = buttonTitled(w, button);
        QVERIFY(b);
        QSignalSpy pressed(b, &QPushButton::clicked);
        QTest::keyClick(focus(), Qt::Key_Escape);
        QCOMPARE(pressed.count(), 1);
        QTRY_VERIFY(!w->isVisible());
        QTRY_COMPARE(focus(), inputLine());
    }

    // Return presses the default button from any field of Add Mud.
    void returnAddsFromEveryField_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("name") << 0;
        QTest::newRow("address") << 1;
    }
    void returnAddsFromEveryField()
    {
        QFETCH(int, field);
        MainFixture f;
        frmMain &m = f.open();
        QTest::mouseClick(m.cmdNew, Qt::LeftButton);
        QWidget *w = activeOtherThan(&m);
        QVERIFY(w);
        const QList<QLineEdit *> fields = w->findChildren<QLineEdit *>();
        QCOMPARE(fields.size(), 3);
        const QStringList values{QStringLiteral("Mux"), QStringLiteral("127.0.0.1"), QStringLiteral("2860")};
        for (int i = 0; i < 3; ++i)
            fields[i]->setText(values[i]);
        fields[field]->setFocus();
        QTRY_COMPARE(focus(), fields[field]);
        const qsizetype before = App().MudList.size();
        QTest::keyClick(focus(), Qt::Key_Return);
        QCOMPARE(App().MudList.size(), before + 1);
        QCOMPARE(App().MudList.last().Name, QStringLiteral("Mux"));
        QTRY_VERIFY(!w->isVisible());
    }

    // A click on Connect or Disconnect leaves the keyboard in the input line: a space typed next is text.
    void focusBackAfterConnectButtons()
    {
        MainFixture f;
        LoopbackMud mud;
        const int index = f.addMud(QStringLiteral("Loop"), mud.port());
        frmMain &m = f.open();
        m.cboMud->addItem(QStringLiteral("Loop"));
        m.SelectMud(index);
        QTest::mouseClick(m.cmdConn, Qt::LeftButton);
        QTRY_VERIFY(Sessions::Current().IsConnected);
        QVERIFY(mud.waitClient());
        QCOMPARE(focus(), inputLine());
        QTest::keyClick(focus(), Qt::Key_Space);
        QTest::qWait(50);
        QVERIFY(Sessions::Current().IsConnected);
        QCOMPARE(frmInput::Instance().Text(), QStringLiteral(" "));

        QTest::mouseClick(m.cmdDisco, Qt::LeftButton);
        QVERIFY(!Sessions::Current().IsConnected);
        QCOMPARE(focus(), inputLine());
        QTest::keyClick(focus(), Qt::Key_Space);
        QTest::qWait(50);
        QCOMPARE(Sessions::Current().Socket().State(), 0);  // the space pressed no Connect
        QCOMPARE(frmInput::Instance().Text(), QStringLiteral("  "));
    }

    // A modifier whose release went elsewhere (Alt+Tab, a menu, a click in another window) is not held.
    void missedModifierRelease_data()
    {
        QTest::addColumn<QString>("pressedIn");  // where Ctrl or Alt went down: "input" or "output"
        QTest::addColumn<int>("modifierKey");
        QTest::addColumn<QString>("typedIn");
        QTest::newRow("Ctrl in the input line") << "input" << int(Qt::Key_Control) << "input";
        QTest::newRow("Alt in the input line") << "input" << int(Qt::Key_Alt) << "input";
        QTest::newRow("Ctrl in the output") << "output" << int(Qt::Key_Control) << "input";
        QTest::newRow("Alt in the output") << "output" << int(Qt::Key_Alt) << "input";
        QTest::newRow("Ctrl, then the output") << "input" << int(Qt::Key_Control) << "output";
        QTest::newRow("Alt, then the output") << "input" << int(Qt::Key_Alt) << "output";
    }
    void missedModifierRelease()
    {
        QFETCH(QString, pressedIn);
        QFETCH(int, modifierKey);
        QFETCH(QString, typedIn);
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        App().EscChar = QStringLiteral(";");
        App().MacroSets[0].CTRLkey['L'] = QStringLiteral("say oops;");
        App().MacroSets[0].AltKey['L'] = QStringLiteral("say alt;");
        App().MacroSets[0].CTRLkey['W'] = QStringLiteral("say oops;");
        App().MacroSets[0].AltKey['W'] = QStringLiteral("say alt;");
        frmOutput &out = frmOutput::Instance();
        QWidget *where = pressedIn == "input" ? focus() : static_cast<QWidget *>(out.rtfOutPut);
        QTest::keyPress(where, Qt::Key(modifierKey));  // its release is never seen here
        Received got(mud);
        if (typedIn == "input") {
            typeLine(QStringLiteral("look"));
            QVERIFY(got.waitFor(1));
            QCOMPARE(got.lines(), QStringList{"look"});
        } else {
            QTest::keyClick(out.rtfOutPut, Qt::Key_W);
            QTest::keyClick(out.rtfOutPut, Qt::Key_L);
            QTest::qWait(100);
            QCOMPARE(got.lines(), QStringList{});
        }
    }

    // An Alt macro wins over the menu access key of its letter; an empty slot leaves the menu to open.
    // The letter of the macro key is never typed.
    void altMacrosOnMenuLetters_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("macro");
        QTest::addColumn<bool>("mudMenu");  // the toolbar hidden, the Mud menu shown
        QTest::addColumn<QString>("menu");  // the menu of the letter, opened once the slot is empty
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("line");
        QTest::newRow("Alt+F") << int(Qt::Key_F) << "say file;" << false << "&File" << QStringList{"say file"} << "";
        QTest::newRow("Alt+W") << int(Qt::Key_W) << "wave;" << false << "&Windows" << QStringList{"wave"} << "";
        QTest::newRow("Alt+C") << int(Qt::Key_C) << "cast;" << false << "&Configuration" << QStringList{"cast"} << "";
        QTest::newRow("Alt+H") << int(Qt::Key_H) << "hide;" << false << "&Help" << QStringList{"hide"} << "";
        QTest::newRow("Alt+M, Mud menu") << int(Qt::Key_M) << "meditate;" << true << "&Mud" << QStringList{"meditate"} << "";
        QTest::newRow("Alt+B left in the line") << int(Qt::Key_B) << "cast sleep" << false << "" << QStringList{} << "cast sleep";
    }
    void altMacrosOnMenuLetters()
    {
        QFETCH(int, key);
        QFETCH(QString, macro);
        QFETCH(bool, mudMenu);
        QFETCH(QString, menu);
        QFETCH(QStringList, sent);
        QFETCH(QString, line);
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        frmMain &m = frmMain::Instance();
        if (mudMenu) {
            m.mnutoolbar->trigger();
            frmInput::Instance().FocusInput();
        }
        App().EscChar = QStringLiteral(";");
        App().MacroSets[0].AltKey[VirtualKeyOf(key)] = macro;
        Received got(mud);
        QCOMPARE(focus(), inputLine());
        QTest::keyClick(focus(), Qt::Key(key), Qt::AltModifier);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        if (!sent.isEmpty())
            QVERIFY(got.waitFor(int(sent.size())));
        QTest::qWait(50);
        QCOMPARE(got.lines(), sent);
        QCOMPARE(frmInput::Instance().Text(), line);

        // With the slot empty the letter opens its menu as before, and sends nothing.
        App().MacroSets[0].AltKey[VirtualKeyOf(key)].clear();
        frmInput::Instance().SetText(QString());
        QCOMPARE(focus(), inputLine());
        QTest::keyClick(focus(), Qt::Key(key), Qt::AltModifier);
        QWidget *popup = QApplication::activePopupWidget();
        auto *opened = qobject_cast<QMenu *>(popup);
        QCOMPARE(opened ? opened->title() : QString(), menu);
        if (popup)
            popup->close();
        QTest::qWait(50);
        QCOMPARE(got.lines(), sent);
    }

    // Ctrl+Alt is not Alt: an Alt macro does not take Ctrl+Alt with its letter from the frame's own
    // shortcuts, and with Ctrl held the Ctrl macro is the one that runs.
    void ctrlAltIsNotAlt_data()
    {
        QTest::addColumn<QString>("ctrlMacro");
        QTest::addColumn<bool>("frameShortcut");  // the frame has a Ctrl+Alt+F shortcut of its own
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("frame shortcut") << "" << true << QStringList{};
        QTest::newRow("Ctrl macro") << "say ctrl;" << false << QStringList{"say ctrl"};
        QTest::newRow("no Ctrl macro") << "" << false << QStringList{};
    }
    void ctrlAltIsNotAlt()
    {
        QFETCH(QString, ctrlMacro);
        QFETCH(bool, frameShortcut);
        QFETCH(QStringList, sent);
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        App().EscChar = QStringLiteral(";");
        App().MacroSets[0].AltKey['F'] = QStringLiteral("say alt;");
        App().MacroSets[0].CTRLkey['F'] = ctrlMacro;
        std::unique_ptr<QSignalSpy> activated;
        if (frameShortcut) {
            auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), &frmMain::Instance());
            activated = std::make_unique<QSignalSpy>(shortcut, &QShortcut::activated);
        }
        Received got(mud);
        QCOMPARE(focus(), inputLine());
        QTest::keyClick(focus(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        if (activated)
            QCOMPARE(activated->count(), 1);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        if (!sent.isEmpty())
            QVERIFY(got.waitFor(int(sent.size())));
        QTest::qWait(50);
        QCOMPARE(got.lines(), sent);
        if (activated || !sent.isEmpty())  // the key was taken: nothing typed besides
            QCOMPARE(frmInput::Instance().Text(), QString());
    }

    // A key macro on a paging key runs alone: the output stays where it was.
    void pagingMacroRunsAlone()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        App().EscChar = QStringLiteral(";");
        App().MacroSets[0].NormKey[33] = QStringLiteral("say up;");
        for (int i = 0; i < 300; ++i)
            Output::DisplayText(QStringLiteral("line %1\r\n").arg(i));
        frmOutput &out = frmOutput::Instance();
        out.FlushView();
        const int at = out.vslRTF->value();
        QVERIFY(at > 0);
        Received got(mud);
        QTest::keyClick(focus(), Qt::Key_PageUp);
        QVERIFY(got.waitFor(1));
        QCOMPARE(got.lines(), QStringList{"say up"});
        QCOMPARE(out.vslRTF->value(), at);
    }

    // While the server echoes, the line is a password: hidden as typed, sent, and kept nowhere.
    void passwordsAfterWillEcho_data()
    {
        QTest::addColumn<QByteArray>("before");  // what the server sends before the line is typed
        QTest::addColumn<bool>("echoOption");
        QTest::addColumn<bool>("keepSent");
        const QByteArray will("\xff\xfb\x01Password: ");
        QTest::newRow("WILL ECHO") << will << false << false;
        QTest::newRow("WILL ECHO, Echo on") << will << true << false;
        QTest::newRow("WILL ECHO, Keep Sent Text") << will << false << true;
        QTest::newRow("WILL ECHO, both") << will << true << true;
    }
    void passwordsAfterWillEcho()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, echoOption);
        QFETCH(bool, keepSent);
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        App().LocalEcho = echoOption;
        App().KeepSentText = keepSent;
        Received got(mud);
        typeLine(QStringLiteral("bob"));
        QVERIFY(got.waitFor(1));
        mud.send(before);
        QTRY_VERIFY(MainFixture::viewText().contains(QStringLiteral("Password: ")));
        QTest::qWait(50);
        App().EscChar = QStringLiteral(";");
        const QString password = QStringLiteral("hunter;2");  // the separator too goes as typed
        QLineEdit *edit = inputLine()->lineEdit();
        QTest::keyClick(focus(), Qt::Key_H);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(focus(), password.mid(1));
        QVERIFY(edit->displayText() != password);
        QTest::keyClick(focus(), Qt::Key_Return);
        QVERIFY(got.waitFor(2));
        QCOMPARE(got.lines().last(), password);

        auto history = [] {
            QStringList h;
            for (int i = 0; i < inputLine()->count(); ++i)
                h << inputLine()->itemText(i);
            return h;
        };
        QVERIFY(!history().contains(password));
        QVERIFY(!MainFixture::viewText().contains(password));
        QCOMPARE(frmInput::Instance().Text(), QString());
        QTest::keyClick(focus(), Qt::Key_Up);
        QCOMPARE(frmInput::Instance().Text(), QStringLiteral("bob"));
        QTest::keyClick(focus(), Qt::Key_Up);
        QVERIFY(frmInput::Instance().Text() != password);

        // Once the server echoes no more, lines are in clear and kept again.
        mud.send("\xff\xfc\x01\r\nWelcome.\r\n");
        QTRY_VERIFY(MainFixture::viewText().contains(QStringLiteral("Welcome.")));
        frmInput::Instance().SetText(QString());
        typeLine(QStringLiteral("look"));
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QVERIFY(got.waitFor(3));
        QCOMPARE(got.lines().last(), QStringLiteral("look"));
        QVERIFY(history().contains(QStringLiteral("look")));
        QCOMPARE(MainFixture::viewText().contains(QStringLiteral("look")), echoOption);
    }

    // The line is hidden the moment the server asks to echo, not at the next key: what was typed
    // before is hidden too, and goes with the rest of the password.
    void hiddenWhenTheRequestArrives()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        Received got(mud);
        QTest::keyClicks(focus(), QStringLiteral("hun"));
        QLineEdit *edit = inputLine()->lineEdit();
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        mud.send("Password: \xff\xfb\x01");
        QTRY_VERIFY(Sessions::Current().ServerEcho);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(!edit->displayText().contains(QStringLiteral("hun")));
        QTest::keyClicks(focus(), QStringLiteral("ter"));
        QTest::keyClick(focus(), Qt::Key_Return);
        QVERIFY(got.waitFor(1));
        QCOMPARE(got.lines(), QStringList{QStringLiteral("hunter")});
        QCOMPARE(inputLine()->count(), 0);
    }

    // The line break after a password completes the prompt's line as after any command: the prompt
    // reaches the triggers then, and not glued to the server's next line.
    void passwordLineBreakReachesTheTriggers()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("Password: "), QStringLiteral("prompted")},
                                       TriggerEntry{QStringLiteral("Password: Welcome"), QStringLiteral("glued")}};
        Received got(mud);
        mud.send("Password: \xff\xfb\x01");
        QTRY_VERIFY(Sessions::Current().ServerEcho);
        QTRY_COMPARE(Sessions::Current().LineBuffer, QStringLiteral("Password: "));
        typeLine(QStringLiteral("hunter"));
        QVERIFY(got.waitFor(2));
        QCOMPARE(got.lines(), (QStringList{QStringLiteral("hunter"), QStringLiteral("prompted")}));
        QCOMPARE(Sessions::Current().LineBuffer, QString());
        mud.send("\xff\xfc\x01Welcome.\r\n");
        QTRY_VERIFY(MainFixture::viewText().endsWith(QStringLiteral("Password: \nWelcome.\n")));
        QTest::qWait(50);
        QCOMPARE(got.lines(), (QStringList{QStringLiteral("hunter"), QStringLiteral("prompted")}));
    }

    // A password half typed when the server's echo ends without a send (the server takes the request
    // back, the connection ends) is emptied: it never shows in clear, and is not sent later, to this
    // MUD or the next, as a command kept in the history.
    void halfTypedPasswordEmptiedWhenTheEchoEnds_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("WONT ECHO") << "wont";
        QTest::newRow("closed by the server") << "close";
        QTest::newRow("connection error") << "error";
        QTest::newRow("Disconnect button") << "disconnect";
    }
    void halfTypedPasswordEmptiedWhenTheEchoEnds()
    {
        QFETCH(QString, end);
        MainFixture f;
        if (end == "error")  // a corrupt compressed stream ends the connection with an error
            ModernServer::SetModern(QStringLiteral("Loop"), true);
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        mud.send("Password: \xff\xfb\x01");
        QTRY_VERIFY(Sessions::Current().ServerEcho);
        QTest::keyClicks(focus(), QStringLiteral("hunter"));
        QLineEdit *edit = inputLine()->lineEdit();
        QCOMPARE(edit->text(), QStringLiteral("hunter"));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);

        if (end == "wont") {
            mud.send("\xff\xfc\x01");
        } else if (end == "close") {
            mud.client->disconnectFromHost();
        } else if (end == "error") {
            mud.send("\xff\xfa\x56\xff\xf0not a compressed stream at all");
        } else {
            QTest::mouseClick(frmMain::Instance().cmdDisco, Qt::LeftButton);
            frmInput::Instance().FocusInput();
        }
        QTRY_VERIFY(!Sessions::Current().ServerEcho);
        QCOMPARE(Sessions::Current().IsConnected, end == "wont");
        if (end == "error")
            QTRY_VERIFY(MainFixture::viewText().contains(QStringLiteral("Error: ")));
        QCOMPARE(edit->text(), QString());
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QTest::keyClicks(focus(), QStringLiteral("x"));
        QCOMPARE(edit->displayText(), QStringLiteral("x"));

        LoopbackMud next;
        LoopbackMud &target = end == "wont" ? mud : next;
        if (end != "wont") {
            App().MudList.last().Port = next.port();
            Globals::ConnectToMud();
            QTRY_VERIFY(Sessions::Current().IsConnected);
            QVERIFY(next.waitClient());
        }
        Received got(target);
        QTest::keyClick(focus(), Qt::Key_Return);
        QVERIFY(got.waitFor(1));
        QCOMPARE(got.lines(), QStringList{QStringLiteral("x")});
        QCOMPARE(inputLine()->count(), 1);
        QCOMPARE(inputLine()->itemText(0), QStringLiteral("x"));
        QVERIFY(!MainFixture::viewText().contains(QStringLiteral("hunter")));
    }

    // The server's echo request ends with the connection: the next one types in clear.
    void echoRequestEndsWithTheConnection()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        mud.send("\xff\xfb\x01Password: ");
        QTRY_VERIFY(MainFixture::viewText().contains(QStringLiteral("Password: ")));
        QTest::keyClicks(focus(), QStringLiteral("x"));
        QCOMPARE(inputLine()->lineEdit()->echoMode(), QLineEdit::Password);
        mud.client->disconnectFromHost();
        QTRY_VERIFY(!Sessions::Current().IsConnected);
        QTest::keyClicks(focus(), QStringLiteral("look"));
        QCOMPARE(inputLine()->lineEdit()->echoMode(), QLineEdit::Normal);
    }

    // Ctrl+C in the MUD selector copies what is selected in the output.
    void copyFromTheMudSelector()
    {
        MainFixture f;
        frmMain &m = f.open();
        Output::DisplayText(QStringLiteral("gold coins\r\n"));
        frmOutput &out = frmOutput::Instance();
        out.FlushView();
        out.rtfOutPut->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        m.cboMud->setFocus();
        QTRY_COMPARE(focus(), static_cast<QWidget *>(m.cboMud));
        QTest::keyClick(focus(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("gold coins"));
    }

    // While a dialog is open, the game window's own title bar does nothing.
    void gameWindowTitleBarIdleUnderADialog()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        frmMain &m = frmMain::Instance();
        m.mnuAbout->trigger();
        QMdiSubWindow *sub = frmOutput::Instance().SubWindow();
        QVERIFY(!sub->isEnabled());
        QStyleOptionTitleBar bar;
        bar.initFrom(sub);
        bar.titleBarFlags = sub->windowFlags();
        bar.subControls = QStyle::SC_All;
        bar.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, sub));
        const QRect close = sub->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, sub);
        QVERIFY(close.isValid());
        QTest::mouseClick(sub, Qt::LeftButton, {}, close.center());
        QTest::qWait(100);
        QVERIFY(Sessions::Current().IsConnected);
        QVERIFY(sub->isVisible());
    }

    // The frame's own keys give way to a macro of the same key (Shift plays no part in the choice);
    // with the slot empty each does its own part again.
    void frameKeysGiveWayToMacros_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");  // the macro's key; a Ctrl macro when Ctrl is held, else a plain one
        QTest::addColumn<QString>("frameDoes");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("F6") << int(Qt::Key_F6) << 0 << 117 << "reading";
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << int('F') << "find";
        QTest::newRow("Ctrl+Shift+P is the Ctrl+P macro") << int(Qt::Key_P) << ctrlShift << int('P') << "";
        QTest::newRow("Ctrl+Shift+S is the Ctrl+S macro") << int(Qt::Key_S) << ctrlShift << int('S') << "";
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << ctrl << 187 << "zoom";
        QTest::newRow("Ctrl+Minus") << int(Qt::Key_Minus) << ctrl << 189 << "zoom";
        QTest::newRow("Ctrl+0") << int(Qt::Key_0) << ctrl << 48 << "zoom";
    }
    void frameKeysGiveWayToMacros()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        QFETCH(QString, frameDoes);
        MainFixture f;
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("Font"), QStringLiteral("12"));
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        App().EscChar = QStringLiteral(";");
        MacroSet &set = App().MacroSets[0];
        MacroSet::KeyGroup &group = (modifiers & Qt::ControlModifier) ? set.CTRLkey : set.NormKey;
        group[code] = QStringLiteral("say macro;");
        frmOutput &out = frmOutput::Instance();
        const QString size = App().OutputFontSize;
        Received got(mud);
        QCOMPARE(focus(), inputLine());
        QTest::keyClick(focus(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(got.waitFor(1));
        QCOMPARE(got.lines(), QStringList{"say macro"});
        QCOMPARE(focus(), inputLine());
        QVERIFY(!out.findBar->isVisible());
        QCOMPARE(App().OutputFontSize, size);
        QCOMPARE(frmInput::Instance().Text(), QString());

        group[code].clear();
        QTest::keyClick(focus(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (frameDoes == "reading")
            QTRY_COMPARE(focus(), static_cast<QWidget *>(out.rtfOutPut));
        else if (frameDoes == "find")
            QVERIFY(out.findBar->isVisible());
        else if (frameDoes == "zoom")
            QVERIFY(App().OutputFontSize != size);
        QTest::qWait(50);
        QCOMPARE(got.lines(), QStringList{"say macro"});
    }

    // After F6 the view has the keyboard for reading; what is typed there goes on in the input line
    // and Enter sends it. The keypad still moves the player from the view, which keeps the keyboard.
    void typingInTheOutputIsSent()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        frmOutput &out = frmOutput::Instance();
        QWidget *view = out.rtfOutPut;
        out.WriteDirect(QStringLiteral("A hall.\r\n"));
        Received got(mud);
        QTest::keyClick(focus(), Qt::Key_F6);
        QTRY_COMPARE(focus(), view);
        QTest::keyClicks(view, QStringLiteral("look"));
        QTest::keyClick(focus(), Qt::Key_Return);
        QVERIFY(got.waitFor(1));
        QCOMPARE(got.lines(), QStringList{"look"});
        QCOMPARE(focus(), inputLine());

        QTest::keyClick(focus(), Qt::Key_F6);
        QTRY_COMPARE(focus(), view);
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(got.waitFor(2));
        QCOMPARE(got.lines().last(), QString());

        QTest::keyClick(focus(), Qt::Key_F6);
        QTRY_COMPARE(focus(), view);
        QTest::keyClick(view, Qt::Key_8, Qt::KeypadModifier);
        QVERIFY(got.waitFor(3));
        QCOMPARE(got.lines().last(), QStringLiteral("north"));
        QCOMPARE(focus(), view);
        QCOMPARE(frmInput::Instance().Text(), QString());
    }

    // The line break written after each Enter: with a modern server only when the view is not at a
    // line start already (its answers end with their own); for the others always, as it always was.
    void lineBreakAfterEnter_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("shown");
        QTest::newRow("modern, at a line start") << true << QByteArray("Welcome.\r\n") << "Welcome.\nYou see a hall.\n";
        QTest::newRow("modern, after a prompt") << true << QByteArray("Welcome.\r\n> ") << "Welcome.\n> \nYou see a hall.\n";
        QTest::newRow("fixed, at a line start") << false << QByteArray("Welcome.\r\n") << "Welcome.\n\nYou see a hall.\n";
        QTest::newRow("fixed, after a prompt") << false << QByteArray("Welcome.\r\n> ") << "Welcome.\n> \nYou see a hall.\n";
    }
    void lineBreakAfterEnter()
    {
        QFETCH(bool, modern);
        QFETCH(QByteArray, before);
        QFETCH(QString, shown);
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), modern);
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        QCOMPARE(Sessions::Current().ModernServer, modern);
        Received got(mud);
        mud.send(before);
        const QString arrived = QString::fromLatin1(before).remove(u'\r');
        QTRY_VERIFY(MainFixture::viewText().endsWith(arrived));
        typeLine(QStringLiteral("look"));
        QVERIFY(got.waitFor(1));
        mud.send("You see a hall.\r\n");
        QTRY_VERIFY(MainFixture::viewText().endsWith(QStringLiteral("hall.\n")));
        QCOMPARE(MainFixture::viewText().right(shown.size()), shown);
    }

    // Return presses the window's default button from its controls, as in every other window.
    void returnPressesTheDefaultButton_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("Sound Configuration") << "Sound Configuration";
        QTest::newRow("Macros") << "Macros";
    }
    void returnPressesTheDefaultButton()
    {
        QFETCH(QString, which);
        MainFixture f;
        frmMain &m = f.open();
        openWindow(m, which);
        QWidget *w = activeOtherThan(&m);
        QVERIFY(w);
        QTRY_VERIFY(focus() && focus()->window() == w);
        if (which == "Macros") {
            for (int i = 0; i < 10 && !qobject_cast<QLineEdit *>(focus()); ++i)
                QTest::keyClick(focus(), Qt::Key_Tab);
            QVERIFY(qobject_cast<QLineEdit *>(focus()));
            QTest::keyClicks(focus(), QStringLiteral("say hi;"));
        }
        QTest::keyClick(focus(), Qt::Key_Return);
        QTRY_VERIFY(!w->isVisible());
        QTRY_COMPARE(focus(), inputLine());
        if (which == "Macros") {
            const MacroSet &set = App().MacroSets[0];
            const auto holds = [](const MacroSet::KeyGroup &g) {
                for (int k = 0; k < MacroSet::KeyCount; ++k)
                    if (g[k] == QStringLiteral("say hi;"))
                        return true;
                return false;
            };
            QVERIFY(holds(set.AltKey) || holds(set.CTRLkey) || holds(set.NormKey));
        }
    }

    // Each window shows its whole caption, and About none: an empty caption the desktop would fill
    // with the program's name.
    void captions_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Sound Configuration") << "Sound Configuration" << "Sound Configuration";
        QTest::newRow("Macros") << "Macros" << "Macros";
        QTest::newRow("Muds") << "Muds" << "Muds";
        QTest::newRow("Add Mud") << "Add Mud" << "Add Mud";
        QTest::newRow("About") << "About" << "";
    }
    void captions()
    {
        QFETCH(QString, which);
        QFETCH(QString, caption);
        MainFixture f;
        frmMain &m = f.open();
        openWindow(m, which);
        QWidget *w = activeOtherThan(&m);
        QVERIFY(w);
        QCOMPARE(w->windowTitle().trimmed(), caption);
        QVERIFY(!w->windowTitle().isEmpty());
        // Room for the caption in a bold title font beside the icon and three title-bar buttons, each
        // with its gap about one and a half lines of that font: a desktop cuts a caption with less.
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        QVERIFY2(w->width() >= metrics.horizontalAdvance(caption) + 7 * metrics.height(),
                 qPrintable(QStringLiteral("%1 wide").arg(w->width())));
    }

private:
    static int VirtualKeyOf(int qtKey) { return 'A' + (qtKey - Qt::Key_A); }
};

TW_REGISTER_TEST(KeyPathTest)
#include "KeyPathTest.moc"
