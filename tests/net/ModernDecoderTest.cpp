/*
 * Checks three pure pieces of decoding: SGR parameters to a colour, the offset where an escape
 * sequence ends, and UTF-8 put together from blocks. Except for the last slot, tests come in
 * pairs: a _data slot fills named rows and the slot of the same name runs once per row. The
 * decoder keeps nothing between calls that the tests rely on; the caller owns an Sgr or a carry
 * string and passes the same one again. Bytes are handed over as Latin-1 text, one character for
 * one byte, so offsets and sizes in the rows are byte counts.
 */
#include "Notation.h"
#include "TestRunner.h"
#include "net/ModernDecoder.h"

#include <QTest>

#include <algorithm>

namespace {
// Indexed by the number ColourOf returns, so the order here must follow those values; a colour
// inserted in the middle would shift the names after it.
const char *const kNames[] = {"Black", "Grey", "LGrey", "LRed", "BRed", "LGreen", "BGreen", "Yellow", "Orange",
                              "LBlue", "BBlue", "LPurple", "BPurple", "LCyan", "BCyan", "White", "Default"};
}

// The decoding for modern servers on its own: SGR state, sequence ends, UTF-8.
class ModernDecoderTest : public QObject {
    Q_OBJECT
private slots:
    // Parameter texts applied in turn from the default state; the colour after the last one.
    void sgr_data()
    {
        // One list entry is the parameter text of one sequence, without its ESC, bracket and final
        // m. Several entries therefore test what the state carries from one sequence to the next.
        QTest::addColumn<QStringList>("sequence");
        QTest::addColumn<QString>("colour");
        auto row = [](const char *name, QStringList seq, const char *colour) {
            QTest::newRow(name) << seq << QString::fromLatin1(colour);
        };
        row("bright then red, separately", {"1", "31"}, "BRed");
        row("red then bright", {"31", "1"}, "BRed");
        // Grey comes out with or without brightness, as this row and the next one show; 33 does
        // differ, Yellow when bright and Orange when not.
        row("bright black is grey", {"1;30"}, "Grey");
        row("dark black is grey too", {"30"}, "Grey");
        row("plain colours", {"32"}, "LGreen");
        row("yellow", {"1;33"}, "Yellow");
        row("brown", {"33"}, "Orange");
        row("brightness persists", {"1", "34", "35"}, "BPurple");
        row("reset ends brightness", {"1;31", "0", "31"}, "LRed");
        // An empty parameter text counts as 0: it clears both the red and the brightness, which
        // gives White.
        row("empty is reset", {"1;31", ""}, "White");
        row("22 is normal intensity", {"1;36", "22"}, "LCyan");
        row("default foreground", {"31", "39"}, "White");
        row("90s are bright", {"92"}, "BGreen");
        row("97", {"97"}, "White");
        row("background ignored", {"31;44"}, "LRed");
        row("blink and underline ignored", {"5;4;37"}, "LGrey");
        row("256-colour fields skipped", {"38;5;31", "32"}, "LGreen");
        // An index from 16 up has no name in the table, so the foreground goes back to White; it
        // doesn't stay at the Orange set before. Index 1 in the next row is ordinary red and does
        // take the brightness.
        row("256-colour is no table entry", {"33", "38;5;196"}, "White");
        row("256-colour below 16 is the table's", {"1", "38;5;1"}, "BRed");
        // The three numbers after 38;2 belong to it. Read as codes of their own, the closing 32
        // would make this BGreen.
        row("true colour fields skipped", {"1;38;2;30;31;32"}, "White");
        // Here 48 swallows 5 and 1, and 34 is the next real code. Were the 1 taken as brightness,
        // the result would be BBlue.
        row("background extended skipped", {"48;5;1;34"}, "LBlue");
        row("sub-parameters skipped", {"38:5:200;35"}, "LPurple");
        row("private form ignored", {"31", "?25"}, "LRed");
        // Only the malformed field is dropped; 36 after the semicolon still counts.
        row("nonsense ignored", {"3x;36"}, "LCyan");
        row("attributes set and cleared", {"1;31;3;4;9;7", "23;24;27"}, "BRed");
        row("backgrounds", {"41;102", "44", "49;31"}, "LRed");
        // The 0 acts at its place in the list: it drops the brightness set earlier, so 33 gives
        // Orange and not Yellow.
        row("reset in the middle", {"1;4;32;0;33"}, "Orange");
        row("bright foregrounds then default", {"95", "39"}, "White");
        // The middle number doesn't fit in 32 bits. It must neither match a code by wrapping round
        // nor stop the 32 after it.
        row("a long number", {"1;3000000000000;32"}, "BGreen");
        // An extended colour that breaks off early leaves the red alone, and the 1 in front of the
        // lone 38 still takes effect.
        row("a lone 38 or 48 with one number", {"31", "38;5", "48;2", "1;38", "48"}, "BRed");
        row("two-digit numbers in both fields", {"97;41", "22;39"}, "White");
        row("three digits", {"1;100", "107"}, "White");
        row("many fields", {"0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1;32"}, "BGreen");
        // Long lists are read to the end: 35 after the true colour sets purple, and the last 22
        // takes the brightness away again.
        row("many fields with extended colours", {"31;1;38;5;4;0;0;0;0;0;0;0;0;0;0;1;38;2;1;2;3;35;22"}, "LPurple");
    }
    void sgr()
    {
        QFETCH(QStringList, sequence);
        QFETCH(QString, colour);
        ModernDecoder::Sgr state;
        for (const QString &p : sequence)
            ModernDecoder::ApplySgr(p, state);
        QCOMPARE(QString::fromLatin1(kNames[ModernDecoder::ColourOf(state)]), colour);
        // The same codes as the stream brings them, read by the escape decoder: the same whole state.
        ModernDecoder::Sgr decoded;
        for (const QString &p : sequence) {
            // Characters from 0x30 to 0x3F are the parameter bytes of a CSI sequence. The x in
            // "3x;36" is a final byte and would end the sequence early, so that row stops after
            // the ApplySgr check.
            if (std::any_of(p.begin(), p.end(), [](QChar c) { return c.unicode() < 0x30 || c.unicode() > 0x3F; }))
                return;  // not one sequence then
            const QString code = QChar(27) + QStringLiteral("[") + p + QStringLiteral("m");
            const EscapeDecoder::Escape e = ModernDecoder::DecodeEscape(code, 0, decoded);
            QCOMPARE(e.end, code.size());
            // Holds for "?25" as well: a sequence ending in m reports a colour even when it
            // changes nothing.
            QVERIFY(e.hasColour);
            QCOMPARE(int(e.colour), int(ModernDecoder::ColourOf(decoded)));
        }
        // Compares more than the colour, so attributes and backgrounds that ColourOf doesn't show
        // must agree between the two ways in.
        QVERIFY(decoded == state);
    }

    // Where a sequence ends: its own final byte, never the next "m".
    void sequenceEnds_data()
    {
        QTest::addColumn<QString>("text");
        // The offset just past the sequence, where reading goes on: ESC [ 1 ; 3 1 m is seven
        // characters, so 7.
        QTest::addColumn<int>("end");  // -1: incomplete
        QTest::addColumn<bool>("colour");
        QTest::addColumn<bool>("identify");
        // Both flags default to false and are compared in each row, so a row that leaves them out
        // asserts that they stay unset.
        auto row = [](const char *name, const char *text, int end, bool colour = false, bool identify = false) {
            QTest::newRow(name) << notation(bytes(QString::fromLatin1(text))) << end << colour << identify;
        };
        row("sgr", "<ESC>[1;31mx", 7, true);
        row("erase screen", "<ESC>[2JWelcome", 4);
        row("cursor move", "<ESC>[10;20Hmore", 8);
        row("private mode", "<ESC>[?25lmore", 6);
        // Only the form with the 2 sets identify; the plain K in the next row doesn't.
        row("erase line asks who we are", "<ESC>[2Kmore", 4, false, true);
        row("erase to end of line", "<ESC>[Kmore", 3);
        row("sgr with intermediate is not sgr", "<ESC>[1 mx", 5);
        row("osc title ended by BEL", "<ESC>]0;My title<7>more", 13);
        row("osc ended by ESC \\", "<ESC>]2;t<ESC>\\more", 7);
        row("charset", "<ESC>(Bmore", 3);
        row("save cursor", "<ESC>7more", 2);
        // A line end breaks the sequence off but isn't part of it: the end is 5, at the CR, which
        // is left to be read as text.
        row("broken by a line end", "<ESC>[1;3<CR><LF>", 5);
        // The first ESC is finished alone, with end 1, so the second can open its own sequence.
        row("escape after escape", "<ESC><ESC>[0m", 1);
        row("lone escape", "<ESC>", -1);
        row("csi cut", "<ESC>[1;3", -1);
        row("osc cut", "<ESC>]0;title", -1);
        // After this ESC a backslash would close the title and another character would break it
        // off, so the decoder has to wait for more.
        row("osc cut after its ESC", "<ESC>]0;t<ESC>", -1);
        // The end is 9, at the second ESC, so the colour sequence that follows is still read.
        row("osc broken off by the next sequence", "<ESC>]0;title<ESC>[1mx", 9);
        row("intermediate cut", "<ESC>(", -1);
    }
    void sequenceEnds()
    {
        QFETCH(QString, text);
        QFETCH(int, end);
        QFETCH(bool, colour);
        QFETCH(bool, identify);
        const QString t = QString::fromLatin1(bytes(text));
        ModernDecoder::Sgr state;
        const EscapeDecoder::Escape e = ModernDecoder::DecodeEscape(t, 0, state);
        // A sequence that was broken off counts as complete too; incomplete means only that the
        // text ran out.
        QCOMPARE(e.status == EscapeDecoder::Escape::Status::Complete, end >= 0);
        if (end >= 0)
            QCOMPARE(e.end, end);
        QCOMPARE(e.hasColour, colour);
        QCOMPARE(e.identify, identify);
    }

    // Any split of the bytes gives the same text as the whole; invalid bytes stay one character each.
    void utf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("accented") << QByteArray("caf\xc3\xa9") << QStringView(u"caf\u00e9").toString();
        QTest::newRow("line drawing") << QByteArray("\xe2\x94\x80\xe2\x94\x82") << QStringView(u"\u2500\u2502").toString();
        QTest::newRow("beyond the basic plane") << QByteArray("a\xf0\x9f\x98\x80z") << QStringView(u"a\U0001F600z").toString();
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9!") << QStringView(u"caf\u00e9!").toString();
        QTest::newRow("lone continuation") << QByteArray("\x80x") << QStringView(u"\u0080x").toString();
        // Decoded loosely these two bytes would be a slash. A longer form than needed is refused,
        // and each byte becomes its own character.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringView(u"\u00c0\u00af").toString();
        // Would decode to U+07FF, which fits in two bytes; the next row, U+0800, is the first that
        // needs three. The four-byte rows test the same border at U+FFFF and U+10000.
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x9f\xbf") << QStringView(u"\u00e0\u009f\u00bf").toString();
        QTest::newRow("smallest three bytes") << QByteArray("\xe0\xa0\x80") << QStringView(u"\u0800").toString();
        QTest::newRow("overlong four bytes") << QByteArray("\xf0\x8f\xbf\xbf") << QStringView(u"\u00f0\u008f\u00bf\u00bf").toString();
        QTest::newRow("smallest four bytes") << QByteArray("\xf0\x90\x80\x80") << QStringView(u"\U00010000").toString();
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QStringView(u"\u00ed\u00a0\u0080").toString();
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringView(u"\u00f4\u0090\u0080\u0080").toString();
        QTest::newRow("cut by a plain byte") << QByteArray("\xe2\x94x") << QStringView(u"\u00e2\u0094x").toString();
        // The unfinished lead byte must not swallow the ESC, or the sequence after it would be
        // lost.
        QTest::newRow("escape inside") << QByteArray("\xc3\x1b[0m") << QStringView(u"\u00c3\u001b[0m").toString();
        // Long enough for runs of plain ASCII read several characters at a time, broken at every place.
        QTest::newRow("long mixed") << QByteArray("The caf\xc3\xa9 on the \xe2\x94\x80 corner\x80 serves pie \xf0\x9f\x98\x80 daily!\xc3")
                                    << QStringView(u"The caf\u00e9 on the \u2500 corner\u0080 serves pie \U0001F600 daily!\u00c3").toString();
        QTest::newRow("long plain") << QByteArray("0123456789abcdef0123456789abcdef") << QStringLiteral("0123456789abcdef0123456789abcdef");
        QTest::newRow("high byte at the end of eight") << QByteArray("abcdefg\xe9hijklmnopq") << QStringView(u"abcdefg\u00e9hijklmnopq").toString();
    }
    void utf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // Cuts at 0 and at the full size are included, so one of the two calls also gets an empty
        // block.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            QString carry, out;
            ModernDecoder::AppendUtf8(carry, QString::fromLatin1(bytes.first(cut)), out);
            ModernDecoder::AppendUtf8(carry, QString::fromLatin1(bytes.sliced(cut)), out);
            // The "long mixed" row needs this: its last byte opens a character that never comes,
            // and it stays in carry.
            out += carry;  // what still waits at the very end is shown byte by byte
            QCOMPARE(notation(out.toUtf8()), notation(text.toUtf8()));
        }
    }

    // A cut character waits whole; it is finished by the next block.
    void cutCharacterWaits()
    {
        QString carry, out;
        ModernDecoder::AppendUtf8(carry, QString::fromLatin1("ab\xe2\x94"), out);
        QCOMPARE(out, QStringLiteral("ab"));
        // The two waiting bytes are kept as two characters; together with 0x80 they make U+2500.
        QCOMPARE(carry.size(), 2);
        ModernDecoder::AppendUtf8(carry, QString::fromLatin1("\x80"), out);
        QCOMPARE(out, QStringView(u"ab\u2500").toString());
        QVERIFY(carry.isEmpty());
    }
};
TW_REGISTER_TEST(ModernDecoderTest)
#include "ModernDecoderTest.moc"
