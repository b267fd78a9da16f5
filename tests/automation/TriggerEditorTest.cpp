/*
 * Works the trigger editor as a user would and checks three things after each action: the stored
 * triggers, what the dialog shows, and, where a connection is set up, what is sent when a line
 * arrives. Triggers are written as "trigger=action" rows, which triggers() turns into entries and
 * rows() turns back. Clicks and typing are short step texts handed to run(). Most tests fill the
 * set first and then open the dialog, as it shows the set it finds on opening.
 */
#include "EditorFixture.h"
#include "TestRunner.h"

#include "automation/frmTrigger.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// "trigger=action"; "\n" in the action stands for CR LF.
QList<TriggerEntry> triggers(const QStringList &rows)
{
    // The row is split at its first "=", so an action may contain that sign but a trigger text may
    // not.
    QList<TriggerEntry> out;
    for (const QString &s : rows)
        out << TriggerEntry{s.section(u'=', 0, 0), s.section(u'=', 1).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))};
    // A set without triggers is given one empty entry instead of an empty list; rows() shows such
    // an entry as "=".
    return out.isEmpty() ? QList<TriggerEntry>{TriggerEntry{}} : out;
}

QStringList rows(const QList<TriggerEntry> &list)
{
    QStringList out;
    for (const TriggerEntry &e : list)
        out << e.Trigger + u'=' + QString(e.React).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

QStringList lines(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// The editor's steps (see EditorFixture::run).
void run(frmTrigger &d, const QStringList &steps)
{
    // The shared step runner does not know this dialog's boxes. For a "type" step it hands both
    // texts to this callback, which replaces what the boxes held.
    EditorFixture::run(d, d.lstTrigger, steps, [&d](const QString &text, const QString &action) {
        d.txtTrigger->setText(text);
        d.txtAction->setPlainText(action);
    });
}
}

// The tests compare EditorMode as a number: 0 is browsing, 1 is editing an entry and 2 is entering
// a new one.
class TriggerEditorTest : public QObject {
    Q_OBJECT

private slots:
    void openAndCloseThroughTheMenu()
    {
        EditorFixture e;
        App().MacroSets[0].Triggers = triggers({"hungry=eat bread", "tired=sleep\nwake"});
        frmMain &m = e.open();
        m.mnuTriggers->trigger();
        frmTrigger &d = frmTrigger::Instance();
        QVERIFY(d.isVisible());
        QCOMPARE(d.windowTitle(), QStringLiteral("Triggers"));
        QVERIFY(EditorFixture::frameDisabled(m));
        QCOMPARE(lines(d.lstTrigger), (QStringList{"hungry", "tired"}));
        QCOMPARE(d.txtTrigger->text(), QStringLiteral("hungry"));
        QCOMPARE(d.txtAction->toPlainText(), QStringLiteral("eat bread"));
        run(d, {"select 1"});
        // The stored CR LF appears as a plain "\n", the line break that toPlainText() gives.
        QCOMPARE(d.txtAction->toPlainText(), QStringLiteral("sleep\nwake"));
        QVERIFY(d.cmdNew->isVisible() && d.cmdCancel->isHidden());
        d.cmdDone->click();
        QVERIFY(d.isHidden());
        QVERIFY(EditorFixture::frameEnabled(m));
    }

    void doneInNewDiscardsAndCloses()
    {
        EditorFixture e;
        App().MacroSets[0].Triggers = triggers({"hungry=eat"});
        frmMain &m = e.open();
        m.mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        // "Done" while entering a new trigger throws the typed text away; while editing it stores
        // the text, as editAndDone() checks.
        run(d, {"new", "type tired=sleep", "done"});
        QVERIFY(d.isHidden());
        QVERIFY(EditorFixture::frameEnabled(m));
        QCOMPARE(rows(App().MacroSets[0].Triggers), QStringList{"hungry=eat"});
        // Opened again, it is back in browse on the first line.
        m.mnuTriggers_Click();
        QCOMPARE(int(d.EditorMode), 0);
        QCOMPARE(d.txtTrigger->text(), QStringLiteral("hungry"));
        QVERIFY(d.cmdNew->isVisible() && d.cmdCancel->isHidden());
    }

    void addRefusals_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        // The trigger is checked before the action, so two empty boxes give one message, not two.
        QTest::newRow("both empty") << "" << "" << "No trigger entered";
        QTest::newRow("no trigger") << "" << "eat" << "No trigger entered";
        QTest::newRow("no action") << "hungry" << "" << "No action entered";
    }
    void addRefusals()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, action);
        QFETCH(QString, message);
        EditorFixture e;
        e.open().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        run(d, {"new"});
        d.txtTrigger->setText(trigger);
        d.txtAction->setPlainText(action);
        run(d, {"add"});
        QCOMPARE(e.f.app.messages, QStringList{message});
        // A refusal leaves the editor in the mode for new entries, and neither the list box nor
        // the set has gained a trigger.
        QCOMPARE(int(d.EditorMode), 2);
        QCOMPARE(d.lstTrigger->count(), 0);
        QCOMPARE(rows(App().MacroSets[0].Triggers), QStringList{"="});
    }

    void addFiresOnTheNextLine()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        App().MacroSets[0].Triggers = triggers({"hungry=eat bread"});
        e.f.load().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        // A "~" in an action is stored as "-", in the middle of a line as well as at its end. In
        // the macro set file a line starting with "~" ends the action.
        run(d, {"new", "type thirsty=get ~ from bag\ndrink ~", "add"});
        QCOMPARE(rows(App().MacroSets[0].Triggers), (QStringList{"hungry=eat bread", "thirsty=get - from bag\ndrink -"}));
        QCOMPARE(lines(d.lstTrigger), (QStringList{"hungry", "thirsty"}));
        // The selection is on the first row although the boxes still hold the new trigger, so row
        // and boxes do not match after an add.
        QCOMPARE(d.lstTrigger->currentRow(), 0);
        QCOMPARE(d.txtTrigger->text(), QStringLiteral("thirsty"));  // the boxes keep what was typed
        QVERIFY(e.receive(QStringLiteral("You are hungry and thirsty")));
        // The line contains both trigger texts, so both fire, in list order. Each action is sent
        // with a final CR, and the line break inside the second goes out as CR LF.
        QCOMPARE(e.received(), QByteArray("eat bread\rget - from bag\r\ndrink -\r"));
    }

    // The trigger box is one line: a pasted line break becomes a space. The action box holds lines,
    // stored CR LF separated whatever break the box gives, none of them starting with "~".
    void lineBreaks_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("row");
        QTest::newRow("trigger text") << "hungry\neat" << "eat" << "hungry eat=eat";
        // CR LF counts as one break and gives one space, and so does the lone CR at the end:
        // "a\r\nb\r" becomes "a b " with its trailing space.
        QTest::newRow("trigger text, CR LF") << "a\r\nb\r" << "x" << "a b =x";
        QTest::newRow("action breaks") << "t" << "north\rsouth\r\neast\nwest" << "t=north\nsouth\neast\nwest";
        QTest::newRow("action lines starting with ~") << "t" << "~north\n~~south" << "t=-north\n--south";
        // A line break alone is not an empty action, so it is accepted and stored.
        QTest::newRow("action of line breaks only") << "t" << "\n" << "t=\n";
    }
    void lineBreaks()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, action);
        QFETCH(QString, row);
        EditorFixture e;
        e.open().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        run(d, {"new"});
        d.txtTrigger->insert(trigger);
        d.txtAction->setPlainText(action);
        run(d, {"add"});
        QCOMPARE(rows(App().MacroSets[0].Triggers), QStringList{row});
        // "Done" in edit stores the same way.
        App().MacroSets[0].Triggers = triggers({"old=old"});
        // The set was replaced behind the dialog's back, so it is closed and opened again to show
        // the new entry before "edit" is clicked.
        d.close();
        e.f.load().mnuTriggers_Click();
        run(d, {"edit"});
        d.txtTrigger->setText(trigger);
        d.txtAction->setPlainText(action);
        run(d, {"done"});
        QCOMPARE(rows(App().MacroSets[0].Triggers), QStringList{row});
    }

    // A file whose only trigger block is entry 2 leaves entries 0 and 1 empty, and then no trigger
    // fires. An added trigger leaves no empty entry before it: every trigger fires, and no empty
    // entry sends a bare line end for every line.
    void addLeavesNoEmptyEntry()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        App().MacroSets[0].Triggers = {TriggerEntry{}, TriggerEntry{}, TriggerEntry{"thirsty", "drink"}};
        e.f.load().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        QVERIFY(e.receive(QStringLiteral("You are hungry and thirsty (1)")));
        QCOMPARE(e.received(), QByteArray());
        run(d, {"select 0", "new", "type hungry=eat", "add"});
        // The two empty entries are gone: "thirsty" has moved from index 2 to 0 and the new
        // trigger follows at 1, matching the rows of the list box.
        QCOMPARE(rows(App().MacroSets[0].Triggers), (QStringList{"thirsty=drink", "hungry=eat"}));
        QCOMPARE(lines(d.lstTrigger), (QStringList{"thirsty", "hungry"}));
        QCOMPARE(d.lstTrigger->currentRow(), 0);
        QVERIFY(e.receive(QStringLiteral("You are hungry and thirsty (2)")));
        QCOMPARE(e.received(), QByteArray("drink\reat\r"));
        // Then "Delete Trigger" still deletes the line it shows.
        run(d, {"select 1", "delete"});
        QCOMPARE(rows(App().MacroSets[0].Triggers), (QStringList{"thirsty=drink"}));
    }

    void editAndDone()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        App().MacroSets[0].Triggers = triggers({"hungry=eat bread", "tired=sleep"});
        e.f.load().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        run(d, {"select 1", "edit", "type weary=rest ~ now", "done"});
        QCOMPARE(rows(App().MacroSets[0].Triggers), (QStringList{"hungry=eat bread", "weary=rest - now"}));
        QCOMPARE(lines(d.lstTrigger), (QStringList{"hungry", "weary"}));
        QCOMPARE(d.txtAction->toPlainText(), QStringLiteral("rest - now"));
        QVERIFY(d.isVisible());
        // The edited entry is in use at once: its old text no longer fires, while the new one
        // does.
        QVERIFY(e.receive(QStringLiteral("You are tired")));
        QCOMPARE(e.received(), QByteArray());
        QVERIFY(e.receive(QStringLiteral("You are weary")));
        QCOMPARE(e.received(), QByteArray("rest - now\r"));

        // Emptied boxes are refused as "Add Trigger" refuses them; Cancel brings the entry back.
        run(d, {"edit", "type =x", "done"});
        // No new "edit" step is needed, because the refusal before this left the editor in edit
        // mode with the boxes open.
        run(d, {"type weary=", "done"});
        QCOMPARE(e.f.app.messages, (QStringList{"No trigger entered", "No action entered"}));
        QCOMPARE(int(d.EditorMode), 1);
        run(d, {"cancel"});
        QCOMPARE(d.txtTrigger->text(), QStringLiteral("weary"));
        QCOMPARE(d.txtAction->toPlainText(), QStringLiteral("rest - now"));
        QCOMPARE(rows(App().MacroSets[0].Triggers), (QStringList{"hungry=eat bread", "weary=rest - now"}));

        // What a cancelled "New Trigger" left in the boxes is not what "Edit Trigger" changes.
        run(d, {"new", "type zzz=yyy", "cancel", "edit"});
        QCOMPARE(d.txtTrigger->text(), QStringLiteral("weary"));
        // The boxes were filled again from the selected entry, so storing them unchanged leaves
        // the set as it was.
        run(d, {"done"});
        QCOMPARE(rows(App().MacroSets[0].Triggers), (QStringList{"hungry=eat bread", "weary=rest - now"}));
    }

    void deleting_data()
    {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QByteArray>("sent");
        const QStringList three{"hungry=eat", "thirsty=drink", "tired=sleep"};
        QTest::newRow("middle of three") << three << 1 << QStringList{"hungry=eat", "tired=sleep"} << QByteArray("eat\rsleep\r");
        QTest::newRow("first of three") << three << 0 << QStringList{"thirsty=drink", "tired=sleep"}
                                        << QByteArray("drink\rsleep\r");
        QTest::newRow("last of three") << three << 2 << QStringList{"hungry=eat", "thirsty=drink"} << QByteArray("eat\rdrink\r");
        // Deleting the last remaining trigger leaves one empty entry, not an empty list, and that
        // entry sends nothing.
        QTest::newRow("the only") << QStringList{"hungry=eat"} << 0 << QStringList{"="} << QByteArray();
    }
    void deleting()
    {
        QFETCH(QStringList, set);
        QFETCH(int, line);
        QFETCH(QStringList, left);
        QFETCH(QByteArray, sent);
        EditorFixture e;
        QVERIFY(e.connect());
        App().MacroSets[0].Triggers = triggers(set);
        e.f.load().mnuTriggers_Click();
        frmTrigger &d = frmTrigger::Instance();
        run(d, {"select " + QString::number(line), "delete"});
        QCOMPARE(rows(App().MacroSets[0].Triggers), left);
        QStringList names;
        // The "=" row stands for the empty entry, which has no line in the list box.
        for (const QString &r : left)
            if (r != QLatin1String("="))
                names << r.section(u'=', 0, 0);
        QCOMPARE(lines(d.lstTrigger), names);
        // After a delete the boxes show the first trigger left. With none left, value(0) gives an
        // empty string instead of reading past the end.
        QCOMPARE(d.txtTrigger->text(), names.value(0));
        QCOMPARE(d.cmdDelete->isEnabled(), !names.isEmpty());
        // This line contains the texts of all three triggers, so each one still in the set fires
        // and the deleted one is noticed by its missing action.
        QVERIFY(e.receive(QStringLiteral("You are hungry, thirsty and tired")));
        QCOMPARE(e.received(), sent);
    }
};

TW_REGISTER_TEST(TriggerEditorTest)
#include "TriggerEditorTest.moc"
