/*
 * Drives the alias editor through its own buttons and boxes, then compares the entries stored in
 * macro set 0, what the window shows and, in the connected tests, the bytes that reach the
 * loopback MUD. Entries are written as short strings: aliases() turns them into AliasEntry values
 * and rows() turns the stored ones back for comparison. Tests that start from given aliases store
 * them before the editor is opened. A set without aliases still holds one empty, disabled entry,
 * which appears here as "!=".
 */
#include "EditorFixture.h"
#include "TestRunner.h"

#include "automation/frmAlias.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {
// "alias=replace", a leading "!" for a disabled one.
QList<AliasEntry> aliases(const QStringList &rows)
{
    QList<AliasEntry> out;
    for (QString s : rows) {
        const bool disabled = s.startsWith(u'!');
        if (disabled)
            s.remove(0, 1);
        // The split is at the first '=', so a replacement may hold further ones: "!kk=kill;kick"
        // becomes alias "kk", replacement "kill;kick", disabled.
        out << AliasEntry{s.section(u'=', 0, 0), s.section(u'=', 1), !disabled};
    }
    // An empty set is one default entry rather than an empty list, the same shape the editor
    // leaves after the last delete.
    return out.isEmpty() ? QList<AliasEntry>{AliasEntry{}} : out;
}

// Reverses aliases(), so expected values can be written in the same notation. A default entry
// comes out as "!=".
QStringList rows(const QList<AliasEntry> &list)
{
    QStringList out;
    for (const AliasEntry &e : list)
        out << (e.IsEnabled ? QString() : QStringLiteral("!")) + e.Alias + u'=' + e.Replace;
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
void run(frmAlias &d, const QStringList &steps)
{
    // EditorFixture::run() has already split a "type" step at its first '='. setText() replaces
    // the old content of a box, so "type =x" empties the alias.
    EditorFixture::run(d, d.lstAlias, steps, [&d](const QString &text, const QString &action) {
        d.txtAlias->setText(text);
        d.txtAction->setText(action);
    });
}
}

class AliasEditorTest : public QObject {
    Q_OBJECT

private slots:
    void openAndCloseThroughTheMenu()
    {
        EditorFixture e;
        App().MacroSets[0].Aliases = aliases({"gt=tell group", "!kk=kill;kick"});
        frmMain &m = e.open();
        // Triggers the menu action itself; the other tests call mnuAlias_Click() directly.
        m.mnuAlias->trigger();
        frmAlias &d = frmAlias::Instance();
        QVERIFY(d.isVisible());
        QCOMPARE(d.windowTitle(), QStringLiteral("Alias"));
        QVERIFY(EditorFixture::frameDisabled(m));
        QCOMPARE(lines(d.lstAlias), (QStringList{"gt", "kk"}));
        QCOMPARE(d.lstAlias->currentRow(), 0);
        QCOMPARE(d.txtAlias->text(), QStringLiteral("gt"));
        QCOMPARE(d.txtAction->text(), QStringLiteral("tell group"));
        QVERIFY(!d.chkDisable->isChecked());
        QCOMPARE(d.chkDisable->text(), QStringLiteral("Disable this Alias"));
        // With no edit under way Done closes the window. During an edit it stores the entry and
        // leaves the window open, as editAndDone() checks.
        d.cmdDone->click();
        QVERIFY(d.isHidden());
        QVERIFY(EditorFixture::frameEnabled(m));
    }

    void addIsUsedForTheNextLine()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        e.f.load().mnuAlias_Click();
        frmAlias &d = frmAlias::Instance();
        run(d, {"new", "type gt=tell group", "add"});
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"gt=tell group"}));
        QCOMPARE(lines(d.lstAlias), (QStringList{"gt"}));
        QCOMPARE(d.lstAlias->currentRow(), 0);
        // After an add the boxes are empty although the new line is the current one, so the boxes
        // do not mirror the selection at this point.
        QVERIFY(d.txtAlias->text().isEmpty() && d.txtAction->text().isEmpty());
        // The check box is usable at once and acts on the added alias.
        QVERIFY(d.chkDisable->isEnabled());
        QVERIFY(!d.chkDisable->isChecked());
        EditorFixture::type(QStringLiteral("gt hello"));
        QCOMPARE(e.received(), QByteArray("tell group hello\r"));

        run(d, {"new", "type kk=kill;kick", "add"});
        QCOMPARE(lines(d.lstAlias), (QStringList{"gt", "kk"}));
        EditorFixture::type(QStringLiteral("kk orc"));
        // The replacement is put in first and the line is split at ';' afterwards: "kk orc"
        // becomes "kill;kick orc", so only the last command gets " orc".
        QCOMPARE(e.received(), QByteArray("kill\rkick orc\r"));

        d.chkDisable->click();
        // The check box changes the stored entry at once, with no Edit or Done step. The last
        // added alias is the current one, so it is kk that goes off, and the next line leaves as
        // typed.
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"gt=tell group", "!kk=kill;kick"}));
        EditorFixture::type(QStringLiteral("kk orc"));
        QCOMPARE(e.received(), QByteArray("kk orc\r"));
    }

    void addWithoutAliasIsRefused()
    {
        EditorFixture e;
        e.open().mnuAlias_Click();
        frmAlias &d = frmAlias::Instance();
        run(d, {"new", "type =something", "add"});
        QCOMPARE(e.f.app.messages, QStringList{"There is no alias"});
        // A refused add keeps what was typed and stores nothing: the set still has just its empty
        // entry.
        QCOMPARE(d.txtAction->text(), QStringLiteral("something"));
        QCOMPARE(d.lstAlias->count(), 0);
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"!="}));
        // An empty action is allowed: the alias then removes its own text.
        run(d, {"type xx=", "add"});
        // Still the single message from the refused add, so this one went through. It needed no
        // second "new" step, and it filled the empty entry instead of adding one behind it.
        QCOMPARE(e.f.app.messages.size(), 1);
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"xx="}));
    }

    // The boxes are one line each: a pasted line break becomes a space.
    void pastedLineBreaksBecomeSpaces()
    {
        EditorFixture e;
        e.open().mnuAlias_Click();
        frmAlias &d = frmAlias::Instance();
        run(d, {"new"});
        d.txtAlias->insert(QStringLiteral("g\nt"));
        d.txtAction->insert(QStringLiteral("tell\r\ngroup\r"));
        QCOMPARE(d.txtAlias->text(), QStringLiteral("g t"));
        run(d, {"add"});
        // "\r\n" counts as one break and gives one space; the lone "\r" at the end gives the
        // trailing space.
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"g t=tell group "}));
        run(d, {"select 0", "edit"});
        d.txtAlias->setText(QStringLiteral("g t"));
        // The same rule has to hold for text set as a whole during an edit, not just for inserted
        // text.
        d.txtAction->setText(QStringLiteral("a\nb"));
        run(d, {"done"});
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"g t=a b"}));
    }

    // A file whose only alias block is entry 1 leaves entry 0 empty, which hides the list; an added
    // alias goes there first.
    void addFillsTheFirstEmptyEntry()
    {
        EditorFixture e;
        App().MacroSets[0].Aliases = {AliasEntry{}, AliasEntry{QStringLiteral("gt"), QStringLiteral("tell group"), true}};
        frmMain &m = e.open();
        m.mnuAlias_Click();
        frmAlias &d = frmAlias::Instance();
        run(d, {"new", "type k=kill", "add"});
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"k=kill", "gt=tell group"}));
        QCOMPARE(lines(d.lstAlias), (QStringList{"k", "gt"}));  // the alias the empty entry hid shows at once
        QCOMPARE(d.lstAlias->currentRow(), 0);
        d.close();
        m.mnuAlias_Click();
        QCOMPARE(lines(d.lstAlias), (QStringList{"k", "gt"}));
    }

    void checkBoxFollowsTheSelection()
    {
        EditorFixture e;
        App().MacroSets[0].Aliases = aliases({"a=1", "!b=2", "c=3"});
        e.open().mnuAlias_Click();
        frmAlias &d = frmAlias::Instance();
        QVERIFY(!d.chkDisable->isChecked());
        run(d, {"select 1"});
        // Checked means disabled, and row 1 is "!b=2".
        QVERIFY(d.chkDisable->isChecked());
        QCOMPARE(d.txtAlias->text(), QStringLiteral("b"));
        run(d, {"new"});
        // A new alias starts out enabled, whatever the selected one is. Cancel then brings back
        // the state of the selected entry, b.
        QVERIFY(!d.chkDisable->isChecked());
        run(d, {"cancel"});
        QVERIFY(d.chkDisable->isChecked());
        d.chkDisable->click();
        run(d, {"select 2"});
        QVERIFY(!d.chkDisable->isChecked());
        d.chkDisable->click();
        // Each click acted on the row selected at that moment: the first enabled b, the second
        // disabled c.
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"a=1", "b=2", "!c=3"}));
    }

    void editAndDone()
    {
        EditorFixture e;
        QVERIFY(e.connect());
        App().MacroSets[0].Aliases = aliases({"g=get", "!gt=tell group"});
        e.f.load().mnuAlias_Click();
        frmAlias &d = frmAlias::Instance();
        run(d, {"select 1", "edit", "type tg=tell guild", "done"});
        // Done replaces both texts but keeps the disabled state, so "!gt" turns into "!tg".
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"g=get", "!tg=tell guild"}));
        QCOMPARE(lines(d.lstAlias), (QStringList{"g", "tg"}));
        QVERIFY(d.isVisible());
        // Edit keeps the list usable: another line loads its entry, and Done stores into it.
        run(d, {"edit", "select 0", "type gx=get all", "done"});
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"gx=get all", "!tg=tell guild"}));
        EditorFixture::type(QStringLiteral("gx sword"));
        QCOMPARE(e.received(), QByteArray("get all sword\r"));
        // An emptied alias is refused and nothing is stored.
        run(d, {"edit", "type =x", "done"});
        QCOMPARE(e.f.app.messages, QStringList{"There is no alias"});
        // Mode 2 is the open edit. The refusal does not end it, and Cancel is what brings the
        // stored "gx" back into the box.
        QCOMPARE(int(d.EditorMode), 2);
        run(d, {"cancel"});
        QCOMPARE(d.txtAlias->text(), QStringLiteral("gx"));
        QCOMPARE(rows(App().MacroSets[0].Aliases), (QStringList{"gx=get all", "!tg=tell guild"}));
    }

    void deleting_data()
    {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("shown");
        QTest::newRow("middle of three") << QStringList{"a=1", "b=2", "!c=3"} << 1 << QStringList{"a=1", "!c=3"} << "a";
        QTest::newRow("first of three") << QStringList{"a=1", "!b=2", "c=3"} << 0 << QStringList{"!b=2", "c=3"} << "b";
        QTest::newRow("last of three") << QStringList{"!a=1", "b=2", "c=3"} << 2 << QStringList{"!a=1", "b=2"} << "a";
        // Deleting the last alias leaves the empty entry behind, never an empty list.
        QTest::newRow("the only") << QStringList{"a=1"} << 0 << QStringList{"!="} << "";
    }
    void deleting()
    {
        QFETCH(QStringList, set);
        QFETCH(int, line);
        QFETCH(QStringList, left);
        QFETCH(QString, shown);
        EditorFixture e;
        QVERIFY(e.connect());
        App().MacroSets[0].Aliases = aliases(set);
        e.f.load().mnuAlias_Click();
        frmAlias &d = frmAlias::Instance();
        run(d, {"select " + QString::number(line), "delete"});
        QCOMPARE(rows(App().MacroSets[0].Aliases), left);
        // The expected list lines come from "left". The empty entry is skipped because it has no
        // line in the list.
        QStringList names;
        for (const QString &r : left)
            if (r != QLatin1String("!="))
                names << r.section(u'=', 0, 0).remove(u'!');
        QCOMPARE(lines(d.lstAlias), names);
        QCOMPARE(d.txtAlias->text(), shown);
        QCOMPARE(d.chkDisable->isEnabled(), !shown.isEmpty());
        // "!=" starts with '!' as well, so the test for a shown alias is needed: with nothing left
        // the box is unchecked as well as unusable.
        QCOMPARE(d.chkDisable->isChecked(), left.first().startsWith(u'!') && !shown.isEmpty());
        // The deleted alias no longer expands.
        const QString deleted = set[line].section(u'=', 0, 0).remove(u'!');
        // None of the remaining aliases starts this line, so it must arrive unchanged: after "b"
        // is deleted, "b x" is sent as "b x".
        EditorFixture::type(deleted + QStringLiteral(" x"));
        QCOMPARE(e.received(), (deleted + QStringLiteral(" x\r")).toLatin1());
    }
};

TW_REGISTER_TEST(AliasEditorTest)
#include "AliasEditorTest.moc"
