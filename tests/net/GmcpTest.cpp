/*
 * Checks how a GMCP payload is split into package, value and fault, and how values stored under
 * dotted package names are found again. Both tests are table-driven and compare values as text
 * through shown(), which keeps null and undefined apart. The parse rows compare the value only
 * when no fault is expected; otherwise they require a non-empty fault line. The lookup rows each
 * query a freshly filled tree.
 */
#include "TestRunner.h"
#include "net/Gmcp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// One GMCP message read into its package and value, and the tree they go into.
class GmcpTest : public QObject {
    Q_OBJECT

    // The value as compact JSON in an array, so that a bare value, null and undefined show too.
    static QString shown(const QJsonValue &v)
    {
        // JSON has no undefined, so it is named here, before the array could turn it into
        // something that looks like null.
        if (v.isUndefined())
            return QStringLiteral("undefined");
        // A QJsonDocument takes only an array or an object at its root; wrapped, the number 42
        // shows as [42].
        return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("fault");
        auto row = [](const char *name, QByteArray payload, const char *package, const char *value,
                      Gmcp::Fault fault = Gmcp::Fault::None) {
            QTest::newRow(name) << payload << QString::fromUtf8(package) << QString::fromUtf8(value) << int(fault);
        };
        row("object", R"(Char.Vitals {"hp":5})", "Char.Vitals", R"([{"hp":5}])");
        row("array", R"(Core.Supports.Set ["Char 1"])", "Core.Supports.Set", R"([["Char 1"]])");
        row("bare number", "Char.Vitals 42", "Char.Vitals", "[42]");
        row("bare string", R"(Comm.Channel "hi")", "Comm.Channel", R"(["hi"])");
        row("bare true", "A.B true", "A.B", "[true]");
        // A package without data is valid and carries null, whereas undefined marks a value that
        // could not be read or found.
        row("no data", "Core.Ping", "Core.Ping", "[null]");
        row("spaces around", "Core.Ping   \r\n", "Core.Ping", "[null]");
        row("utf-8", "Comm.Channel \"\xc3\xa9t\xc3\xa9\"", "Comm.Channel", "[\"\xc3\xa9t\xc3\xa9\"]");
        row("not json", "Char.Vitals {hp:}", "Char.Vitals", "undefined", Gmcp::Fault::NotJson);
        row("two values", "Char.Vitals 1 2", "Char.Vitals", "undefined", Gmcp::Fault::NotJson);
        // Put between brackets, this text would become [1],[2], which must not pass as one value.
        row("breaking out of the wrap", "A 1],[2", "A", "undefined", Gmcp::Fault::NotJson);
        row("no package", R"( {"hp":5})", "", "undefined", Gmcp::Fault::NoPackage);
        row("empty", "", "", "undefined", Gmcp::Fault::NoPackage);
        // The brackets balance, so only the depth of 10000 levels can make this fail.
        row("deep nesting", "A " + QByteArray(10000, '[') + QByteArray(10000, ']'), "A", "undefined",
            Gmcp::Fault::NotJson);
        row("over 1 MB", "A \"" + QByteArray(Gmcp::kMaxMessage, 'x') + "\"", "A", "undefined", Gmcp::Fault::TooLarge);
        // The letter, the space and the two quotes add four bytes, so this payload is kMaxMessage
        // - 1 long and must be read, while the row above reaches kMaxMessage + 4 and is refused.
        row("1 MB exactly", "A \"" + QByteArray(Gmcp::kMaxMessage - 5, 'x') + "\"", "A",
            qPrintable("[\"" + QByteArray(Gmcp::kMaxMessage - 5, 'x') + "\"]"));
    }
    void parse()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, package);
        QFETCH(QString, value);
        QFETCH(int, fault);
        const Gmcp::Message m = Gmcp::Parse(payload);
        QCOMPARE(int(m.fault), fault);
        QCOMPARE(m.package, package);
        if (m.fault == Gmcp::Fault::None)
            QCOMPARE(shown(m.value), value);
        else
            QVERIFY(!Gmcp::FaultLine(m).isEmpty());
    }

    // Lookup by dotted path, through the packages and on into a value's own keys.
    void treeLookup_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::newRow("package") << u"Char.Vitals"_qs << uR"([{"hp":5,"list":[1,2]}])"_qs;
        QTest::newRow("key of its value") << u"Char.Vitals.hp"_qs << u"[5]"_qs;
        // A numeric part of the path indexes an array from zero: in [1,2], index 1 is 2 and index
        // 2 is out of range.
        QTest::newRow("index in an array") << u"Char.Vitals.list.1"_qs << u"[2]"_qs;
        QTest::newRow("index out of range") << u"Char.Vitals.list.2"_qs << u"undefined"_qs;
        QTest::newRow("parent and its child package both") << u"Char"_qs << uR"([{"name":"Ann"}])"_qs;
        QTest::newRow("child package before the parent's keys") << u"Char.name"_qs << uR"(["Ann"])"_qs;
        // Room exists only as a step on the way to Room.Info and was never set itself.
        QTest::newRow("a node without a value of its own") << u"Room"_qs << u"undefined"_qs;
        QTest::newRow("under it") << u"Room.Info.num"_qs << u"[3]"_qs;
        QTest::newRow("nothing") << u"Comm"_qs << u"undefined"_qs;
        QTest::newRow("past a number") << u"Char.Vitals.hp.x"_qs << u"undefined"_qs;
    }
    void treeLookup()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        Gmcp::Tree tree;
        tree.Set(u"Char.Vitals"_qs, QJsonDocument::fromJson(R"({"hp":5,"list":[1,2]})").object());
        // Set after its child Char.Vitals, which must survive; the Char.Vitals rows would fail if
        // storing the parent replaced the branch.
        tree.Set(u"Char"_qs, QJsonDocument::fromJson(R"({"name":"Ann"})").object());
        tree.Set(u"Room.Info"_qs, QJsonDocument::fromJson(R"({"num":3})").object());
        // Counts Char.Vitals, Char and Room.Info; the bare step Room is not a package.
        QCOMPARE(tree.Packages(), 3);
        QCOMPARE(shown(tree.Value(path)), value);
    }
};
TW_REGISTER_TEST(GmcpTest)
#include "GmcpTest.moc"
