/*
 * Checks the shipped help file in two ways: parsed on its own, for links that stay inside it, and
 * shown through General Help, for the captions of the menus. Both tests read it from the build
 * folder. A file that cannot be opened comes back as empty text, which then fails for want of
 * links or of a title.
 */
#include "../shell/MainFixture.h"
#include "TestRunner.h"

#include <QFile>
#include <QMenu>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>

namespace {
QString helpFile()
{
    QFile f(QStringLiteral(TW_BUILD_DIR "/twclient.hlp"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}

// The help file the program ships, as General Help shows it.
class HelpFileTest : public QObject {
    Q_OBJECT
private slots:
    void everyLinkLeadsToAPlaceInTheFile()
    {
        QTextDocument doc;
        doc.setHtml(helpFile());
        QSet<QString> anchors;
        QStringList links;
        // Names and links are gathered in one pass and compared afterwards, since a link may point
        // to a place further down.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat fmt = it.fragment().charFormat();
                for (const QString &name : fmt.anchorNames())
                    anchors.insert(name);
                if (fmt.isAnchor() && !fmt.anchorHref().isEmpty())
                    links << fmt.anchorHref();
            }
        }
        // Without a minimum, an empty file would pass, as the loop below would have nothing to
        // check.
        QVERIFY(links.size() >= 10);
        for (const QString &l : links) {
            QVERIFY2(l.startsWith(u'#'), qPrintable(l));  // one file: nothing points outside it
            // "#menus" is looked up as "menus".
            QVERIFY2(anchors.contains(l.mid(1)), qPrintable(l));
        }
    }

    void generalHelpShowsItAndNamesEveryMenuItem()
    {
        MainFixture f;
        f.app.write(QStringLiteral("twclient.hlp"), helpFile().toUtf8());
        frmMain &m = f.open();
        m.mnuGHlp->trigger();
        QTextBrowser *viewer = HelpViewer::Viewer();
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->documentTitle(), QStringLiteral("TWClient Help"));
        const QString text = viewer->toPlainText();
        for (QMenu *menu : {m.mnuFile, m.Windows, m.Conf, m.mnuHelp, m.mnuMud}) {
            for (QAction *a : menu->actions()) {
                QString caption = a->text();
                caption.remove(u'&');
                // A separator has an empty caption, which any text contains, so it passes.
                QVERIFY2(text.contains(caption), qPrintable(caption));
            }
        }
    }
};

TW_REGISTER_TEST(HelpFileTest)
#include "HelpFileTest.moc"
