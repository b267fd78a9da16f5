#include "../app/MainFixture.h"
#include "TestRunner.h"

#include "automation/Aliases.h"
#include "net/SendCommand.h"
#include "term/DisplayText.h"

#include "net/Connection.h"

#include <QLineEdit>
#include <QMdiSubWindow>

class InputLineTest : public QObject {
    Q_OBJECT

    static void enter(const QString &text)
    {
        frmInput &in = frmInput::Instance();
        in.SetText(text);
        QTest::keyClick(in.cboInput, Qt::Key_Return);
    }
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
        App().IsConnected = true;
        for (int i = 1; i <= 26; ++i)
            enter(QStringLiteral("command %1").arg(i));
        const QStringList h = history();
        QCOMPARE(h.size(), 25);
        QCOMPARE(h.first(), QStringLiteral("command 2"));
        QCOMPARE(h.last(), QStringLiteral("command 26"));
        QCOMPARE(frmInput::Instance().cboInput->currentIndex(), 24);
        QCOMPARE(frmInput::Instance().Text(), QString());
        QVERIFY(App().JustSent);
    }

    void emptyLineAddsNothing()
    {
        MainFixture f;
        f.open();
        App().IsConnected = true;
        enter(QStringLiteral("look"));
        enter(QStringLiteral("score"));
        enter(QString());
        QCOMPARE(history(), (QStringList{"look", "score"}));
        QCOMPARE(frmInput::Instance().cboInput->currentIndex(), 1);
        QCOMPARE(frmInput::Instance().Text(), QString());
        // Every Enter puts a line break into the output.
        QCOMPARE(MainFixture::viewText(), QStringLiteral("\n\n\n"));
    }

    void keepSentText()
    {
        MainFixture f;
        f.open();
        App().IsConnected = true;
        App().KeepSentText = true;
        enter(QStringLiteral("north"));
        QLineEdit *edit = frmInput::Instance().cboInput->lineEdit();
        QCOMPARE(edit->text(), QStringLiteral("north"));
        Output::DisplayText(QStringLiteral("You go north.\r\n"));
        QCOMPARE(edit->selectedText(), QStringLiteral("north"));
        QTest::keyClick(frmInput::Instance().cboInput, Qt::Key_S);
        QCOMPARE(edit->text(), QStringLiteral("s"));
        QVERIFY(!App().JustSent);
        Output::DisplayText(QStringLiteral("More.\r\n"));
        QCOMPARE(edit->selectedText(), QString());
        QCOMPARE(edit->cursorPosition(), 1);
    }

    void localEcho()
    {
        MainFixture f;
        f.open();
        App().IsConnected = true;
        App().LocalEcho = true;
        enter(QStringLiteral("look"));
        QCOMPARE(MainFixture::viewText(), QStringLiteral("\nlook\n"));
    }

    void echoOfAnExpandedAlias()
    {
        MainFixture f;
        App().MacroSets[0].Aliases = {AliasEntry{QStringLiteral("look"), QStringLiteral("look around"), true}};
        f.open();
        App().IsConnected = true;
        App().LocalEcho = true;
        enter(QStringLiteral("look"));
        QCOMPARE(MainFixture::viewText(), QStringLiteral("\nlook around\n"));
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
        App().JustSent = true;
        enter(QStringLiteral("look"));
        QCOMPARE(f.app.messages, QStringList{QStringLiteral("You need to connect to a mud first")});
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
        QTRY_COMPARE(got += mud.client->readAll(), QByteArray("look\r"));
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
        QTest::keyPress(edit, Qt::Key_Alt);
        QVERIFY(App().AltDown);
        QTest::keyRelease(edit, Qt::Key_Alt);
        QVERIFY(!App().AltDown);
        QTest::keyPress(edit, Qt::Key_Control);
        QVERIFY(App().CtrlDown);
        QTest::keyRelease(edit, Qt::Key_Control);
        QVERIFY(!App().CtrlDown);
    }

    void layout()
    {
        MainFixture f;
        frmMain &m = f.open();
        frmInput &in = frmInput::Instance();
        QCOMPARE(in.SubWindow()->geometry(), QRect(0, m.ScaleHeight() - in.HeightPx(), m.ScaleWidth(), in.HeightPx()));
        QCOMPARE(in.cboInput->x(), 0);
        QCOMPARE(in.cboInput->width(), in.width());
    }
};

TW_REGISTER_TEST(InputLineTest)
#include "InputLineTest.moc"
