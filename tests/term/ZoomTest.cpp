/*
 * Tests font zooming at three levels: the bare size calculation, the Ctrl keys with their effect
 * on the stored setting and on both fonts, and the re-layout of text already shown. The two tests
 * that need windows save a starting size before opening the main window, so that it comes up with
 * that size. They then send key clicks to a widget and compare what the application holds, what is
 * stored and what the widgets and documents really use.
 */
#include "../shell/MainFixture.h"
#include "TestRunner.h"

#include "config/MRegistry.h"
#include "term/DisplayText.h"
#include "term/Zoom.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTextBlock>

class ZoomTest : public QObject {
    Q_OBJECT

    static QString storedSize()
    {
        // Reads the settings store and not App().OutputFontSize, so that keysZoom can tell a saved
        // size from one merely held in memory.
        return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("Font"),
                                     QString());
    }

private slots:
    void nextSize_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("next");
        QTest::newRow("larger") << 10.0 << 1 << 11.0;
        QTest::newRow("smaller") << 10.0 << -1 << 9.0;
        // Step 0 is the reset: it gives 10 whatever the current size is, here 23.
        QTest::newRow("default") << 23.0 << 0 << 10.0;
        // From a half point a step goes to the neighbouring whole size: 10.5 becomes 11 going up,
        // not 11.5, and 10 going down, not 9.5.
        QTest::newRow("half point up") << 10.5 << 1 << 11.0;
        QTest::newRow("half point down") << 10.5 << -1 << 10.0;
        // At either end of the range, 6 and 72, a step outwards leaves the size as it is.
        QTest::newRow("not below the smallest") << 6.0 << -1 << 6.0;
        QTest::newRow("not above the largest") << 72.0 << 1 << 72.0;
    }
    void nextSize()
    {
        QFETCH(double, current);
        QFETCH(int, step);
        QFETCH(double, next);
        QCOMPARE(Zoom::NextSize(current, step), next);
    }

    // The keys, sent to the focused input line or to the output view, change the stored size and
    // both fonts.
    void keysZoom_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("toOutput");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("size");
        QTest::newRow("Ctrl+Plus") << "10" << false << QList<int>{Qt::Key_Plus} << "11";
        QTest::newRow("Ctrl+= as on keyboards without a plus key") << "10" << false << QList<int>{Qt::Key_Equal} << "11";
        QTest::newRow("Ctrl+Minus twice") << "10" << false << QList<int>{Qt::Key_Minus, Qt::Key_Minus} << "8";
        // The plus key takes 14 to 15, then Ctrl+0 gives the default 10 and not the size the test
        // started with.
        QTest::newRow("Ctrl+0 after zooming") << "14" << false << QList<int>{Qt::Key_Plus, Qt::Key_0} << "10";
        QTest::newRow("in the output view") << "12" << true << QList<int>{Qt::Key_Minus} << "11";
        QTest::newRow("many steps up") << "10" << false << QList<int>(14, Qt::Key_Plus) << "24";
        // The second list is appended to the first, so 28 keys take the size from 10 to 24 and
        // back without drifting.
        QTest::newRow("up and back down") << "10" << false << (QList<int>(14, Qt::Key_Plus) << QList<int>(14, Qt::Key_Minus)) << "10";
    }
    void keysZoom()
    {
        QFETCH(QString, start);
        QFETCH(bool, toOutput);
        QFETCH(QList<int>, keys);
        QFETCH(QString, size);
        MainFixture f;
        // Must come before open(): the first key steps from this size, as in the row that goes
        // from 12 to 11.
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("Font"), start);
        f.open();
        frmInput &in = frmInput::Instance();
        in.FocusInput();
        QWidget *target = toOutput ? static_cast<QWidget *>(frmOutput::Instance().rtfOutPut) : in.cboInput;
        for (int key : keys)
            QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(App().OutputFontSize, size);
        QCOMPARE(storedSize(), size);
        QCOMPARE(in.cboInput->font().pointSizeF(), size.toDouble());
        QCOMPARE(frmOutput::Instance().rtfOutPut->font().pointSizeF(), size.toDouble());
        QCOMPARE(in.Text(), QString());  // nothing typed into the line
        // The input line shows its text whole, and the output window ends where the input line starts.
        QVERIFY(in.SubWindow()->height() >= in.cboInput->sizeHint().height());
        const QRect out = frmOutput::Instance().SubWindow()->geometry();
        // y plus height is the first row below the window, so equality means neither a gap nor an
        // overlap. QRect::bottom() would be one less.
        QCOMPARE(out.y() + out.height(), in.SubWindow()->y());
    }

    // A zoom re-lays the whole view, the text already shown and the scroll-back pane too, not only
    // the text that comes after it.
    void zoomRelaysWhatIsShown_data()
    {
        QTest::addColumn<bool>("scrolledBack");
        QTest::newRow("view") << false;
        QTest::newRow("scroll-back pane open") << true;
    }
    void zoomRelaysWhatIsShown()
    {
        QFETCH(bool, scrolledBack);
        MainFixture f;
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("Font"), QStringLiteral("10"));
        f.open();
        frmOutput &out = frmOutput::Instance();
        // Enough lines to give the scroll bar a range, so that its middle lies well away from the
        // end.
        for (int i = 0; i < 300; ++i)
            Output::DisplayText(QStringLiteral("an old line %1\r\n").arg(i));
        out.FlushView();
        if (scrolledBack) {
            // Moving the bar off the end is what opens the scroll-back pane; the flag confirms it
            // before the pane is examined.
            out.vslRTF->setValue(out.vslRTF->maximum() / 2);
            QVERIFY(App().ScrolledBack);
        }
        // Collects the distinct sizes of the text fragments in a view. A set with one member
        // proves the size is uniform; a fragment with no size of its own would add 0 and fail the
        // comparison.
        const auto sizes = [](QTextEdit *view) {
            QSet<double> found;
            for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    found << it.fragment().charFormat().fontPointSize();
            return found;
        };
        QCOMPARE(sizes(out.rtfOutPut), QSet<double>{10.0});
        frmInput &in = frmInput::Instance();
        in.FocusInput();
        QTest::keyClick(in.cboInput, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(in.cboInput, Qt::Key_Plus, Qt::ControlModifier);
        out.FlushView();
        // Two steps lead from 10 through 11 to 12. Any old line left as it was would make the set
        // {10, 12}.
        QCOMPARE(sizes(out.rtfOutPut), QSet<double>{12.0});
        if (scrolledBack)
            QCOMPARE(sizes(out.rtfScroll), QSet<double>{12.0});
        // What comes next is of the same size.
        Output::DisplayText(QStringLiteral("a new line\r\n"));
        out.FlushView();
        QCOMPARE(sizes(out.rtfOutPut), QSet<double>{12.0});
    }
};

TW_REGISTER_TEST(ZoomTest)
#include "ZoomTest.moc"
