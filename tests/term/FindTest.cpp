/*
 * Checks text search in two layers: Find::Next on a plain string, and Find::InModel on an
 * OutputModel whose oldest text has been trimmed. Both take a start position, a direction and
 * options, and give back a match with a position and a length. The start position itself is
 * excluded in both directions, so passing the last match's position back in steps on to the next
 * one. Nothing wraps round at this level: a search that runs out of text reports no match.
 */
#include "TestRunner.h"

#include "term/Find.h"
#include "term/OutputModel.h"

#include <QTest>

namespace {
// The table below relies on these offsets: orc is at 3, the second line starts at 17 with Orc at
// 21, the third starts at 31 with 1+1 at 36, and the size is 40. The accented letter is one QChar,
// so the word holding it has length 4. Changing this text moves the expected positions.
const QString kText = QStringLiteral("An orc hits you.\nThe Orc dies.\nCaf\u00e9 1+1\n");
}

class FindTest : public QObject {
    Q_OBJECT
private slots:
    void next_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<bool>("upwards");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("length");
        const qint64 end = kText.size();
        // Plain text, any case.
        QTest::newRow("up from the end") << kText << "orc" << end << true << false << false << qint64(21) << qint64(3);
        QTest::newRow("up again") << kText << "orc" << qint64(21) << true << false << false << qint64(3) << qint64(3);
        QTest::newRow("up past the oldest") << kText << "orc" << qint64(3) << true << false << false << qint64(-1) << qint64(0);
        QTest::newRow("up from the start") << kText << "orc" << qint64(0) << true << false << false << qint64(-1) << qint64(0);
        QTest::newRow("down from before the start") << kText << "ORC" << qint64(-1) << false << false << false << qint64(3) << qint64(3);
        QTest::newRow("down again") << kText << "orc" << qint64(3) << false << false << false << qint64(21) << qint64(3);
        QTest::newRow("down past the newest") << kText << "orc" << qint64(21) << false << false << false << qint64(-1) << qint64(0);
        // Only the beginning of a match has to lie before the start position: this one begins at 3
        // and runs on to 11, across the 5.
        QTest::newRow("a match reaching past the start") << kText << "orc hits" << qint64(5) << true << false << false << qint64(3) << qint64(8);
        QTest::newRow("accents in any case") << kText << QStringLiteral("CAF\u00c9") << end << true << false << false << qint64(31) << qint64(4);
        QTest::newRow("expression characters are text") << kText << "1+1" << end << true << false << false << qint64(36) << qint64(3);
        QTest::newRow("no match") << kText << "dragon" << end << true << false << false << qint64(-1) << qint64(0);
        QTest::newRow("empty pattern") << kText << "" << end << true << false << false << qint64(-1) << qint64(0);
        // Case.
        QTest::newRow("case: capital") << kText << "Orc" << end << true << true << false << qint64(21) << qint64(3);
        QTest::newRow("case: small") << kText << "orc" << end << true << true << false << qint64(3) << qint64(3);
        QTest::newRow("case: none") << kText << "ORC" << end << true << true << false << qint64(-1) << qint64(0);
        // Regular expressions.
        QTest::newRow("regex up") << kText << "o\\w+" << end << true << false << true << qint64(21) << qint64(3);
        // The nearest match above 21 is the "ou" inside "you" at 13, not the orc at 3, because the
        // expression is not tied to whole words.
        QTest::newRow("regex up again") << kText << "o\\w+" << qint64(21) << true << false << true << qint64(13) << qint64(2);
        QTest::newRow("regex down") << kText << "h\\w+s" << qint64(-1) << false << false << true << qint64(7) << qint64(4);
        // The caret matches at the start of a line, not just of the whole text: 17 is the first
        // character of the second line.
        QTest::newRow("regex line start") << kText << "^the" << end << true << false << true << qint64(17) << qint64(3);
        QTest::newRow("regex case") << kText << "^the" << end << true << true << true << qint64(-1) << qint64(0);
        QTest::newRow("regex plus") << kText << "1\\+1" << end << true << false << true << qint64(36) << qint64(3);
        // An expression that does not compile gives the same result as one that is not found, in
        // either direction.
        QTest::newRow("regex invalid") << kText << "(orc" << end << true << false << true << qint64(-1) << qint64(0);
        QTest::newRow("regex invalid down") << kText << "[" << qint64(-1) << false << false << true << qint64(-1) << qint64(0);
        QTest::newRow("regex matching only empty text") << kText << "x*" << end << true << false << true << qint64(-1) << qint64(0);
        // The expression also matches empty text from position 0 on. Those matches are passed over
        // until the y of "you" at 12 gives one with a length.
        QTest::newRow("regex skips empty matches") << kText << "y*" << qint64(-1) << false << false << true << qint64(12) << qint64(1);
        // A match at the very start: reached upwards from the next position, and downwards from any
        // position before the text.
        const QString atStart = QStringLiteral("orc at the gate\n");
        QTest::newRow("up from 1 to the start") << atStart << "orc" << qint64(1) << true << false << false << qint64(0) << qint64(3);
        QTest::newRow("regex up from 1 to the start") << atStart << "o\\w+" << qint64(1) << true << false << true << qint64(0) << qint64(3);
        QTest::newRow("down from -1 to the start") << atStart << "orc" << qint64(-1) << false << false << false << qint64(0) << qint64(3);
        QTest::newRow("down from far before the start") << atStart << "ORC" << qint64(-50) << false << false << false << qint64(0) << qint64(3);
        QTest::newRow("regex down from far before the start") << atStart << "^o\\w+" << qint64(-50) << false << false << true << qint64(0) << qint64(3);
        // Nothing lies above a negative start, so upwards this finds nothing, while the same -50
        // downwards finds the match at 0.
        QTest::newRow("up from a negative start") << atStart << "orc" << qint64(-50) << true << false << false << qint64(-1) << qint64(0);
        // The only match far above the start: the search goes back window by window.
        const QString tall = QStringLiteral("needle\n") + QString(300000, u'x') + u'\n';
        QTest::newRow("regex far up") << tall << "ne+dle" << qint64(tall.size()) << true << false << true << qint64(0) << qint64(6);
        QTest::newRow("plain far up") << tall << "NEEDLE" << qint64(tall.size()) << true << false << false << qint64(0) << qint64(6);
    }
    void next()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(qint64, from);
        QFETCH(bool, upwards);
        QFETCH(bool, matchCase);
        QFETCH(bool, regex);
        QFETCH(qint64, position);
        QFETCH(qint64, length);
        const Find::Match m = Find::Next(text, pattern, from, upwards, Find::Options{matchCase, regex});
        QCOMPARE(m.Position, position);
        QCOMPARE(m.Length, length);
        // A match at position 0 counts as found, so Found() is compared with a test for not
        // negative rather than for not zero.
        QCOMPARE(m.Found(), position >= 0);
    }

    // After trimming, the oldest line kept is found at its absolute position, and nothing trimmed is.
    void oldestLineKept_data()
    {
        QTest::addColumn<bool>("regex");
        QTest::newRow("plain") << false;
        QTest::newRow("regex") << true;
    }
    void oldestLineKept()
    {
        QFETCH(bool, regex);
        OutputModel model;
        const QString font = QStringLiteral("Courier");
        model.Append(u"a goblin waves\n", 0xFFFFFF, font, 10);
        qint64 kept = 0;
        for (int i = 0; i < 2000; ++i) {
            // End() read before the append is the position of the goblin line's first character.
            // That line has 16 characters and the 999 after it 15 each, so KeepLast below is asked
            // for 16 + 999 * 15 = 15001.
            if (i == 1000)
                kept = model.End();
            model.Append(i == 1000 ? u"a goblin smiles\n" : u"the wind blows\n", 0x00FF00, font, 10);
        }
        model.KeepLast(model.End() - kept);
        QCOMPARE(model.Start(), kept);
        const Find::Options o{false, regex};
        const QString pattern = regex ? QStringLiteral("gob\\w+") : QStringLiteral("GOBLIN");
        const Find::Match m = Find::InModel(model, pattern, model.End(), true, o);
        // Trimming does not renumber the text, so the match is still counted from the old
        // positions; the 2 skips the "a " before the goblin.
        QCOMPARE(m.Position, kept + 2);
        QCOMPARE(model.TextFrom(m.Position).left(int(m.Length)), QStringLiteral("goblin"));
        // Going on upwards would reach the first goblin line if the trimmed text were still
        // searched.
        QVERIFY(!Find::InModel(model, pattern, m.Position, true, o).Found());
        // One before Start() is the model's counterpart of -1 for a string: it lets a match on the
        // first kept character count.
        QCOMPARE(Find::InModel(model, pattern, model.Start() - 1, false, o).Position, kept + 2);
    }
};

TW_REGISTER_TEST(FindTest)
#include "FindTest.moc"
