/*
 * Checks the scroll-back length from the dialog through the stored setting to the text the view
 * keeps. The setting is one string, a bare number for characters or a number followed by "lines",
 * which the dialog reads when it opens and writes when accepted. Tests drive the dialog or store
 * the string themselves, send text through Output::DisplayText or a GameText::Block, and compare
 * the view's model with text worked out by hand or with a second model.
 */
#include "../shell/MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "config/MRegistry.h"
#include "term/DisplayText.h"
#include "term/GameText.h"
#include "term/frmScrollBack.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
QString stored()
{
    return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("OutputLimit"),
                                 QStringLiteral("<none>"));
}
void store(const QString &value)
{
    MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("OutputLimit"), value);
}
QString numbered(int i)
{
    return QStringLiteral("line %1\r\n").arg(i, 5, 10, QLatin1Char('0'));
}
}

// The trimming tests rest on one rule: the limit is checked before new text is added, so the view
// can stand past it until the next piece arrives. A cut then keeps limit * 8000 / 15000, in whole
// numbers, and the new text is added after it.
class ScrollBackLengthTest : public QObject {
    Q_OBJECT
private slots:
    // What the dialog shows for what is stored.
    void showsTheStoredLength_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("unit");
        QTest::newRow("nothing stored") << QString() << 15000 << "characters";
        QTest::newRow("characters") << "40000" << 40000 << "characters";
        QTest::newRow("lines") << "2500 lines" << 2500 << "lines";
        // Text without a usable number falls back to the default as a whole: its unit is dropped
        // along with its value.
        QTest::newRow("not a number") << "many lines" << 15000 << "characters";
        QTest::newRow("zero lines") << "0 lines" << 15000 << "characters";
    }
    void showsTheStoredLength()
    {
        QFETCH(QString, value);
        QFETCH(int, length);
        QFETCH(QString, unit);
        MainFixture f;
        if (!value.isNull())
            store(value);
        frmMain &m = f.open();
        m.mnuScrollBack->trigger();
        frmScrollBack *d = frmScrollBack::Existing();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("Scroll-back Length"));
        QCOMPARE(d->txtLength->value(), length);
        QCOMPARE(d->cboUnit->currentText(), unit);
        QVERIFY(!frmInput::Instance().isEnabled());  // the dialog protocol
        QVERIFY(!m.Conf->menuAction()->isEnabled());
        d->cmdCancel->click();
        QTRY_VERIFY(!frmScrollBack::Existing());
        QVERIFY(frmInput::Instance().isEnabled());
        // Cancel writes nothing, so even an unusable value such as "many lines" stays as it was,
        // although the dialog showed 15000.
        QCOMPARE(stored(), value.isNull() ? QStringLiteral("<none>") : value);
    }

    // Set in lines: stored with its unit, and the view trims by lines from the next text on.
    void linesTrimTheView()
    {
        MainFixture f;
        frmMain &m = f.open();
        m.mnuScrollBack->trigger();
        frmScrollBack &d = *frmScrollBack::Existing();
        d.cboUnit->setCurrentIndex(d.cboUnit->findText(QStringLiteral("lines")));
        QTest::keyClicks(d.txtLength, QStringLiteral("300"));  // typed over the selected old value
        QTest::keyClick(d.txtLength, Qt::Key_Return);
        QTRY_VERIFY(!frmScrollBack::Existing());
        QCOMPARE(stored(), QStringLiteral("300 lines"));

        frmOutput &out = frmOutput::Instance();
        QCOMPARE(out.OutputLimitLines(), 300);
        QString all;
        // The 301st line arrives while the view holds 300, which is not past the limit, so nothing
        // is cut. The "> " after the loop finds 301 and cuts to 300 * 8000 / 15000 = 160 lines,
        // numbers 141 to 300.
        for (int i = 0; i < 301; ++i) {
            Output::DisplayText(numbered(i));
            all += numbered(i);
        }
        all.remove(u'\r');
        QCOMPARE(out.Model().Text(), all);  // 301 lines: past the limit only now
        Output::DisplayText(QStringLiteral("> "));
        // The last 160 lines (the share 8000 is of 15000) and the new text.
        QString kept;
        for (int i = 301 - 160; i < 301; ++i)
            kept += numbered(i);
        kept.remove(u'\r');
        QCOMPARE(out.Model().Text(), kept + QStringLiteral("> "));
        // The "> " has no line break and so does not add to the count.
        QCOMPARE(out.Model().LineCount(), 160);
    }

    // Switched to lines while the view holds text: the lines already there count.
    void linesCountedFromTheSwitch()
    {
        MainFixture f;
        frmMain &m = f.open();
        frmOutput &out = frmOutput::Instance();
        for (int i = 0; i < 50; ++i)
            Output::DisplayText(numbered(i));
        m.mnuScrollBack->trigger();
        frmScrollBack &d = *frmScrollBack::Existing();
        d.cboUnit->setCurrentIndex(d.cboUnit->findText(QStringLiteral("lines")));
        QTest::keyClicks(d.txtLength, QStringLiteral("60"));
        QTest::keyClick(d.txtLength, Qt::Key_Return);
        QTRY_VERIFY(!frmScrollBack::Existing());
        QCOMPARE(out.OutputLimitLines(), 60);
        QCOMPARE(out.Model().LineCount(), 50);
        // Eleven more lines make 61. The "> " then cuts to 60 * 8000 / 15000 = 32 lines, and 61 -
        // 32 = 29 is the first number kept.
        for (int i = 50; i < 61; ++i)
            Output::DisplayText(numbered(i));
        Output::DisplayText(QStringLiteral("> "));
        // 61 lines are past 60: the last 32 (the share 8000 is of 15000) stay.
        QCOMPARE(out.Model().LineCount(), 32);
        QVERIFY(out.Model().Text().startsWith(QStringLiteral("line 00029\n")));
    }

    // Set in characters, as before.
    void charactersTrimTheView()
    {
        MainFixture f;
        frmMain &m = f.open();
        // Stored after the window opened, so the dialog has to read the setting afresh when it is
        // shown.
        store(QStringLiteral("20 lines"));
        m.mnuScrollBack->trigger();
        frmScrollBack &d = *frmScrollBack::Existing();
        QCOMPARE(d.cboUnit->currentText(), QStringLiteral("lines"));
        d.cboUnit->setCurrentIndex(d.cboUnit->findText(QStringLiteral("characters")));
        d.txtLength->setValue(1500);
        d.cmdOK->click();
        QTRY_VERIFY(!frmScrollBack::Existing());
        QCOMPARE(stored(), QStringLiteral("1500"));
        frmOutput &out = frmOutput::Instance();
        QCOMPARE(out.OutputLimitLines(), 0);
        QCOMPARE(out.OutputLimit(), 1500);
        // One character past the limit, yet shown whole. The "B" causes the cut to 1500 * 8000 /
        // 15000 = 800 characters and comes on top of them.
        const QString full(1501, u'x');
        Output::DisplayText(full);
        Output::DisplayText(QStringLiteral("B"));
        QCOMPARE(out.Model().Text(), full.right(800) + QStringLiteral("B"));
    }

    // A block of coloured and styled runs that passes the limit several times leaves the view as its
    // runs shown one by one would: the same text from the same place, each stretch in its format.
    void blockTrimsAsItsRunsOneByOne_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::newRow("characters") << "1500";
        QTest::newRow("lines") << "30 lines";
    }
    void blockTrimsAsItsRunsOneByOne()
    {
        QFETCH(QString, limit);
        MainFixture f;
        store(limit);
        f.open();
        frmOutput &out = frmOutput::Instance();
        out.ApplyOutputLimit();
        Output::DisplayText(QStringLiteral("before\r\n"));
        // A copy that starts level with the view. The loop trims and extends it run by run while
        // the view gets whole blocks.
        OutputModel expected = out.Model();
        const double size = out.Model().FormatCount() > 0 ? out.Model().Format(0).FontSize : 10;
        GameText::Block block;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 700; ++i) {
                // Every fifth run ends a line, so a round brings 140 lines and 5490 characters,
                // enough to pass either limit several times within one block.
                const QString run = i % 5 == 4 ? QStringLiteral("end %1\r\n").arg(i) : QStringLiteral("run %1 ").arg(i);
                const quint32 colour = RGB(40 * (i % 6), 0, 255);
                OutputStyle style;  // plain, and a few styles that come back in turn
                // The style kind changes every two runs, the colour with each one. Runs 6 and 7
                // are both links but to different addresses, so they must not merge into one
                // stretch.
                const int kind = (i / 2) % 5;
                style.Attributes = kind == 1 ? OutputStyle::Bold : kind == 2 ? OutputStyle::Underline | OutputStyle::HasBackground : 0;
                style.Background = kind == 2 ? RGB(0, 0, 40 * (i % 3)) : 0;
                if (kind == 3)
                    style.Link = QStringLiteral("https://example.org/%1").arg(i % 2);
                block.Add(run, colour, style);
                // Checked before the append, as for single texts. With 30 lines, the run that
                // finds 31 cuts to 16; LengthOfLastLines turns that into the character count
                // KeepLast takes.
                if (out.OutputLimitLines() > 0 ? expected.LineCount() > out.OutputLimitLines()
                                               : expected.Length() > out.OutputLimit())
                    expected.KeepLast(out.OutputLimitLines() > 0 ? expected.LengthOfLastLines(out.OutputLimitLines() * 8000 / 15000)
                                                                 : out.OutputLimit() * 8000 / 15000);
                expected.Append(QString(run).remove(u'\r'), colour, style, App().OutputFontName, size);
            }
            // The same block is filled again in the second round, so the comparison holds only if
            // Show leaves it empty.
            block.Show(Sessions::Current());
        }
        const OutputModel &shown = out.Model();
        QCOMPARE(shown.Start(), expected.Start());
        QCOMPARE(shown.Text(), expected.Text());
        auto stretches = [](const OutputModel &m) {
            QStringList list;
            m.ForEachRun(m.Start(), m.End(), [&](QStringView text, int format) {
                // Format numbers belong to their own model, so colour and style are looked up and
                // compared instead of the numbers.
                const OutputFormat &f = m.Format(format);
                list << QStringLiteral("%1|%2|%3|%4|%5").arg(text).arg(f.Colour).arg(f.Style.Attributes).arg(f.Style.Background).arg(f.Style.Link);
            });
            return list;
        };
        QCOMPARE(stretches(shown), stretches(expected));
    }
};

TW_REGISTER_TEST(ScrollBackLengthTest)
#include "ScrollBackLengthTest.moc"
