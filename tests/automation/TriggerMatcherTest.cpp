#include "TestRunner.h"

#include "automation/TriggerMatcher.h"

#include <QRandomGenerator>
#include <QTest>

// The matcher against one plain substring search per entry, on lists of every size and on the shapes
// where its representations part ways: states with full rows and states with edge lists, long texts,
// texts that share long prefixes and overlap, and characters above 255 (surrogates included).
class TriggerMatcherTest : public QObject {
    Q_OBJECT

    struct Shape {
        QString alphabet;
        int minLength, maxLength;
        int prefixes;  // texts start with one of this many shared prefixes; 0: none
    };

    static QString alphabetFrom(char16_t first, int count, int stride = 1)
    {
        QString a;
        for (int i = 0; i < count; ++i)
            a += QChar(char16_t(first + i * stride));
        return a;
    }

private slots:
    void agreesWithPlainSearch_data()
    {
        QTest::addColumn<int>("triggerCount");
        QTest::addColumn<QString>("alphabet");
        QTest::addColumn<int>("minLength");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("prefixes");
        QTest::addColumn<int>("lineLength");

        const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCDE.,");
        const QString small = QStringLiteral("ab ");
        // Thousands of distinct characters leave only a few states room for full rows.
        const QString wide = alphabetFrom(0x4e00, 6000);
        // Latin-1, other planes' surrogate halves, private use and the top of the range.
        const QString high = alphabetFrom(0xe0, 20) + alphabetFrom(0xd800, 4) + alphabetFrom(0xdc00, 4) +
                             alphabetFrom(0xe000, 4) + QString(QChar(0xffff)) + QStringLiteral("ab ");

        for (int n : {1, 10, 200, 2000, 20000}) {
            const QByteArray size = QByteArray::number(n);
            QTest::newRow("short texts, " + size) << n << latin << 1 << 6 << 0 << 80;
            QTest::newRow("overlapping, " + size) << n << small << 1 << 10 << 0 << 80;
            QTest::newRow("shared prefixes, " + size) << n << latin << 1 << 12 << 7 << 120;
            QTest::newRow("above 255, " + size) << n << high << 1 << 8 << 3 << 80;
            QTest::newRow("many distinct characters, " + size) << n << wide << 1 << 6 << 5 << 80;
        }
        for (int n : {1, 30, 600})
            QTest::newRow("long texts, " + QByteArray::number(n)) << n << latin << 100 << 1500 << 4 << 4000;
    }

    void agreesWithPlainSearch()
    {
        QFETCH(int, triggerCount);
        QFETCH(QString, alphabet);
        QFETCH(int, minLength);
        QFETCH(int, maxLength);
        QFETCH(int, prefixes);
        QFETCH(int, lineLength);

        QRandomGenerator rng(quint32(triggerCount) * 7919u + quint32(alphabet.size()) * 31u + quint32(maxLength));
        auto chars = [&](int n) {
            QString t;
            for (int i = 0; i < n; ++i)
                t += alphabet[int(rng.bounded(int(alphabet.size())))];
            return t;
        };
        QStringList shared;
        for (int i = 0; i < prefixes; ++i)
            shared << chars(maxLength / 2 + int(rng.bounded(maxLength / 2 + 1)));

        QList<TriggerEntry> list;
        for (int i = 0; i < triggerCount; ++i) {
            QString t;
            if (i % 97 == 5)
                t = QString();  // empty entries match every non-empty line
            else if (i % 13 == 4 && !list.isEmpty())
                t = list[int(rng.bounded(int(list.size())))].Trigger;  // the same text twice
            else {
                const int length = minLength + int(rng.bounded(maxLength - minLength + 1));
                t = prefixes ? shared[int(rng.bounded(prefixes))].left(length) : QString();
                t += chars(length - int(t.size()));
            }
            list << TriggerEntry{t, QString()};
        }

        Macros::TriggerMatcher matcher(list);
        const int rounds = triggerCount >= 20000 ? 60 : 200;
        for (int round = 0; round < rounds; ++round) {
            // Random text with texts planted whole, cut short or with their last character changed,
            // so that lines hold matches and near misses.
            QString line;
            if (round % 25 != 7) {
                while (line.size() < lineLength) {
                    const QString &t = list[int(rng.bounded(int(list.size())))].Trigger;
                    switch (rng.bounded(4)) {
                    case 0: line += t; break;
                    case 1: line += t.left(int(t.size()) - 1); break;
                    case 2: line += t.left(int(t.size()) - 1) + chars(1); break;
                    default: line += chars(1 + int(rng.bounded(12))); break;
                    }
                }
                line += u'\n';
            }

            std::vector<int> expected;
            for (int i = 0; i < list.size(); ++i) {
                const QString &t = list[i].Trigger;
                if (t.isEmpty() ? !line.isEmpty() : line.contains(t))
                    expected.push_back(i);
            }
            const std::vector<int> got = matcher.Match(line);
            if (got != expected) {
                const auto miss = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
                const int at = miss.second != expected.end() ? *miss.second : *miss.first;
                QFAIL(qPrintable(QStringLiteral("round %1: %2 matches, %3 expected; differs at entry %4 \"%5\"")
                                     .arg(round).arg(got.size()).arg(expected.size()).arg(at)
                                     .arg(list[at].Trigger.left(40))));
            }
        }
    }

    // Texts of words from a small vocabulary, in lines of the same words: states deep in shared word
    // sequences everywhere, so a line scanned in pieces has to mend them across word boundaries.
    void agreesOnWordText_data()
    {
        QTest::addColumn<int>("triggerCount");
        QTest::addColumn<int>("lineLength");
        for (int n : {300, 5000, 20000}) {
            QTest::newRow(QByteArray::number(n) + ", short lines") << n << 80;
            QTest::newRow(QByteArray::number(n) + ", long lines") << n << 1000;
        }
    }
    void agreesOnWordText()
    {
        QFETCH(int, triggerCount);
        QFETCH(int, lineLength);
        const QStringList words = QStringLiteral("a an the orc orcs rat rats hits hit you your yours is it "
                                                 "its goblin gob lin in on one ones sword swords")
                                      .split(u' ');
        QRandomGenerator rng(quint32(triggerCount) + quint32(lineLength));
        auto phrase = [&](int count) {
            QStringList w;
            for (int i = 0; i < count; ++i)
                w << words[int(rng.bounded(int(words.size())))];
            return w.join(u' ');
        };
        QList<TriggerEntry> list;
        for (int i = 0; i < triggerCount; ++i)
            list << TriggerEntry{phrase(2 + int(rng.bounded(5))), QString()};

        Macros::TriggerMatcher matcher(list);
        for (int round = 0; round < 40; ++round) {
            QString line;
            while (line.size() < lineLength)
                line += (round % 2 ? list[int(rng.bounded(int(list.size())))].Trigger : phrase(3)) + u' ';
            line.truncate(lineLength);
            std::vector<int> expected;
            for (int i = 0; i < list.size(); ++i) {
                if (line.contains(list[i].Trigger))
                    expected.push_back(i);
            }
            QCOMPARE(matcher.Match(line), expected);
        }
    }

    // Texts that use every UTF-16 code unit leave no character unused: each one-character text still
    // matches exactly where its character occurs.
    void everyCodeUnit()
    {
        QList<TriggerEntry> list;
        for (int c = 0; c < 0x10000; ++c)
            list << TriggerEntry{QString(QChar(char16_t(c))), QString()};
        list << TriggerEntry{QStringLiteral("\u0000\uffff"), QString()};
        Macros::TriggerMatcher matcher(list);
        const QString line = QStringLiteral("a\u0000\uffff\u4e2d\n");
        const std::vector<int> expected{0, 10, 'a', 0x4e2d, 0xffff, 0x10000};
        QCOMPARE(matcher.Match(line), expected);
    }

    // A text that ends inside another, at the same place, at the line's first and last character.
    void overlapsAndEdges_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("expected");
        const QStringList nested{"she", "he", "hers", "e", "his", "s"};
        QTest::newRow("suffixes end together") << nested << "ushers" << QList<int>{0, 1, 2, 3, 5};
        QTest::newRow("first and last character") << nested << "hi s" << QList<int>{5};
        QTest::newRow("restart after a near miss") << QStringList{"aab", "ab"} << "aaab" << QList<int>{0, 1};
        QTest::newRow("unknown character resets") << QStringList{"ab"} << "a\u00ffb" << QList<int>{};
        // Texts that all start alike: the scan jumps between that character's places at the root.
        QTest::newRow("one first character, near misses") << QStringList{"abc", "abd", "ab"} << "xabxabdab"
                                                            << QList<int>{1, 2};
        QTest::newRow("one first character at both ends") << QStringList{"ab", "a"} << "ab  xa" << QList<int>{0, 1};
        QTest::newRow("surrogate pair") << QStringList{"\U0001F600", "\U0001F601"} << "x\U0001F601" << QList<int>{1};
        QTest::newRow("one text in several entries") << QStringList{"ab", "x", "ab", "", "ab"} << "ab"
                                                     << QList<int>{0, 2, 3, 4};
        // Texts that part only after the first few dozen characters, and one that is another's start.
        const QString as(40, u'a');
        QTest::newRow("texts alike for long")
            << QStringList{as + "b", as + "c", as, as.left(33), as + "b", as + "cc"} << "x" + as + "b" + as + "c"
            << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("lone half does not match a pair") << QStringList{"\U0001F600 "} << "\U0001F600" << QList<int>{};
    }
    void overlapsAndEdges()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, line);
        QFETCH(QList<int>, expected);
        QList<TriggerEntry> list;
        for (const QString &t : texts)
            list << TriggerEntry{t, QString()};
        Macros::TriggerMatcher matcher(list);
        const std::vector<int> got = matcher.Match(line);
        QCOMPARE(QList<int>(got.begin(), got.end()), expected);
        const std::vector<int> again = matcher.Match(line);
        QCOMPARE(QList<int>(again.begin(), again.end()), expected);
    }
};

TW_REGISTER_TEST(TriggerMatcherTest)
#include "TriggerMatcherTest.moc"
