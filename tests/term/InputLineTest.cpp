/*
 * Drives the command line of frmInput with key events and checks what follows in the history, the
 * output view, the clipboard, the accessibility tree and the bytes a MUD receives. Each test
 * builds its own MainFixture first and then opens the main window, directly or by connecting. The
 * tests reach the program through shared state: App() for options and flags, Sessions::Current()
 * for the connection, and the frmInput and frmOutput instances. Most of them only set the
 * connected flag, and one talks to a real loopback server.
 */
#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "automation/Aliases.h"
#include "net/SendCommand.h"
#include "term/DisplayText.h"
#include "term/GameText.h"

#include "net/Connection.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QMdiSubWindow>

class InputLineTest : public QObject {
    Q_OBJECT

    static void enter(const QString &text)
    {
        // The text is put in as a whole, replacing what the line held, but Return goes through the
        // combo box as a key event, so the program's own key handling does the sending.
        frmInput &in = frmInput::Instance();
        in.SetText(text);
        QTest::keyClick(in.cboInput, Qt::Key_Return);
    }
    // The history is the item list of the combo box, with the oldest command first.
    static QStringList history()
    {
        QStringList out;
        QComboBox *c = frmInput::Instance().cboInput;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }

private slots:
    void historyKeepsTheLast25()
    {
        MainFixture f;
        f.open();
        // Setting the flag by hand makes Enter take the connected path without a server; otherwise
        // it would end in the message that enterWhileDisconnected expects.
        Sessions::Current().IsConnected = true;
        // One command more than the history holds, so "command 1" has to drop out and "command 2"
        // becomes the oldest.
        for (int i = 1; i <= 26; ++i)
            enter(QStringLiteral("command %1").arg(i));
        const QStringList h = history();
        QCOMPARE(h.size(), 25);
        QCOMPARE(h.first(), QStringLiteral("command 2"));
        QCOMPARE(h.last(), QStringLiteral("command 26"));
        // The index rests on the newest entry although the line itself is empty. The Up key
        // depends on this difference, see firstUpRecallsTheNewest.
        QCOMPARE(frmInput::Instance().cboInput->currentIndex(), 24);
        QCOMPARE(frmInput::Instance().Text(), QString());
        QVERIFY(App().JustSent);
    }

    void emptyLineAddsNothing()
    {
        MainFixture f;
        f.open();
        Sessions::Current().IsConnected = true;
        enter(QStringLiteral("look"));
        enter(QStringLiteral("score"));
        enter(QString());
        QCOMPARE(history(), (QStringList{"look", "score"}));
        // The empty Enter leaves the index on "score", the newer of the two entries, as well as
        // adding no item.
        QCOMPARE(frmInput::Instance().cboInput->currentIndex(), 1);
        QCOMPARE(frmInput::Instance().Text(), QString());
        // Every Enter puts a line break into the output.
        QCOMPARE(MainFixture::viewText(), QStringLiteral("\n\n\n"));
    }

    void keepSentText()
    {
        MainFixture f;
        f.open();
        Sessions::Current().IsConnected = true;
        App().KeepSentText = true;
        enter(QStringLiteral("north"));
        QLineEdit *edit = frmInput::Instance().cboInput->lineEdit();
        QCOMPARE(edit->text(), QStringLiteral("north"));
        GameText::Show(Sessions::Current(), QStringLiteral("You go north.\r\n"));
        // Once output has arrived after a send, the kept text is selected, so the next key typed
        // replaces it instead of being added to it.
        QCOMPARE(edit->selectedText(), QStringLiteral("north"));
        QTest::keyClick(frmInput::Instance().cboInput, Qt::Key_S);
        QCOMPARE(edit->text(), QStringLiteral("s"));
        // Typing ends the state after a send. With the flag down, the output below must not select
        // the line again, or the next key would wipe out what the user has begun.
        QVERIFY(!App().JustSent);
        GameText::Show(Sessions::Current(), QStringLiteral("More.\r\n"));
        QCOMPARE(edit->selectedText(), QString());
        QCOMPARE(edit->cursorPosition(), 1);
    }

    void localEcho()
    {
        MainFixture f;
        f.open();
        Sessions::Current().IsConnected = true;
        App().LocalEcho = true;
        enter(QStringLiteral("look"));
        // With the echo on, one Enter gives a line break, the command and another break; without
        // it there is just the single break counted in emptyLineAddsNothing.
        QCOMPARE(MainFixture::viewText(), QStringLiteral("\nlook\n"));
    }

    void echoOfAnExpandedAlias()
    {
        MainFixture f;
        // The alias is in place before the window opens and the line is entered. It maps "look" to
        // a text that contains "look" itself, and the expected output shows it expanded once.
        App().MacroSets[0].Aliases = {AliasEntry{QStringLiteral("look"), QStringLiteral("look around"), true}};
        f.open();
        Sessions::Current().IsConnected = true;
        App().LocalEcho = true;
        enter(QStringLiteral("look"));
        QCOMPARE(MainFixture::viewText(), QStringLiteral("\nlook around\n"));
        // The echo shows the expanded text, but the history keeps what was typed, so recalling it
        // runs the alias again.
        QCOMPARE(history(), QStringList{QStringLiteral("look")});
    }

    void enterWhileDisconnected_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("keep sent text off") << false;
        QTest::newRow("keep sent text on") << true;
    }
    void enterWhileDisconnected()
    {
        QFETCH(bool, keep);
        MainFixture f;
        f.open();
        App().KeepSentText = keep;
        // Raised beforehand so that the check below can tell an untouched flag from one that the
        // refused Enter cleared.
        App().JustSent = true;
        enter(QStringLiteral("look"));
        QCOMPARE(f.app.messages, QStringList{QStringLiteral("You need to connect to a mud first")});
        // The line is emptied even with KeepSentText on, since nothing was sent that could be
        // kept; the history and the output stay empty too.
        QCOMPARE(frmInput::Instance().Text(), QString());
        QVERIFY(history().isEmpty());
        QVERIFY(App().JustSent);
        QCOMPARE(MainFixture::viewText(), QString());
    }

    void sendsToTheMud()
    {
        MainFixture f;
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        enter(QStringLiteral("look"));
        QByteArray got;
        // The macro evaluates its expression again on each try, so the appending read gathers a
        // command that arrives in pieces. The line ends in a lone carriage return.
        QTRY_COMPARE(got += mud.client->readAll(), QByteArray("look\r"));
    }

    // Up right after sending shows the command just sent, then goes back from it; with the sent text
    // kept in the line, that one is already shown and Up goes to the one before.
    void firstUpRecallsTheNewest_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("recalled");
        // The fourth Up stays on "one": the oldest entry is the end, with no wrapping round to the
        // newest.
        QTest::newRow("line emptied") << false << "" << QStringList{"three", "two", "one", "one"};
        // Text typed since the send does not filter the history: "loo" matches none of the
        // entries, and they are recalled all the same.
        QTest::newRow("text typed since") << false << "loo" << QStringList{"three", "two", "one"};
        QTest::newRow("sent text kept") << true << "" << QStringList{"two", "one"};
    }
    void firstUpRecallsTheNewest()
    {
        QFETCH(bool, keep);
        QFETCH(QString, typed);
        QFETCH(QStringList, recalled);
        MainFixture f;
        f.open();
        Sessions::Current().IsConnected = true;
        App().KeepSentText = keep;
        for (const char *c : {"one", "two", "three"})
            enter(QString::fromLatin1(c));
        QComboBox *box = frmInput::Instance().cboInput;
        if (!typed.isEmpty())
            QTest::keyClicks(box, typed);
        for (const QString &expected : recalled) {
            // After a send the index already rests on "three". A plain step back would therefore
            // show "two" first, which is right only in the row where "three" is still in the line.
            QTest::keyClick(box, Qt::Key_Up);
            QCOMPARE(frmInput::Instance().Text(), expected);
        }
        // Each row has ended on "one", so one step down gives "two" whatever the options were.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(frmInput::Instance().Text(), QStringLiteral("two"));
        QCOMPARE(history(), (QStringList{"one", "two", "three"}));
    }

    // Page Up and Page Down page the game output as the wheel scrolls it; the line and its history stay.
    void pageKeysPageTheOutput()
    {
        MainFixture f;
        f.open();
        Sessions::Current().IsConnected = true;
        enter(QStringLiteral("look"));
        // Enough lines to overflow the view, because the scroll-back pane does not open for text
        // that fits on one screen.
        for (int i = 0; i < 300; ++i)
            GameText::Show(Sessions::Current(), QStringLiteral("Line %1 of the game\r\n").arg(i));
        frmOutput &out = frmOutput::Instance();
        QComboBox *box = frmInput::Instance().cboInput;
        QTest::keyClicks(box, QStringLiteral("say hi"));

        QTest::keyClick(box, Qt::Key_PageUp);
        QVERIFY(App().ScrolledBack);
        QVERIFY(out.rtfScroll->isVisible());
        const int length = int(out.ViewLength());
        QCOMPARE(out.vslRTF->maximum(), length);
        // The bar's maximum stands for the newest text, so each Page Up takes one LargeStep off it
        // and two of them take off two.
        QCOMPARE(out.vslRTF->value(), length - frmOutput::LargeStep(length));
        QTest::keyClick(box, Qt::Key_PageUp);
        QCOMPARE(out.vslRTF->value(), length - 2 * frmOutput::LargeStep(length));
        QCOMPARE(frmInput::Instance().Text(), QStringLiteral("say hi"));
        // "look" is the only entry and stays current: the page keys must not reach the combo box,
        // which could otherwise move through its items.
        QCOMPARE(box->currentIndex(), 0);

        QTest::keyClick(box, Qt::Key_PageDown);
        QVERIFY(App().ScrolledBack);
        // Two pages up need two down. The first leaves the view scrolled back by one step, and the
        // second reaches the maximum, which also closes the pane.
        QTest::keyClick(box, Qt::Key_PageDown);
        QCOMPARE(out.vslRTF->value(), out.vslRTF->maximum());
        QVERIFY(!App().ScrolledBack);
        QVERIFY(!out.rtfScroll->isVisible());
        QCOMPARE(frmInput::Instance().Text(), QStringLiteral("say hi"));
    }

    // Ctrl+C copies what is selected in the output, wherever the focus went; a selection in the line
    // itself comes first there.
    void ctrlCCopiesTheOutputSelection_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("copied");
        QTest::newRow("input line") << "input" << "troll";
        // Here both the line and the output hold a selection, and the one in the line wins.
        QTest::newRow("input line with its own selection") << "input selection" << "typed";
        QTest::newRow("a toolbar button") << "button" << "troll";
        // The output below still has "troll" selected in this row, so the pane's own selection has
        // to win over it.
        QTest::newRow("scroll-back pane selection") << "pane" << "Line 3";
    }
    void ctrlCCopiesTheOutputSelection()
    {
        QFETCH(QString, focus);
        QFETCH(QString, copied);
        MainFixture f;
        frmMain &m = f.open();
        for (int i = 0; i < 200; ++i)
            GameText::Show(Sessions::Current(), QStringLiteral("Line %1\r\n").arg(i));
        GameText::Show(Sessions::Current(), QStringLiteral("A troll hits you.\r\n"));
        frmOutput &out = frmOutput::Instance();
        out.FlushView();
        QTextCursor c = out.rtfOutPut->document()->find(QStringLiteral("troll"));
        QVERIFY(c.hasSelection());
        out.rtfOutPut->setTextCursor(c);
        // A known text on the clipboard makes a Ctrl+C that copies nothing fail the comparison,
        // instead of passing on what an earlier row left there.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QComboBox *box = frmInput::Instance().cboInput;
        QWidget *target = box;
        if (focus == u"input selection") {
            frmInput::Instance().SetText(QStringLiteral("typed"));
            box->lineEdit()->selectAll();
        } else if (focus == u"button") {
            target = m.cmdConn;
        } else if (focus == u"pane") {
            out.vslRTF->setValue(0);
            QVERIFY(out.rtfScroll->isVisible());
            // The search stops at the first hit, the line numbered 3, before it gets to 30 and the
            // others that begin the same way.
            QTextCursor p = out.rtfScroll->document()->find(QStringLiteral("Line 3"));
            out.rtfScroll->setTextCursor(p);
        }
        m.activateWindow();
        target->setFocus();
        // Window activation and focus can arrive through the event loop, so the test waits for
        // them before it sends the key.
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }

    void swallowedKeyPressLeavesNoCharacter()
    {
        MainFixture f;
        f.open();
        QLineEdit *edit = frmInput::Instance().cboInput->lineEdit();
        // A key the macros leave alone: the flag swallows one character, then typing goes on.
        App().SwallowKeyPress = true;
        QTest::keyClick(frmInput::Instance().cboInput, Qt::Key_8);
        QCOMPARE(edit->text(), QString());
        QVERIFY(!App().SwallowKeyPress);
        QTest::keyClick(frmInput::Instance().cboInput, Qt::Key_8);
        QCOMPARE(edit->text(), QStringLiteral("8"));
    }

    void modifierFlags()
    {
        MainFixture f;
        f.open();
        QComboBox *edit = frmInput::Instance().cboInput;
        // Press and release are sent separately, because a click would have lowered the flag again
        // before it could be read.
        QTest::keyPress(edit, Qt::Key_Alt);
        QVERIFY(App().AltDown);
        QTest::keyRelease(edit, Qt::Key_Alt);
        QVERIFY(!App().AltDown);
        QTest::keyPress(edit, Qt::Key_Control);
        QVERIFY(App().CtrlDown);
        QTest::keyRelease(edit, Qt::Key_Control);
        QVERIFY(!App().CtrlDown);
    }

    // A screen reader reads the line as "Command" whatever it holds; its value and text are the line
    // while it shows what is typed, and never a password typed while the server echoes.
    void accessibleNameAndValue_data()
    {
        QTest::addColumn<bool>("serverEcho");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::newRow("a command") << false << "look" << "look";
        QTest::newRow("a password") << true << "Zebra9xyz" << "";
    }
    void accessibleNameAndValue()
    {
        QFETCH(bool, serverEcho);
        QFETCH(QString, typed);
        QFETCH(QString, value);
        MainFixture f;
        f.open();
        frmInput &in = frmInput::Instance();
        in.FocusInput();
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        // Set before the typing, so the password is covered from its first character on.
        Sessions::Current().ServerEcho = serverEcho;
        QTest::keyClicks(QApplication::focusWidget(), typed);
        // The line really holds the typed text in both rows; only what the accessibility
        // interfaces report may differ.
        QCOMPARE(in.cboInput->lineEdit()->text(), typed);

        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(in.cboInput);
        QAccessibleInterface *edit = QAccessible::queryAccessibleInterface(in.cboInput->lineEdit());
        QVERIFY(box && edit);
        QCOMPARE(box->role(), QAccessible::ComboBox);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Command"));
        QCOMPARE(box->text(QAccessible::Value), value);
        QCOMPARE(edit->text(QAccessible::Name), QStringLiteral("Command"));
        // The edit field may report something for a password as long as it does not contain the
        // typed text, while the box and the text interface must report nothing at all.
        QCOMPARE(edit->text(QAccessible::Value).contains(typed), !serverEcho);
        QAccessibleTextInterface *text = edit->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), value);
        // The box holds the history list and the edit field, as a screen reader walks it.
        QCOMPARE(box->childCount(), 2);
        // Walking down from the box and up from the edit field has to agree: the list view is
        // child 0, the edit field is child 1, and its parent is the box.
        QCOMPARE(box->child(1)->object(), static_cast<QObject *>(in.cboInput->lineEdit()));
        QCOMPARE(box->indexOfChild(edit), 1);
        QCOMPARE(box->child(0)->object(), static_cast<QObject *>(in.cboInput->view()));
        QCOMPARE(edit->parent()->object(), static_cast<QObject *>(in.cboInput));
    }

    void layout()
    {
        MainFixture f;
        frmMain &m = f.open();
        frmInput &in = frmInput::Instance();
        // The input window fills the full width at the bottom of the main window's client area:
        // its top is the area's height less its own, so it ends exactly at the lower edge.
        QCOMPARE(in.SubWindow()->geometry(), QRect(0, m.ScaleHeight() - in.HeightPx(), m.ScaleWidth(), in.HeightPx()));
        QCOMPARE(in.cboInput->x(), 0);
        QCOMPARE(in.cboInput->width(), in.width());
    }
};

TW_REGISTER_TEST(InputLineTest)
#include "InputLineTest.moc"
