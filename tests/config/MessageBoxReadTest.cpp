/*
 * Opens real message boxes in the three ways Globals offers and checks what a screen reader would
 * be given. One lambda finds the visible box, copies its accessible role and text into locals, and
 * closes it; the checks run on those copies afterwards. The blocking calls need the lambda queued
 * beforehand, while the non-blocking one is inspected directly.
 */
#include "TestRunner.h"

#include "app/Globals.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// A message box is read when it opens (Qt tells the screen reader it is an alert): its accessible
// object must carry the message, not only the title.
class MessageBoxReadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The test searches for real widgets, so no sink left by another test may take the
        // messages instead.
        Globals::SetMessageSink(nullptr);
        Globals::SetInputSink(nullptr);
    }

    void boxIsReadWhenItOpens_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("message") << 0;
        QTest::newRow("download error, beside the game") << 1;
        QTest::newRow("yes or no question") << 2;
    }
    void boxIsReadWhenItOpens()
    {
        QFETCH(int, kind);
        const QString text = QStringLiteral("The file sounds/door.wav could not be fetched");
        // The box may be deleted once closed; QPointer then turns null instead of dangling.
        QPointer<QMessageBox> box;
        bool found = false;
        QAccessible::Role role = QAccessible::NoRole;
        QString said;
        const auto inspect = [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                    box = b;
            if (!box) {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();  // not a message box: the test fails rather than waits
                return;
            }
            found = true;
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
            if (!iface)
                return;
            role = iface->role();
            // The message may sit in the name or the description, so both are searched together.
            said = iface->text(QAccessible::Name) + QLatin1Char('\n') + iface->text(QAccessible::Description);
            // Accepting ends the box's own event loop, which lets the blocking call below return.
            box->accept();
        };
        if (kind == 1) {
            // This call returns while its box is still showing, so no timer is needed.
            Globals::ShowErrorAside(text, QStringLiteral("Error"));
            inspect();
        } else {
            // Must be queued before the call: ShowMessage and AskYesNo block, and the timer fires
            // inside their event loop.
            QTimer::singleShot(0, this, inspect);
            if (kind == 0)
                Globals::ShowMessage(text);
            else
                Globals::AskYesNo(text);
        }
        QVERIFY(found);
        QVERIFY2(role == QAccessible::AlertMessage || role == QAccessible::Dialog, qPrintable(QString::number(role)));
        QVERIFY2(said.contains(text), qPrintable(said));
        // Closing may hide the box or delete it, perhaps a little later, so either outcome is
        // accepted and polled for.
        QTRY_VERIFY(!box || !box->isVisible());
    }
};

TW_REGISTER_TEST(MessageBoxReadTest)
#include "MessageBoxReadTest.moc"
