#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "config/MRegistry.h"
#include "term/DisplayText.h"
#include "term/FindBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace {
// Keys as the user presses them: to whatever holds the keyboard.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), mods);
}

// The text highlighted as the match in a view, or empty.
QString highlighted(QTextEdit *view)
{
    const auto sel = view->extraSelections();
    return sel.size() == 1 ? sel[0].cursor.selectedText() : QString();
}

// A scroll-back of many screens, with goblins in three lines.
qint64 fill()
{
    qint64 second = -1;
    for (int i = 0; i < 3000; ++i) {
        QString line = QStringLiteral("line %1 the wind blows\r\n").arg(i);
        if (i == 100)
            line = QStringLiteral("a goblin waves\r\n");
        if (i == 2000) {
            second = frmOutput::Instance().Model().End() + 2;
            line = QStringLiteral("a Goblin smiles\r\n");
        }
        if (i == 2990)
            line = QStringLiteral("a gobbler sings\r\n");
        Output::PenOf(Sessions::Current()).Colour = i % 2 ? RGB(255, 0, 0) : RGB(0, 255, 0);
        Output::DisplayText(line);
    }
    frmOutput::Instance().FlushView();
    return second;
}
}

class FindBarTest : public QObject {
    Q_OBJECT
private slots:
    // Ctrl+F from the input line, Enter and F3 upwards, Shift+F3 back down, round past either end,
    // "No match", Escape.
    void findsThroughTheKeys()
    {
        MainFixture f;
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("OutputLimit"),
                               QStringLiteral("200000"));
        f.open();
        const qint64 second = fill();
        frmOutput &out = frmOutput::Instance();
        frmInput::Instance().FocusInput();
        QTRY_COMPARE(QApplication::focusWidget(), frmInput::Instance().cboInput);

        press(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(out.findBar->isVisible());
        QCOMPARE(QApplication::focusWidget(), out.findBar->txtFind);
        QVERIFY(out.findBar->geometry().top() >= out.rtfOutPut->geometry().bottom());
        // Readable on the black output window.
        const QPalette bar = out.findBar->lblResult->palette();
        QVERIFY(bar.color(QPalette::WindowText) != out.findBar->palette().color(QPalette::Window));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("GOBLIN"));
        QVERIFY(!App().ScrolledBack);

        press(Qt::Key_Return);
        QVERIFY(App().ScrolledBack);
        QVERIFY(out.rtfScroll->isVisible());
        QCOMPARE(highlighted(out.rtfScroll), QStringLiteral("Goblin"));
        QCOMPARE(out.rtfScroll->textCursor().block().text(), QStringLiteral("a Goblin smiles"));
        QCOMPARE(out.vslRTF->value(), int(second - out.Model().Start()));
        QVERIFY(out.findBar->lblResult->text().isEmpty());

        press(Qt::Key_F3);
        QCOMPARE(highlighted(out.rtfScroll), QStringLiteral("goblin"));
        QCOMPARE(out.rtfScroll->textCursor().block().text(), QStringLiteral("a goblin waves"));
        // The match is on screen.
        const QRect caret = out.rtfScroll->cursorRect();
        QVERIFY(out.rtfScroll->viewport()->rect().contains(caret));

        // Past the oldest match the search goes round from the newest text, and says so.
        const QString wrappedUp = QStringLiteral("Passed the top, went on from the bottom");
        const QString wrappedDown = QStringLiteral("Passed the bottom, went on from the top");
        press(Qt::Key_F3);
        QCOMPARE(out.findBar->lblResult->text(), wrappedUp);
        QCOMPARE(highlighted(out.rtfScroll), QStringLiteral("Goblin"));
        QCOMPARE(out.rtfScroll->textCursor().block().text(), QStringLiteral("a Goblin smiles"));

        // Downwards the same: "gobbler" is no goblin, so round to the oldest one.
        press(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(out.findBar->lblResult->text(), wrappedDown);
        QCOMPARE(highlighted(out.rtfScroll), QStringLiteral("goblin"));
        press(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(highlighted(out.rtfScroll), QStringLiteral("Goblin"));
        QVERIFY(out.findBar->lblResult->text().isEmpty());

        // A new search starts where the user reads: as an expression, nothing above the Goblin
        // matches, so it goes round to the gobbler below it.
        out.findBar->chkRegex->click();
        QTest::keyClick(out.findBar->txtFind, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(out.findBar->txtFind, QStringLiteral("gob\\w+ s"));
        press(Qt::Key_Return);
        QCOMPARE(out.findBar->lblResult->text(), wrappedUp);
        QCOMPARE(highlighted(out.rtfScroll), QStringLiteral("gobbler s"));

        // What is nowhere is "No match", either way, and the last match stays marked.
        QTest::keyClick(out.findBar->txtFind, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(out.findBar->txtFind, QStringLiteral("dragon"));
        press(Qt::Key_Return);
        QCOMPARE(out.findBar->lblResult->text(), QStringLiteral("No match"));
        press(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(out.findBar->lblResult->text(), QStringLiteral("No match"));
        QCOMPARE(highlighted(out.rtfScroll), QStringLiteral("gobbler s"));

        press(Qt::Key_Escape);
        QVERIFY(!out.findBar->isVisible());
        QCOMPARE(QApplication::focusWidget(), frmInput::Instance().cboInput);
        QVERIFY(out.rtfScroll->extraSelections().isEmpty());
        QCOMPARE(out.rtfOutPut->geometry().bottom(), out.vslRTF->geometry().bottom());
    }

    // A scroll-back that fits on one screen opens no pane, for the scroll bar or for a match.
    void shortScrollBackOpensNoPane()
    {
        MainFixture f;
        f.open();
        frmOutput &out = frmOutput::Instance();
        Output::DisplayText(QStringLiteral("Welcome.\r\nA goblin waves.\r\n> "));
        out.FlushView();
        out.vslRTF->setValue(out.vslRTF->maximum() - 5);
        QVERIFY(!App().ScrolledBack);
        QVERIFY(!out.rtfScroll->isVisible());
        QCOMPARE(out.vslRTF->value(), out.vslRTF->maximum());

        out.OpenFind();
        QTest::keyClicks(out.findBar->txtFind, QStringLiteral("goblin"));
        QTest::keyClick(out.findBar->txtFind, Qt::Key_F3);
        QVERIFY(!out.rtfScroll->isVisible());
        QCOMPARE(highlighted(out.rtfOutPut), QStringLiteral("goblin"));

        // Once it no longer fits, the scroll bar opens the pane again.
        for (int i = 0; i < 400; ++i)
            Output::DisplayText(QStringLiteral("more text\r\n"));
        out.FlushView();
        out.vslRTF->setValue(out.vslRTF->maximum() - 5);
        QVERIFY(App().ScrolledBack);
        QVERIFY(out.rtfScroll->isVisible());
    }
};

TW_REGISTER_TEST(FindBarTest)
#include "FindBarTest.moc"
