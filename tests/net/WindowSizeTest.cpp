#include "../shell/MainFixture.h"
#include "TestRunner.h"

#include "app/Globals.h"
#include "config/MRegistry.h"
#include "config/ServerSettings.h"
#include "net/TelnetReceiver.h"
#include "term/DisplayText.h"
#include "term/FindBar.h"
#include "term/WindowSize.h"

#include <QAbstractTextDocumentLayout>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {
constexpr char IAC = char(255), DO = char(253), DONT = char(254), WILL = char(251), WONT = char(252);

QByteArray command(char verb, char option)
{
    const char c[3] = {IAC, verb, option};
    return QByteArray(c, 3);
}

QTextEdit *view()
{
    return frmOutput::Instance().rtfOutPut;
}

// The lines the view lays the last block out in.
int linesOfLastBlock()
{
    frmOutput::Instance().FlushView();
    QTextDocument *doc = view()->document();
    doc->documentLayout()->documentSize();  // laid out
    QTextBlock b = doc->lastBlock();
    while (b.isValid() && b.text().isEmpty())
        b = b.previous();
    return b.isValid() && b.layout() ? b.layout()->lineCount() : 0;
}

bool receives(LoopbackMud &mud, QByteArray &got, const QByteArray &ending)
{
    return QTest::qWaitFor([&] { return (got += mud.client->readAll()).endsWith(ending); }, 10000);
}

// Nothing more comes from the client: the answer to a refused request is the next thing it sends.
QByteArray restUntilProbe(LoopbackMud &mud)
{
    mud.send(command(DO, char(201)));
    QByteArray got;
    if (!receives(mud, got, command(WONT, char(201))))
        return "no answer to the probe";
    return got.chopped(3);
}
}

// What a server is told of the window's size, through the frame: what fits as the view lays text out,
// rounded down, the whole output area, once per change, while the agreement lasts.
class WindowSizeTest : public QObject {
    Q_OBJECT

private slots:
    // A line of the reported width fits on one line of the view, one character more wraps; the
    // reported rows fit in the view.
    void fitsAsTheViewLaysOut_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("width");
        QTest::newRow("7 pt, wide") << "DejaVu Sans Mono" << "7" << 1200;
        QTest::newRow("9.5 pt") << "DejaVu Sans Mono" << "9.5" << 700;
        QTest::newRow("13 pt") << "DejaVu Sans Mono" << "13" << 517;
        QTest::newRow("proportional, widest letter") << "DejaVu Sans" << "8" << 900;
    }
    void fitsAsTheViewLaysOut()
    {
        QFETCH(QString, font);
        QFETCH(QString, size);
        QFETCH(int, width);
        MainFixture f;
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("Name"), font);
        MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Settings"), QStringLiteral("Font"), size);
        f.open();
        QMdiSubWindow *sub = frmOutput::Instance().SubWindow();
        sub->resize(width, 400);
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY(view()->viewport()->width() > width / 2);
        const QSize chars = WindowSize::InCharacters(*view());
        QVERIFY(chars.width() > 10 && chars.height() > 3);
        Output::DisplayText(QStringLiteral("\r\n") + QString(chars.width(), u'M') + QStringLiteral("\r\n"));
        QCOMPARE(linesOfLastBlock(), 1);
        Output::DisplayText(QString(chars.width() + 1, u'M') + QStringLiteral("\r\n"));
        QCOMPARE(linesOfLastBlock(), 2);
        // The rows: so many lines take no more than the view's height, one more does.
        QFontMetricsF metrics(view()->font());
        const qreal room = view()->viewport()->height() - 2 * view()->document()->documentMargin();
        QVERIFY(chars.height() * metrics.lineSpacing() <= room);
        QVERIFY((chars.height() + 1) * metrics.lineSpacing() > room);
    }

    // The scroll-back pane and the find bar take part of the area for a while: no new size. A resize
    // that keeps the size in characters is not told again; after DONT NAWS nothing is told, and a new
    // DO NAWS tells the size as it is then.
    void toldOncePerChange()
    {
        MainFixture f;
        ModernServer::SetModern(QStringLiteral("Loop"), true);
        LoopbackMud mud;
        QVERIFY(f.connectTo(mud));
        const QSize size = WindowSize::InCharacters(*view());
        mud.send(command(DO, 31));
        QByteArray got;
        QVERIFY(receives(mud, got, TelnetReceiver::Naws(size.width(), size.height())));
        QCOMPARE(got, command(WILL, 31) + TelnetReceiver::Naws(size.width(), size.height()));

        // The find bar and the scroll-back pane.
        frmOutput &out = frmOutput::Instance();
        out.OpenFind();
        QTRY_VERIFY(out.findBar->isVisible());
        QTRY_VERIFY(view()->height() < out.height());
        QCOMPARE(WindowSize::InCharacters(*view()), size);
        for (int i = 0; i < 200; ++i)
            Output::DisplayText(QStringLiteral("Line %1 of the scroll-back.\r\n").arg(i));
        out.FlushView();
        out.vslRTF->setValue(out.vslRTF->minimum());
        QTRY_VERIFY(out.rtfScroll->isVisible());
        QCOMPARE(WindowSize::InCharacters(*view()), size);
        QTest::qWait(2 * WindowSize::kSettleMs);
        QCOMPARE(restUntilProbe(mud), QByteArray());

        // A pixel more is the same size in characters.
        QMdiSubWindow *sub = out.SubWindow();
        const QSize was = sub->size();
        sub->resize(was.width() + 1, was.height());
        QCoreApplication::sendPostedEvents();
        QTest::qWait(2 * WindowSize::kSettleMs);
        if (WindowSize::InCharacters(*view()) == size)
            QCOMPARE(restUntilProbe(mud), QByteArray());

        // Ended: a real resize is not told. Agreed again: the size of now.
        mud.send(command(DONT, 31));
        got.clear();
        QVERIFY(receives(mud, got, command(WONT, 31)));
        sub->resize(was.width() - 120, was.height() - 60);
        QCoreApplication::sendPostedEvents();
        const QSize smaller = WindowSize::InCharacters(*view());
        QVERIFY(smaller.width() < size.width());
        QTest::qWait(2 * WindowSize::kSettleMs);
        QCOMPARE(restUntilProbe(mud), QByteArray());
        mud.send(command(DO, 31));
        got.clear();
        QVERIFY(receives(mud, got, TelnetReceiver::Naws(smaller.width(), smaller.height())));
        QCOMPARE(got, command(WILL, 31) + TelnetReceiver::Naws(smaller.width(), smaller.height()));
    }
};
TW_REGISTER_TEST(WindowSizeTest)
#include "WindowSizeTest.moc"
