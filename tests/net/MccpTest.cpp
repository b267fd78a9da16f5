#include "Notation.h"
#include "TestRunner.h"
#include "net/Mccp.h"

#include <QTest>

#include <zlib.h>

// The compressed stream between the socket and the telnet receiver: what comes out is the plain
// stream, wherever the blocks are cut.
class MccpTest : public QObject {
    Q_OBJECT

    static const QByteArray &start()
    {
        static const QByteArray s = bytes(QStringLiteral("<IAC><250><86><IAC><240>"));
        return s;
    }

    static QByteArray deflated(const QByteArray &plain, int level = 6)
    {
        uLongf size = compressBound(uLong(plain.size()));
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                                 reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()), level);
        if (rc != Z_OK)
            qFatal("compress2 failed");
        out.resize(qsizetype(size));
        return out;
    }

    // Feeds the blocks and takes out what waits after each; every call stays within the limit.
    struct Run {
        QByteArray out;
        bool ok = true;
        qsizetype largestCall = 0;
        int calls = 0;
    };
    static Run feed(Mccp &m, const QList<QByteArray> &blocks)
    {
        Run r;
        auto one = [&](QByteArrayView b) {
            QByteArray piece;
            r.ok = m.Feed(b, piece) && r.ok;
            r.largestCall = std::max(r.largestCall, piece.size() - b.size());
            ++r.calls;
            r.out += piece;
        };
        for (const QByteArray &b : blocks) {
            one(b);
            while (m.Pending())
                one({});
        }
        while (m.Pending())
            one({});
        return r;
    }
    static Run feed(const QList<QByteArray> &blocks)
    {
        Mccp m;
        return feed(m, blocks);
    }

    // Plain text with telnet in it, a compressed part holding IAC bytes of its own, the end of the
    // compressed stream in the middle of a block, then plain again and a second compressed part.
    static QByteArray body()
    {
        QByteArray b;
        for (int i = 0; i < 40; ++i)
            b += "\x1b[1;32mRoom " + QByteArray::number(i) + bytes(QStringLiteral("<IAC><IAC>x<IAC><249><CR><LF>"));
        return b;
    }
    static QByteArray mixed(QByteArray *plain)
    {
        const QByteArray before = bytes(QStringLiteral("hi<IAC><251><86><IAC><IAC>"));
        const QByteArray after = bytes(QStringLiteral("after<IAC><253><1>"));
        *plain = before + body() + after + "second" + after;
        return before + start() + deflated(body()) + after + start() + deflated("second") + after;
    }

private slots:
    void everySplitGivesTheWhole()
    {
        QByteArray plain;
        const QByteArray s = mixed(&plain);
        const Run whole = feed({s});
        QVERIFY(whole.ok);
        QCOMPARE(notation(whole.out), notation(plain));
        for (qsizetype cut = 0; cut <= s.size(); ++cut) {
            const Run r = feed({s.first(cut), s.sliced(cut)});
            QVERIFY2(r.ok && r.out == plain, qPrintable(QString::number(cut)));
        }
        for (qsizetype first = 0; first < 12; ++first)  // two cuts inside and around the start sequence
            for (qsizetype second = first; second < 12; ++second) {
                const Run r = feed({s.first(first), s.sliced(first, second - first), s.sliced(second)});
                QVERIFY2(r.ok && r.out == plain, qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
            }
        QList<QByteArray> single;
        for (const char c : s)
            single << QByteArray(1, c);
        const Run r = feed(single);
        QVERIFY(r.ok);
        QCOMPARE(r.out, plain);
    }

    // Telnet that only looks like the start, read as the receiver reads it, passes unchanged.
    void startLookalikes_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<bool>("compressing");
        QTest::newRow("escaped iac in front") << "<IAC><IAC><250><86><IAC><240>" << false;
        QTest::newRow("option byte 255") << "<IAC><251><IAC><250><86><IAC><240>" << false;
        QTest::newRow("other option") << "<IAC><250><85><IAC><240>" << false;
        QTest::newRow("sb 86 with data") << "<IAC><250><86>x<IAC><240>" << false;
        QTest::newRow("sb 86 iac iac") << "<IAC><250><86><IAC><IAC><240>" << false;
        QTest::newRow("sb 86 iac other") << "<IAC><250><86><IAC><241>" << false;
        QTest::newRow("lone iac at the end") << "ab<IAC>" << false;
        QTest::newRow("start after a failed start") << "<IAC><250><86><IAC><IAC><250><86><IAC><240>" << true;
        QTest::newRow("start after a subnegotiation")
            << "<IAC><250><24><1><IAC><240><IAC><250><86><IAC><240>" << true;
    }
    void startLookalikes()
    {
        QFETCH(QString, in);
        QFETCH(bool, compressing);
        const QByteArray b = bytes(in);
        Mccp m;
        QByteArray out;
        QVERIFY(m.Feed(b, out));
        QCOMPARE(m.Compressing(), compressing);
        if (compressing) {
            QVERIFY(b.endsWith(start()));
            QCOMPARE(notation(out), notation(b.chopped(start().size())));
        } else {
            // A cut-off possible start is held; the next block shows what it was.
            QVERIFY(m.Feed("!", out));
            QCOMPARE(notation(out), notation(b + "!"));
        }
    }

    // A burst the size of a long session's flood, in packet-sized blocks.
    void fiveMegabytes()
    {
        QByteArray plain;
        plain.reserve(5 << 20);
        for (int i = 0; plain.size() < (5 << 20); ++i)
            plain += "\x1b[0;3" + QByteArray::number(i % 8) + "mLine " + QByteArray::number(i * 7919 % 100003)
                     + " of the flood, with some words to pack.\r\n";
        const QByteArray s = start() + deflated(plain) + "end";
        QList<QByteArray> blocks;
        for (qsizetype at = 0; at < s.size(); at += 1460)
            blocks << s.mid(at, 1460);
        const Run r = feed(blocks);
        QVERIFY(r.ok);
        QVERIFY(r.largestCall <= Mccp::kMaxInflated);
        QVERIFY(r.out == plain + "end");
    }

    // A small block that inflates to a lot comes out a limited piece at a time.
    void bombIsMetered()
    {
        const QByteArray zeros(32 << 20, '\0');
        const QByteArray s = "x" + start() + deflated(zeros, 9) + "tail";
        QVERIFY(s.size() < (64 << 10));
        Mccp m;
        QByteArray first;
        QVERIFY(m.Feed(s, first));
        QCOMPARE(first.size(), Mccp::kMaxInflated + s.size());  // the limit, to the byte
        QVERIFY(m.Pending());
        const Run rest = feed(m, {});
        QVERIFY(rest.ok);
        QVERIFY(rest.largestCall <= Mccp::kMaxInflated);
        QVERIFY(rest.calls >= (32 << 20) / Mccp::kMaxInflated - 1);
        QVERIFY(first + rest.out == "x" + zeros + "tail");
        QVERIFY(!m.Pending());
    }

    // A block that ends inside the compressed stream gives everything zlib can make of it, even when
    // the limit stopped inflating after the last input byte was taken in.
    void cutStreamGivesAllItCan()
    {
        const QByteArray z = deflated(QByteArray(1 << 20, '\0'), 9);
        for (qsizetype cut = 2; cut < std::min<qsizetype>(z.size() - 8, 400); ++cut) {
            QByteArray reference(1 << 20, Qt::Uninitialized);
            z_stream zs{};
            inflateInit(&zs);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(z.constData()));
            zs.avail_in = uInt(cut);
            zs.next_out = reinterpret_cast<Bytef *>(reference.data());
            zs.avail_out = uInt(reference.size());
            inflate(&zs, Z_SYNC_FLUSH);
            reference.resize(qsizetype(zs.total_out));
            inflateEnd(&zs);
            const Run r = feed({start() + z.first(cut)});
            QVERIFY2(r.ok && r.out.size() == reference.size(),
                     qPrintable(QStringLiteral("cut %1: %2 of %3").arg(cut).arg(r.out.size()).arg(reference.size())));
        }
    }

    // A broken stream is reported; nothing after the fault comes out, now or later.
    void corruptStream_data()
    {
        QTest::addColumn<QByteArray>("compressed");
        QTest::addColumn<QByteArray>("shown");  // what may come out: the text before the fault
        const QByteArray good = deflated("Hello, adventurer.\r\n");
        QByteArray badHeader = good;
        badHeader[0] = char(0x79);
        QByteArray badCheck = good;
        badCheck[badCheck.size() - 1] = char(badCheck.back() ^ 1);
        QTest::newRow("header") << badHeader << QByteArray();
        QTest::newRow("plain text sent as compressed") << QByteArray("You see a dragon.\r\n") << QByteArray();
        QTest::newRow("invalid block type") << QByteArray("\x78\x9c\x07\x00", 4) << QByteArray();
        QTest::newRow("check sum") << badCheck << QByteArray("Hello, adventurer.\r\n");
    }
    void corruptStream()
    {
        QFETCH(QByteArray, compressed);
        QFETCH(QByteArray, shown);
        Mccp m;
        const Run r = feed(m, {"before" + start() + compressed + "after"});
        QVERIFY(!r.ok);
        QVERIFY(m.Failed());
        QVERIFY(!m.Pending());
        QVERIFY2(m.ErrorText().contains(u"corrupt"), qPrintable(m.ErrorText()));
        QCOMPARE(r.out, "before" + shown);
        QByteArray later;
        QVERIFY(!m.Feed("more", later));
        QCOMPARE(later, QByteArray());
        m.Reset();
        QCOMPARE(m.Feed("plain again"), QByteArray("plain again"));
    }
};
TW_REGISTER_TEST(MccpTest)
#include "MccpTest.moc"
