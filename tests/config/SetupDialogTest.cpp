/*
 * Drives the setup dialog as a user would, by menu item, clicks and key presses, and checks what
 * each action leaves in App(), in the settings store and in the output view. A test builds its own
 * MainFixture, opens the main window and then the dialog from its menu. Where a colour or font is
 * picked, callbacks registered with CommonDialog reply in place of the pickers, so they have to be
 * registered before the click. Two tests then start the application state and main window afresh
 * on the same store, to show which choices survive.
 */
#include "../shell/MainFixture.h"
#include "TestRunner.h"

#include "automation/Triggers.h"
#include "config/MRegistry.h"
#include "config/frmSetup.h"
#include "net/Incoming.h"
#include "net/Session.h"
#include "term/DisplayText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>

namespace {
QString setting(const char *key)
{
    return MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QString::fromLatin1(key),
                                 QStringLiteral("<none>"));
}

// The font family of the view's character at a position of its plain text.
QString familyAt(int position)
{
    frmOutput &out = frmOutput::Instance();
    out.FlushView();
    QTextCursor c(out.rtfOutPut->document());
    // A cursor's charFormat() describes the character before it, hence the + 1: for position 4 of
    // "old new" the cursor stands at 5 and reports the "n".
    c.setPosition(position + 1);
    const QStringList families = c.charFormat().fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// The pickers answer as the user would; nothing is shown.
struct Answers {
    // The callbacks capture this and read the members at the moment of the pick, so a test may
    // change its answer between clicks. The object must stay where it was built, since a copy
    // would not be the one the callbacks read.
    Answers()
    {
        CommonDialog::SetAnswers({[this] { return colour; },
                                  [this](const QFont &initial) {
                                      offered = initial;
                                      ++fontAsked;
                                      return font;
                                  }});
    }
    // Replaces the callbacks with empty ones, as they would otherwise point at a destroyed object.
    ~Answers() { CommonDialog::SetAnswers({}); }
    // An empty optional, here or in font, is the user cancelling the picker.
    std::optional<QColor> colour;
    std::optional<QFont> font;
    QFont offered;
    // Tells a picker that was opened and cancelled from one that never opened, which would leave
    // the same state behind.
    int fontAsked = 0;
};

// Another process start on the same folder and settings store.
frmMain &restart()
{
    // The old window goes before the state it works on is reset, and Instance() then builds a new
    // one. References to the earlier window are dead after this call, so callers must not use them
    // again.
    delete frmMain::Existing();
    ResetApplicationState();
    PrepareApplication();
    App().ColourTable = Colours::Defaults;
    frmMain &m = frmMain::Instance();
    m.show();
    return m;
}

// Falls back to the first installed family when the preferred one is absent. Tests must therefore
// compare with the family of the returned font, not with the name they asked for.
QFont existingFont(const char *preferred, double size)
{
    QString family = QString::fromLatin1(preferred);
    if (!QFontDatabase::hasFamily(family))
        family = QFontDatabase::families().value(0);
    QFont f(family);
    f.setPointSizeF(size);
    return f;
}
}

// The private slots are the tests Qt Test runs; openFromMenu is an ordinary static function and so
// is not taken for one. The reference it returns is good only until the dialog closes, because
// closing destroys it.
class SetupDialogTest : public QObject {
    Q_OBJECT

    static frmSetup &openFromMenu(frmMain &m)
    {
        m.mnuSetUp->trigger();
        frmSetup *d = frmSetup::Existing();
        // QVERIFY cannot be used here, as it returns without a value and this function must return
        // a reference; qFatal ends the whole run instead.
        if (!d)
            qFatal("the menu item opened no dialog");
        return *d;
    }

private slots:
    void loadShowsTheStateAndDisablesTheFrame()
    {
        MainFixture f;
        App().ColourTable = Colours::Defaults;
        frmMain &m = f.open();
        // Set before the dialog opens, because its box is filled from this state on opening.
        App().EscChar = QStringLiteral("|");
        frmSetup &d = openFromMenu(m);
        QCOMPARE(d.windowTitle(), QStringLiteral("Fonts Setup"));
        QVERIFY(d.isVisible());
        QVERIFY(!m.picTool->isEnabled());
        QVERIFY(!m.Conf->menuAction()->isEnabled());
        QCOMPARE(d.lblFontName->text(), QStringLiteral("Courier"));
        QCOMPARE(d.lblFontSize->text(), QStringLiteral("10"));
        QCOMPARE(d.txtEscChar->text(), QStringLiteral("|"));
        QVERIFY(d.txtEscChar->font().bold());
        for (const frmSetup::Swatch &s : d.Swatches) {
            QVERIFY(s.entry != Black && s.entry != White);
            QCOMPARE(frmSetup::Painted(s.pic), Colours::ToQColor(Colours::Defaults[s.entry]));
        }
        QCOMPARE(d.Picture(BBlue)->objectName(), QStringLiteral("picBBlue"));

        d.cmdClose->click();
        QVERIFY(m.picTool->isEnabled());
        QVERIFY(m.Conf->menuAction()->isEnabled());
        // Retried while events are processed, since the dialog may outlive the click that closes
        // it for a moment.
        QTRY_VERIFY(!frmSetup::Existing());  // destroyed when it closes
    }

    void cancelAlsoClosesAndEnables()
    {
        MainFixture f;
        frmMain &m = f.open();
        frmSetup &d = openFromMenu(m);
        // The box writes to App().EscChar as soon as its text changes, so Cancel has nothing
        // pending to drop and merely closes.
        d.txtEscChar->setText(QStringLiteral("#"));
        d.cmdCancel->click();
        QVERIFY(m.picTool->isEnabled());
        QCOMPARE(App().EscChar, QStringLiteral("#"));  // nothing is undone
    }

    void pickedColourRepaintsOnlyItsSwatchAndColoursTheNextCode()
    {
        MainFixture f;
        App().ColourTable = Colours::Defaults;
        frmMain &m = f.open();
        frmSetup &d = openFromMenu(m);
        Answers answers;
        answers.colour = QColor(10, 20, 200);
        // Taken before the table entry changes: if a pick repainted every swatch, Grey would turn
        // to (1, 1, 1) and no longer match this.
        const QColor greyShown = frmSetup::Painted(d.Picture(Grey));
        App().ColourTable[Grey] = RGB(1, 1, 1);  // changed behind the dialog's back: not to be repainted

        QTest::mouseClick(d.Picture(BBlue), Qt::LeftButton);

        QCOMPARE(App().ColourTable[BBlue], RGB(10, 20, 200));
        QCOMPARE(frmSetup::Painted(d.Picture(BBlue)), QColor(10, 20, 200));
        QCOMPARE(frmSetup::Painted(d.Picture(Grey)), greyShown);
        // Grey is left out because the test itself changed its entry.
        for (ColourName other : {LBlue, BCyan, Default})
            QCOMPARE(App().ColourTable[other], Colours::Defaults[other]);

        Output::DisplayText(QStringLiteral("before "));
        // Bold (1) with blue (34) selects BBlue, the entry just recoloured, so "blue" must form a
        // run of its own in RGB(10, 20, 200), apart from "before ".
        Incoming::Receive(Sessions::Current(), "\x1b[1;34mblue", 1);
        Incoming::DispatchIncoming(Sessions::Current());
        const OutputModel &model = frmOutput::Instance().Model();
        QString lastText;
        quint32 lastColour = 0;
        // Each run overwrites the one before, which leaves the text and colour of the last run.
        model.ForEachRun(model.Start(), model.End(), [&](QStringView text, int format) {
            lastText = text.toString();
            lastColour = model.Format(format).Colour;
        });
        QCOMPARE(lastText, QStringLiteral("blue"));
        QCOMPARE(lastColour, RGB(10, 20, 200));
    }

    // The picker opens at the colour the clicked swatch shows, whichever was picked before.
    void colourPickerOpensAtTheSwatchColour()
    {
        MainFixture f;
        App().ColourTable = Colours::Defaults;
        frmMain &m = f.open();
        frmSetup &d = openFromMenu(m);
        QColor offered;
        // Answers is not used because the dialog's colour has to be read while the picker is being
        // asked. The callback refers to locals of this test and is removed before they go.
        CommonDialog::SetAnswers({[&] {
            offered = d.cdlOutput.Color;
            return std::optional<QColor>(QColor(10, 20, 200));
        }, {}});
        // BBlue comes twice: first it must offer its default, the second time the (10, 20, 200)
        // picked in the first round. Grey and Default must offer their own colours although (10,
        // 20, 200) was the latest pick.
        for (ColourName c : {BBlue, Grey, Default, BBlue}) {
            const QColor shown = frmSetup::Painted(d.Picture(c));
            QTest::mouseClick(d.Picture(c), Qt::LeftButton);
            QCOMPARE(offered, shown);
        }
        CommonDialog::SetAnswers({});
    }

    // A big font's name still fits its box.
    void fontNameFitsItsBox()
    {
        MainFixture f;
        frmMain &m = f.open();
        Answers answers;
        answers.font = existingFont("DejaVu Sans Mono", 36);
        frmSetup &d = openFromMenu(m);
        d.cmdFont->click();
        QCOMPARE(d.lblFontName->text(), answers.font->family());
        QCOMPARE(d.lblFontName->font().family(), answers.font->family());
        // Measured with the label's own font, which must keep the picked family but may be smaller
        // than the picked 36 points.
        const QFontMetrics fm = d.lblFontName->fontMetrics();
        QVERIFY(fm.horizontalAdvance(d.lblFontName->text()) <= d.lblFontName->contentsRect().width());
        QVERIFY(fm.height() <= d.lblFontName->contentsRect().height());
    }

    void cancelledColourPickChangesNothing()
    {
        MainFixture f;
        App().ColourTable = Colours::Defaults;
        frmMain &m = f.open();
        frmSetup &d = openFromMenu(m);
        Answers answers;
        answers.colour = QColor(10, 20, 200);
        // A successful pick comes first, so that a cancelled one wrongly reusing the last colour
        // would show up as (10, 20, 200) in BGreen.
        QTest::mouseClick(d.Picture(LRed), Qt::LeftButton);
        QCOMPARE(App().ColourTable[LRed], RGB(10, 20, 200));

        answers.colour.reset();  // the user cancels the next pick
        QTest::mouseClick(d.Picture(BGreen), Qt::LeftButton);
        // Comparing the whole table with the defaults plus this one change also catches a stray
        // write to any other entry.
        Colours::Table expected = Colours::Defaults;
        expected[LRed] = RGB(10, 20, 200);
        QVERIFY(App().ColourTable == expected);
        QCOMPARE(frmSetup::Painted(d.Picture(BGreen)), Colours::ToQColor(Colours::Defaults[BGreen]));
    }

    void escapeCharacterBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("escChar");
        QTest::newRow("emptied keeps the old one") << "" << ";";
        QTest::newRow("one character") << "|" << "|";
        QTest::newRow("two characters are both taken") << "ab" << "ab";
    }
    void escapeCharacterBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, escChar);
        MainFixture f;
        frmMain &m = f.open();
        App().EscChar = QStringLiteral(";");
        frmSetup &d = openFromMenu(m);
        // Emptying the box leaves ";" in force, as an empty text is not taken over. Typing "ab"
        // then arrives key by key and ends as "ab"; the first row types nothing more.
        d.txtEscChar->selectAll();
        QTest::keyClick(d.txtEscChar, Qt::Key_Delete);
        QTest::keyClicks(d.txtEscChar, typed);
        QCOMPARE(App().EscChar, escChar);
    }

    // The group command's prefix: empty until the player types one, kept in the settings as typed, and
    // from then on a typed "<prefix>group <name> off" switches the group instead of going to the game.
    void groupCommandPrefixBox()
    {
        MainFixture f;
        frmMain &m = f.open();
        frmSetup &d = openFromMenu(m);
        QCOMPARE(d.txtGroupPrefix->text(), QString());
        QCOMPARE(d.lblGroupPrefix->buddy(), d.txtGroupPrefix);
        QCOMPARE(d.txtGroupPrefix->accessibleName(), QStringLiteral("Group Command Prefix"));
        QCOMPARE(setting("GroupCommandPrefix"), QStringLiteral("<none>"));
        // Starts from an empty list, so that the command's effect can be compared as exactly one
        // group.
        App().MacroSets[0].DisabledGroups.clear();
        QVERIFY(!Macros::RunGroupCommand(QStringLiteral("#group fight off")));
        QTest::keyClicks(d.txtGroupPrefix, QStringLiteral("#"));
        QCOMPARE(setting("GroupCommandPrefix"), QStringLiteral("#"));
        QVERIFY(Macros::RunGroupCommand(QStringLiteral("#group fight off")));
        QCOMPARE(App().MacroSets[0].DisabledGroups, QStringList{"fight"});
        d.cmdClose->click();
        // Opened anew to show that the prefix is filled in again; the dialog is fetched through
        // Existing() because d refers to the closed one.
        m.mnuSetUp->trigger();
        QCOMPARE(frmSetup::Existing()->txtGroupPrefix->text(), QStringLiteral("#"));
        QTest::keyClick(frmSetup::Existing()->txtGroupPrefix, Qt::Key_Backspace);
        // The cleared prefix is stored as an empty string, not removed, and with it the group
        // command is no longer recognised.
        QCOMPARE(setting("GroupCommandPrefix"), QString());
        QVERIFY(!Macros::RunGroupCommand(QStringLiteral("#group fight on")));
    }

    void defaultSettingsKeepColoursAndStoreCourier()
    {
        MainFixture f;
        App().ColourTable = Colours::Defaults;
        frmMain &m = f.open();
        App().EscChar = QStringLiteral("|");
        Answers answers;
        // Moves the font away from Courier 10 first; otherwise finding Courier 10 after the
        // Default button would prove nothing.
        answers.font = existingFont("DejaVu Serif", 13);
        frmSetup &d = openFromMenu(m);
        d.cmdFont->click();
        App().ColourTable[Grey] = RGB(1, 2, 3);
        const Colours::Table colours = App().ColourTable;

        d.cmdDefault->click();

        QVERIFY(App().ColourTable == colours);
        QCOMPARE(frmSetup::Painted(d.Picture(Grey)), QColor(1, 2, 3));  // every swatch shown afresh
        QCOMPARE(App().EscChar, QStringLiteral(";"));
        QCOMPARE(d.txtEscChar->text(), QStringLiteral(";"));
        QCOMPARE(App().OutputFontName, QStringLiteral("Courier"));
        QCOMPARE(App().OutputFontSize, QStringLiteral("10"));
        // The family is stored under "Name" and the point size under "Font".
        QCOMPARE(setting("Name"), QStringLiteral("Courier"));
        QCOMPARE(setting("Font"), QStringLiteral("10"));
        // The labels show the output view's own font, set when it opened.
        QCOMPARE(d.lblFontSize->text(), QStringLiteral("10"));

        d.cmdClose->click();
        restart();
        QCOMPARE(App().OutputFontName, QStringLiteral("Courier"));
        QCOMPARE(App().OutputFontSize, QStringLiteral("10"));
        // Where no Courier is installed the view still draws every character the same width.
        const QFont viewFont = frmOutput::Instance().rtfOutPut->font();
        // QFontInfo describes the font really used after matching, while QFont only repeats what
        // was requested.
        QVERIFY2(QFontInfo(viewFont).fixedPitch(), qPrintable(viewFont.family()));
        QCOMPARE(viewFont.pointSizeF(), 10.0);
        Output::DisplayText(QStringLiteral("x"));
        QCOMPARE(QFontInfo(QFont(familyAt(0))).fixedPitch(), true);
    }

    void changedFontIsUsedFromThenOnAndAfterARestart()
    {
        MainFixture f;
        frmMain &m = f.open();
        Output::DisplayText(QStringLiteral("old "));
        const QString oldFamily = familyAt(0);
        Answers answers;
        answers.font = existingFont("DejaVu Serif", 13);
        const QString chosen = answers.font->family();
        // The fallback in existingFont could return the family already in use, and the later
        // old-against-new checks would then be meaningless.
        QVERIFY(chosen != oldFamily);
        frmSetup &d = openFromMenu(m);

        d.cmdFont->click();

        QCOMPARE(answers.offered.pointSizeF(), 10.0);  // the picker opens at the current size
        QCOMPARE(App().OutputFontName, chosen);
        QCOMPARE(App().OutputFontSize, QStringLiteral("13"));
        QCOMPARE(setting("Name"), chosen);
        QCOMPARE(setting("Font"), QStringLiteral("13"));
        QCOMPARE(d.lblFontName->text(), chosen);
        QCOMPARE(d.lblFontSize->text(), QStringLiteral("13"));
        QCOMPARE(d.lblFontName->font().family(), chosen);

        Output::DisplayText(QStringLiteral("new"));
        QCOMPARE(familyAt(0), oldFamily);  // text already shown keeps its font
        // "old " fills positions 0 to 3, so 4 is the first character of "new".
        QCOMPARE(familyAt(4), chosen);

        d.cmdClose->click();
        restart();
        QCOMPARE(App().OutputFontName, chosen);
        QCOMPARE(frmOutput::Instance().rtfOutPut->font().family(), chosen);
        QCOMPARE(frmOutput::Instance().rtfOutPut->font().pointSizeF(), 13.0);
        Output::DisplayText(QStringLiteral("again"));
        QCOMPARE(familyAt(0), chosen);
    }

    void cancelledFontPickKeepsTheFont()
    {
        MainFixture f;
        frmMain &m = f.open();
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("Name"),
                               QStringLiteral("Courier"));
        Answers answers;  // no font: the user cancels
        frmSetup &d = openFromMenu(m);
        d.cmdFont->click();
        QCOMPARE(answers.fontAsked, 1);
        QCOMPARE(App().OutputFontName, QStringLiteral("Courier"));
        QCOMPARE(App().OutputFontSize, QStringLiteral("10"));
        // The test stores only "Name" itself, so the "10" found here was written by the program.
        QCOMPARE(setting("Font"), QStringLiteral("10"));
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs
// its generated code compiled in the same unit.
TW_REGISTER_TEST(SetupDialogTest)
#include "SetupDialogTest.moc"
