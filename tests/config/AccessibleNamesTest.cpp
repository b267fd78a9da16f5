/*
 * Walks the accessible tree of the main, set-up or scroll-back window and gathers the roles of all
 * objects that bear a given name. Each row gives a name and the exact roles expected, so a missing
 * control, an extra one or a wrong role fails. The window searched depends on the row: inSetup
 * picks the set-up window, and one name picks the scroll-back window.
 */
#include "../shell/MainFixture.h"
#include "TestRunner.h"

#include "config/frmSetup.h"
#include "term/frmScrollBack.h"

#include <QAccessible>
#include <QMenu>

// What a screen reader finds when it walks the windows' accessible trees from the top.
class AccessibleNamesTest : public QObject {
    Q_OBJECT

    // The roles of the objects named so under the root, searched the way a screen reader walks the tree.
    static void collect(QAccessibleInterface *iface, const QString &name, QList<QAccessible::Role> &roles, int depth = 0)
    {
        // Children may come back null, and the depth limit ends the walk if a tree should lead
        // back into itself.
        if (!iface || depth > 40)
            return;
        // The name must match in full. An object is noted before its children, so the combo box
        // comes ahead of its edit field in the expected list.
        if (iface->text(QAccessible::Name) == name)
            roles << iface->role();
        for (int i = 0; i < iface->childCount(); ++i)
            collect(iface->child(i), name, roles, depth + 1);
    }

private slots:
    void controlsAreNamed_data()
    {
        QTest::addColumn<bool>("inSetup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QAccessible::Role>>("roles");
        using R = QList<QAccessible::Role>;
        QTest::newRow("output") << false << "Game output" << R{QAccessible::EditableText};
        QTest::newRow("input line: the box and its edit field")
            << false << "Command" << R{QAccessible::ComboBox, QAccessible::EditableText};
        QTest::newRow("status panel 1") << false << "Connection status" << R{QAccessible::StaticText};
        QTest::newRow("status panel 2") << false << "Time connected" << R{QAccessible::StaticText};
        // The clock's panels read with their values.
        const QLocale locale;
        // The name holds today's date in the default locale's short format, so it is put together
        // when the rows are made.
        QTest::newRow("status panel 3") << false << "Date: " + locale.toString(QDate::currentDate(), QLocale::ShortFormat)
                                        << R{QAccessible::StaticText};
        // Each swatch carries its caption, beside the caption label itself.
        QTest::newRow("swatch Dark Blue") << true << "Dark Blue" << R{QAccessible::StaticText, QAccessible::StaticText};
        QTest::newRow("swatch Grey") << true << "Grey" << R{QAccessible::StaticText, QAccessible::StaticText};
        QTest::newRow("swatch Default") << true << "Default" << R{QAccessible::StaticText, QAccessible::StaticText};
        QTest::newRow("scroll-back length: its label and the box") << false << "Keep the last" << R{QAccessible::StaticText, QAccessible::SpinBox};
        QTest::newRow("find field") << false << "Find" << R{QAccessible::EditableText};
    }
    void controlsAreNamed()
    {
        QFETCH(bool, inSetup);
        QFETCH(QString, name);
        QFETCH(QList<QAccessible::Role>, roles);
        MainFixture f;
        frmMain &m = f.open();
        frmOutput::Instance();
        frmInput::Instance();
        QWidget *root = &m;
        // This control is in a window of its own, which must be opened through the menu before
        // there is a tree to search.
        if (name == QLatin1String("Keep the last")) {
            m.mnuScrollBack->trigger();
            root = frmScrollBack::Existing();
            QVERIFY(root);
        }
        if (inSetup) {
            m.mnuSetUp->trigger();
            root = frmSetup::Existing();
            QVERIFY(root);
        }
        QList<QAccessible::Role> found;
        collect(QAccessible::queryAccessibleInterface(root), name, found);
        QCOMPARE(found, roles);
        if (inSetup)  // each swatch says that it can be picked
            QVERIFY(frmSetup::Existing()->findChild<QLabel *>(QStringLiteral("picLBlue"))->accessibleDescription().contains(QLatin1String("picks")));
        // Only the scroll-back row opens this window; it is closed before the fixture goes out of
        // scope.
        if (frmScrollBack *box = frmScrollBack::Existing())
            box->close();
    }
};

TW_REGISTER_TEST(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
