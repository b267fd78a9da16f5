/*
 * Tests the conversions between the text in files or dialogs and numbers, ports, colours and
 * booleans. The converters return an optional, and each test maps a refusal to a marker its table
 * can hold. Rounding, hexadecimal patterns and the limits of each range are the cases that matter
 * here.
 */
#include "TestRunner.h"

#include "config/Convert.h"

#include <QTest>

// Each converter has a table of its own, because the same text can be valid for one and refused by
// another.
class ConvertTest : public QObject {
    Q_OBJECT
private slots:
    void int16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");  // 99999 for "refused"
        // The marker 99999 lies outside the 16-bit range, so no accepted value can be mistaken for
        // it.
        QTest::newRow("decimal") << "4000" << 4000;
        QTest::newRow("spaces around") << "  23 " << 23;
        QTest::newRow("sign") << "-32768" << -32768;
        QTest::newRow("too big") << "32768" << 99999;
        // Four hex digits are a 16-bit pattern, so &HFFFF is -1, not 65535. One digit more makes
        // &H10000 = 65536, which no longer fits.
        QTest::newRow("hex four digits is 16-bit") << "&HFFFF" << -1;
        QTest::newRow("hex five digits is 32-bit") << "&H10000" << 99999;
        // A half goes to the even neighbour: 2.5 becomes 2, but 3.5 becomes 4.
        QTest::newRow("half to even down") << "2.5" << 2;
        QTest::newRow("half to even up") << "3.5" << 4;
        QTest::newRow("exponent") << "1e3" << 1000;
        QTest::newRow("letters") << "abc" << 99999;
        QTest::newRow("empty") << "" << 99999;
        QTest::newRow("trailing text") << "23x" << 99999;
        QTest::newRow("hex no digits") << "&H" << 99999;
    }
    void int16()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        const auto v = Convert::ToInt16(text);
        QCOMPARE(v ? int(*v) : 99999, value);
    }

    // Typed in the add dialog, and as a MUD list holds it: negative numbers there are 16-bit patterns.
    void port_data()
    {
        // Zero can stand for a refusal because port 0 is itself refused in both columns.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("typed");  // 0 for "refused"
        QTest::addColumn<int>("stored");
        QTest::newRow("lowest") << "1" << 1 << 1;
        QTest::newRow("classic") << "23" << 23 << 23;
        QTest::newRow("above 32767") << "40000" << 40000 << 40000;
        QTest::newRow("highest") << "65535" << 65535 << 65535;
        QTest::newRow("zero") << "0" << 0 << 0;
        // The range is checked after rounding: 0.4 becomes 0 and is refused.
        QTest::newRow("rounds to zero") << "0.4" << 0 << 0;
        QTest::newRow("above 65535") << "65536" << 0 << 0;
        QTest::newRow("minus one") << "-1" << 0 << 65535;
        // A stored negative number stands for its value plus 65536: -25536 + 65536 = 40000. Typed
        // in the dialog, it is refused.
        QTest::newRow("40000 as signed 16-bit") << "-25536" << 0 << 40000;
        QTest::newRow("lowest 16-bit") << "-32768" << 0 << 32768;
        QTest::newRow("below 16 bits") << "-32769" << 0 << 0;
        QTest::newRow("fraction to nearest") << "4000.6" << 4001 << 4001;
        QTest::newRow("spaces around") << " 23 " << 23 << 23;
        // The same 16 bits as -25536, but written in hex they are accepted from the dialog too.
        QTest::newRow("hex is the pattern") << "&H9C40" << 40000 << 40000;
        QTest::newRow("hex all ones") << "&HFFFF" << 65535 << 65535;
        QTest::newRow("hex above 16 bits") << "&H10000" << 0 << 0;
        // Eight digits make a 32-bit -1, so it is treated like the decimal -1: refused when typed,
        // 65535 when stored.
        QTest::newRow("hex 32-bit minus one") << "&HFFFFFFFF" << 0 << 65535;
        QTest::newRow("letters") << "abc" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
    }
    void port()
    {
        QFETCH(QString, text);
        QFETCH(int, typed);
        QFETCH(int, stored);
        const auto t = Convert::ToPort(text);
        const auto s = Convert::ToStoredPort(text);
        QCOMPARE(t ? int(*t) : 0, typed);
        QCOMPARE(s ? int(*s) : 0, stored);
    }

    void colour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("value");
        QTest::newRow("zero") << "&H0" << true << 0u;
        QTest::newRow("all bits") << "&HFFFFFFFF" << true << 0xFFFFFFFFu;
        // The ninth digit needs a 33rd bit, so the text is refused rather than cut down.
        QTest::newRow("nine digits") << "&H100000000" << false << 0u;
        QTest::newRow("decimal") << "16777215" << true << 0xFFFFFFu;
        QTest::newRow("negative decimal is its pattern") << "-1" << true << 0xFFFFFFFFu;
        QTest::newRow("junk") << "&HGG" << false << 0u;
    }
    void colour()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(quint32, value);
        const auto v = Convert::ToColour(text);
        QCOMPARE(v.has_value(), ok);
        // The value in a refused row is only a filler and is not compared.
        if (ok)
            QCOMPARE(*v, value);
    }

    void boolean_data()
    {
        QTest::addColumn<QString>("text");
        // The marker -1 belongs to this column only; the text "-1" is a number other than zero and
        // counts as true.
        QTest::addColumn<int>("value");  // -1 refused
        QTest::newRow("True") << "True" << 1;
        QTest::newRow("false") << "false" << 0;
        QTest::newRow("TRUE") << "TRUE" << 1;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("-1") << "-1" << 1;
        QTest::newRow("2") << "2" << 1;
        QTest::newRow("yes") << "yes" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void boolean()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        const auto v = Convert::ToBool(text);
        QCOMPARE(v ? int(*v) : -1, value);
    }

    // The text has upper-case digits and no leading zeros, the form in which the colour lines of
    // client.cfg are written.
    void colourText()
    {
        QCOMPARE(Convert::ColourText(0), QString("&H0"));
        QCOMPARE(Convert::ColourText(0xA5FF), QString("&HA5FF"));
        QCOMPARE(Convert::ColourText(0xFFFFFFFF), QString("&HFFFFFFFF"));
    }
};

TW_REGISTER_TEST(ConvertTest)
#include "ConvertTest.moc"
