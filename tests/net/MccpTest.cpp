#include "Notation.h"
#include "TestRunner.h"
#include "net/Mccp.h"
#include "net/TelnetReceiver.h"

#include <QTest>

#include <functional>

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

    // Telnet that only looks like the start, read as the receiver reads a modern server, passes
    // unchanged; a start is taken wherever the receiver would read one.
    void startLookalikes_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<bool>("compressing");
        QTest::addColumn<QString>("out");  // what comes out before the compressed stream, when it starts
        QTest::newRow("escaped iac in front") << "<IAC><IAC><250><86><IAC><240>" << false << "";
        QTest::newRow("option byte 255") << "<IAC><251><IAC><250><86><IAC><240>" << false << "";
        QTest::newRow("other option") << "<IAC><250><85><IAC><240>" << false << "";
        QTest::newRow("sb 86 with data") << "<IAC><250><86>x<IAC><240>" << false << "";
        QTest::newRow("sb 86 iac iac") << "<IAC><250><86><IAC><IAC><240>" << false << "";
        QTest::newRow("sb 86 iac other") << "<IAC><250><86><IAC><241>" << false << "";
        QTest::newRow("lone iac at the end") << "ab<IAC>" << false << "";
        // A subnegotiation of 86 with the body 255 SB 86, ended by IAC SE.
        QTest::newRow("lookalike inside sb 86") << "<IAC><250><86><IAC><IAC><250><86><IAC><240>" << false << "";
        QTest::newRow("lookalike inside another subnegotiation") << "<IAC><250><24><IAC><IAC><250><86><IAC><240>"
                                                                  << false << "";
        QTest::newRow("start after a failed start") << "<IAC><250><86><IAC><241><IAC><250><86><IAC><240>" << true
                                                    << "<IAC><250><86><IAC><241>";
        QTest::newRow("start after a subnegotiation") << "<IAC><250><24><1><IAC><240><IAC><250><86><IAC><240>" << true
                                                      << "<IAC><250><24><1><IAC><240>";
        // Its IAC ends the other subnegotiation too, so it is passed on: the receiver reads the start
        // as a subnegotiation ended by a NOP.
        QTest::newRow("start ending another subnegotiation") << "<IAC><250><24><1><IAC><250><86><IAC><240>" << true
                                                             << "<IAC><250><24><1><IAC><250><86><IAC><241>";
        QTest::newRow("start after an abandoned subnegotiation")
            << "<IAC><250><200>" + QString(TelnetReceiver::kMaxSubnegotiation, u'x') + "y<IAC><250><86><IAC><240>" << true
            << "<IAC><250><200>" + QString(TelnetReceiver::kMaxSubnegotiation, u'x') + "y";
        // At the cap the escaped 255 is text, and the lookalike after it plain data.
        QTest::newRow("lookalike at the cap") << "<IAC><250><200>" + QString(TelnetReceiver::kMaxSubnegotiation, u'x')
                                                     + "<IAC><IAC><250><86><IAC><240>"
                                              << false << "";
        QTest::newRow("start just before the cap") << "<IAC><250><200>" + QString(TelnetReceiver::kMaxSubnegotiation - 1, u'x')
                                                          + "<IAC><IAC><IAC><250><86><IAC><240>"
                                                   << true << "<IAC><250><200>" + QString(TelnetReceiver::kMaxSubnegotiation - 1, u'x')
                                                          + "<IAC><IAC><IAC><250><86><IAC><241>";
    }
    void startLookalikes()
    {
        QFETCH(QString, in);
        QFETCH(bool, compressing);
        QFETCH(QString, out);
        const QByteArray b = bytes(in);
        Mccp m;
        QByteArray got;
        QVERIFY(m.Feed(b, got));
        QCOMPARE(m.Compressing(), compressing);
        if (compressing) {
            QCOMPARE(notation(got), notation(bytes(out)));
        } else {
            // A cut-off possible start is held; the next block shows what it was.
            QVERIFY(m.Feed("!", got));
            QCOMPARE(notation(got), notation(b + "!"));
        }
    }

    // A start inside the compressed stream means nothing, and one the compressed stream's end cuts
    // starts the next: either way the receiver reads a subnegotiation ended by a NOP.
    void startsAroundTheCompressedStream()
    {
        const QByteArray inside = start() + deflated(bytes(u"a<IAC><250><86><IAC><240>b"_qs)) + "c";
        Run r = feed({inside});
        QVERIFY(r.ok);
        QCOMPARE(notation(r.out), notation(bytes(u"a<IAC><250><86><IAC><241>bc"_qs)));
        const QByteArray across = start() + deflated(bytes(u"a<IAC><250><86>"_qs)) + bytes(u"<IAC><240>"_qs)
                                  + deflated("again") + "plain";
        r = feed({across});
        QVERIFY(r.ok);
        QCOMPARE(notation(r.out), notation(bytes(u"a<IAC><250><86><IAC><241>againplain"_qs)));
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

    // A reset (a new connection) forgets whatever the last one left: a part of a possible start, input
    // held back by the limit, a compressed stream under way.
    void resetForgetsWhatWaits_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<bool>("pending");
        QTest::newRow("part of a start") << bytes(u"ab<IAC><250><86>"_qs) << false;
        QTest::newRow("inside the compressed stream") << start() + deflated("You are in a maze.\r\n").chopped(6) << false;
        QTest::newRow("held by the limit") << start() + deflated(QByteArray(8 << 20, 'z'), 9) << true;
    }
    void resetForgetsWhatWaits()
    {
        QFETCH(QByteArray, left);
        QFETCH(bool, pending);
        Mccp m;
        QByteArray before;
        QVERIFY(m.Feed(left, before));
        QCOMPARE(m.Pending(), pending);
        m.Reset();
        QVERIFY(!m.Pending() && !m.Compressing());
        QByteArray after;
        QVERIFY(m.Feed(bytes(u"Plain text.<CR><LF><IAC><250><24><1><IAC><240>"_qs), after));
        QCOMPARE(notation(after), u"Plain text.<CR><LF><IAC><250><24><1><IAC><240>"_qs);
        QVERIFY(!m.Pending());
    }

    // The receiver, reading what comes out, never meets a start sequence: every start it would read
    // was taken out, wherever it stood and however the stream was cut.
    void receiverNeverSeesTheStart()
    {
        quint32 seed = 12345;
        auto next = [&seed](quint32 n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        const QByteArray options = bytes(u"<0><1><24><31><86><201><250><255><240>"_qs);
        std::function<QByteArray(bool)> token = [&](bool inCompressed) -> QByteArray {
            switch (next(inCompressed ? 7 : 9)) {
            case 0: return "Text.\r\n";
            case 1: return bytes(u"<IAC><IAC>"_qs);
            case 2: return QByteArray(1, '\xff') + char(251 + next(4)) + options[next(options.size())];
            case 3: return QByteArray(1, '\xff') + char(next(2) ? 241 : 249);
            case 4: {  // a subnegotiation, ended or not, with escaped or stray IACs in it
                QByteArray b = bytes(u"<IAC><250>"_qs) + options[next(options.size())];
                for (quint32 i = next(6); i > 0; --i)
                    b += next(3) == 0 ? bytes(u"<IAC><IAC>"_qs) : QByteArray(1, char(next(256)));
                if (next(3))
                    b += bytes(u"<IAC><240>"_qs);
                return b;
            }
            case 5: return QByteArray(1, char(options[next(options.size())]));
            case 6: return start();
            case 7: return bytes(u"<IAC><250><201>"_qs) + QByteArray(TelnetReceiver::kMaxSubnegotiation - 2 + next(4), 'x');
            default: {
                // A compressed stream whose text may end inside a command.
                QByteArray plain;
                for (quint32 i = 1 + next(5); i > 0; --i)
                    plain += token(true);
                const char *const tails[] = {"", "\xff", "\xff\xfa", "\xff\xfa\x18" "a", "\xff\xfa\x56"};
                plain += tails[next(5)];
                return start() + deflated(plain);
            }
            }
        };
        for (int round = 0; round < 2000; ++round) {
            QByteArray stream;
            for (quint32 i = 1 + next(12); i > 0; --i) {
                stream += token(false);
            }
            QList<QByteArray> blocks;
            for (qsizetype at = 0; at < stream.size();) {
                const qsizetype n = std::min<qsizetype>(stream.size() - at, 1 + next(9));
                blocks << stream.sliced(at, n);
                at += n;
            }
            const Run r = feed(blocks);
            TelnetReceiver::State state;
            TelnetReceiver::Options o;
            o.modern = true;
            TelnetReceiver::Result read;
            // The receiver's state is looked at before every SE, the only byte that can end a start.
            for (qsizetype at = 0; at < r.out.size();) {
                const qsizetype se = r.out.indexOf('\xf0', at);
                const qsizetype to = se < 0 ? r.out.size() : se;
                TelnetReceiver::Receive(state, o, QByteArrayView(r.out).sliced(at, to - at), read);
                if (se < 0)
                    break;
                const bool seen = state.step == TelnetReceiver::State::SubDataIac && state.subOption == 86
                                  && state.sub.isEmpty();
                QVERIFY2(!seen, qPrintable(QStringLiteral("round %1 at %2: %3").arg(round).arg(se).arg(notation(stream))));
                TelnetReceiver::Receive(state, o, QByteArrayView(r.out).sliced(se, 1), read);
                at = se + 1;
            }
        }
    }
};
TW_REGISTER_TEST(MccpTest)
#include "MccpTest.moc"
