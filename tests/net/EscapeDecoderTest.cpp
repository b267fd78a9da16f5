/*
 * Checks how parameter texts map to colours, which text counts as an identify request, and where
 * an escape sequence ends. Qt Test runs colours and terminator once for each row that their _data
 * slots build, while the other slots stand alone. The terminator searches work with a cache that
 * the caller owns, so these checks also show the caller's part: keep one cache with one text, and
 * call Shift when characters leave the front.
 */
#include "TestRunner.h"
#include "net/EscapeDecoder.h"

#include <QTest>

// The fixed table of parameter texts: whole texts match, nothing is parsed one parameter at a time.
class EscapeDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void colours_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<int>("colour");
        // One colour to many texts, and a colour may have more than one entry. White has two: the
        // texts that lead to it by a match, and at the end the texts that match nothing and fall
        // back to it.
        const struct {
            int colour;
            QStringList texts;
        } rows[] = {
            {White, {"0m", "1;37m", "0;1;37m", "1;5;37m", "2K"}},
            {Black, {"30m", "0;30m", "0;0;30m", "0;5;30m"}},
            {LRed, {"0;31m", "0;0;31m", "0;5;31m"}},
            {LGreen, {"0;32m", "0;0;32m", "0;5;32m"}},
            {Orange, {"0;33m", "0;0;33m", "0;5;33m"}},
            {LBlue, {"0;34m", "0;0;34m", "0;5;34m"}},
            {LPurple, {"0;35m", "0;0;35m", "0;5;35m"}},
            {LCyan, {"0;36m", "0;0;36m", "0;5;36m"}},
            {LGrey, {"0;37m", "0;0;37m", "0;5;37m"}},
            {Grey, {"0;1;30m", "1;5;30m"}},
            {BRed, {"1;31m", "0;1;31m", "1;5;31m"}},
            {BGreen, {"1;32m", "0;1;32m", "1;5;32m"}},
            {Yellow, {"1;33m", "0;1;33m", "1;5;33m"}},
            {BBlue, {"1;34m", "0;1;34m", "1;5;34m"}},
            {BPurple, {"1;35m", "0;1;35m", "1;5;35m"}},
            {BCyan, {"1;36m", "0;1;36m", "1;5;36m"}},
            // Not in the table: other orders, lone colours, backgrounds, bold alone, case, junk.
            {White, {"31m", "1;30m", "5;1;31m", "1;32;40m", "44m", "1m", "", "m", "0M", "1;32", "0;0;0;30m",
                     "1;31m ", "2J...m", QStringView(u"1;3\u0132m").toString(), QString(QChar(0)) + "m"}},
        };
        // The quotes in the row name keep the empty text and the one with a trailing space
        // recognisable in a failure message.
        for (const auto &r : rows)
            for (const QString &t : r.texts)
                QTest::newRow(qPrintable(u'"' + t + u'"')) << t << r.colour;
    }
    void colours()
    {
        QFETCH(QString, parameters);
        QFETCH(int, colour);
        QCOMPARE(int(EscapeDecoder::ColourFor(parameters)), colour);
    }

    void identify()
    {
        // The whole text has to be equal: another case or a leading zero already makes it a
        // different text.
        QVERIFY(EscapeDecoder::IsIdentify(u"2K"));
        QVERIFY(!EscapeDecoder::IsIdentify(u"2k"));
        QVERIFY(!EscapeDecoder::IsIdentify(u"02K"));
    }

    void terminator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::newRow("m") << "\x1b[0mx" << 0 << 3;
        QTest::newRow("first m anywhere beats an earlier K") << "\x1b[2K..m" << 0 << 6;
        QTest::newRow("K without m") << "\x1b[2K..M" << 0 << 3;
        QTest::newRow("neither") << "\x1b[1;3" << 0 << -1;
        // The m at 0 lies before the start and is passed over. The answer, 4, is an index into the
        // whole text, not a distance from the start at 1.
        QTest::newRow("from later") << "m\x1b[1mK" << 1 << 4;
    }
    void terminator()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, expected);
        EscapeDecoder::TerminatorCache cache;
        QCOMPARE(EscapeDecoder::FindTerminator(text, from, cache), expected);
        QCOMPARE(EscapeDecoder::FindTerminator(text, from, cache), expected);  // from the cache
    }

    // The cache follows the text as it grows at the end and loses its front.
    void terminatorCacheFollowsTheText()
    {
        EscapeDecoder::TerminatorCache cache;
        QString text = QStringLiteral("ab\x1b[1;3");
        QCOMPARE(EscapeDecoder::FindTerminator(text, 2, cache), -1);
        text += QStringLiteral("2;K");
        // K is at 9 and no m has come yet, so K is the answer for now. The m that arrives at 11
        // below replaces it, so a K found earlier is not final while the text still grows.
        QCOMPARE(EscapeDecoder::FindTerminator(text, 2, cache), 9);
        text += QStringLiteral("zm");
        QCOMPARE(EscapeDecoder::FindTerminator(text, 2, cache), 11);
        text.remove(0, 2);
        // The cached positions must move with the text: the m that was at 11 is now at 9.
        cache.Shift(2);
        QCOMPARE(EscapeDecoder::FindTerminator(text, 0, cache), 9);
        text = QStringLiteral("\x1b[0mA\x1b[0mB");
        // A shift far past the old text's length must leave no old position in use.
        cache.Shift(100);
        QCOMPARE(EscapeDecoder::FindTerminator(text, 0, cache), 3);
        QCOMPARE(EscapeDecoder::FindTerminator(text, 5, cache), 8);
        // Replaced by other text behind its back: found again, not taken from the stale entry.
        text = QStringLiteral("\x1b[0;32m");
        QCOMPARE(EscapeDecoder::FindTerminator(text, 0, cache), 6);
    }
};
TW_REGISTER_TEST(EscapeDecoderTest)
#include "EscapeDecoderTest.moc"
