/*
 * Plays scripted user steps on the alias and trigger editors and compares the state they end in.
 * open stores a list of entries in macro set 0, opens the wanted editor from the main window, and
 * wraps its widgets and its differing parts in an Editor, so that one test body serves both. The
 * rows hold the starting entries, the steps and the expected state; states has the fixture run the
 * steps, then asks the Editor which controls are enabled, which mode is on and which buttons show.
 */
#include "EditorFixture.h"
#include "TestRunner.h"

#include "automation/frmAlias.h"
#include "automation/frmTrigger.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// The controls of either editor under one set of names.
struct Editor {
    // The widgets belong to the dialog; an Editor only points at them and never deletes them.
    QListWidget *list;
    QWidget *text;
    // Kept as a plain QWidget because the two dialogs use different classes here, a one-line field
    // and a multi-line one. Text goes in through typeIn instead.
    QWidget *action;
    QWidget *check;  // the alias editor's only
    QPushButton *cmdAdd, *cmdNew, *cmdEdit, *cmdCancel, *cmdDelete, *cmdDone;
    // Puts a text and an action into the two fields, using the setter that fits the dialog's
    // widget classes.
    std::function<void(const QString &, const QString &)> typeIn;
    // Turns the dialog's own mode number into a word, as the two dialogs number their modes
    // differently.
    std::function<QString()> mode;

    QStringList enabled() const
    {
        // The order matters: the expected lists are compared as ordered lists and name the
        // controls in this same sequence.
        QList<std::pair<QString, QWidget *>> named{{"list", list}, {"text", text}, {"action", action}};
        // The pointer is null for the trigger editor, which has no such box.
        if (check)
            named.append({"check", check});
        named.append({{"add", cmdAdd}, {"new", cmdNew}, {"edit", cmdEdit}, {"cancel", cmdCancel}, {"delete", cmdDelete}, {"done", cmdDone}});
        return EditorFixture::enabled(named);
    }
    QStringList shown() const
    {
        // Only New and Cancel are asked, as their visibility is where the editors differ.
        // isVisible also needs the window itself to be open, so a closed dialog yields an empty
        // list.
        QStringList out;
        if (cmdNew->isVisible())
            out << "new";
        if (cmdCancel->isVisible())
            out << "cancel";
        return out;
    }
};

// Opens the editor through its menu item on a set of "text=action" entries.
Editor open(EditorFixture &e, const QString &which, const QStringList &set)
{
    if (which == "alias") {
        QList<AliasEntry> list;
        // Splits at the first "=" only: "gt=tell group" becomes "gt" and "tell group", and further
        // "=" signs would stay in the action.
        for (const QString &s : set)
            list << AliasEntry{s.section(u'=', 0, 0), s.section(u'=', 1), true};
        // A set without aliases is stored as one blank entry, not as an empty list; the trigger
        // branch below does the same.
        App().MacroSets[0].Aliases = list.isEmpty() ? QList<AliasEntry>{AliasEntry{}} : list;
        e.open().mnuAlias_Click();
        // Refers to the dialog itself, not to a copy, so the functions handed back below go on
        // working after this function has returned.
        frmAlias &d = frmAlias::Instance();
        // Here mode 1 is "new" and 2 is "edit"; the trigger editor has them the other way round. A
        // number outside the list gives an empty word, which fails the comparison.
        return {d.lstAlias, d.txtAlias, d.txtAction, d.chkDisable, d.cmdAdd, d.cmdNew, d.cmdEdit, d.cmdCancel,
                d.cmdDelete, d.cmdDone,
                [&d](const QString &t, const QString &a) { d.txtAlias->setText(t); d.txtAction->setText(a); },
                [&d] { return QStringList{"browse", "new", "edit"}.value(d.EditorMode); }};
    }
    QList<TriggerEntry> list;
    for (const QString &s : set)
        list << TriggerEntry{s.section(u'=', 0, 0), s.section(u'=', 1)};
    App().MacroSets[0].Triggers = list.isEmpty() ? QList<TriggerEntry>{TriggerEntry{}} : list;
    e.open().mnuTriggers_Click();
    frmTrigger &d = frmTrigger::Instance();
    // The null pointer stands for the missing check box. Note the mode order: 1 is "edit" and 2 is
    // "new".
    return {d.lstTrigger, d.txtTrigger, d.txtAction, nullptr, d.cmdAdd, d.cmdNew, d.cmdEdit, d.cmdCancel,
            d.cmdDelete, d.cmdDone,
            [&d](const QString &t, const QString &a) { d.txtTrigger->setText(t); d.txtAction->setPlainText(a); },
            [&d] { return QStringList{"browse", "edit", "new"}.value(d.EditorMode); }};
}
}

// The alias and the trigger editor are one list editor with rules of their own: which controls
// take input after each of the user's steps.
class ListEditorTest : public QObject {
    Q_OBJECT

private slots:
    // Steps are either button names or carry an argument, such as "type x=y" for the two fields
    // and "select 0" for a list row.
    void states_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("shown");
        const QStringList none, both{"new", "cancel"}, onlyNew{"new"}, onlyCancel{"cancel"};
        // Shared by both editors: with no entries there is nothing to edit or delete.
        const QStringList emptyList{"list", "new", "done"};

        // The alias editor keeps both buttons in sight; in edit the list stays usable.
        const QStringList aliases{"gt=tell group", "kk=kill"};
        const QStringList aBrowse{"list", "check", "new", "edit", "delete", "done"};
        const QStringList aNew{"text", "action", "add", "cancel"};
        const QStringList aEdit{"list", "text", "action", "check", "cancel", "done"};
        // The editor's name goes into the row name because both tables reuse names such as
        // "browse". Both buttons are expected in every alias row.
        auto alias = [&](const char *row, const QStringList &set, const QStringList &steps, const QStringList &enabled,
                         const char *mode) {
            QTest::addRow("alias: %s", row) << "alias" << set << steps << enabled << QString(mode) << both;
        };
        alias("browse", aliases, {}, aBrowse, "browse");
        alias("browse, none", none, {}, emptyList, "browse");
        alias("new", aliases, {"new"}, aNew, "new");
        alias("new, none", none, {"new"}, aNew, "new");
        alias("edit", aliases, {"edit"}, aEdit, "edit");
        alias("cancel new", aliases, {"new", "cancel"}, aBrowse, "browse");
        alias("cancel edit", aliases, {"edit", "cancel"}, aBrowse, "browse");
        // Done during an edit only ends the edit. The buttons must still be visible, so the window
        // has to stay open.
        alias("done in edit", aliases, {"edit", "type g=get", "done"}, aBrowse, "browse");
        alias("add", aliases, {"new", "type x=y", "add"}, aBrowse, "browse");
        alias("add to none", none, {"new", "type x=y", "add"}, aBrowse, "browse");
        // Nothing was typed, so Add is refused and the editor stays in new mode with the same
        // controls.
        alias("add refused", aliases, {"new", "add"}, aNew, "new");
        // "type =y" leaves the alias text empty, so Done does not leave edit mode.
        alias("done refused", aliases, {"edit", "type =y", "done"}, aEdit, "edit");
        alias("delete one", aliases, {"delete"}, aBrowse, "browse");
        // Removing the last entry must end in the same state as opening on an empty set.
        alias("delete the only", {"gt=tell"}, {"delete"}, emptyList, "browse");

        // The trigger editor shows Cancel in place of New; in new, delete and done stay as in browse.
        const QStringList triggers{"hungry=eat", "tired=sleep"};
        const QStringList tBrowse{"list", "new", "edit", "delete", "done"};
        const QStringList tNew{"text", "action", "add", "cancel", "delete", "done"};
        // Unlike the alias editor, the list is locked during an edit.
        const QStringList tEdit{"text", "action", "cancel", "done"};
        auto trigger = [&](const char *row, const QStringList &set, const QStringList &steps, const QStringList &enabled,
                           const char *mode) {
            // The visible button follows from the mode, so the rows need not state it: New in
            // browse, Cancel otherwise.
            QTest::addRow("trigger: %s", row) << "trigger" << set << steps << enabled << QString(mode)
                                              << (QString(mode) == "browse" ? onlyNew : onlyCancel);
        };
        trigger("browse", triggers, {}, tBrowse, "browse");
        trigger("browse, none", none, {}, emptyList, "browse");
        trigger("new", triggers, {"new"}, tNew, "new");
        // Delete is missing here, unlike in tNew, because there is no stored trigger to delete.
        trigger("new, none", none, {"new"}, {"text", "action", "add", "cancel", "done"}, "new");
        trigger("edit", triggers, {"edit"}, tEdit, "edit");
        trigger("cancel new", triggers, {"new", "cancel"}, tBrowse, "browse");
        trigger("cancel edit", triggers, {"edit", "cancel"}, tBrowse, "browse");
        trigger("done in edit", triggers, {"edit", "type a=b", "done"}, tBrowse, "browse");
        trigger("add", triggers, {"new", "type a=b", "add"}, tBrowse, "browse");
        // Nothing is selected after the first trigger went into an empty list: nothing to edit yet.
        trigger("add to none", none, {"new", "type a=b", "add"}, {"list", "new", "delete", "done"}, "browse");
        // Selecting the new entry is what makes Edit available.
        trigger("add to none, then select", none, {"new", "type a=b", "add", "select 0"}, tBrowse, "browse");
        trigger("add refused", triggers, {"new", "type =b", "add"}, tNew, "new");
        // An empty action is refused just like the empty trigger text in the row above.
        trigger("done refused", triggers, {"edit", "type a=", "done"}, tEdit, "edit");
        trigger("delete one", triggers, {"delete"}, tBrowse, "browse");
        trigger("delete the only", {"x=y"}, {"delete"}, emptyList, "browse");
    }
    void states()
    {
        QFETCH(QString, editor);
        QFETCH(QStringList, set);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, enabled);
        QFETCH(QString, mode);
        QFETCH(QStringList, shown);
        EditorFixture e;
        Editor d = open(e, editor, set);
        // typeIn is passed along so that the shared runner can fill the fields without knowing
        // which dialog is open.
        EditorFixture::run(d, d.list, steps, d.typeIn);
        QCOMPARE(d.enabled(), enabled);
        QCOMPARE(d.mode(), mode);
        QCOMPARE(d.shown(), shown);
        // This static flag has to agree with the mode: set while a new alias is being entered, and
        // cleared again by Cancel or a successful Add.
        if (editor == "alias")
            QCOMPARE(frmAlias::NewAliasPending, mode == "new");
    }
};

TW_REGISTER_TEST(ListEditorTest)
#include "ListEditorTest.moc"
