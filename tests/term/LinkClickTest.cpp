/*
 * Writes game text with addresses in it to the output view and checks which parts become links and
 * where a mouse click takes them. Each test builds its own MainFixture, opens the window, sends
 * text through Output::DisplayText and calls FlushView before it looks at the widget. Clicks are
 * aimed by searching the document for words, so they follow the layout. The outcome is read from
 * the DesktopBrowser object's list, the fixture's messages or the WebBrowser window.
 */
#include "../shell/MainFixture.h"
#include "DesktopBrowser.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "extras/WebBrowser.h"
#include "term/DisplayText.h"

#include <QDesktopServices>
#include <QTextBlock>
#include <QUrl>

namespace {

// The middle of the first occurrence of a text in the view, in viewport coordinates.
QPoint pointAt(QTextEdit *view, const QString &text)
{
    QTextCursor c = view->document()->find(text);
    // Text that is not found gives a null point, and QTest::mouseClick takes a null point as the
    // centre of the widget.
    if (c.isNull())
        return {};
    // find() leaves the text selected. Moving the caret to the middle, start + 1 for "See", drops
    // the selection, so cursorRect measures a place inside the word and not its edge.
    c.setPosition(c.selectionStart() + int(text.size() / 2));
    return view->cursorRect(c).center();
}
}

class LinkClickTest : public QObject {
    Q_OBJECT
private slots:
    // Addresses in game text are underlined anchors; other text, other schemes, are not.
    void addressesAreUnderlined()
    {
        MainFixture f;
        f.open();
        frmOutput &out = frmOutput::Instance();
        Output::PenOf(Sessions::Current()).Colour = RGB(0, 255, 255);
        Output::DisplayText(QStringLiteral("News at http://exa"));
        // This flush draws the first half of the address before the rest arrives, so the link has
        // to be recognised across two writes.
        out.FlushView();
        Output::DisplayText(QStringLiteral("mple.org/news, or javascript:alert(1).\r\n"));
        out.FlushView();
        // charFormat() reads the character before the cursor, here the last one of the match,
        // which came with the second write. The anchor must still hold the whole address, without
        // the comma that follows it in the text.
        QTextCursor c = out.rtfOutPut->document()->find(QStringLiteral("example.org/new"));
        QVERIFY(!c.isNull());
        QCOMPARE(c.charFormat().anchorHref(), QStringLiteral("http://example.org/news"));
        QVERIFY(c.charFormat().fontUnderline());
        QCOMPARE(c.charFormat().foreground().color(), QColor(0, 255, 255));
        for (const QString &plain : {QStringLiteral("News"), QStringLiteral("alert"), QStringLiteral(", or")}) {
            QTextCursor p = out.rtfOutPut->document()->find(plain);
            QVERIFY(!p.charFormat().isAnchor());
            QVERIFY(!p.charFormat().fontUnderline());
        }
    }

    // Ctrl+click hands the address to the desktop; a click elsewhere opens nothing.
    void ctrlClickOpensTheDesktopBrowser()
    {
        MainFixture f;
        f.open();
        DesktopBrowser desktop;
        frmOutput &out = frmOutput::Instance();
        Output::DisplayText(QStringLiteral("See https://example.org/map?zone=3. Or file:///etc/passwd here.\r\n"));
        out.FlushView();
        // A text edit takes mouse events on its viewport, and pointAt answers in the viewport's
        // coordinates.
        QWidget *viewport = out.rtfOutPut->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, pointAt(out.rtfOutPut, QStringLiteral("passwd")));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, pointAt(out.rtfOutPut, QStringLiteral("See")));
        // The clicks that must open nothing come first, so the list is still empty here and the
        // exact comparison below accounts for the one click on the address. The full stop after
        // "zone=3" is not part of it.
        QVERIFY(desktop.opened.isEmpty());
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, pointAt(out.rtfOutPut, QStringLiteral("org/map")));
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/map?zone=3"))});
        QVERIFY(!WebBrowser::Existing());
    }

    // With no program of the desktop for web addresses, Ctrl+click says so and names the address.
    void ctrlClickWithoutADesktopBrowserSaysSo()
    {
        MainFixture f;
        f.open();
        DesktopBrowser desktop(false);
        frmOutput &out = frmOutput::Instance();
        Output::DisplayText(QStringLiteral("See https://example.org/map here.\r\n"));
        out.FlushView();
        QTest::mouseClick(out.rtfOutPut->viewport(), Qt::LeftButton, Qt::ControlModifier, pointAt(out.rtfOutPut, QStringLiteral("org/map")));
        QCOMPARE(f.app.messages,
                 QStringList{"The desktop has no program that opens web addresses. The address is https://example.org/map"});
        QVERIFY(!WebBrowser::Existing());
    }

    // A plain click opens the built-in browser window at the address.
    void clickOpensTheBrowserWindow()
    {
        MainFixture f;
        f.open();
        DesktopBrowser desktop;
        WebBrowser::SetLibraryFolder(QStringLiteral(TW_BUILD_DIR));
        frmOutput &out = frmOutput::Instance();
        Output::DisplayText(QStringLiteral("The map: http://127.0.0.1:9/map.html\r\n"));
        out.FlushView();
        QTest::mouseClick(out.rtfOutPut->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(out.rtfOutPut, QStringLiteral("map.html")));
        // QPointer turns null if the window is destroyed elsewhere, which keeps the delete below
        // valid either way.
        QPointer<QWidget> browser = WebBrowser::Existing();
        QVERIFY(browser);
        auto *address = browser->findChild<QComboBox *>(QStringLiteral("cboAdd"));
        QVERIFY(address);
        QCOMPARE(address->currentText(), QStringLiteral("http://127.0.0.1:9/map.html"));
        QVERIFY(desktop.opened.isEmpty());
        delete browser.data();
        QCoreApplication::processEvents();
        WebBrowser::SetLibraryFolder(QString());
    }
};

TW_REGISTER_TEST(LinkClickTest)
#include "LinkClickTest.moc"
