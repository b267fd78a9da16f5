#include "EditorFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "automation/Timers.h"
#include "automation/frmAlias.h"
#include "automation/frmTimer.h"
#include "automation/frmTrigger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

// The trigger editor's pattern kinds, options and "Test" box, worked from the keyboard.
class PatternEditorTest : public QObject {
    Q_OBJECT

    // Keys to the widget that has the focus, as the user types them.
    static void keys(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), k, m); }

private slots:
    // A wildcard trigger made with the keyboard alone: the kind chosen by its access key, the Test box
    // showing the captures and the command before anything is sent; then it fires on the real road.
    void wildcardTriggerByKeyboard()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        e.f.load().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        QTRY_VERIFY(d.isActiveWindow() || QApplication::activeWindow() == &d);
        d.cmdNew->click();
        QCOMPARE(QApplication::focusWidget(), d.txtTrigger);
        keys(QStringLiteral("* tells you '*'"));
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d.txtAction);
        keys(QStringLiteral("reply %1 got %2"));
        key(Qt::Key_K, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), d.cboKind);
        key(Qt::Key_Down);
        QCOMPARE(d.cboKind->currentText(), QStringLiteral("Wildcard"));
        d.txtTest->setFocus();
        keys(QStringLiteral("Bob tells you 'hi'"));
        QCOMPARE(d.lblTest->text(), QStringLiteral("Fires. Captures: %0 = \"Bob tells you 'hi'\", %1 = \"Bob\", "
                                                   "%2 = \"hi\". Sends: reply Bob got hi"));
        QCOMPARE(e.received(), QByteArray());  // testing sends nothing
        d.cmdAdd->click();
        QCOMPARE(App().MacroSets[0].Triggers.size(), 1);
        QCOMPARE(App().MacroSets[0].Triggers[0].Options.Kind, PatternKind::Wildcard);
        QVERIFY(e.receive(QStringLiteral("Ann tells you 'bye'")));
        QCOMPARE(e.received(), QByteArray("reply Ann got bye\r"));
    }

    // An expression PCRE2 cannot compile is refused with its message and position, the caret put there;
    // nothing is added. The Test box says the same as it is typed.
    void invalidExpressionRefused()
    {
        EditorFixture e;
        e.open().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        d.cmdNew->click();
        d.txtTrigger->setText(QStringLiteral("(\\w+ tells"));
        d.txtAction->setPlainText(QStringLiteral("x"));
        d.cboKind->setCurrentIndex(d.cboKind->findText(QStringLiteral("Regular expression")));
        d.txtTest->setText(QStringLiteral("Bob tells"));
        QCOMPARE(d.lblTest->text(), QStringLiteral("The pattern is not valid: missing closing parenthesis at position 10"));
        d.txtTrigger->setCursorPosition(0);
        d.cmdAdd->click();
        QCOMPARE(e.f.app.messages, QStringList{"The pattern is not valid: missing closing parenthesis at position 10"});
        QCOMPARE(d.txtTrigger->cursorPosition(), 10);
        QCOMPARE(App().MacroSets[0].Triggers.size(), 1);
        QVERIFY(App().MacroSets[0].Triggers[0].Trigger.isEmpty());
        QCOMPARE(int(d.EditorMode), int(frmTrigger::New));
    }

    // The options go into the entry and come back into the boxes when it is selected; a trigger that
    // only gags needs no action. Editing keeps what the editor does not show.
    void optionsStoredAndShown()
    {
        EditorFixture e;
        TriggerEntry kept{QStringLiteral("hungry"), QStringLiteral("eat")};
        kept.Options.HighlightBack = QStringLiteral("#000080");
        kept.Options.Once = true;
        kept.Options.Enabled = false;  // fired once already
        App().MacroSets[0].Triggers = {kept};
        e.open().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        d.cmdNew->click();
        d.txtTrigger->setText(QStringLiteral("spam"));
        d.chkGag->setChecked(true);
        d.chkOnce->setChecked(true);
        d.txtGroup->setText(QStringLiteral("noise"));
        d.cmdAdd->click();
        QVERIFY(e.f.app.messages.isEmpty());
        const TriggerOptions &o = App().MacroSets[0].Triggers[1].Options;
        QVERIFY(o.Gag && o.Once && o.Group == QStringLiteral("noise") && o.Kind == PatternKind::Text);

        d.lstTrigger->setCurrentRow(1);
        d.lstTrigger->setCurrentRow(0);
        QVERIFY(!d.chkGag->isChecked());
        QCOMPARE(d.txtHighlightBack->text(), QStringLiteral("#000080"));
        d.cmdEdit->click();
        d.txtHighlight->setText(QStringLiteral("red"));
        d.chkStopHere->setChecked(true);
        d.cmdDone->click();
        const TriggerOptions &edited = App().MacroSets[0].Triggers[0].Options;
        QCOMPARE(edited.HighlightFore, QStringLiteral("#ff0000"));
        QCOMPARE(edited.HighlightBack, QStringLiteral("#000080"));  // kept, as the box showed it
        QVERIFY(edited.StopHere);
        QVERIFY(edited.Once && edited.Enabled);
        d.lstTrigger->setCurrentRow(1);
        QVERIFY(d.chkGag->isChecked() && d.chkOnce->isChecked());
        QCOMPARE(d.txtGroup->text(), QStringLiteral("noise"));
    }

    // The alias "k *" standing for "kill %1", made in the alias editor: the Test box shows the command,
    // the typed line goes out as it says; an invalid expression is refused there too.
    void wildcardAliasInTheEditor()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        e.f.load().mnuAlias_Click();
        frmAlias &d = frmAlias::Instance();
        d.cmdNew->click();
        d.txtAlias->setText(QStringLiteral("k *"));
        d.txtAction->setText(QStringLiteral("kill %1"));
        QTest::keyClick(d.cboKind, Qt::Key_Down);
        QCOMPARE(d.cboKind->currentText(), QStringLiteral("Wildcard"));
        d.txtTest->setText(QStringLiteral("k orc"));
        QCOMPARE(d.lblTest->text(), QStringLiteral("Fires. Captures: %0 = \"k orc\", %1 = \"orc\". Sends: kill orc"));
        d.txtTest->setText(QStringLiteral("kick orc"));
        QCOMPARE(d.lblTest->text(), QStringLiteral("Does not fire."));
        d.cmdAdd->click();
        QVERIFY(e.f.app.messages.isEmpty());
        QCOMPARE(App().MacroSets[0].Aliases[0].Options.Kind, PatternKind::Wildcard);
        d.cmdDone->click();
        EditorFixture::type(QStringLiteral("k orc"));
        QCOMPARE(e.received(), QByteArray("kill orc\r"));

        e.f.load().mnuAlias_Click();
        d.cmdNew->click();
        d.txtAlias->setText(QStringLiteral("a**+"));
        d.cboKind->setCurrentIndex(d.cboKind->findText(QStringLiteral("Regular expression")));
        d.cmdAdd->click();
        QCOMPARE(e.f.app.messages, QStringList{"The pattern is not valid: quantifier does not follow a repeatable item at position 2"});
        QCOMPARE(d.txtAlias->cursorPosition(), 2);
        QCOMPARE(App().MacroSets[0].Aliases.size(), 1);
    }

    // "Group on" shows and switches the state of the group named in the Group box, at once.
    void groupSwitchedInTheEditor()
    {
        EditorFixture e;
        TriggerEntry t{QStringLiteral("hungry"), QStringLiteral("eat")};
        t.Options.Group = QStringLiteral("food");
        App().MacroSets[0].Triggers = {t};
        App().MacroSets[0].DisabledGroups = {QStringLiteral("food")};
        e.open().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        QCOMPARE(d.txtGroup->text(), QStringLiteral("food"));
        QVERIFY(!d.chkGroupOn->isChecked());
        d.cmdEdit->click();
        QVERIFY(d.chkGroupOn->isEnabled());
        d.chkGroupOn->click();
        QVERIFY(App().MacroSets[0].DisabledGroups.isEmpty());
        d.chkGroupOn->click();
        QCOMPARE(App().MacroSets[0].DisabledGroups, QStringList{"food"});
        d.txtGroup->setText(QStringLiteral("other"));
        QVERIFY(d.chkGroupOn->isChecked());
    }

    // "Do not announce" from the editor: a trigger that only keeps its line quiet needs no action, and
    // the box shows the option again when the trigger is chosen.
    void quietTriggerFromTheEditor()
    {
        EditorFixture e;
        e.open().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        d.cmdNew->click();
        d.txtTrigger->setText(QStringLiteral("says"));
        QVERIFY(d.chkQuiet->isEnabled());
        QCOMPARE(d.chkQuiet->text(), QStringLiteral("Do not announce"));
        d.chkQuiet->click();
        d.cmdAdd->click();
        QCOMPARE(e.f.app.messages, QStringList());
        QCOMPARE(App().MacroSets[0].Triggers.size(), 1);
        QVERIFY(App().MacroSets[0].Triggers[0].Options.Quiet);
        QVERIFY(!App().MacroSets[0].Triggers[0].Options.Gag);
        d.cmdDone->click();
        App().MacroSets[0].Triggers << TriggerEntry{QStringLiteral("other"), QStringLiteral("x")};
        e.f.load().mnuTriggers_Click();
        d.lstTrigger->setCurrentRow(1);
        QVERIFY(!d.chkQuiet->isChecked());
        d.lstTrigger->setCurrentRow(0);
        QVERIFY(d.chkQuiet->isChecked());
    }

    // "Group on" in the alias editor shows and switches the group named in its Group box at once, as
    // the trigger editor's does; the switched group's alias no longer changes a typed line.
    void aliasGroupSwitchedInTheEditor()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        AliasEntry a{QStringLiteral("k"), QStringLiteral("kill"), true};
        a.Options.Group = QStringLiteral("fight");
        App().MacroSets[0].Aliases = {a};
        App().MacroSets[0].DisabledGroups = {QStringLiteral("fight")};
        e.f.load().mnuAlias_Click();
        frmAlias &d = frmAlias::Instance();
        QCOMPARE(d.txtGroup->text(), QStringLiteral("fight"));
        QVERIFY(!d.chkGroupOn->isChecked());
        QVERIFY(!d.chkGroupOn->accessibleName().isEmpty() || !d.chkGroupOn->text().isEmpty());
        d.cmdEdit->click();
        QVERIFY(d.chkGroupOn->isEnabled());
        d.chkGroupOn->click();
        QVERIFY(App().MacroSets[0].DisabledGroups.isEmpty());
        d.cmdCancel->click();
        d.cmdDone->click();
        EditorFixture::type(QStringLiteral("k orc"));
        QCOMPARE(e.received(), QByteArray("kill orc\r"));
        e.f.load().mnuAlias_Click();
        d.cmdEdit->click();
        d.chkGroupOn->click();
        QCOMPARE(App().MacroSets[0].DisabledGroups, QStringList{"fight"});
        d.txtGroup->setText(QStringLiteral("other"));
        QVERIFY(d.chkGroupOn->isChecked());
        d.cmdCancel->click();
        d.cmdDone->click();
        EditorFixture::type(QStringLiteral("k orc"));
        QCOMPARE(e.received(), QByteArray("k orc\r"));
    }

    // A timer chosen in the list fills the boxes; "Save Timer" changes its time, action and whether it
    // runs, and the running timers follow at once.
    void timerEditedInPlace()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        App().MacroSets[0].Timers = {TimerEntry{QStringLiteral("save"), 600, true, {}},
                                     TimerEntry{QStringLiteral("wave"), 300, false, QStringLiteral("chat")}};
        Macros::RestartTimers();
        e.f.load().mnuTimers->trigger();
        frmTimer &d = frmTimer::Instance();
        QCOMPARE(d.txtAction->text(), QStringLiteral("save"));
        d.lstTimer->setCurrentRow(1);
        QCOMPARE(d.txtAction->text(), QStringLiteral("wave"));
        QCOMPARE(d.txtSeconds->value(), 300);
        QCOMPARE(d.cboKind->currentIndex(), 1);
        QCOMPARE(d.txtGroup->text(), QStringLiteral("chat"));
        QVERIFY(d.chkEnabled->isChecked());

        // The first one every second, sending something else; the second one switched off.
        d.lstTimer->setCurrentRow(0);
        d.txtSeconds->setValue(1);
        d.txtAction->setText(QStringLiteral("look"));
        d.cmdSave->click();
        d.lstTimer->setCurrentRow(1);
        d.chkEnabled->click();
        d.cmdSave->click();
        QVERIFY(App().MacroSets[0].Timers[0] == (TimerEntry{QStringLiteral("look"), 1, true, {}}));
        QVERIFY(App().MacroSets[0].Timers[1] == (TimerEntry{QStringLiteral("wave"), 300, false, QStringLiteral("chat"), false}));
        QCOMPARE(Macros::TimerSecondsLeft(Sessions::Current(), 1), -1);
        QVERIFY2(d.lstTimer->item(1)->text().contains(QStringLiteral("(off)")), qPrintable(d.lstTimer->item(1)->text()));
        QByteArray got;
        QVERIFY(QTest::qWaitFor([&] { return (got += e.received()).contains("look\r"); }, 20000));
        QVERIFY(!got.contains("save"));

        // An emptied action is refused and changes nothing.
        d.lstTimer->setCurrentRow(0);
        d.txtAction->clear();
        d.cmdSave->click();
        QCOMPARE(e.f.app.messages, QStringList{"No action entered"});
        QCOMPARE(App().MacroSets[0].Timers[0].Action, QStringLiteral("look"));
    }

    // The timer editor: a timer added from its boxes runs at once while connected, its line shows the
    // time left; deleting it stops it.
    void timerEditor()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        e.f.load().mnuTimers->trigger();
        frmTimer &d = frmTimer::Instance();
        QVERIFY(d.isVisible());
        QCOMPARE(d.windowTitle(), QStringLiteral("Timers"));
        d.cmdAdd->click();
        QCOMPARE(e.f.app.messages, QStringList{"No action entered"});
        d.txtSeconds->setValue(1);
        d.txtAction->setText(QStringLiteral("save"));
        d.cmdAdd->click();
        QCOMPARE(App().MacroSets[0].Timers.size(), 1);
        QVERIFY(App().MacroSets[0].Timers[0] == (TimerEntry{QStringLiteral("save"), 1, true, {}}));
        QVERIFY2(d.lstTimer->item(0)->text().startsWith(QStringLiteral("Every 1 s: save (")), qPrintable(d.lstTimer->item(0)->text()));
        QVERIFY(e.received().contains("save\r") || QTest::qWaitFor([&] { return e.received().contains("save\r"); }, 10000));
        d.cmdDelete->click();
        QVERIFY(App().MacroSets[0].Timers.isEmpty());
        QCOMPARE(Macros::TimerSecondsLeft(Sessions::Current(), 0), -1);
        QCOMPARE(d.lstTimer->count(), 0);
        QVERIFY(!d.cmdDelete->isEnabled());
        for (QWidget *w : QList<QWidget *>{d.lstTimer, d.cboKind, d.txtSeconds, d.txtAction, d.txtGroup})
            QVERIFY(!w->accessibleName().isEmpty());
        d.cmdDone->click();
        QVERIFY(d.isHidden());
    }

    void everyControlIsNamed()
    {
        EditorFixture e;
        e.open().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        const QList<QWidget *> controls{d.cboKind, d.chkMatchCase, d.chkOnce, d.chkStopHere, d.chkGag, d.chkQuiet, d.txtHighlight,
                                        d.txtHighlightBack, d.chkHighlightLine, d.chkSubstitute, d.txtSubstitute, d.txtSound, d.txtGroup, d.chkGroupOn,
                                        d.txtTest, d.lblTest};
        e.f.load().mnuTriggers_Click();
        frmAlias &a = frmAlias::Instance();
        const QList<QWidget *> aliasControls{a.cboKind, a.chkMatchCase, a.txtGroup, a.chkGroupOn, a.txtTest, a.lblTest};
        for (QWidget *w : controls + aliasControls) {
            const QString name = w->accessibleName().isEmpty() ? w->property("text").toString() : w->accessibleName();
            QVERIFY2(!name.isEmpty(), w->metaObject()->className());
        }
    }
};
TW_REGISTER_TEST(PatternEditorTest)
#include "PatternEditorTest.moc"
