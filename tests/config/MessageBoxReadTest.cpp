#include "TestRunner.h"

#include "app/Globals.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// A message box is read when it opens (Qt tells the screen reader it is an alert, and the reader
// reads the alert's labels): the message is in its accessible tree once, as a label's text, so that
// it is heard once.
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
        QTest::newRow("deliberate question") << 3;
    }
    void boxIsReadWhenItOpens()
    {
        QFETCH(int, kind);
        const QString text = QStringLiteral("The file sounds/door.wav could not be fetched");
        QPointer<QMessageBox> box;
        bool found = false;
        QAccessible::Role role = QAccessible::NoRole;
        QString said;
        int times = 0;
        bool inLabel = false;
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
            // What the accessibility bus carries to a screen reader: names and descriptions, all the way down.
            QList<QAccessibleInterface *> todo{iface};
            while (!todo.isEmpty()) {
                QAccessibleInterface *i = todo.takeFirst();
                for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description}) {
                    const QString s = i->text(t);
                    said += s + QLatin1Char('\n');
                    times += int(s.count(text));
                    inLabel = inLabel || (i->role() == QAccessible::StaticText && t == QAccessible::Name && s == text);
                }
                for (int c = 0; c < i->childCount(); ++c)
                    if (QAccessibleInterface *child = i->child(c))
                        todo << child;
            }
            box->accept();
        };
        if (kind == 1) {
            Globals::ShowErrorAside(text, QStringLiteral("Error"));
            inspect();
        } else {
            QTimer::singleShot(0, this, inspect);
            if (kind == 0)
                Globals::ShowMessage(text);
            else if (kind == 2)
                Globals::AskYesNo(text);
            else
                Globals::Ask({text, true, true, true});
        }
        QVERIFY(found);
        QVERIFY2(role == QAccessible::AlertMessage || role == QAccessible::Dialog, qPrintable(QString::number(role)));
        QVERIFY2(inLabel, qPrintable(said));
        QVERIFY2(times == 1, qPrintable(said));
        QTRY_VERIFY(!box || !box->isVisible());
    }
};

TW_REGISTER_TEST(MessageBoxReadTest)
#include "MessageBoxReadTest.moc"
