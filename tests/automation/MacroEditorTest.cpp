/*
 * Works the macro editor through the real frame and checks what it leaves in App().MacroSets, in
 * the fixture's lists of prompts and messages, and in the bytes the loopback MUD gets. Each test
 * builds an EditorFixture first, because that sets the separator and answers the name prompt, then
 * fills the macro sets and opens the window. Texts typed into the boxes are copied to a set by
 * "Done" or by a change of set, and dropped when the window is just closed. Tests that read sent
 * bytes connect before they press keys.
 */
#include "EditorFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "app/Twips.h"
#include "automation/KeyMacros.h"
#include "automation/Timers.h"
#include "automation/frmAlias.h"
#include "automation/frmMacros.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {
// A set with nothing but its name filled in, so a test adds only the bindings it is about.
MacroSet named(const QString &name)
{
    MacroSet s;
    s.Name = name;
    return s;
}

QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The labels of a page's boxes, in box order.
template <std::size_t N>
QStringList labelsOf(QWidget *page, const std::array<QLineEdit *, N> &boxes)
{
    // Pairs by buddy and not by position on the page. A box without a label adds nothing and one
    // with two labels adds both, so comparing with the full list also shows that each box has
    // exactly one.
    QStringList out;
    for (QLineEdit *box : boxes)
        for (QLabel *l : page->findChildren<QLabel *>())
            if (l->buddy() == box)
                out << l->text();
    return out;
}

// Takes the same path as a choice in the list: Qt signals the change only if the index differs
// from the current one.
void choose(frmMacros &d, int index)
{
    d.cboMacro->setCurrentIndex(index);
}
}

// There is no shared init: every test has its fixture on the stack. A failed check returns from
// the test at once, and the fixture's destructor still removes the input sink that refers to it.
class MacroEditorTest : public QObject {
    Q_OBJECT

private slots:
    void openShowsTheCurrentSet()
    {
        EditorFixture e;
        // The second set is made current below, so a window that merely showed the first one would
        // fail.
        App().MacroSets = {named(QStringLiteral("Default")), named(QStringLiteral("Combat"))};
        MacroSet &combat = App().MacroSets[1];
        // Box index is key code minus the first code of the group: 65 is box 0 and 90 box 25 for
        // letters, 112 is box 0 and 123 box 11 for the F keys.
        combat.AltKey[65] = QStringLiteral("say a=b");
        combat.CTRLkey[90] = QStringLiteral("kill rat;");
        combat.NormKey[112] = QStringLiteral("look;");
        combat.NormKey[123] = QStringLiteral("score;");
        // One code past F12: the set may hold a text there, but no box exists for it.
        combat.NormKey[124] = QStringLiteral("not shown");
        App().CurrentMacroSet = 1;
        frmMain &m = e.open();
        // Goes through the menu item itself, where other tests call its handler directly.
        m.mnuMacros->trigger();
        frmMacros &d = frmMacros::Instance();
        QVERIFY(d.isVisible());
        QCOMPARE(d.windowTitle(), QStringLiteral("Macros"));
        QVERIFY(EditorFixture::frameDisabled(m));
        QCOMPARE(items(d.cboMacro), (QStringList{"Default", "Combat"}));
        QCOMPARE(d.cboMacro->currentIndex(), 1);
        QCOMPARE(d.TxtAlt[0]->text(), QStringLiteral("say a=b"));
        QCOMPARE(d.txtCtrl[25]->text(), QStringLiteral("kill rat;"));
        QCOMPARE(d.txtF[0]->text(), QStringLiteral("look;"));
        QCOMPARE(d.txtF[11]->text(), QStringLiteral("score;"));
        QCOMPARE(d.cmdNMacro->text(), QStringLiteral("New Macro Set"));
        QCOMPARE(d.cmdDone->text(), QStringLiteral("Done"));

        QStringList letters;
        for (char c = 'A'; c <= 'Z'; ++c)
            letters << QString(QChar(c));
        QStringList fKeys;
        for (int i = 1; i <= 12; ++i)
            fKeys << QStringLiteral("F%1").arg(i);
        // The pages come in the same order as the tabs checked below: Alt, Ctrl, F keys.
        QCOMPARE(labelsOf(d.picBoxes[0], d.TxtAlt), letters);
        QCOMPARE(labelsOf(d.picBoxes[1], d.txtCtrl), letters);
        QCOMPARE(labelsOf(d.picBoxes[2], d.txtF), fKeys);

        QCOMPARE(d.tsbMacros->count(), 3);
        QCOMPARE(d.tsbMacros->tabText(0), QStringLiteral("Alt Keys"));
        QCOMPARE(d.tsbMacros->tabText(1), QStringLiteral("Ctrl Keys"));
        QCOMPARE(d.tsbMacros->tabText(2), QStringLiteral("F Keys"));
    }

    void tabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("Alt Keys") << 0;
        QTest::newRow("Ctrl Keys") << 1;
        QTest::newRow("F Keys") << 2;
    }
    void tabs()
    {
        QFETCH(int, tab);
        EditorFixture e;
        e.open().mnuMacros_Click();
        frmMacros &d = frmMacros::Instance();
        // Whatever was chosen last time, the window opens on "Alt Keys".
        d.tsbMacros->setCurrentIndex(2);
        d.cmdDone->click();
        // Opened a second time after leaving the last tab chosen, which would show if the window
        // kept its tab.
        e.f.load().mnuMacros_Click();
        QCOMPARE(d.tsbMacros->currentIndex(), 0);
        d.tsbMacros->setCurrentIndex(tab);
        for (int i = 0; i < 3; ++i) {
            QWidget *page = d.picBoxes[i];
            QCOMPARE(page->isEnabled(), i == tab);
            // The chosen page sits at a fixed place. The other two are moved off the left side,
            // right edge below zero, as well as disabled, so they can neither be seen nor take
            // input.
            if (i == tab)
                QCOMPARE(page->geometry(), QRect(Twips::ToPixels(480), Twips::ToPixels(720), Twips::ToPixels(8175),
                                                 Twips::ToPixels(3495)));
            else
                QVERIFY(page->geometry().right() < 0);
        }
    }

    void doneStoresTheBoxesAndCloses()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        // Gives F2 a text beforehand, so that emptying its box can be seen to remove the binding.
        App().MacroSets[0].NormKey[113] = QStringLiteral("old;");
        frmMain &m = e.f.load();
        m.mnuMacros_Click();
        frmMacros &d = frmMacros::Instance();
        d.txtF[0]->setText(QStringLiteral("look;"));
        d.txtF[1]->clear();
        // Box 10 is the letter K, code 65 + 10 = 75.
        d.txtCtrl[10]->setText(QStringLiteral("kill rat;"));
        // Not yet in force: typed texts take effect with "Done".
        Macros::HandleMacroKey(112);
        // Empty because F1 has no text in the set yet; the box's "look;" is not consulted.
        QCOMPARE(e.received(), QByteArray());
        d.cmdDone->click();
        QVERIFY(d.isHidden());
        QVERIFY(EditorFixture::frameEnabled(m));
        const MacroSet &s = App().MacroSets[0];
        QCOMPARE(s.NormKey[112], QStringLiteral("look;"));
        QVERIFY(s.NormKey[113].isEmpty());
        QCOMPARE(s.CTRLkey[75], QStringLiteral("kill rat;"));
        Macros::HandleMacroKey(112);
        // F2 was emptied, so this adds nothing between the two commands expected below.
        Macros::HandleMacroKey(113);
        // HandleMacroKey reads the modifier from this flag, so it is raised just for the letter
        // key and lowered again.
        App().CtrlDown = true;
        Macros::HandleMacroKey(75);
        App().CtrlDown = false;
        QCOMPARE(e.received(), QByteArray("look\rkill rat\r"));
    }

    // A refused name is told why, in one box; an empty answer (or Cancel) is refused without a word.
    void newMacroSet_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("told");  // the box's text when refused, empty for none
        const QString separators = "A macro set name may not hold \"/\", \"\\\" or \":\": it is the name of the set's file.";
        QTest::newRow("a name") << "Combat" << true << "Combat" << "";
        // Two spaces make a name, stored as they are, while the single space further down is
        // refused like an empty answer.
        QTest::newRow("two spaces") << "  " << true << "  " << "";
        QTest::newRow("with a dot") << "my.set" << true << "my.set" << "";
        QTest::newRow("[ inside") << "a[b]" << true << "a[b]" << "";
        // CR LF counts as one break and gives one space, not two, so the stored name differs from
        // the answer.
        QTest::newRow("pasted line breaks") << "Big\r\nFight\nNow" << true << "Big Fight Now" << "";
        QTest::newRow("cancelled or empty") << "" << false << "" << "";
        QTest::newRow("one space") << " " << false << "" << "";
        QTest::newRow("slash") << "a/b" << false << "" << separators;
        QTest::newRow("backslash") << "a\\b" << false << "" << separators;
        QTest::newRow("colon") << "c:x" << false << "" << separators;
        QTest::newRow("dot") << "." << false << "" << "A macro set may not be named \".\" or \"..\".";
        QTest::newRow("dot dot") << ".." << false << "" << "A macro set may not be named \".\" or \"..\".";
        // client.cfg could not give these back: "a=b" would load as "b", "[" ends the list.
        QTest::newRow("=") << "a=b" << false << "" << "A macro set name may not hold \"=\".";
        QTest::newRow("[ first") << "[x" << false << "" << "A macro set name may not start with \"[\".";
        QTest::newRow("a section name") << "[Colours]" << false << "" << "A macro set name may not start with \"[\".";
        // Only line breaks are turned into spaces; a tab stays in the name and gets it refused.
        QTest::newRow("a tab") << "a\tb" << false << ""
                               << "A macro set name may not hold a line break or another control character.";
        // Two sets of one name would share one file.
        const QString taken = "There is already a macro set named \"Default\"; names must differ in more than letter case.";
        QTest::newRow("an existing name") << "Default" << false << "" << taken;
        QTest::newRow("an existing name in another case") << "DEFAULT" << false << "" << taken;
    }
    void newMacroSet()
    {
        QFETCH(QString, answer);
        QFETCH(bool, added);
        QFETCH(QString, stored);
        QFETCH(QString, told);
        EditorFixture e;
        App().MacroSets = {named(QStringLiteral("Default"))};
        // Marks the first set's box: it has to stay after a refusal and be gone once a new set is
        // shown.
        App().MacroSets[0].AltKey[65] = QStringLiteral("x");
        e.open().mnuMacros_Click();
        frmMacros &d = frmMacros::Instance();
        // Queued before the click, because the prompt is answered from this list while the click
        // is being handled, and an empty list counts as an empty answer.
        e.answers << answer;
        d.cmdNMacro->click();
        // Asked exactly once, also for a refused name: the editor does not ask again by itself.
        QCOMPARE(e.prompts, QStringList{"Macro set name?"});
        QCOMPARE(e.f.app.messages, told.isEmpty() ? QStringList() : QStringList{told});
        // A refusal leaves everything as it was: the list, the current set and the texts in the
        // boxes.
        if (!added) {
            QCOMPARE(App().MacroSets.size(), 1);
            QCOMPARE(App().CurrentMacroSet, qint16(0));
            QCOMPARE(items(d.cboMacro), QStringList{"Default"});
            QCOMPARE(d.TxtAlt[0]->text(), QStringLiteral("x"));
            return;
        }
        QCOMPARE(App().MacroSets.size(), 2);
        // A new set is made current straight away, without "Done".
        QCOMPARE(App().CurrentMacroSet, qint16(1));
        const MacroSet &s = App().MacroSets[1];
        QCOMPARE(s.Name, stored);
        // A new set starts with one blank trigger and one blank alias, not with empty lists.
        QCOMPARE(s.Triggers.size(), 1);
        QVERIFY(s.Triggers[0].Trigger.isEmpty());
        QCOMPARE(s.Aliases.size(), 1);
        QVERIFY(s.Aliases[0].Alias.isEmpty());
        QCOMPARE(items(d.cboMacro), (QStringList{"Default", stored}));
        QCOMPARE(d.cboMacro->currentIndex(), 1);
        QVERIFY(d.TxtAlt[0]->text().isEmpty());
    }

    // A hand-made client.cfg may list more sets than a 16-bit index reaches: they are all offered,
    // but one past that index is not made current (the index would turn negative).
    void setPastSixteenBitsIsNotChosen()
    {
        EditorFixture e;
        // Indexes run from 0 to 32769, while qint16 ends at 32767. The last one would wrap to
        // 32769 - 65536 = -32767.
        App().MacroSets = QList<MacroSet>(32770);
        App().MacroSets[0].Name = QStringLiteral("Default");
        App().MacroSets[1].Name = QStringLiteral("Second");
        App().MacroSets[32769].Name = QStringLiteral("Last");
        App().MacroSets[0].NormKey[112] = QStringLiteral("look;");
        e.open().mnuMacros_Click();
        frmMacros &d = frmMacros::Instance();
        QCOMPARE(d.cboMacro->count(), 32770);
        d.cboMacro->setCurrentIndex(32769);
        QCOMPARE(App().CurrentMacroSet, qint16(0));
        // The list jumps back to the set still in force, so the boxes and the list keep agreeing.
        QCOMPARE(d.cboMacro->currentIndex(), 0);
        QCOMPARE(d.txtF[0]->text(), QStringLiteral("look;"));
        // A refused choice must not block the next one that is within reach.
        d.cboMacro->setCurrentIndex(1);
        QCOMPARE(App().CurrentMacroSet, qint16(1));
        QVERIFY(d.txtF[0]->text().isEmpty());
    }

    void twentySetsAtMost_data()
    {
        QTest::addColumn<int>("existing");
        QTest::newRow("19 existing") << 19;
        QTest::newRow("20 existing") << 20;
    }
    void twentySetsAtMost()
    {
        QFETCH(int, existing);
        EditorFixture e;
        App().MacroSets.clear();
        for (int i = 0; i < existing; ++i)
            App().MacroSets << named(QStringLiteral("Set %1").arg(i));
        e.open().mnuMacros_Click();
        frmMacros &d = frmMacros::Instance();
        // Queued in both rows, so with 20 sets the empty prompt list below shows that the limit is
        // checked before a name is asked for.
        e.answers << QStringLiteral("Last");
        d.cmdNMacro->click();
        if (existing == 20) {
            QCOMPARE(e.f.app.messages, QStringList{"There is a maximum of 20 macrosets"});
            QVERIFY(e.prompts.isEmpty());
            QCOMPARE(App().MacroSets.size(), 20);
            QCOMPARE(d.cboMacro->count(), 20);
            QCOMPARE(App().CurrentMacroSet, qint16(0));
        } else {
            QVERIFY(e.f.app.messages.isEmpty());
            QCOMPARE(App().MacroSets.size(), 20);
            QCOMPARE(App().MacroSets[19].Name, QStringLiteral("Last"));
            // The twentieth set has index 19 and is current.
            QCOMPARE(App().CurrentMacroSet, qint16(19));
            // The set just added fills the list, so this click is refused. No message came before
            // it, which is why the list holds exactly one.
            d.cmdNMacro->click();
            QCOMPARE(e.f.app.messages, QStringList{"There is a maximum of 20 macrosets"});
        }
    }

    void choosingASetTakesEffectAtOnce()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        App().MacroSets = {named(QStringLiteral("Default")), named(QStringLiteral("Combat"))};
        // The same trigger text in both sets with different actions: the answer to the MUD's line
        // tells which set is in force.
        App().MacroSets[0].Triggers = {TriggerEntry{QStringLiteral("hungry"), QStringLiteral("eat bread")}};
        App().MacroSets[1].Triggers = {TriggerEntry{QStringLiteral("hungry"), QStringLiteral("flee")}};
        App().MacroSets[1].Aliases = {AliasEntry{QStringLiteral("k"), QStringLiteral("kill"), true}};
        App().MacroSets[1].NormKey[112] = QStringLiteral("flee;");
        e.f.load().mnuMacros_Click();
        frmMacros &d = frmMacros::Instance();
        // The numbers make each line unique. receive() looks for the text in the whole output, so
        // a repeated line would be found at once from the first time.
        QVERIFY(e.receive(QStringLiteral("You are hungry (1)")));
        QCOMPARE(e.received(), QByteArray("eat bread\r"));

        // No "Done" follows: the trigger, alias and key below already have to come from the chosen
        // set.
        choose(d, 1);
        QVERIFY(d.isVisible());
        QCOMPARE(App().CurrentMacroSet, qint16(1));
        QCOMPARE(d.txtF[0]->text(), QStringLiteral("flee;"));
        QVERIFY(e.receive(QStringLiteral("You are hungry (2)")));
        EditorFixture::type(QStringLiteral("k orc"));
        Macros::HandleMacroKey(112);
        // In the order they were caused: "flee" from the trigger, "kill orc" from the alias for
        // "k", "flee" from F1.
        QCOMPARE(e.received(), QByteArray("flee\rkill orc\rflee\r"));

        // The alias editor opened now shows the chosen set's aliases.
        d.cmdDone->click();
        e.f.load().mnuAlias_Click();
        QCOMPARE(frmAlias::Instance().txtAlias->text(), QStringLiteral("k"));
    }

    // While connected, choosing another set stops the timers of the one left and starts its own.
    void timersFollowTheChosenSet()
    {
        EditorFixture e;
        App().MacroSets = {named(QStringLiteral("Default")), named(QStringLiteral("Combat"))};
        // An interval of 1 second lets the test see ticks soon, and the texts tell the two sets'
        // timers apart.
        App().MacroSets[0].Timers = {TimerEntry{QStringLiteral("tick zero"), 1, true, {}}};
        // The slow timer comes first, so index 0 means a different timer in each set.
        App().MacroSets[1].Timers = {TimerEntry{QStringLiteral("slow"), 3600, true, {}},
                                     TimerEntry{QStringLiteral("tick one"), 1, true, {}}};
        QVERIFY(e.connect());
        QByteArray got;
        // received() empties its buffer each time, so the pieces are added up until a tick shows.
        QVERIFY(QTest::qWaitFor([&] { return (got += e.received()).contains("tick zero\r"); }, 20000));
        QVERIFY(!got.contains("tick one"));
        e.f.load().mnuMacros_Click();
        choose(frmMacros::Instance(), 1);
        // The marker goes out behind anything the old set sent, so a late "tick zero" ends up here
        // and not in the check below.
        e.received();  // what the old set sent before the change
        got.clear();
        // Waiting for two ticks shows that the new timer repeats, and gives the old one time to
        // betray itself if it still ran.
        QVERIFY(QTest::qWaitFor([&] { return (got += e.received()).count("tick one\r") >= 2; }, 20000));
        QVERIFY2(!got.contains("tick zero") && !got.contains("slow"), got.constData());
        // The wait above lasts 20 seconds at most, so a timer of 3600 that started with the change
        // has well over 3000 left. A remainder of the old 1 second timer at this index would fail.
        QVERIFY(Macros::TimerSecondsLeft(Sessions::Current(), 0) > 3000);
    }

    void typedTextsSurviveAChangeOfSet()
    {
        EditorFixture e;
        App().MacroSets = {named(QStringLiteral("Default")), named(QStringLiteral("Combat"))};
        e.open().mnuMacros_Click();
        frmMacros &d = frmMacros::Instance();
        d.TxtAlt[0]->setText(QStringLiteral("alt a in default"));
        // A change of set first stores the boxes in the set being left, then fills them from the
        // chosen one. The other order would overwrite the typed text.
        choose(d, 1);
        QVERIFY(d.TxtAlt[0]->text().isEmpty());
        d.txtCtrl[1]->setText(QStringLiteral("ctrl b in combat"));
        choose(d, 0);
        QCOMPARE(d.TxtAlt[0]->text(), QStringLiteral("alt a in default"));
        QCOMPARE(App().MacroSets[0].AltKey[65], QStringLiteral("alt a in default"));
        // Box 1 is the letter B, code 66. It was stored in the second set, the one current while
        // it was typed.
        QCOMPARE(App().MacroSets[1].CTRLkey[66], QStringLiteral("ctrl b in combat"));

        // "New Macro Set" keeps the boxes of the set it leaves; a refused name leaves nothing.
        d.txtF[2]->setText(QStringLiteral("f3 in default"));
        e.answers << QStringLiteral("Fresh");
        d.cmdNMacro->click();
        // Box 2 is F3, code 112 + 2 = 114.
        QCOMPARE(App().MacroSets[0].NormKey[114], QStringLiteral("f3 in default"));
        QVERIFY(d.txtF[2]->text().isEmpty());
        choose(d, 0);
        QCOMPARE(d.txtF[2]->text(), QStringLiteral("f3 in default"));
        // The text must go to the set being left and not be carried over into the new one.
        QVERIFY(App().MacroSets[2].NormKey[114].isEmpty());
    }

    // Pasted into a key box, a list of commands keeps its commands apart: every line break becomes
    // the escape character, so the box never holds one.
    void pastedLineBreaks_data()
    {
        QTest::addColumn<QString>("esc");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("LF") << ";" << "kill rat\nflee\n" << "kill rat;flee;" << QByteArray("kill rat\rflee\r");
        // CR LF is one break: "n\r\ne\r\n" becomes "n;e;" and not "n;;e;;", which would send blank
        // commands between the two.
        QTest::newRow("CR LF") << ";" << "n\r\ne\r\n" << "n;e;" << QByteArray("n\re\r");
        QTest::newRow("lone CR, text left over") << ";" << "n\rget all" << "n;get all" << QByteArray("n\r");
        QTest::newRow("another separator") << "|" << "a\nb\n" << "a|b|" << QByteArray("a\rb\r");
        QTest::newRow("no separator: a space") << "" << "a\nb" << "a b" << QByteArray();
    }
    void pastedLineBreaks()
    {
        QFETCH(QString, esc);
        QFETCH(QString, pasted);
        QFETCH(QString, box);
        QFETCH(QByteArray, sent);
        EditorFixture e;
        QVERIFY(e.connect());
        // Set after the fixture, whose constructor has put ";" there, and before the window opens.
        App().EscChar = esc;
        e.f.load().mnuMacros_Click();
        frmMacros &d = frmMacros::Instance();
        // One box from each group, as the rule holds for all three kinds.
        for (QLineEdit *b : {d.txtF[0], d.TxtAlt[3], d.txtCtrl[25]}) {
            b->insert(QStringLiteral("x"));
            // Pastes in front of the "x", so the text behind the cursor has to survive the
            // replacement.
            b->setCursorPosition(0);
            b->insert(pasted);
            QCOMPARE(b->text(), box + QStringLiteral("x"));
            // The cursor follows the converted text: for "n\r\ne\r\n" it stands at 4, the length
            // of "n;e;", not at the 6 characters pasted.
            QCOMPARE(b->cursorPosition(), int(box.size()));
            // Text set from code is converted too, not just text inserted at the cursor.
            b->setText(pasted);
            QCOMPARE(b->text(), box);
        }
        d.cmdDone->click();
        QCOMPARE(App().MacroSets[0].NormKey[112], box);
        // Shows that the converted separators really split: the key sends each pasted line as its
        // own command.
        Macros::HandleMacroKey(112);
        QCOMPARE(e.received(), sent);
    }

    void closingWithoutDone()
    {
        EditorFixture e;
        frmMain &m = e.open();
        m.mnuMacros_Click();
        frmMacros &d = frmMacros::Instance();
        d.txtF[0]->setText(QStringLiteral("look;"));
        // Closing drops the typed text but still has to give the frame its input back, as "Done"
        // does.
        d.close();
        QVERIFY(EditorFixture::frameEnabled(m));
        QVERIFY(App().MacroSets[0].NormKey[112].isEmpty());
        // Opening again shows the set, not what was left in the boxes.
        m.mnuMacros_Click();
        QVERIFY(d.txtF[0]->text().isEmpty());
        QVERIFY(EditorFixture::frameDisabled(m));
    }
};

TW_REGISTER_TEST(MacroEditorTest)
#include "MacroEditorTest.moc"
