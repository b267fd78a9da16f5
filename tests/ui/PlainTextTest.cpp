#include "../shell/MainFixture.h"
#include "HttpServer.h"
#include "TestCertificates.h"
#include "TestRunner.h"

#include "app/Globals.h"
#include "config/ServerSettings.h"
#include "sound/frmDownload.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

namespace {
// Markup as a hostile server sends it: a link to a local file dressed as a heading, a picture as big
// as a wall, and the start of a comment that would hide everything after it.
const QString kMarkup =
    QStringLiteral("<a href=\"file:///etc/passwd\"><h1>Click here</h1></a><img width=4000 height=4000><!--");

// What the desktop is asked to open.
class Desktop : public QObject {
    Q_OBJECT
public:
    Desktop() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~Desktop() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

QMessageBox *openBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            return b;
    return nullptr;
}

// The label of a box that shows its text.
QLabel *textLabel(QMessageBox *box)
{
    for (QLabel *l : box->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            return l;
    return nullptr;
}

// A widget of the size of a line or a box, not of a drawn picture or a page of headings.
bool sane(const QSize &size)
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    return size.width() <= qMax(screen.width(), 1200) && size.height() <= qMin(screen.height(), 700);
}

QString sizeText(const QSize &s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Clicks every few pixels over the label, as a player would look for the link.
void clickAllOver(QLabel *label)
{
    for (int y = 2; y < label->height(); y += 6)
        for (int x = 2; x < label->width(); x += 12)
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x, y));
}
}

// Text from a server, a file or a certificate is shown as written, in every box and status label:
// no markup drawn, no link opened, no widget grown to a picture's size.
class PlainTextTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Globals::SetInputSink({}); }
    void cleanup() { Globals::SetDeliberateGuard(500); }

    // A sound host's status line in the download error box.
    void soundHostStatusLine()
    {
        TempApp app;
        HttpServer server;
        server.raw = ("HTTP/1.1 500 " + kMarkup + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n").toUtf8();
        Desktop desktop;
        auto *window = new frmDownload;
        window->Transfer(QStringLiteral("http://") + server.hostAndPort() + QStringLiteral("/door.wav"),
                         app.path(QStringLiteral("door.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(openBox(), 20000);
        QPointer<QMessageBox> box = openBox();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QLabel *label = textLabel(box);
        QVERIFY(label);
        QVERIFY2(label->text().contains(kMarkup), qPrintable(label->text()));
        QVERIFY2(sane(box->size()), qPrintable(sizeText(box->size())));
        QVERIFY2(sane(label->sizeHint()), qPrintable(sizeText(label->sizeHint())));
        clickAllOver(label);
        QCOMPARE(desktop.opened, QList<QUrl>{});
        box->close();
        delete window;
    }

    // A MUD's address and name from the list, beside the selector and in the status bar.
    void mudAddressAndName()
    {
        MainFixture f;
        const int index = f.addMud(kMarkup, 23, QStringLiteral("<h1>big</h1><img width=4000 height=4000>"));
        frmMain &m = f.open();
        m.SelectMud(index);
        QCOMPARE(m.lblAddress->text(), QStringLiteral("<h1>big</h1><img width=4000 height=4000>"));
        QVERIFY2(m.lblAddress->sizeHint().height() < 100, qPrintable(sizeText(m.lblAddress->sizeHint())));
        QVERIFY2(m.lblAddress->sizeHint().width() < 1000, qPrintable(sizeText(m.lblAddress->sizeHint())));
        m.SetPanelText(1, QStringLiteral("Attempting connection to ") + kMarkup);
        QLabel *panel = m.Panel(1);
        QVERIFY2(panel->sizeHint().height() < 100, qPrintable(sizeText(panel->sizeHint())));
        QTRY_VERIFY2(m.statusBar()->sizeHint().height() < 100, qPrintable(sizeText(m.statusBar()->sizeHint())));
    }

    // A certificate whose name is markup: the question shows it as written, with the fingerprint and
    // the question after it, in a box of a box's size; the status bar says it in one line.
    void certificateName()
    {
        MainFixture f;
        Globals::SetDeliberateGuard(0);
        // A common name holds at most 64 characters.
        const QString name = QStringLiteral("<h1>x<img width=4000 height=4000><!--");
        TestCertificates::Recipe recipe;
        recipe.commonName = name;
        const TestCertificates::Made made = TestCertificates::Make(recipe);
        const QString fingerprint = TestCertificates::OpenSslFingerprint(made.certificate);
        TestCertificates::TlsServer mud(made);
        SecureServer::SetSecure(QStringLiteral("Loop"), true);
        const int index = f.addMud(QStringLiteral("Loop"), mud.serverPort());
        frmMain &m = f.open();
        m.SelectMud(index);
        Desktop desktop;
        QString shown;
        QSize size, hint;
        bool asked = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || asked)
                return;
            asked = true;
            if (QLabel *label = textLabel(box)) {
                shown = label->text();
                hint = label->sizeHint();
                clickAllOver(label);
            }
            size = box->size();
            box->done(QMessageBox::Cancel);
        });
        poll.start(5);
        Globals::ConnectToMud();
        QTRY_VERIFY_WITH_TIMEOUT(asked, 20000);
        QVERIFY2(shown.contains(QStringLiteral("another name (") + name + u')') && shown.contains(fingerprint)
                     && shown.contains(QStringLiteral("Trust this certificate for Loop?")),
                 qPrintable(shown));
        QVERIFY2(sane(size), qPrintable(sizeText(size)));
        QVERIFY2(sane(hint), qPrintable(sizeText(hint)));
        QCOMPARE(desktop.opened, QList<QUrl>{});
        QVERIFY2(m.PanelText(1).contains(name), qPrintable(m.PanelText(1)));
        QVERIFY2(m.Panel(1)->sizeHint().height() < 100, qPrintable(sizeText(m.Panel(1)->sizeHint())));
    }

    // Whatever a box is given, it stays the size of a box.
    void longTextIsCut()
    {
        QString text;
        for (int i = 0; i < 2000; ++i)
            text += QStringLiteral("line %1 of a server's very long answer\n").arg(i);
        text += QString(20000, u'x');
        QSize size;
        QString shown;
        QTimer::singleShot(0, this, [&] {
            if (QMessageBox *box = openBox()) {
                size = box->size();
                shown = box->text();
                box->accept();
            }
        });
        Globals::ShowMessage(text);
        QVERIFY2(sane(size), qPrintable(sizeText(size)));
        QVERIFY2(shown.startsWith(QStringLiteral("line 0 of")) && shown.size() < 5000, qPrintable(QString::number(shown.size())));
    }
};

TW_REGISTER_TEST(PlainTextTest)
#include "PlainTextTest.moc"
