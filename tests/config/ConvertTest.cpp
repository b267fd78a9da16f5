#include "TestRunner.h"

#include "config/Convert.h"

#include <QTest>

class ConvertTest : public QObject {
    Q_OBJECT
private slots:
    void int16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");  // 99999 for "refused"
        QTest::newRow("decimal") << "4000" << 4000;
        QTest::newRow("spaces around") << "  23 " << 23;
        QTest::newRow("sign") << "-32768" << -32768;
        QTest::newRow("too big") << "32768" << 99999;
        QTest::newRow("hex four digits is 16-bit") << "&HFFFF" << -1;
        QTest::newRow("hex five digits is 32-bit") << "&H10000" << 99999;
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

    void colour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("value");
        QTest::newRow("zero") << "&H0" << true << 0u;
        QTest::newRow("all bits") << "&HFFFFFFFF" << true << 0xFFFFFFFFu;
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
        if (ok)
            QCOMPARE(*v, value);
    }

    void boolean_data()
    {
        QTest::addColumn<QString>("text");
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

    void colourText()
    {
        QCOMPARE(Convert::ColourText(0), QString("&H0"));
        QCOMPARE(Convert::ColourText(0xA5FF), QString("&HA5FF"));
        QCOMPARE(Convert::ColourText(0xFFFFFFFF), QString("&HFFFFFFFF"));
    }
};

TW_REGISTER_TEST(ConvertTest)
#include "ConvertTest.moc"
