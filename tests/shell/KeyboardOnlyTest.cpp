#include "MainFixture.h"
#include "net/Session.h"
#include "TestRunner.h"

#include "term/SessionLog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QColorDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

// What the desktop is asked to open, through the toolkit's handler hook; without a program the
// handler named is none of this object's, so the toolkit reports that nothing opened.
class Desktop : public QObject {
    Q_OBJECT
public:
    explicit Desktop(bool opens) { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, opens ? "open" : "noProgram"); }
    ~Desktop() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// The program played and set up without a mouse: every key goes to the widget that has the focus.
class KeyboardOnlyTest : public QObject {
    Q_OBJECT

    static void press(QKeyCombination key)
    {
        QWidget *target = QApplication::focusWidget();
        if (QWidget *popup = QApplication::activePopupWidget())
            target = popup;
        if (!target)
            target = QApplication::activeWindow();
        QVERIFY(target);
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        QCoreApplication::processEvents();
    }
    static bool inputHasFocus()
    {
        frmInput *in = frmInput::Existing();
        QWidget *f = QApplication::focusWidget();
        return in && f && (f == in->cboInput || f == in->cboInput->lineEdit());
    }
    static QString focusName()
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f->accessibleName() : QString();
    }
    static QWidget *openWindow()
    {
        QWidget *w = QApplication::activeWindow();
        return w && w != frmMain::Existing() && !w->inherits("QMenu") ? w : nullptr;
    }

private slots:
    void windowsByKeysAlone_data()
    {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("stops");
        const auto alt = [](Qt::Key k) { return QKeyCombination(Qt::AltModifier, k); };
        const auto plain = [](Qt::Key k) { return QKeyCombination(k); };
        QTest::newRow("Macros") << QList{alt(Qt::Key_C), plain(Qt::Key_M)} << "Macros" << 2;
        QTest::newRow("Triggers") << QList{alt(Qt::Key_C), plain(Qt::Key_T)} << "Triggers" << 2;
        QTest::newRow("Alias") << QList{alt(Qt::Key_C), plain(Qt::Key_A)} << "Alias" << 2;
        QTest::newRow("Fonts Setup") << QList{alt(Qt::Key_C), plain(Qt::Key_F)} << "Fonts Setup" << 2;
        QTest::newRow("Sound") << QList{alt(Qt::Key_C), plain(Qt::Key_S)} << "Sound Configuration" << 2;
        QTest::newRow("About") << QList{alt(Qt::Key_H), plain(Qt::Key_Down), plain(Qt::Key_Return)} << "About" << 1;
        QTest::newRow("New Mud on the toolbar") << QList{alt(Qt::Key_N)} << "Add Mud" << 2;
        const auto down = [](int n) { return QList<QKeyCombination>(n, QKeyCombination(Qt::Key_Down)); };
        // Echo and Enable Toolbar share their access key, so the arrows pick the item.
        QTest::newRow("Muds from the Mud menu")
            << (QList{alt(Qt::Key_C)} + down(7) + QList{plain(Qt::Key_Return), alt(Qt::Key_M), plain(Qt::Key_A)})
            << "Muds" << 2;
        QTest::newRow("Scroll-back Length")
            << (QList{alt(Qt::Key_C)} + down(10) + QList{plain(Qt::Key_Return)}) << "Scroll-back Length" << 2;
        QTest::newRow("General Help") << QList{alt(Qt::Key_H), plain(Qt::Key_Return)} << "Help" << 1;
        QTest::newRow("About by its access key") << QList{alt(Qt::Key_H), plain(Qt::Key_A)} << "About" << 1;
        QTest::newRow("Scroll-back Length by its access key") << QList{alt(Qt::Key_C), plain(Qt::Key_B)} << "Scroll-back Length" << 2;
    }
    // Opened by keys, gone through with Tab without the focus leaving it, closed by Escape: the
    // keyboard is back in the input line.
    void windowsByKeysAlone()
    {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(QString, title);
        QFETCH(int, stops);
        MainFixture f;
        f.app.write(QStringLiteral("twclient.hlp"), "<html><body><h1>Contents</h1></body></html>");
        f.open();
        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        for (QKeyCombination k : keys)
            press(k);
        QTRY_VERIFY_WITH_TIMEOUT(openWindow(), 5000);
        QPointer<QWidget> w = openWindow();
        // Named for a screen reader, by its caption or, without one, its accessible name.
        QVERIFY2(w->windowTitle().contains(title) || w->accessibleName().contains(title), qPrintable(w->windowTitle()));
        QSet<QWidget *> reached;
        for (int i = 0; i < 40; ++i) {
            press(QKeyCombination(Qt::Key_Tab));
            QWidget *at = QApplication::focusWidget();
            QVERIFY2(at && at->window() == w, qPrintable(QStringLiteral("Tab left the window at step %1").arg(i)));
            reached << at;
        }
        QVERIFY(reached.size() >= stops);  // About holds only OK, the help window only its text
        press(QKeyCombination(Qt::Key_Escape));
        QTRY_VERIFY_WITH_TIMEOUT(!w || !w->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(inputHasFocus(), 5000);
    }

    // Tab walks a window's controls as they are laid out: top to bottom, and left to right within a row.
    void tabOrderFollowsLayout_data() { windowsByKeysAlone_data(); }
    void tabOrderFollowsLayout()
    {
        QFETCH(QList<QKeyCombination>, keys);
        MainFixture f;
        f.app.write(QStringLiteral("twclient.hlp"), "<html><body><h1>Contents</h1></body></html>");
        f.open();
        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        for (QKeyCombination k : keys)
            press(k);
        QTRY_VERIFY_WITH_TIMEOUT(openWindow(), 5000);
        QPointer<QWidget> w = openWindow();
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == w);
        QList<QWidget *> walked{QApplication::focusWidget()};
        for (int i = 0; i < 80; ++i) {
            press(QKeyCombination(Qt::Key_Tab));
            QWidget *at = QApplication::focusWidget();
            QVERIFY(at && at->window() == w);
            if (at == walked.first())
                break;
            QVERIFY2(!walked.contains(at), qPrintable(QStringLiteral("Tab went round without its start: %1").arg(at->objectName())));
            walked << at;
        }
        const auto box = [&](QWidget *c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
        // Rows: a control whose top lies above the middle of the row's first control joins that row.
        const auto byRows = [](QList<QWidget *> l, const auto &rect) {
            std::stable_sort(l.begin(), l.end(), [&](QWidget *a, QWidget *b) { return rect(a).top() < rect(b).top(); });
            QList<QList<QWidget *>> rows;
            for (QWidget *c : l) {
                if (rows.isEmpty() || rect(c).top() >= rect(rows.last().first()).center().y())
                    rows.append(QList<QWidget *>());
                rows.last() << c;
            }
            QList<QWidget *> out;
            for (QList<QWidget *> &row : rows) {
                std::stable_sort(row.begin(), row.end(), [&](QWidget *a, QWidget *b) { return rect(a).left() < rect(b).left(); });
                out << row;
            }
            return out;
        };
        // A group of controls (a frame, a box) is read whole, in its place among the others.
        const auto block = [&](QWidget *c) {
            while (c->parentWidget() && c->parentWidget() != w)
                c = c->parentWidget();
            return c;
        };
        QList<QWidget *> blocks;
        for (QWidget *c : walked)
            if (!blocks.contains(block(c)))
                blocks << block(c);
        QList<QWidget *> laid;
        for (QWidget *b : byRows(blocks, box)) {
            QList<QWidget *> inside;
            for (QWidget *c : walked)
                if (block(c) == b)
                    inside << c;
            laid << byRows(inside, box);
        }
        // The walk may start anywhere in the cycle.
        const qsizetype start = walked.indexOf(laid.first());
        QList<QWidget *> cycle = walked.mid(start) + walked.mid(0, start);
        const auto names = [&](const QList<QWidget *> &l) {
            QStringList n;
            for (QWidget *c : l)
                n << (c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName());
            return n.join(QLatin1Char(' '));
        };
        QCOMPARE(names(cycle), names(laid));
        press(QKeyCombination(Qt::Key_Escape));
        QTRY_VERIFY_WITH_TIMEOUT(!w || !w->isVisible(), 5000);
    }

    // F6 hands the keyboard to the game output for reading: a caret the arrows move, text no key
    // changes; F6 again gives it back to the input line.
    void outputIsReadLineByLine()
    {
        MainFixture f;
        f.open();
        frmOutput &out = frmOutput::Instance();
        out.WriteDirect(QStringLiteral("first line\r\nsecond line\r\nthird line"));
        out.FlushView();
        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        press(QKeyCombination(Qt::Key_F6));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(out.rtfOutPut));
        QVERIFY(out.rtfOutPut->isReadOnly());
        QVERIFY(out.rtfOutPut->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        QCOMPARE(out.rtfOutPut->textCursor().block().text(), QStringLiteral("third line"));
        press(QKeyCombination(Qt::Key_Up));
        QCOMPARE(out.rtfOutPut->textCursor().block().text(), QStringLiteral("second line"));
        // New text does not move the reader's caret.
        out.WriteDirect(QStringLiteral("\r\nfourth line"));
        out.FlushView();
        QCOMPARE(out.rtfOutPut->textCursor().block().text(), QStringLiteral("second line"));
        const QString before = out.rtfOutPut->toPlainText();
        press(QKeyCombination(Qt::Key_Delete));
        press(QKeyCombination(Qt::Key_Up));
        QCOMPARE(out.rtfOutPut->textCursor().block().text(), QStringLiteral("first line"));
        QCOMPARE(out.rtfOutPut->toPlainText(), before);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(out.rtfOutPut));
        press(QKeyCombination(Qt::Key_F6));
        QTRY_VERIFY(inputHasFocus());
    }

    // The toolbar's access keys connect and disconnect from the input line.
    void toolbarByAccessKeys()
    {
        MainFixture f;
        LoopbackMud mud;
        const int index = f.addMud(QStringLiteral("Loop"), mud.port());
        frmMain &m = f.open();
        if (m.cboMud->count() <= index)
            m.cboMud->addItem(QStringLiteral("Loop"));
        m.SelectMud(index);
        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        press(QKeyCombination(Qt::AltModifier, Qt::Key_O));
        QTRY_VERIFY_WITH_TIMEOUT(Sessions::Current().IsConnected, 10000);
        QVERIFY(mud.waitClient());
        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        press(QKeyCombination(Qt::AltModifier, Qt::Key_S));
        QTRY_VERIFY_WITH_TIMEOUT(!Sessions::Current().IsConnected, 10000);
    }

    // Fonts Setup's colour swatches are reached with Tab and picked with Space, as buttons are; Enter
    // stays the window's default button (Done).
    void swatchPickedByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("picks");
        QTest::newRow("Space") << int(Qt::Key_Space) << true;
        QTest::newRow("Enter") << int(Qt::Key_Return) << false;
    }
    void swatchPickedByKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, picks);
        MainFixture f;
        f.open();
        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        press(QKeyCombination(Qt::AltModifier, Qt::Key_C));
        press(QKeyCombination(Qt::Key_F));
        QTRY_VERIFY_WITH_TIMEOUT(openWindow(), 5000);
        QPointer<QWidget> w = openWindow();
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == w);
        for (int i = 0; i < 40 && focusName() != QLatin1String("Dark Blue"); ++i)
            press(QKeyCombination(Qt::Key_Tab));
        QCOMPARE(focusName(), QStringLiteral("Dark Blue"));
        bool picker = false;
        auto *watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
                picker = true;
                dialog->reject();
            }
        });
        watch->start(20);
        press(QKeyCombination(Qt::Key(key)));
        delete watch;
        QCOMPARE(picker, picks);
        if (!picks) {
            QTRY_VERIFY_WITH_TIMEOUT(!w || !w->isVisible(), 5000);
            return;
        }
        QVERIFY(w && w->isVisible());
        // The swatch keeps the window's focus; this platform gives the window back no activation.
        QVERIFY(w->focusWidget());
        QCOMPARE(w->focusWidget()->accessibleName(), QStringLiteral("Dark Blue"));
        w->activateWindow();
        QTRY_COMPARE(focusName(), QStringLiteral("Dark Blue"));
        press(QKeyCombination(Qt::Key_Escape));
        QTRY_VERIFY_WITH_TIMEOUT(!w || !w->isVisible(), 5000);
    }

    // The toolbar's MUD selector: Alt+U from the input line, and a stop of the Tab order; the arrows
    // choose the MUD there. An Alt+U macro wins.
    void mudSelectorByKeys()
    {
        MainFixture f;
        f.addMud(QStringLiteral("Second"), 4000);
        frmMain &m = f.open();
        if (m.cboMud->count() < 2)
            m.cboMud->addItem(QStringLiteral("Second"));
        m.SelectMud(0);
        const auto inSelector = [&m] {
            QWidget *at = QApplication::focusWidget();
            return at && (at == m.cboMud || at == m.cboMud->lineEdit());
        };
        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        press(QKeyCombination(Qt::AltModifier, Qt::Key_U));
        QVERIFY(inSelector());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        press(QKeyCombination(Qt::Key_Down));
        QCOMPARE(App().CurrentMud, 1);
        QCOMPARE(m.lblPort->text(), QStringLiteral("4000"));

        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        bool reached = false;
        for (int i = 0; i < 20 && !reached; ++i) {
            press(QKeyCombination(Qt::Key_Tab));
            reached = inSelector();
        }
        QVERIFY(reached);
        // On through the toolbar's usable buttons as they are laid out, and back to the input line.
        QStringList walked;
        for (int i = 0; i < 10 && !inputHasFocus(); ++i) {
            press(QKeyCombination(Qt::Key_Tab));
            if (auto *b = qobject_cast<QPushButton *>(QApplication::focusWidget()))
                walked << b->text().remove(u'&');
        }
        QVERIFY(inputHasFocus());
        QCOMPARE(walked, (QStringList{"Connect", "New Mud", "Delete Mud"}));
        press(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m.cmdDel));
        press(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m.cmdNew));
        press(QKeyCombination(Qt::Key_Tab));
        press(QKeyCombination(Qt::Key_Tab));
        QVERIFY(inputHasFocus());

        App().MacroSets[0].AltKey['U'] = QStringLiteral("meditate");
        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        press(QKeyCombination(Qt::AltModifier, Qt::Key_U));
        QVERIFY(inputHasFocus());
        QCOMPARE(frmInput::Instance().Text(), QStringLiteral("meditate"));
    }

    // "Autolog Each Session" and "Open Log Folder" by their access keys; a desktop with no program
    // for folders is told of.
    void logItemsByAccessKeys_data()
    {
        QTest::addColumn<bool>("desktopOpens");
        QTest::newRow("a program for folders") << true;
        QTest::newRow("no program for folders") << false;
    }
    void logItemsByAccessKeys()
    {
        QFETCH(bool, desktopOpens);
        MainFixture f;
        f.open();
        Desktop desktop(desktopOpens);
        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        const bool before = SessionLogging::Enabled();
        press(QKeyCombination(Qt::AltModifier, Qt::Key_F));
        press(QKeyCombination(Qt::Key_A));
        QCOMPARE(SessionLogging::Enabled(), !before);
        QTRY_VERIFY(inputHasFocus());
        press(QKeyCombination(Qt::AltModifier, Qt::Key_F));
        press(QKeyCombination(Qt::Key_L));
        const QString folder = SessionLogging::Folder(App().MudList[App().CurrentMud].Name);
        QVERIFY(QFileInfo(folder).isDir());
        if (desktopOpens) {
            QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
            QVERIFY(f.app.messages.isEmpty());
        } else {
            QCOMPARE(f.app.messages, QStringList{QStringLiteral("The desktop has no program that opens folders. The logs are in ") +
                                                 QDir::toNativeSeparators(folder)});
        }
    }

    // An Alt macro of the same letter beats the toolbar's access key.
    void altMacroBeatsTheAccessKey()
    {
        MainFixture f;
        LoopbackMud mud;
        const int index = f.addMud(QStringLiteral("Loop"), mud.port());
        frmMain &m = f.open();
        if (m.cboMud->count() <= index)
            m.cboMud->addItem(QStringLiteral("Loop"));
        m.SelectMud(index);
        App().MacroSets[0].AltKey['O'] = QStringLiteral("open door");
        frmInput::Instance().FocusInput();
        QTRY_VERIFY(inputHasFocus());
        press(QKeyCombination(Qt::AltModifier, Qt::Key_O));
        QTRY_COMPARE(frmInput::Instance().Text(), QStringLiteral("open door"));
        QVERIFY(!Connection::InUse(Sessions::Current()));
    }
};

TW_REGISTER_TEST(KeyboardOnlyTest)
#include "KeyboardOnlyTest.moc"
