/*
 * Feeds the same appends and trims to an OutputModel and to a character-by-character record, then
 * writes ranges of both as strings and compares them. Positions are absolute: a trim moves the
 * start forward and leaves the positions of the remaining text as they were. The snapshot and its
 * plain twin are taken in the same pass of the loop and compared only after the original has moved
 * on.
 */
#include "TestRunner.h"
#include "term/OutputModel.h"

#include <QTest>
#include <vector>

// The model of the view against a plain record of every character with its colour: appends in many
// colours, trims, and a copy taken on the way (as the scroll-back pane takes one) that must keep what
// it saw while the original goes on.
class OutputModelTest : public QObject {
    Q_OBJECT

    struct Plain {
        // Position of text[0]. It grows by what a trim drops, so position i is found at text[i -
        // start].
        qint64 start = 0;
        QString text;
        std::vector<quint32> colours;
    };

    // Writes each run as its colour, a colon, the text and a bar; the first two appends of the
    // test give 7:a|1:bb|.
    static QString runsOf(const OutputModel &m, qint64 from, qint64 to)
    {
        QString out;
        m.ForEachRun(from, to, [&](QStringView t, int format) {
            out += QString::number(m.Format(format).Colour) + u':' + t.toString() + u'|';
        });
        return out;
    }
    static QString runsOf(const Plain &p, qint64 from, qint64 to)
    {
        QString out;
        from = std::max(from, p.start);
        to = std::min(to, p.start + p.text.size());
        for (qint64 i = from; i < to; ++i) {
            const qsizetype k = qsizetype(i - p.start);
            // i == from is tested first because at k == 0 there is no k - 1 to read.
            if (i == from || p.colours[size_t(k)] != p.colours[size_t(k - 1)]) {
                if (i != from)
                    out += u'|';
                out += QString::number(p.colours[size_t(k)]) + u':';
            }
            out += p.text[k];
        }
        return from < to ? out + u'|' : out;
    }

private slots:
    void sameAsPlain_data()
    {
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("keep");
        QTest::newRow("few runs") << 20 << 50;
        QTest::newRow("runs across chunks") << 9000 << 30000;
        QTest::newRow("trims across chunks") << 20000 << 7000;
    }
    void sameAsPlain()
    {
        QFETCH(int, runs);
        QFETCH(int, keep);
        OutputModel m;
        Plain p;
        OutputModel snapshot;
        Plain seen;
        for (int r = 0; r < runs; ++r) {
            const quint32 colour = quint32(r % 3 == 0 ? 7 : r % 5);  // neighbours of one colour too
            const QString text = QString(1 + r % 4, QChar(u'a' + r % 26));
            m.Append(text, colour, QStringLiteral("Mono"), 10);
            p.text += text;
            p.colours.insert(p.colours.end(), size_t(text.size()), colour);
            // Only the last row trims: its 20000 runs add 50000 characters, while the 22500 of the
            // second row never pass 30500.
            if (m.Length() > keep + 500) {
                m.KeepLast(keep);
                const qsizetype drop = p.text.size() - keep;
                p.text.remove(0, drop);
                p.colours.erase(p.colours.begin(), p.colours.begin() + drop);
                p.start += drop;
            }
            if (r == runs / 2) {
                snapshot = m;
                seen = p;
            }
        }
        QCOMPARE(m.Start(), p.start);
        QCOMPARE(m.Text(), p.text);
        const qint64 end = m.End();
        // From end - 3, a range of seven characters reaches past the end, so both sides must clip
        // it alike.
        for (const qint64 from : {p.start, p.start + 1, (p.start + end) / 2, end - 3}) {
            for (const qint64 to : {from + 1, from + 7, end})
                QCOMPARE(runsOf(m, from, to), runsOf(p, from, to));
        }
        // In the last row the snapshot was taken after trims, so asking from 0 also checks that
        // nothing is reported before its start.
        QCOMPARE(runsOf(snapshot, 0, seen.start + seen.text.size()), runsOf(seen, 0, seen.start + seen.text.size()));
    }
};
TW_REGISTER_TEST(OutputModelTest)
#include "OutputModelTest.moc"
