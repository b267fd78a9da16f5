/*
 * Checks the output window from the text it is given to what the user sees and does there. Text
 * enters through GameText::Show or WriteDirect and is held in full by the model, up to the
 * trimming limit; the widget follows when FlushView runs or the event loop comes round, and may
 * hold just the newest lines. Tests therefore compare the model and the widget separately, through
 * heldText and showsTheEnd. Further tests cover the scroll bar with its pane of older text, focus
 * and keys, and the placement stored on closing. Settings, session and window are shared state, so
 * each test starts with a fixture of its own.
 */
#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "app/Twips.h"
#include "config/MRegistry.h"
#include "term/DisplayText.h"
#include "term/GameText.h"
#include "term/OutPutScroll.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

namespace {
// The letters run from a to z and start again, so text cut at the wrong place generally differs
// from what is expected. There is no line end in it: however long, it is one line.
QString filler(qsizetype n)
{
    QString s;
    s.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        s += QChar(char16_t(u'a' + i % 26));
    return s;
}
// What the view holds, all of it; the widget shows its end.
QString heldText()
{
    return frmOutput::Instance().Model().Text();
}
// The widget shows the end of what the view holds, from a line start, and at least a screenful.
bool showsTheEnd(const QString &held)
{
    // The widget may lag behind the model, so it is brought up to date before its text is read.
    frmOutput &out = frmOutput::Instance();
    out.FlushView();
    const QString shown = out.rtfOutPut->toPlainText();
    if (!held.endsWith(shown)) {
        qWarning("the widget does not show the end of the view");
        return false;
    }
    // The shown text is already known to be the end of the held text, so equal lengths mean that
    // they are the same. Leaving here also keeps before above 0 for the look at before - 1 below.
    if (shown.size() == held.size())
        return true;
    // From a line start, unless the line is longer than twice what the widget holds.
    const qsizetype before = held.size() - shown.size();
    // A start in the middle of a line is accepted only if no line end lies in the stretch just
    // before it, as long as the shown text itself. With 1000 characters held and 300 shown, before
    // is 700 and characters 400 to 699 are searched.
    if (held.at(before - 1) != u'\n' && QStringView(held).sliced(qMax<qsizetype>(0, before - shown.size()), qMin(before, shown.size())).contains(u'\n')) {
        qWarning("the widget's text does not start at a line start");
        return false;
    }
    if (out.rtfOutPut->document()->size().height() < out.rtfOutPut->viewport()->height()) {
        qWarning("the widget holds less than a screenful");
        return false;
    }
    return true;
}
// The default stands for a value that was never stored, which lets a test tell a missing entry
// from one that was saved.
QString setting(const char *key)
{
    return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Windows"), QString::fromLatin1(key),
                                 QStringLiteral("<none>"));
}
}

class OutputWindowTest : public QObject {
    Q_OBJECT
private slots:
    void removesCarriageReturns()
    {
        MainFixture f;
        f.open();
        // Carriage returns are dropped however many there are, and the line feed alone ends the
        // line: 3 + 1 + 3 + 1 + 5 gives the length of 13.
        GameText::Show(Sessions::Current(), QStringLiteral("one\r\ntwo\r\r\nthree"));
        QCOMPARE(MainFixture::viewText(), QStringLiteral("one\ntwo\nthree"));
        QCOMPARE(frmOutput::Instance().ViewLength(), 13);
    }

    void completedLinesLeaveTheLineBuffer()
    {
        MainFixture f;
        f.open();
        // A line without its end stays in the buffer, and the next text joins on to it. Once line
        // ends have come, just what follows the last of them remains.
        GameText::Show(Sessions::Current(), QStringLiteral("no line end"));
        QCOMPARE(Sessions::Current().LineBuffer, QStringLiteral("no line end"));
        GameText::Show(Sessions::Current(), QStringLiteral(" yet\r\nsecond\nthird\npartial"));
        QCOMPARE(Sessions::Current().LineBuffer, QStringLiteral("partial"));
    }

    void trimming_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("kept");
        // The limit is 15000, and it is the length before the new text that counts. 15001 is over
        // it and is cut to its last 8000 characters; 15000 is not, and grows to 15003.
        QTest::newRow("15001 is cut to 8000") << 15001 << 8000;
        QTest::newRow("15000 is left alone") << 15000 << 15000;
        QTest::newRow("20000 is cut to 8000") << 20000 << 8000;
    }
    void trimming()
    {
        QFETCH(int, before);
        QFETCH(int, kept);
        MainFixture f;
        f.open();
        const QString old = filler(before);
        GameText::Show(Sessions::Current(), old);
        // The first write is held whole, even at 20000, because the view was empty when it came.
        // The cut comes with the next write.
        QCOMPARE(heldText().size(), before);
        GameText::Show(Sessions::Current(), QStringLiteral("NEW"));
        const QString expected = old.right(kept) + QStringLiteral("NEW");
        QCOMPARE(heldText(), expected);
        QVERIFY(showsTheEnd(expected));
        QVERIFY(App().RedrawEnabled);
        // The scroll bar counts characters, so its maximum is what was kept plus the three of
        // "NEW".
        QCOMPARE(frmOutput::Instance().vslRTF->maximum(), kept + 3);
    }

    void runsKeepTheirColourAndFont()
    {
        MainFixture f;
        f.open();
        // Pen and font are changed between the two writes, while the widget is not flushed until
        // both are in. Each run must therefore carry the colour and font that held when it was
        // written.
        Output::PenOf(Sessions::Current()).Colour = RGB(255, 0, 0);
        GameText::Show(Sessions::Current(), QStringLiteral("red "));
        Output::PenOf(Sessions::Current()).Colour = RGB(0, 0, 255);
        App().OutputFontName = QStringLiteral("DejaVu Sans");
        App().OutputFontSize = QStringLiteral("14");
        GameText::Show(Sessions::Current(), QStringLiteral("blue"));
        frmOutput &out = frmOutput::Instance();
        out.FlushView();
        auto formatAt = [&](int pos) {
            // charFormat() reads the character before the position: 2 is the "e" of "red ", 6 is
            // the "l" of "blue".
            QTextCursor c(out.rtfOutPut->document());
            c.setPosition(pos);
            return c.charFormat();
        };
        QCOMPARE(formatAt(2).foreground().color(), QColor(255, 0, 0));
        // Courier where it is installed, else the system's fixed-width face.
        const QStringList first = formatAt(2).fontFamilies().toStringList();
        QCOMPARE(first.size(), 1);
        if (QFontDatabase::hasFamily(QStringLiteral("Courier")))
            QCOMPARE(first[0], QStringLiteral("Courier"));
        else
            QVERIFY2(QFontInfo(QFont(first[0])).fixedPitch(), qPrintable(first[0]));
        QCOMPARE(formatAt(2).fontPointSize(), 10.0);
        QCOMPARE(formatAt(6).foreground().color(), QColor(0, 0, 255));
        QCOMPARE(formatAt(6).fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Sans")});
        QCOMPARE(formatAt(6).fontPointSize(), 14.0);
    }

    void scrollSteps_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("small");
        QTest::addColumn<int>("large");
        // At 500 the steps are 10 and 100. Above that they are a fiftieth and a tenth of the
        // length, with halves going to the even number: 525 gives 10.5 and 52.5, so 10 and 52; 575
        // gives 11.5 and 57.5, so 12 and 58.
        QTest::newRow("500") << 500 << 10 << 100;
        QTest::newRow("501") << 501 << 10 << 50;
        QTest::newRow("525") << 525 << 10 << 52;
        QTest::newRow("575") << 575 << 12 << 58;
        QTest::newRow("5000") << 5000 << 100 << 500;
    }
    void scrollSteps()
    {
        QFETCH(int, length);
        QFETCH(int, small);
        QFETCH(int, large);
        MainFixture f;
        f.open();
        GameText::Show(Sessions::Current(), filler(length));
        frmOutput::Instance().FlushView();
        QScrollBar *bar = frmOutput::Instance().vslRTF;
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), length);
        // The bar stands at its end while the view follows new text, and that does not count as
        // scrolled back.
        QCOMPARE(bar->value(), length);
        QCOMPARE(bar->singleStep(), small);
        QCOMPARE(bar->pageStep(), large);
        QVERIFY(!App().ScrolledBack);
    }

    void scrollBackPane()
    {
        MainFixture f;
        f.open();
        frmOutput &out = frmOutput::Instance();
        for (int i = 0; i < 200; ++i)
            GameText::Show(Sessions::Current(), QStringLiteral("line %1\r\n").arg(i));
        // Kept for comparison: the pane must show this text both when it opens and after more has
        // arrived.
        const QString before = MainFixture::viewText();
        QVERIFY(out.rtfScroll->isHidden());
        const int viewHeight = out.rtfOutPut->height();
        QCOMPARE(viewHeight, out.height());

        // The user drags the scroll bar up: the pane shows the output as it was, above the live view.
        out.vslRTF->setValue(out.vslRTF->maximum() - 500);
        QVERIFY(App().ScrolledBack);
        QVERIFY(!out.rtfScroll->isHidden());
        QCOMPARE(out.rtfScroll->toPlainText(), before);
        // The pane's share ends in a divider, drawn in a colour of its own against the black views.
        QVERIFY(out.linDivider->isVisible());
        // Pane and divider together fill the upper three fifths, so a thicker divider has to come
        // out of the pane and not out of the live view.
        QCOMPARE(out.rtfScroll->geometry() | out.linDivider->geometry(), QRect(0, 0, out.rtfOutPut->width(), out.height() * 3 / 5));
        QCOMPARE(out.linDivider->y(), out.rtfScroll->geometry().bottom() + 1);
        QVERIFY(out.linDivider->height() >= 2);
        const QImage drawn = out.grab().toImage();
        // The middle of the divider is read from a picture of the window, so this also fails if
        // the divider is there but is covered or painted dark.
        QVERIFY(QColor(drawn.pixel(out.linDivider->geometry().center())).lightness() >= 96);
        QCOMPARE(out.rtfOutPut->y(), out.height() * 3 / 5);
        // The view gets the remainder and not two fifths worked out separately, so rounding leaves
        // no gap: a height of 333 gives 199 above and 134 below.
        QCOMPARE(out.rtfOutPut->height(), out.height() - out.height() * 3 / 5);
        QCOMPARE(out.vslRTF->geometry(), QRect(out.rtfOutPut->width(), 0, Twips::ToPixels(255), out.height()));
        // The bar's value is a character position, and the pane's caret is put at that character.
        // The text is short enough here for the pane to hold all of it, so the two numbers are
        // equal.
        QCOMPARE(out.rtfScroll->textCursor().position(), out.vslRTF->value());
        QTextCursor c(out.rtfScroll->document());
        c.setPosition(5);
        QCOMPARE(c.charFormat().foreground().color(), QColor(255, 255, 255));

        // New text goes on below; the pane and the user's position stay.
        const int position = out.vslRTF->value();
        // While the pane is open the bar measures the text in the pane, so its range must not grow
        // with what arrives below.
        const int maximum = out.vslRTF->maximum();
        GameText::Show(Sessions::Current(), QStringLiteral("fresh news\r\n"));
        out.FlushView();
        QVERIFY(MainFixture::viewText().endsWith(QStringLiteral("fresh news\n")));
        QCOMPARE(out.rtfScroll->toPlainText(), before);
        QCOMPARE(out.vslRTF->value(), position);
        QCOMPARE(out.vslRTF->maximum(), maximum);

        // Back at the bottom the pane goes and the view fills the window again.
        out.vslRTF->setValue(out.vslRTF->maximum());
        QVERIFY(!App().ScrolledBack);
        QVERIFY(out.rtfScroll->isHidden());
        QCOMPARE(out.rtfOutPut->geometry(), QRect(0, 0, out.width() - Twips::ToPixels(255), out.height()));
        QVERIFY(!out.linDivider->isVisible());
        // Following the end again, the next text moves the scroll bar.
        GameText::Show(Sessions::Current(), QStringLiteral("more"));
        out.FlushView();
        // This reads the length after the write, so it fails if the bar stays at the old end.
        QCOMPARE(out.vslRTF->value(), int(out.ViewLength()));
    }

    // The user scrolls back before the widget has caught up with the newest text: the scroll bar stays
    // where the user put it.
    void scrollBackBeforeTheViewCatchesUp()
    {
        MainFixture f;
        f.open();
        frmOutput &out = frmOutput::Instance();
        for (int i = 0; i < 200; ++i)
            GameText::Show(Sessions::Current(), QStringLiteral("line %1\r\n").arg(i));
        out.FlushView();
        // This text is in the model but not yet in the widget, and the bar's range does not count
        // it either. The pane opened by the next line must show it all the same.
        GameText::Show(Sessions::Current(), QStringLiteral("not drawn yet\r\n"));
        out.vslRTF->setValue(300);
        // The flush still owed from the last write would normally take the bar to the end. It has
        // to notice that the user has scrolled back in the meantime.
        out.FlushView();
        QCOMPARE(out.vslRTF->value(), 300);
        QVERIFY(App().ScrolledBack);
        QVERIFY(out.rtfScroll->toPlainText().endsWith(QStringLiteral("not drawn yet\n")));
    }

    // The wheel over the view or over the pane moves the program's scroll bar, which opens and closes
    // the pane as dragging it does.
    void wheelMovesTheScrollBar()
    {
        MainFixture f;
        f.open();
        frmOutput &out = frmOutput::Instance();
        for (int i = 0; i < 300; ++i)
            GameText::Show(Sessions::Current(), QStringLiteral("line %1\r\n").arg(i));
        out.FlushView();
        const int bottom = out.vslRTF->maximum();
        QCOMPARE(out.vslRTF->value(), bottom);
        // The event goes straight to the target with sendEvent, so its effect is complete when the
        // call returns. A delta of 120 is one notch, and a positive one turns up.
        auto wheel = [](QWidget *target, int delta) {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(target, &e);
        };
        wheel(out.rtfOutPut->viewport(), 120);
        QVERIFY(out.vslRTF->value() < bottom);
        QVERIFY(App().ScrolledBack);
        QVERIFY(!out.rtfScroll->isHidden());
        const int up = out.vslRTF->value();
        // The pane lies over the upper part now and takes the wheel itself, so it has to pass the
        // movement on to the same bar.
        wheel(out.rtfScroll->viewport(), 120);
        QVERIFY(out.vslRTF->value() < up);
        // The loop stops after 100 notches, so a pane that does not close makes the checks below
        // fail and does not hang the test.
        for (int i = 0; i < 100 && App().ScrolledBack; ++i)
            wheel(out.rtfScroll->viewport(), -120);
        QCOMPARE(out.vslRTF->value(), bottom);
        QVERIFY(!App().ScrolledBack);
        QVERIFY(out.rtfScroll->isHidden());
    }

    // The length at which the view is trimmed comes from the settings store, trimmed by the same rule:
    // past the limit, cut to the same share of it as 8000 of 15000.
    void outputLimitSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("kept");
        QTest::newRow("none stored") << QString() << 15000 << 8000;
        // The share kept is limit * 8000 / 15000: 100000 gives 53333.3, kept as 53333, and 1500
        // gives 800. Values that are no number, zero or negative fall back to 15000.
        QTest::newRow("100000") << QStringLiteral("100000") << 100000 << 53333;
        QTest::newRow("1500") << QStringLiteral("1500") << 1500 << 800;
        QTest::newRow("not a number") << QStringLiteral("lots") << 15000 << 8000;
        QTest::newRow("zero") << QStringLiteral("0") << 15000 << 8000;
        QTest::newRow("negative") << QStringLiteral("-20") << 15000 << 8000;
    }
    void outputLimitSetting()
    {
        QFETCH(QString, stored);
        QFETCH(int, limit);
        QFETCH(int, kept);
        MainFixture f;
        // A null text means that nothing is stored at all. The value is saved before f.open(), so
        // that it is in the store when the window comes up.
        if (!stored.isNull())
            MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("OutputLimit"), stored);
        f.open();
        frmOutput &out = frmOutput::Instance();
        QCOMPARE(out.OutputLimit(), limit);
        const QString full = filler(limit);
        GameText::Show(Sessions::Current(), full);
        GameText::Show(Sessions::Current(), QStringLiteral("A"));
        QCOMPARE(heldText(), full + QStringLiteral("A"));  // at the limit: left alone
        // The view now holds limit + 1 characters, one too many, so this write cuts it to the
        // share kept before it adds the "B".
        GameText::Show(Sessions::Current(), QStringLiteral("B"));
        const QString expected = (full + QStringLiteral("A")).right(kept) + QStringLiteral("B");
        QCOMPARE(heldText(), expected);
        QVERIFY(showsTheEnd(expected));
        QCOMPARE(out.vslRTF->maximum(), kept + 1);
    }

    // A long scroll-back: the pane shows the snapshot around the scroll bar's position wherever it is
    // moved, without laying out all of it.
    void longScrollBack()
    {
        MainFixture f;
        // The limit is raised above the 1.5 million characters written below, so nothing is
        // trimmed and a position in the view is also a position in the string all.
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("OutputLimit"),
                               QStringLiteral("2000000"));
        f.open();
        frmOutput &out = frmOutput::Instance();
        QString all;
        for (int i = 0; all.size() < 1500000; ++i) {
            const QString line = QStringLiteral("line %1 of the long scroll-back\r\n").arg(i);
            // Odd lines are red and even ones green, so the colour expected at a position follows
            // from the number of its line.
            Output::PenOf(Sessions::Current()).Colour = i % 2 ? RGB(255, 0, 0) : RGB(0, 255, 0);
            GameText::Show(Sessions::Current(), line);
            // The view drops carriage returns, so the copy takes off both end characters and adds
            // a bare line feed.
            all += QStringView(line).chopped(2);
            all += u'\n';
        }
        out.FlushView();
        QCOMPARE(heldText(), all);
        // The jumps go both ways and reach near either end, so the pane has to change the part it
        // holds in each direction.
        const int positions[] = {1000, 750000, 1499000, 20};
        for (const int position : positions) {
            out.vslRTF->setValue(position);
            QVERIFY(App().ScrolledBack);
            const QString pane = out.rtfScroll->toPlainText();
            QVERIFY2(pane.size() < 100000, qPrintable(QString::number(pane.size())));
            // The pane holds just a part of the snapshot, so its caret counts from the start of
            // that part while the bar's position counts from the start of everything. The 40
            // characters that follow each must agree.
            const int caret = out.rtfScroll->textCursor().position();
            QCOMPARE(pane.mid(caret, 40), all.mid(position, 40));
            // Its colours are the text's own.
            QTextCursor c(out.rtfScroll->document());
            c.setPosition(caret + 1);
            // The number of line ends before the position is the number of the line it is in,
            // counted from 0 as in the loop above.
            const int line = int(all.left(position).count(u'\n'));
            QCOMPARE(c.charFormat().foreground().color(), line % 2 ? QColor(255, 0, 0) : QColor(0, 255, 0));
            // New text does not change the snapshot.
            GameText::Show(Sessions::Current(), QStringLiteral("later\r\n"));
            out.FlushView();
            // The pane stays open from one position to the next, so the snapshot is never taken
            // anew and all still matches although "later" has been written several times.
            QCOMPARE(out.vslRTF->value(), position);
        }
    }

    void directMessagesBypassTriggersAndScrollBar()
    {
        MainFixture f;
        f.open();
        frmOutput &out = frmOutput::Instance();
        Output::PenOf(Sessions::Current()).Colour = RGB(0, 255, 0);
        GameText::Show(Sessions::Current(), QStringLiteral("partial"));
        out.FlushView();
        const int max = out.vslRTF->maximum();
        QCOMPARE(max, 7);
        // A direct message goes into the view without becoming part of the game's current line:
        // the unfinished "partial" stays in the buffer, the bar keeps its maximum of 7, and the
        // pen keeps its green.
        out.WriteDirect(QStringLiteral("\r\nConnection Closed\r\n"));
        out.FlushView();
        QCOMPARE(Sessions::Current().LineBuffer, QStringLiteral("partial"));
        QCOMPARE(out.vslRTF->maximum(), max);
        QCOMPARE(Output::PenOf(Sessions::Current()).Colour, RGB(0, 255, 0));
        QCOMPARE(MainFixture::viewText(), QStringLiteral("partial\nConnection Closed\n"));
        QTextCursor c(out.rtfOutPut->document());
        // "partial" and its line end take up 8 characters, so this reads the "o" of "Connection",
        // which is white in spite of the green pen.
        c.setPosition(10);
        QCOMPARE(c.charFormat().foreground().color(), QColor(255, 255, 255));
    }

    // Appends, trims and direct writes in any order and in any grouping of the widget's updates leave the
    // widget showing exactly the text of the appends, trimmed as each arrived.
    void widgetFollowsTheModel()
    {
        MainFixture f;
        f.open();
        frmOutput &out = frmOutput::Instance();
        // The fixed seed makes the sequence the same on each run, so a failure can be repeated.
        QRandomGenerator rng(42);
        QString expected;
        for (int i = 0; i < 3000; ++i) {
            // The upper bound is not included: a piece has up to 59 characters, and every 97th,
            // beginning with the first, up to 8999. The large ones push the text over the limit
            // quickly, so trims come often.
            const int n = int(rng.bounded(1, i % 97 == 0 ? 9000 : 60));
            QString piece = filler(n);
            if (rng.bounded(4) == 0)
                piece += u'\n';
            Output::PenOf(Sessions::Current()).Colour = RGB(int(rng.bounded(256)), 128, 64);
            // This is the view's own rule, done on a plain string: look at the length first, trim,
            // and then append.
            if (expected.size() > 15000)
                expected = expected.right(8000);
            expected += piece;
            GameText::Show(Sessions::Current(), piece);
            // One write in twenty is flushed on average, so the widget often has several appends
            // and trims to catch up with at once.
            if (rng.bounded(20) == 0)
                out.FlushView();
        }
        QCOMPARE(heldText(), expected);
        QVERIFY(showsTheEnd(expected));
        QCOMPARE(out.ViewLength(), expected.size());
        QCOMPARE(out.vslRTF->maximum(), int(expected.size()));
    }

    // One enormous append: the view's length counts all of it; the widget holds its newest lines,
    // from a line start, which is all the view at its end can show, and no more than a few screens.
    void enormousAppend()
    {
        MainFixture f;
        f.open();
        frmOutput &out = frmOutput::Instance();
        QString flood;
        for (int i = 0; flood.size() < 200000; ++i)
            flood += QStringLiteral("line %1 of the flood\n").arg(i);
        // The last line has no end, so the widget must also show text that is not yet a complete
        // line.
        flood += QStringLiteral("tail");
        GameText::Show(Sessions::Current(), flood);
        out.FlushView();
        QCOMPARE(out.ViewLength(), flood.size());
        QCOMPARE(out.vslRTF->maximum(), int(flood.size()));
        QVERIFY(showsTheEnd(flood));
        // The model holds over 200000 characters; this bound makes sure that they were not all
        // laid out in the widget.
        QVERIFY(out.rtfOutPut->toPlainText().size() < 70000);
        // The next append trims the view as always.
        GameText::Show(Sessions::Current(), QStringLiteral("!"));
        QCOMPARE(heldText(), flood.right(8000) + QStringLiteral("!"));
        QVERIFY(showsTheEnd(heldText()));
    }

    // After a flood into a small window, enlarging it fills the larger view without waiting for more text.
    void enlargedViewFillsWithoutNewText()
    {
        MainFixture f;
        frmMain &m = f.open();
        // In a small window the widget needs few lines to fill its view, so after the flush it may
        // hold far less than the larger window will need.
        m.resize(400, 300);
        QString flood;
        for (int i = 0; i < 3000; ++i)
            flood += QStringLiteral("line %1 of a flood that fills the window with words and more words\n").arg(i);
        GameText::Show(Sessions::Current(), flood);
        frmOutput &out = frmOutput::Instance();
        out.FlushView();
        m.resize(1800, 1300);
        // This waits until the resize has reached the view. Otherwise the next check could pass
        // against the old, small height.
        QTRY_VERIFY(out.rtfOutPut->viewport()->height() > 600);
        QTRY_VERIFY(out.rtfOutPut->document()->size().height() >= out.rtfOutPut->viewport()->height());
        // The lines added to fill the window must be older ones, put in front, with the newest
        // text still at the end.
        QVERIFY(flood.endsWith(out.rtfOutPut->toPlainText()));
    }

    void viewUpdatesWithoutBeingAsked()
    {
        MainFixture f;
        f.open();
        GameText::Show(Sessions::Current(), QStringLiteral("later"));
        // FlushView is not called here; the wait runs the event loop, in which the view has to
        // bring itself up to date.
        QTRY_COMPARE(frmOutput::Instance().rtfOutPut->toPlainText(), QStringLiteral("later"));
        QCOMPARE(frmOutput::Instance().vslRTF->maximum(), 5);
        QCOMPARE(frmOutput::Instance().vslRTF->value(), 5);
    }

    void inputLineSelection_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("justSent");
        QTest::addColumn<bool>("selected");
        // The text is selected when it is kept and was just sent, ready to be typed over. In the
        // other rows the caret goes to the end and nothing is selected.
        QTest::newRow("kept and just sent") << true << true << true;
        QTest::newRow("kept, typed since") << true << false << false;
        QTest::newRow("not kept") << false << true << false;
    }
    void inputLineSelection()
    {
        QFETCH(bool, keep);
        QFETCH(bool, justSent);
        QFETCH(bool, selected);
        MainFixture f;
        f.open();
        QLineEdit *edit = frmInput::Instance().cboInput->lineEdit();
        edit->setText(QStringLiteral("north"));
        // The caret starts in the middle, so finding it at 5, the end of "north", shows that the
        // new text moved it.
        edit->setCursorPosition(2);
        App().KeepSentText = keep;
        App().JustSent = justSent;
        GameText::Show(Sessions::Current(), QStringLiteral("You go north.\r\n"));
        QCOMPARE(edit->selectedText(), selected ? QStringLiteral("north") : QString());
        if (!selected)
            QCOMPARE(edit->cursorPosition(), 5);
    }

    void viewPassesTheFocusToTheInputLine()
    {
        MainFixture f;
        frmMain &m = f.open();
        frmOutput &out = frmOutput::Instance();
        // Without an active window QApplication::focusWidget() would be null, whatever has been
        // asked for.
        QApplication::setActiveWindow(&m);
        QTest::mouseClick(out.rtfOutPut->viewport(), Qt::LeftButton);
        // Focus is set from code as well as by the click, and both must end at the input line. The
        // wait allows it to be passed on through the event loop.
        out.rtfOutPut->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), frmInput::Instance().cboInput);
    }

    void scrolledUpPaneTakesNoFocus()
    {
        MainFixture f;
        frmMain &m = f.open();
        QApplication::setActiveWindow(&m);
        frmOutput &out = frmOutput::Instance();
        for (int i = 0; i < 300; ++i)
            GameText::Show(Sessions::Current(), QStringLiteral("line %1\r\n").arg(i));
        out.FlushView();
        // 100 is far from the end, so the pane opens and the checks below find it scrolled up.
        out.vslRTF->setValue(100);
        QVERIFY(OutPutScroll::IsHooked(out.rtfScroll));
        QTRY_VERIFY(OutPutScroll::PaneScrolledUp(out.rtfScroll));
        out.rtfScroll->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), frmInput::Instance().cboInput);
        // Keys do not move the pane's caret while it is scrolled up.
        const int caret = out.rtfScroll->textCursor().position();
        // In a text edit Ctrl+End normally takes the caret to the end of the text, so an unchanged
        // position shows that the key was held back.
        QTest::keyClick(out.rtfScroll, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(out.rtfScroll->textCursor().position(), caret);
    }

    void keysSetTheModifierFlags()
    {
        MainFixture f;
        f.open();
        frmOutput &out = frmOutput::Instance();
        // Press and release are sent apart, because the flag must be set just for as long as the
        // key is down.
        QTest::keyPress(out.rtfOutPut, Qt::Key_Control);
        QVERIFY(App().CtrlDown);
        QTest::keyRelease(out.rtfOutPut, Qt::Key_Control);
        QVERIFY(!App().CtrlDown);
        QTest::keyPress(out.rtfOutPut, Qt::Key_Shift);
        QVERIFY(App().ShiftDown);
        QTest::keyRelease(out.rtfOutPut, Qt::Key_Shift);
        QVERIFY(!App().ShiftDown);
        // The flag is set by hand here, and the key that follows has to clear it, so that it is
        // spent on a single key.
        App().SwallowKeyPress = true;
        QTest::keyClick(out.rtfOutPut, Qt::Key_8);
        QVERIFY(!App().SwallowKeyPress);
    }

    void placementSavedOnUnload_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::newRow("frame normal") << false;
        QTest::newRow("frame minimized") << true;
    }
    void placementSavedOnUnload()
    {
        QFETCH(bool, minimized);
        MainFixture f;
        frmMain &m = f.open();
        frmOutput &out = frmOutput::Instance();
        // The top is negative on purpose: it is stored as 0, while the left edge, width and height
        // are stored as they are.
        out.SubWindow()->setGeometry(30, -20, 400, 300);
        if (minimized) {
            m.showMinimized();
            // The placement is written as the window closes, so the frame has to be minimized by
            // then.
            QTRY_VERIFY(m.isMinimized());
        }
        out.SubWindow()->close();
        // The window may go only when the event loop runs, so its settings are read after the
        // instance has gone.
        QTRY_VERIFY(!frmOutput::Existing());
        if (minimized) {
            // With the frame minimized nothing is stored, so the default of setting() comes back.
            QCOMPARE(setting("gTop"), QStringLiteral("<none>"));
        } else {
            QCOMPARE(setting("gTop"), QStringLiteral("0"));
            // Stored values are in twips, written as a float with up to 7 significant digits, and
            // the expected text is made in the same way.
            QCOMPARE(setting("gLeft"), QString::number(float(Twips::FromPixels(30)), 'g', 7));
            QCOMPARE(setting("gWidth"), QString::number(float(Twips::FromPixels(400)), 'g', 7));
            QCOMPARE(setting("gHeight"), QString::number(float(Twips::FromPixels(300)), 'g', 7));
        }
        QVERIFY(m.GameW->isEnabled());
    }
};

TW_REGISTER_TEST(OutputWindowTest)
#include "OutputWindowTest.moc"
