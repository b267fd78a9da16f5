/*
 * Switches high contrast on and off through the main window's menu item and checks the colour that
 * each piece of text really has in the output document. Text goes in through GameText, either with
 * the current session's pen or as a block with its own background, and is then looked up by its
 * wording and compared with what Contrast::Readable gives. The switch is stored through MRegistry,
 * so a test that turns it on also turns it off again at its end.
 */
#include "MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"
#include "term/DisplayText.h"

#include "config/Contrast.h"
#include "config/MRegistry.h"
#include "term/GameText.h"

#include <QTextDocument>

// "High Contrast" draws the colours too faint against the black view at the nearest readable one, in
// the text already shown and in what comes next, and the choice is kept.
class HighContrastTest : public QObject {
    Q_OBJECT

    static quint32 shownColour(const QString &text)
    {
        frmOutput &out = frmOutput::Instance();
        // The search below reads the document, so waiting output has to be put into it first.
        out.FlushView();
        const QTextCursor at = out.rtfOutPut->document()->find(text);
        // RGB fills the low 24 bits, at most 0xFFFFFF, so a value with bit 24 set can equal no
        // real colour.
        if (at.isNull())
            return 0x1000000;  // not shown: no colour matches
        // The found text is selected with the cursor at its end, and charFormat() describes the
        // character before the cursor, so this is the colour of the last matched letter.
        const QColor c = at.charFormat().foreground().color();
        return RGB(c.red(), c.green(), c.blue());
    }

private slots:
    void faintColoursAreRedrawn_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<bool>("faint");
        QTest::newRow("dark blue") << quint32(RGB(0, 0, 128)) << true;
        QTest::newRow("dark red") << quint32(RGB(128, 0, 0)) << true;
        QTest::newRow("blue") << quint32(RGB(0, 0, 255)) << true;
        // Shares its red of 128 with dark red, but the added green and blue make it bright enough
        // to stay as it is.
        QTest::newRow("dark grey") << quint32(RGB(128, 128, 128)) << false;
        QTest::newRow("white") << quint32(RGB(255, 255, 255)) << false;
    }
    void faintColoursAreRedrawn()
    {
        QFETCH(quint32, colour);
        QFETCH(bool, faint);
        MainFixture f;
        frmMain &m = f.open();
        QVERIFY(!m.mnuContrast->isChecked());
        Output::PenOf(Sessions::Current()).Colour = colour;
        GameText::Show(Sessions::Current(), QStringLiteral("before the switch\r\n"));
        QCOMPARE(shownColour(QStringLiteral("before the switch")), colour);

        m.mnuContrast->trigger();
        const quint32 readable = Contrast::Readable(colour, RGB(0, 0, 0));
        // Works both ways: a faint colour must change, and one such as (128, 128, 128) must come
        // back untouched.
        QCOMPARE(readable != colour, faint);
        QVERIFY(Contrast::Ratio(readable, RGB(0, 0, 0)) >= Contrast::kReadable);
        QCOMPARE(shownColour(QStringLiteral("before the switch")), readable);
        Output::PenOf(Sessions::Current()).Colour = colour;
        GameText::Show(Sessions::Current(), QStringLiteral("after the switch\r\n"));
        QCOMPARE(shownColour(QStringLiteral("after the switch")), readable);
        QCOMPARE(MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("HighContrast"), QString()),
                 QStringLiteral("True"));

        // Both lines must return to the raw colour, even the one first drawn while the switch was
        // on, so the original colour has to outlive the redrawing.
        m.mnuContrast->trigger();
        QCOMPARE(shownColour(QStringLiteral("before the switch")), colour);
        QCOMPARE(shownColour(QStringLiteral("after the switch")), colour);
        QCOMPARE(MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("HighContrast"), QString()),
                 QStringLiteral("False"));
    }

    // A run with its own background (a modern server's) is judged against that background, not the
    // view's black: black on white stays black, yellow on white darkens, dark blue on dark grey lightens.
    void ownBackgroundJudges_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<quint32>("background");
        QTest::newRow("black on white") << quint32(RGB(0, 0, 0)) << quint32(RGB(255, 255, 255));
        QTest::newRow("yellow on white") << quint32(RGB(255, 255, 0)) << quint32(RGB(255, 255, 255));
        QTest::newRow("dark blue on dark grey") << quint32(RGB(0, 0, 128)) << quint32(RGB(64, 64, 64));
        // Nothing is lighter than white, so a more readable colour here can only be a darker one.
        QTest::newRow("white on light grey") << quint32(RGB(255, 255, 255)) << quint32(RGB(200, 200, 200));
    }
    void ownBackgroundJudges()
    {
        QFETCH(quint32, colour);
        QFETCH(quint32, background);
        MainFixture f;
        frmMain &m = f.open();
        m.mnuContrast->trigger();
        OutputStyle style;
        style.Attributes = OutputStyle::HasBackground;
        style.Background = background;
        GameText::Block block;
        block.Add(QStringLiteral("on its own ground\r\n"), colour, style);
        block.Show(Sessions::Current());
        const quint32 shown = shownColour(QStringLiteral("on its own ground"));
        QCOMPARE(Colours::ToQColor(shown), Colours::ToQColor(Contrast::Readable(colour, background)));
        // Measured against the run's own background: yellow left as it is would stand out on
        // black, yet not on white.
        QVERIFY(Contrast::Ratio(shown, background) >= Contrast::kReadable);
        m.mnuContrast->trigger();
        QCOMPARE(shownColour(QStringLiteral("on its own ground")), colour);
    }

    // The stored choice holds at the next start.
    void choiceIsKept()
    {
        MainFixture f;
        // Stored before the window opens, because the menu item must already be checked without a
        // trigger.
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("HighContrast"), QStringLiteral("True"));
        frmMain &m = f.open();
        QVERIFY(m.mnuContrast->isChecked());
        Output::PenOf(Sessions::Current()).Colour = RGB(0, 0, 128);
        GameText::Show(Sessions::Current(), QStringLiteral("dark\r\n"));
        QCOMPARE(shownColour(QStringLiteral("dark")), Contrast::Readable(RGB(0, 0, 128), RGB(0, 0, 0)));
        m.mnuContrast->trigger();  // the next test starts without it
    }
};

TW_REGISTER_TEST(HighContrastTest)
#include "HighContrastTest.moc"
