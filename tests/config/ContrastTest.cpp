/*
 * Tests the contrast calculation and the colour adjustment built on it. The first table fixes the
 * ratio of known pairs; the second gives the colour that must be drawn on a background so that
 * text reaches a ratio of 4.5, leaving colours that already reach it untouched.
 */
#include "TestRunner.h"

#include "app/ColourTable.h"
#include "config/Contrast.h"

#include <QTest>

class ContrastTest : public QObject {
    Q_OBJECT

private slots:
    void ratio_data()
    {
        QTest::addColumn<quint32>("a");
        QTest::addColumn<quint32>("b");
        QTest::addColumn<double>("ratio");
        // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so white against
        // black gives 1.05 / 0.05 = 21, the highest value.
        QTest::newRow("black on white") << RGB(0, 0, 0) << RGB(255, 255, 255) << 21.0;
        QTest::newRow("the same colour") << RGB(140, 0, 0) << RGB(140, 0, 0) << 1.0;
        QTest::newRow("Dark Blue on black") << Colours::Defaults[LBlue] << RGB(0, 0, 0) << 1.51;
        QTest::newRow("Dark Red on black") << Colours::Defaults[LRed] << RGB(0, 0, 0) << 2.12;
        QTest::newRow("Grey on black") << Colours::Defaults[Grey] << RGB(0, 0, 0) << 6.25;
        // The lighter colour is first here and second in the first row; the order must not matter.
        QTest::newRow("either way round") << RGB(255, 255, 255) << Colours::Defaults[BBlue] << 8.59;
    }
    void ratio()
    {
        QFETCH(quint32, a);
        QFETCH(quint32, b);
        QFETCH(double, ratio);
        // Both sides are compared in hundredths: a result of 1.507 and the table's 1.51 both
        // become 151.
        QCOMPARE(qRound(Contrast::Ratio(a, b) * 100), qRound(ratio * 100));
    }

    void readable_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<quint32>("background");
        QTest::addColumn<quint32>("drawn");
        const quint32 black = RGB(0, 0, 0);
        const quint32 white = RGB(255, 255, 255);
        // The expected colour is a mix with white: (0, 0, 160) moved by 107/255 of the way gives
        // (107, 107, 200).
        QTest::newRow("Dark Blue on black") << Colours::Defaults[LBlue] << black << RGB(107, 107, 200);
        QTest::newRow("Bright Blue on black") << Colours::Defaults[BBlue] << black << RGB(94, 94, 255);
        QTest::newRow("Dark Red on black") << Colours::Defaults[LRed] << black << RGB(180, 89, 89);
        QTest::newRow("Dark Purple on black") << Colours::Defaults[LPurple] << black << RGB(175, 77, 175);
        // 117 is the darkest grey that passes on black, with about 4.56; 116 gives about 4.49.
        QTest::newRow("black on black") << black << black << RGB(117, 117, 117);
        QTest::newRow("Dark Green reaches it already") << Colours::Defaults[LGreen] << black << Colours::Defaults[LGreen];
        QTest::newRow("Grey reaches it already") << Colours::Defaults[Grey] << black << Colours::Defaults[Grey];
        QTest::newRow("Yellow on white goes darker") << Colours::Defaults[Yellow] << white << RGB(122, 122, 0);
        QTest::newRow("Dark Blue on white stays") << Colours::Defaults[LBlue] << white << Colours::Defaults[LBlue];
        // White on this grey reaches only about 3.95 and black about 5.32, so the colour has to go
        // darker although it starts out lighter than the background.
        QTest::newRow("light grey on mid grey, where only black reaches it")
            << RGB(200, 200, 200) << RGB(128, 128, 128) << RGB(23, 23, 23);
    }
    void readable()
    {
        QFETCH(quint32, colour);
        QFETCH(quint32, background);
        QFETCH(quint32, drawn);
        const quint32 got = Contrast::Readable(colour, background);
        QCOMPARE(Colours::ToQColor(got), Colours::ToQColor(drawn));
        // Checks the unrounded ratio as well, so a table value that falls just short cannot pass.
        QVERIFY(Contrast::Ratio(got, background) >= 4.5);
    }
};

TW_REGISTER_TEST(ContrastTest)
#include "ContrastTest.moc"
