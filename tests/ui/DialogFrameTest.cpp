#include "../shell/MainFixture.h"
#include "TestRunner.h"

#include "app/DialogFrame.h"
#include "app/WindowsOnTop.h"
#include "automation/frmAlias.h"
#include "automation/frmMacros.h"
#include "automation/frmTrigger.h"
#include "config/MRegistry.h"
#include "config/frmAddMud.h"
#include "config/frmConnect.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>

namespace {
// The toolbar strip is left out: while it is hidden it starts disabled.
bool frameEnabled(frmMain &m)
{
    return m.mnuFile->menuAction()->isEnabled() && m.Conf->menuAction()->isEnabled() &&
           frmInput::Instance().isEnabled() && frmOutput::Instance().isEnabled();
}
bool frameDisabled(frmMain &m)
{
    return !m.picTool->isEnabled() && !m.mnuFile->menuAction()->isEnabled() && !m.Conf->menuAction()->isEnabled() &&
           !frmInput::Instance().isEnabled() && !frmOutput::Instance().isEnabled();
}

// Each dialog as the user opens it, and the window that shows.
QWidget *openDialog(frmMain &m, const QString &which)
{
    if (which == "Macros") {
        m.mnuMacros->trigger();
        return frmMacros::Existing();
    }
    if (which == "Triggers") {
        m.mnuTriggers->trigger();
        return frmTrigger::Existing();
    }
    if (which == "Alias") {
        m.mnuAlias->trigger();
        return frmAlias::Existing();
    }
    if (which == "Add Mud") {
        m.cmdNew->click();
        return frmAddMud::Existing();
    }
    m.mnuADCmud->trigger();
    return frmConnect::Existing();
}
}

// The frame every dialog stands on: one window each, the dialog protocol around opening and closing.
class DialogFrameTest : public QObject {
    Q_OBJECT

private slots:
    void raiseWindowPutsTheWindowOnTop()
    {
        MainFixture f;
        frmMain &m = f.open();
        QWidget a(&m, Qt::Dialog), b(&m, Qt::Dialog);
        for (QWidget *w : {&a, &b}) {
            w->resize(200, 100);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
        b.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &b);
        const QRect before = a.geometry();
        WindowsOnTop::RaiseWindow(&a);
        QTRY_COMPARE(QApplication::activeWindow(), &a);
        QCOMPARE(a.geometry(), before);
        // A control stands for its window.
        auto *control = new QPushButton(&b);
        WindowsOnTop::RaiseWindow(control);
        QTRY_COMPARE(QApplication::activeWindow(), &b);
    }

    void protocol_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("toolbar");
        QTest::newRow("Macros") << "Macros" << true;
        QTest::newRow("Triggers") << "Triggers" << true;
        QTest::newRow("Alias") << "Alias" << true;
        QTest::newRow("Add Mud") << "Add Mud" << true;
        QTest::newRow("Muds") << "Muds" << false;
    }
    void protocol()
    {
        QFETCH(QString, which);
        QFETCH(bool, toolbar);
        MainFixture f;
        if (!toolbar)
            MRegistry::SaveSetting("TWClient", "Windows", "tbar", "1");
        frmMain &m = f.open();
        QVERIFY(frameEnabled(m));

        QWidget *d = openDialog(m, which);
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QCOMPARE(d->parentWidget(), &m);
        QTRY_COMPARE(QApplication::activeWindow(), d);  // raised to the top
        QVERIFY(frameDisabled(m));
        QVERIFY(!m.mnuMud->menuAction()->isEnabled());

        // Opened again while open: the same window, loaded once.
        QWidget *again = openDialog(m, which);
        QCOMPARE(again, d);
        QVERIFY(frameDisabled(m));

        // Moved by the user, it opens there next time.
        d->move(d->pos() + QPoint(17, 11));
        const QPoint moved = d->pos();
        d->close();
        QVERIFY(d->isHidden());
        QVERIFY(frameEnabled(m));
        QCOMPARE(m.mnuMud->menuAction()->isEnabled(), !toolbar);
        QCOMPARE(openDialog(m, which), d);
        QCOMPARE(d->pos(), moved);
        QVERIFY(frameDisabled(m));

        // The window goes with its owner; the next use builds a new one.
        delete d;
        QVERIFY(!frmMacros::Existing() && !frmTrigger::Existing() && !frmAlias::Existing() &&
                !frmAddMud::Existing() && !frmConnect::Existing());
    }

    void triggerEditorGivesTheInputLineTheFocus()
    {
        MainFixture f;
        frmMain &m = f.open();
        m.mnuTriggers->trigger();
        frmTrigger &d = frmTrigger::Instance();
        QTRY_COMPARE(QApplication::activeWindow(), &d);
        d.cmdDone->click();
        QTRY_COMPARE(QApplication::activeWindow(), &m);
        QTRY_VERIFY(frmInput::Instance().cboInput->hasFocus());
    }

    // The macro editor's menu item disables the frame after the editor shows; "Done" and the close
    // both give it back.
    void macroEditorOpenedByItsMenu()
    {
        MainFixture f;
        frmMain &m = f.open();
        frmMacros::Instance().Open();
        QVERIFY(frmMacros::Instance().isVisible());
        QVERIFY(frameEnabled(m));  // by itself it leaves the frame alone
        frmMacros::Instance().close();
        m.mnuMacros_Click();
        QVERIFY(frameDisabled(m));
        frmMacros::Instance().cmdDone->click();
        QVERIFY(frameEnabled(m));
        QVERIFY(frmMacros::Instance().isHidden());
    }

    // With the toolbar hidden the add dialog hands the turn back to the "Muds" dialog.
    void addDialogReturnsToTheMudsDialog()
    {
        MainFixture f;
        MRegistry::SaveSetting("TWClient", "Windows", "tbar", "1");
        frmMain &m = f.open();
        m.mnuADCmud->trigger();
        frmConnect &c = frmConnect::Instance();
        c.cmdNew->click();
        frmAddMud &a = frmAddMud::Instance();
        QTRY_COMPARE(QApplication::activeWindow(), &a);
        QVERIFY(c.isHidden());
        a.close();
        QVERIFY(c.isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), &c);
        QVERIFY(frameDisabled(m));
        c.close();
        QVERIFY(frameEnabled(m));
    }
};

TW_REGISTER_TEST(DialogFrameTest)
#include "DialogFrameTest.moc"
