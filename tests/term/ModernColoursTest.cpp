/*
 * Feeds colour, attribute and hyperlink sequences through the session's receiving path and checks
 * the formats the output model ends up with, then what the widget draws from them. The colour
 * tests that use the window first fix the ModernServer flag, the colour table and an empty model,
 * because that state is shared and describe() names colours by looking them up in the live table.
 * Expected results are written as text, one entry for each run of the model. The test of the
 * table's bound needs no window and fills a model of its own.
 */
#include "../net/Notation.h"
#include "../shell/MainFixture.h"
#include "DesktopBrowser.h"
#include "TestRunner.h"

#include "config/Contrast.h"
#include "net/Incoming.h"
#include "net/Session.h"
#include "term/DisplayText.h"

#include <QDesktopServices>
#include <QTextBlock>
#include <QUrl>

namespace {
// The names stand in the order of ColourTable, and colourName indexes both with the same i, so a
// new table entry needs its name at the same place. Where two entries hold the same colour, the
// earlier name is given: White comes before Default.
const char *const kNames[] = {"Black", "Grey", "LGrey", "LRed", "BRed", "LGreen", "BGreen", "Yellow", "Orange",
                              "LBlue", "BBlue", "LPurple", "BPurple", "LCyan", "BCyan", "White", "Default"};

// A colour as the table's entry name when it is one, else as #rrggbb.
QString colourName(quint32 c)
{
    for (int i = 0; i < ColourCount; ++i)
        if (App().ColourTable[i] == c)
            return QString::fromLatin1(kNames[i]);
    // A colour value holds red in its lowest byte, while the notation starts with red, so the
    // outer bytes change places: 0x3264C8 becomes #c86432. The width of 6 with zero filling keeps
    // a small red, as in #0ac864.
    return QStringLiteral("#%1").arg(quint32(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)), 6, 16, QLatin1Char('0'));
}

// Every stretch of the model as "text:colour[ on background][ attributes][ link]".
QStringList describe(const OutputModel &m)
{
    QStringList out;
    // The index leads to the format through m.Format. Letters that share a run share one entry, so
    // an expected "AB:White" also says that nothing split A from B.
    m.ForEachRun(m.Start(), m.End(), [&](QStringView text, int index) {
        const OutputFormat &f = m.Format(index);
        QString d = text.toString() + u':' + colourName(f.Colour);
        // The flag decides and not the value, since a black background is 0 and could not be told
        // from none.
        if (f.Style.Attributes & OutputStyle::HasBackground)
            d += QStringLiteral(" on ") + colourName(f.Style.Background);
        // The order here is the order of the words in the expected texts: bold, italic, underline,
        // strike.
        const std::pair<quint8, const char *> attributes[] = {{OutputStyle::Bold, " bold"}, {OutputStyle::Italic, " italic"},
                                                              {OutputStyle::Underline, " underline"}, {OutputStyle::Strike, " strike"}};
        for (const auto &[bit, name] : attributes)
            if (f.Style.Attributes & bit)
                d += QString::fromLatin1(name);
        if (!f.Style.Link.isEmpty())
            d += QStringLiteral(" link ") + f.Style.Link;
        out << d;
    });
    return out;
}

// Blocks from the server, through the receiving road and the program's sink into the view.
void deliver(const QString &notated)
{
    // bytes() turns the notation, such as <ESC> or <7>, into the bytes themselves. Receive takes
    // them for the session and DispatchIncoming passes on what was received, so the model can be
    // examined as soon as this function returns.
    Incoming::Receive(Sessions::Current(), bytes(notated), 0);
    Incoming::DispatchIncoming(Sessions::Current());
}

}

// Today's colour codes from a modern server, as the output model holds them: colours, backgrounds,
// attributes and hyperlinks; the fixed table for other servers, as it always was.
class ModernColoursTest : public QObject {
    Q_OBJECT
private slots:
    // Each row holds the kind of server, the notated input and the complete list of runs. sgrForms
    // empties the model first, so no row builds on the one before it.
    void sgrForms_data()
    {
        QTest::addColumn<bool>("modern");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QStringList>("expected");
        auto row = [](const char *name, bool modern, const char *received, QStringList expected) {
            QTest::newRow(name) << modern << QString::fromLatin1(received) << expected;
        };
        // From 16 to 231 the number is 16 + 36r + 6g + b, with the levels 00, 5f, 87, af, d7 and
        // ff: 202 leaves 186, which is 5, 1, 0 and so #ff5f00. From 232 on it is a grey of 8 + 10
        // for each step: 244 gives 128, #808080.
        row("256 colours", true, "<ESC>[38;5;202mA<ESC>[38;5;244mB<ESC>[38;5;25mC", {"A:#ff5f00", "B:#808080", "C:#005faf"});
        row("256 colours at the top of the range", true, "<ESC>[38;5;255mA<ESC>[38;5;250mB<ESC>[38;5;16;48;5;255mC",
            {"A:#eeeeee", "B:#bcbcbc", "C:Black on #eeeeee"});
        // Bold brightens colour 2 to BGreen but leaves 9, which is bright already. C is expected
        // bold because nothing has ended the bold that was set for B.
        row("256 colours below 16 are the table's", true, "<ESC>[38;5;2mA<ESC>[1;38;5;2mB<ESC>[38;5;9mC",
            {"A:LGreen", "B:BGreen bold", "C:BRed bold"});
        row("true colour", true, "<ESC>[38;2;200;100;50mA", {"A:#c86432"});
        // With colons there may be an empty field between the 2 and the red value. Both lengths
        // must work: the first form skips that field, the second takes 10 as red.
        row("true colour with colons", true, "<ESC>[38:2::200:100:50mA<ESC>[38:2:10:200:100mB<ESC>[38:5:202mC",
            {"A:#c86432", "B:#0ac864", "C:#ff5f00"});
        row("backgrounds and their reset", true, "<ESC>[44mA<ESC>[101mB<ESC>[49mC",
            {"A:White on LBlue", "B:White on BRed", "C:White"});
        // The pen is black throughout A and B, and only what lies behind it changes. On LGrey it
        // stays Black; on the view's own black it would vanish and is drawn Grey. C is Grey for
        // another reason: bold brightens black.
        row("black is black on a background", true, "<ESC>[30;47mA<ESC>[49mB<ESC>[1;47mC", {"A:Black on LGrey", "B:Grey", "C:Grey on LGrey bold"});
        row("extended backgrounds", true, "<ESC>[48;5;25mA<ESC>[48;2;1;2;3mB<ESC>[48:5:52mC",
            {"A:White on #005faf", "B:White on #010203", "C:White on #5f0000"});
        // Each reset ends its own attribute and leaves the others on, so the list shrinks by one
        // word at a time.
        row("attributes and their resets", true, "<ESC>[1;3;4;9mA<ESC>[22mB<ESC>[23mC<ESC>[24mD<ESC>[29mE",
            {"A:White bold italic underline strike", "B:White italic underline strike", "C:White underline strike",
             "D:White strike", "E:White"});
        row("bold brightens the basic colours", true, "<ESC>[31mA<ESC>[1mB<ESC>[22mC", {"A:LRed", "B:BRed bold", "C:LRed"});
        // Reverse swaps the two colours as they are drawn and leaves the pen's own pair alone,
        // which is how 27 can bring back LRed on LGreen.
        row("reverse and its reset", true, "<ESC>[31;42;7mA<ESC>[27mB", {"A:LGreen on LRed", "B:LRed on LGreen"});
        row("reverse of the defaults", true, "<ESC>[7mA", {"A:Black on White"});
        // Dim draws each channel at six tenths: 200, 100, 50 become 120, 60, 30, which is #783c1e.
        // Code 22 ends dim as well as bold.
        row("dim", true, "<ESC>[2;38;2;200;100;50mA<ESC>[22mB", {"A:#783c1e", "B:#c86432"});
        row("reset ends everything", true, "<ESC>[1;4;44;38;5;202mA<ESC>[0mB", {"A:#ff5f00 on LBlue bold underline", "B:White"});
        // Setting a style again, or resetting and setting the same one, must lead to the same
        // format, or the letters would come out as separate runs.
        row("the same style joins", true, "<ESC>[44mA<ESC>[44mB<ESC>[0;44mC", {"ABC:White on LBlue"});
        // The sequence is still waiting for its end, so nothing of it may show as text.
        row("a cut extended colour", true, "<ESC>[38;5;19", {});
        // 300 is beyond the 256 colours and the second sequence lacks its blue value. Both leave
        // the pen as it was, so A and B stay one run, and the valid code after them still works.
        row("nonsense fields change nothing", true, "<ESC>[38;5;300mA<ESC>[38;2;1;2mB<ESC>[33mC", {"AB:White", "C:Orange"});
        // The fixed table: only its own forms, only the foreground, no style.
        row("fixed: table colour", false, "<ESC>[1;32mA<ESC>[44mB", {"A:BGreen", "B:White"});
        // A sequence outside the fixed table does not leave the last colour standing: the text
        // after it is White, as B is after BGreen in the row above.
        row("fixed: 256 colours are not in the table", false, "<ESC>[38;5;196mA", {"A:White"});
        row("fixed: reverse and attributes are not drawn", false, "<ESC>[0;31mA<ESC>[7mB<ESC>[4mC", {"A:LRed", "BC:White"});
        row("fixed: true colour", false, "<ESC>[38;2;200;100;50mA", {"A:White"});
    }
    void sgrForms()
    {
        QFETCH(bool, modern);
        QFETCH(QString, received);
        QFETCH(QStringList, expected);
        MainFixture f;
        f.load();
        frmOutput &out = frmOutput::Instance();
        // The flag chooses how the codes are read, so it has to be set before the bytes are
        // delivered.
        Sessions::Current().ModernServer = modern;
        App().ColourTable = Colours::Defaults;
        out.Model().Clear();
        deliver(received);
        QCOMPARE(describe(out.Model()), expected);
        // The row with the cut sequence has no runs, so expected.back() below would have nothing
        // to take.
        if (expected.isEmpty())
            return;
        // The view draws what the model holds.
        out.FlushView();
        // The part before the first colon is the text of the run, "C" in "C:#ff5f00", and serves
        // to find the same letters in the widget.
        const QString last = expected.back().section(u':', 0, 0);
        QTextCursor c = out.rtfOutPut->document()->find(last);
        QVERIFY(!c.isNull());
        int lastFormat = -1;
        // The last call leaves the index of the last run, the one whose text was just found in the
        // widget.
        out.Model().ForEachRun(out.Model().Start(), out.Model().End(), [&](QStringView, int index) { lastFormat = index; });
        const OutputFormat &held = out.Model().Format(lastFormat);
        QCOMPARE(c.charFormat().foreground().color(), Colours::ToQColor(held.Colour));
        QCOMPARE(c.charFormat().fontUnderline(), bool(held.Style.Attributes & OutputStyle::Underline));
        QCOMPARE(c.charFormat().fontWeight() == QFont::Bold, bool(held.Style.Attributes & OutputStyle::Bold));
        QCOMPARE(c.charFormat().background().style() != Qt::NoBrush, bool(held.Style.Attributes & OutputStyle::HasBackground));
    }

    // Text is never drawn in its own background's colour.
    void neverInItsOwnBackground_data()
    {
        // The rows reach a clash in different ways: against the view's black, against an explicit
        // background, and through reverse, which brings the background's colour into the text.
        QTest::addColumn<QString>("received");
        QTest::newRow("black on the view") << "<ESC>[38;5;16mA";
        QTest::newRow("true black on the view") << "<ESC>[38;2;0;0;0mA";
        QTest::newRow("white behind the default") << "<ESC>[48:5:231mA";
        QTest::newRow("same colour behind") << "<ESC>[38;5;196;48;5;196mA";
        QTest::newRow("light colour on itself") << "<ESC>[38;5;208;48;5;208mA";
        QTest::newRow("table colour on itself") << "<ESC>[34;44mA";
        QTest::newRow("reverse of the same") << "<ESC>[32;42;7mA";
        QTest::newRow("reverse on the view's black") << "<ESC>[38;5;16;7mA";
    }
    void neverInItsOwnBackground()
    {
        QFETCH(QString, received);
        MainFixture f;
        f.load();
        frmOutput &out = frmOutput::Instance();
        Sessions::Current().ModernServer = true;
        App().ColourTable = Colours::Defaults;
        out.Model().Clear();
        deliver(received);
        const OutputModel &m = out.Model();
        // One letter needs one format, so entry 0 is the format of A. This also relies on Clear()
        // having left no older formats in the table.
        QCOMPARE(m.FormatCount(), 1);
        const OutputFormat &held = m.Format(0);
        // Without a background of its own the text lies on the view's black, which is 0.
        const quint32 behind = held.Style.Attributes & OutputStyle::HasBackground ? held.Style.Background : 0;
        // A ratio is asked for and not just a difference, so two colours that are nearly alike
        // fail as well.
        QVERIFY2(Contrast::Ratio(held.Colour, behind) >= Contrast::kReadable, qPrintable(describe(m).join(u' ')));
    }

    // A server that changes true colour at every letter cannot grow the format table without end;
    // formats already held are still found past the bound.
    void formatTableIsBounded()
    {
        OutputModel m;
        const QString font = QStringLiteral("Courier");
        // Each i is a colour not used before, so each append asks for a new format, the last 5000
        // of them with the table already full.
        for (int i = 0; i < OutputModel::kMaxFormats + 5000; ++i)
            m.Append(u"x", quint32(i), font, 10);
        QCOMPARE(m.FormatCount(), OutputModel::kMaxFormats);
        // Colour 7 was among the first appended. It must be found in the full table and not be
        // given some other entry, so its colour is read back from the last letter alone.
        m.Append(u"y", quint32(7), font, 10);
        int last = -1;
        m.ForEachRun(m.End() - 1, m.End(), [&](QStringView, int index) { last = index; });
        QCOMPARE(m.Format(last).Colour, quint32(7));
    }

    // True colour at every letter, far past the table's old bound of 65,536 formats: as the scroll-back
    // is trimmed the formats no text uses go, so every letter the view draws keeps its own colour, and
    // the table stays the size of what is shown.
    void trueColourAtEveryLetterStaysRight()
    {
        MainFixture f;
        f.load();
        frmOutput &out = frmOutput::Instance();
        Sessions::Current().ModernServer = true;
        App().ColourTable = Colours::Defaults;
        out.Model().Clear();
        // Light colours, which are drawn as they come on the view's black.
        auto colourOf = [](quint32 n) { return ((n * 2654435761u) & 0x7F7F7F) | 0x808080; };
        quint32 n = 0;
        for (int line = 0; line < 5000; ++line) {
            QByteArray block;
            for (int j = 0; j < 16; ++j, ++n) {
                // The multiplier scatters neighbouring values of n, and the two masks keep each
                // channel between 128 and 255: n = 1 gives 0xB7F9B1. The low byte is sent first
                // because it is red.
                const quint32 c = colourOf(n);
                block += "\x1b[38;2;" + QByteArray::number(c & 0xFF) + ';' + QByteArray::number((c >> 8) & 0xFF) + ';'
                    + QByteArray::number((c >> 16) & 0xFF) + 'm' + char('a' + j);
            }
            Incoming::Receive(Sessions::Current(), block + "\r\n", 0);
            Incoming::DispatchIncoming(Sessions::Current());
        }
        out.FlushView();
        // 5000 lines of 16 letters make 80000, which guards the test against losing its point if
        // the loops are ever made shorter.
        QVERIFY(n > 65536 + 10000);
        const OutputModel &m = out.Model();
        QVERIFY2(m.FormatCount() < 32768, qPrintable(QString::number(m.FormatCount())));
        // The last lines, letter by letter, in the model and as drawn.
        QTextDocument *doc = out.rtfOutPut->document();
        int checked = 0;
        quint32 k = n;
        // The walk goes from the newest line back, with k counting down from n, so each letter's
        // colour can be worked out again without keeping a list. The letters are taken one by one
        // because a fragment may cover several of the same format.
        for (QTextBlock b = doc->lastBlock(); b.isValid() && checked < 16 * 100; b = b.previous()) {
            QList<QColor> letters;
            for (auto it = b.begin(); !it.atEnd(); ++it)
                for (int i = 0; i < it.fragment().length(); ++i)
                    letters << it.fragment().charFormat().foreground().color();
            // The empty block after the last line end has no letters. Passing over it must not
            // move k, or all the colours after it would be compared with the wrong ones.
            if (letters.size() != 16)
                continue;
            for (int j = 15; j >= 0; --j) {
                const quint32 want = colourOf(--k);
                QCOMPARE(letters[j], Colours::ToQColor(want));
                ++checked;
            }
        }
        // If the widget held fewer than 100 lines the loop would end early without a failure, so
        // the count is checked too.
        QCOMPARE(checked, 16 * 100);
        k = n;
        QStringList runs = describe(m);
        runs.removeAll(QStringLiteral("\n:#000000"));
        for (qsizetype i = runs.size() - 1; i >= runs.size() - 16 * 100; --i) {
            const QString &run = runs[i];
            // Line ends are not among the numbered letters, so a run that starts with one is
            // passed over without moving k.
            if (run.startsWith(u'\n'))
                continue;
            QVERIFY2(run.endsWith(colourName(colourOf(--k))), qPrintable(run));
        }
    }

    // A hyperlink is a link as an address in the text is: underlined, opened by a click, and only when
    // it is http or https.
    void hyperlinks_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("opened");
        // An address in the second column means the words are a link to it; the rows without one
        // must leave them as plain text.
        QTest::newRow("ended by ST") << "Go <ESC>]8;;https://example.org/a<ESC>\\the map<ESC>]8;;<ESC>\\ now" << "https://example.org/a";
        // The field between the two semicolons holds parameters and is not part of the address.
        // This row also ends its sequences with the byte 7 in place of ESC and a backslash.
        QTest::newRow("ended by BEL, with parameters") << "Go <ESC>]8;id=7;http://example.org/b<7>the map<ESC>]8;;<7> now"
                                                        << "http://example.org/b";
        QTest::newRow("javascript opens nothing") << "Go <ESC>]8;;javascript:alert(1)<7>the map<ESC>]8;;<7> now" << "";
        // This address is 619 characters long.
        QTest::newRow("too long an address marks nothing")
            << "Go <ESC>]8;;http://example.org/" + QString(600, u'a') + "<7>the map<ESC>]8;;<7> now" << "";
        QTest::newRow("file opens nothing") << "Go <ESC>]8;;file:///etc/passwd<7>the map<ESC>]8;;<7> now" << "";
    }
    void hyperlinks()
    {
        QFETCH(QString, received);
        QFETCH(QString, opened);
        MainFixture f;
        f.open();
        DesktopBrowser desktop;
        frmOutput &out = frmOutput::Instance();
        Sessions::Current().ModernServer = true;
        deliver(received + QStringLiteral("<CR><LF>"));
        out.FlushView();
        QTextDocument *doc = out.rtfOutPut->document();
        QTextCursor link = doc->find(QStringLiteral("the map"));
        QVERIFY(!link.isNull());
        QCOMPARE(link.charFormat().isAnchor(), !opened.isEmpty());
        QCOMPARE(link.charFormat().fontUnderline(), !opened.isEmpty());
        QCOMPARE(link.charFormat().anchorHref(), opened);
        // The words on either side show that the link begins and ends at its sequences and does
        // not run on.
        for (const char *plain : {"Go", "now"})
            QVERIFY(!doc->find(QString::fromLatin1(plain)).charFormat().isAnchor());
        // The visible words have no colon while the address in each row has one, so a colon in the
        // view would betray a leaked sequence.
        QVERIFY(!out.rtfOutPut->toPlainText().contains(u':'));  // the sequences show nothing
        // Ctrl+click, as a click on an address does: the desktop's browser.
        link.setPosition(link.selectionStart() + 3);
        // The caret now stands right after "the", well inside the link. Rows that are no link get
        // the same click and must leave the list empty.
        QTest::mouseClick(out.rtfOutPut->viewport(), Qt::LeftButton, Qt::ControlModifier, out.rtfOutPut->cursorRect(link).center());
        QCOMPARE(desktop.opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    }
};

TW_REGISTER_TEST(ModernColoursTest)
#include "ModernColoursTest.moc"
