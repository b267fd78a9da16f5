/*
 * Drives the real main frame and compares its widgets, the App() state, the stored settings and
 * the files it writes with what a user should find. Apart from the caption and built help file
 * checks, a case creates its own MainFixture, whose destructor deletes the frame and closes the
 * socket. Settings and MUD entries have to be seeded before load() or open(), because the frame
 * takes them up while it is built. Cases that shut the client down wait for the fixture's
 * endedWith and then close the splash left on screen. Questions to the user are answered through
 * Globals::SetInputSink, so no dialog blocks the run.
 */
#include "MainFixture.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "app/DialogProtocol.h"
#include "app/Globals.h"
#include "shell/StartUp.h"
#include "shell/frmStartUp.h"
#include "app/WindowsOnTop.h"
#include "app/Twips.h"
#include "config/MRegistry.h"
#include "term/DisplayText.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>

namespace {
// The application name both helpers below use, so that they address the same part of the store as
// the client does.
const QString kApp = QStringLiteral("TWClient");
QString setting(const char *section, const char *key)
{
    return MRegistry::GetSetting(kApp, QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<none>"));
}
// Leaves a value as an earlier run would have left it. Call it before load() or open(); a frame
// that already exists has done its reading.
void store(const char *section, const char *key, const QString &value)
{
    MRegistry::SaveSetting(kApp, QString::fromLatin1(section), QString::fromLatin1(key), value);
}
// Converts left, top, width and height one by one, so each is rounded on its own and the right
// edge is never converted itself. A twip is 1/1440 inch: at 96 dpi, 120 twips make 8 pixels and
// 2655 make 177.
QRect twipsRect(double l, double t, double w, double h)
{
    return QRect(Twips::ToPixels(l), Twips::ToPixels(t), Twips::ToPixels(w), Twips::ToPixels(h));
}
}

// Qt Test runs each private slot as a case of its own, and a slot ending in _data supplies the
// rows for the slot it is named after. The fixture is a local of the case and not a member, so
// every row starts with a new one.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Minor and revision are joined without a dot between them: 1.2.5 gives V1.25, and the
    // two-digit minor of 1.10.0 gives V1.100.
    void caption_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("caption");
        QTest::newRow("1.2.5") << 1 << 2 << 5 << "Tarnwyck Mud Client V1.25";
        QTest::newRow("2.0.3") << 2 << 0 << 3 << "Tarnwyck Mud Client V2.03";
        QTest::newRow("1.10.0") << 1 << 10 << 0 << "Tarnwyck Mud Client V1.100";
    }
    // CaptionFor is static and works from its arguments alone, so this case needs neither a
    // fixture nor a frame.
    void caption()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, caption);
        QCOMPARE(frmMain::CaptionFor(major, minor, revision), caption);
    }

    // Goes through StartUp::Show() instead of the fixture's open(), so the frame has to come out
    // of the splash's own stages, and the folders and files checked afterwards out of the start
    // itself.
    void startUpShowsTheFrame()
    {
        MainFixture f;
        MRegistry::SaveSetting("TWClient", "Servers", "WebServer", "127.0.0.1:1");  // no update server
        StartUp::Show();  // the splash loads stage by stage, then shows the frame
        // The stages need a running event loop, which the retry provides. Existing() is asked
        // because Instance() would build the frame itself and hide a splash that never got that
        // far.
        QTRY_VERIFY_WITH_TIMEOUT(frmMain::Existing() && frmMain::Existing()->isVisible(), 15000);
        QVERIFY(QDir(f.app.path(QStringLiteral("Macros"))).exists());
        // The first start must leave a MUD list on disk that begins with the Tarnwyck entry and
        // uses CRLF line ends.
        QVERIFY(f.app.read(QStringLiteral("Data/muds.lst")).startsWith("[Mud]\r\nMud=Tarnwyck\r\n"));
        QVERIFY(!f.app.read(QStringLiteral("Data/client.cfg")).isEmpty());
    }

    // Nothing is stored beforehand, so every value checked here is a default.
    void firstStart()
    {
        MainFixture f;
        frmMain &m = f.load();
        QCOMPARE(m.windowTitle(), frmMain::CaptionFor(TW_VERSION_MAJOR, TW_VERSION_MINOR, TW_VERSION_REVISION));
        QVERIFY(App().ToolbarEnabled);
        QVERIFY(m.mnutoolbar->isChecked());
        // The frame is loaded but not shown, and isVisible() is false for any child of a hidden
        // window. isHidden() tells whether the strip itself was hidden.
        QVERIFY(!m.tbrStrip->isHidden());
        QVERIFY(!m.mnuMud->menuAction()->isVisible());
        QVERIFY(!m.mnuInput->isChecked());
        QVERIFY(!App().KeepSentText);
        QCOMPARE(App().OutputFontName, QStringLiteral("Courier"));
        QCOMPARE(App().OutputFontSize, QStringLiteral("10"));
        QCOMPARE(Output::PenOf(Sessions::Current()).Colour, RGB(255, 255, 255));
        QVERIFY(App().RedrawEnabled);
        QVERIFY(!m.cmdDisco->isEnabled());
        QVERIFY(m.cmdConn->isEnabled());
        QVERIFY(!m.GameW->isEnabled());  // the output window exists
        // Item 0 selected with its address and port shown.
        QCOMPARE(m.cboMud->currentText(), QStringLiteral("Tarnwyck"));
        QCOMPARE(m.lblPort->text(), QStringLiteral("1234"));
        QCOMPARE(m.lblAddress->text(), App().MudList[0].Address);
        // The output window at the top left over the client area above the input window.
        frmOutput &out = frmOutput::Instance();
        QCOMPARE(out.SubWindow()->pos(), QPoint(0, 0));
        QCOMPARE(out.SubWindow()->width(), m.ScaleWidth());
        QCOMPARE(out.SubWindow()->height(), m.ScaleHeight() - frmInput::Instance().HeightPx());
        // The size comparisons above would also hold for a collapsed frame, so the client area
        // must have a real width too.
        QVERIFY(m.ScaleWidth() > 300);
    }

    void menus()
    {
        MainFixture f;
        frmMain &m = f.load();
        QStringList tops;
        for (QAction *a : m.menuBar()->actions())
            tops << a->text();
        // actions() returns hidden entries as well, so "&Mud" is in the list although a first
        // start keeps that menu out of sight.
        QCOMPARE(tops, (QStringList{"&File", "&Windows", "&Configuration", "&Help", "&Mud"}));
        auto captions = [](QMenu *menu) {
            QStringList out;
            for (QAction *a : menu->actions())
                out << a->text();
            return out;
        };
        QCOMPARE(captions(m.mnuFile), (QStringList{"&Exit", "&Autolog Each Session", "Open &Log Folder"}));
        QCOMPARE(captions(m.Windows), (QStringList{"&Game Window", "&Tarnwyck Website"}));
        // The order counts as well as the wording. The empty text is an entry without a caption,
        // as a separator has.
        QCOMPARE(captions(m.Conf), (QStringList{"&Macros", "&Triggers", "&Alias's", "&Echo", "&Fonts and Colours",
                                                "&Keep Sent Text", "&Sound", "&Enable Toolbar", "M&odern Server",
                                                "Sec&ure Connection (TLS)", "For&get Trusted Certificate",
                                                "Scroll-&back Length...", "",
                                                "Announce &Incoming Text", "Speak Incoming Te&xt", "&High Contrast",
                                                "Show Gagged &Lines", "Time&rs"}));
        QCOMPARE(captions(m.mnuHelp), (QStringList{"&General Help", "&About"}));
        QCOMPARE(captions(m.mnuMud), (QStringList{"&Connect", "&Disconnect", "&Add/Delete/Change Mud"}));
        QVERIFY(m.mnuEcho->isCheckable() && m.mnuInput->isCheckable() && m.mnutoolbar->isCheckable() &&
                m.mnuModern->isCheckable() && m.mnuSecure->isCheckable());
        QVERIFY(!m.mnuDisconnect->isEnabled());
    }

    void toolbarControls()
    {
        MainFixture f;
        frmMain &m = f.load();
        QCOMPARE(m.picTool->height(), Twips::ToPixels(1095));
        QCOMPARE(m.cboMud->geometry(), twipsRect(120, 120, 2655, 315));
        QCOMPARE(m.cmdNew->geometry(), twipsRect(120, 600, 1095, 375));
        QCOMPARE(m.cmdDel->geometry(), twipsRect(1680, 600, 1095, 375));
        QCOMPARE(m.lblAddress->geometry(), twipsRect(3960, 120, 2895, 375));
        QCOMPARE(m.lblPort->geometry(), twipsRect(3960, 600, 2895, 375));
        QCOMPARE(m.cmdConn->geometry(), twipsRect(7080, 150, 1095, 375));
        QCOMPARE(m.cmdDisco->geometry(), twipsRect(7080, 600, 1095, 375));
        // Only the position is compared for these two labels; their size is left open.
        QCOMPARE(m.lbllName->pos(), QPoint(Twips::ToPixels(3000), Twips::ToPixels(240)));
        QCOMPARE(m.lblLport->pos(), QPoint(Twips::ToPixels(3000), Twips::ToPixels(720)));
        // The captions with their access keys, which no menu title shares.
        QCOMPARE(m.cmdNew->text(), QStringLiteral("&New Mud"));
        QCOMPARE(m.cmdDel->text(), QStringLiteral("&Delete Mud"));
        QCOMPARE(m.cmdConn->text(), QStringLiteral("C&onnect"));
        QCOMPARE(m.cmdDisco->text(), QStringLiteral("Di&sconnect"));
        QCOMPARE(m.lblAddress->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    }

    // Only the exact value "1" hides the toolbar. Anything else, even text that is no number,
    // leaves it shown.
    void storedToolbarChoice_data()
    {
        QTest::addColumn<QString>("tbar");
        QTest::addColumn<bool>("toolbar");
        QTest::newRow("1 shows the Mud menu") << "1" << false;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("text") << "x" << true;
    }
    // The toolbar and the Mud menu stand in for each other: whichever one is shown, the other is
    // hidden and disabled.
    void storedToolbarChoice()
    {
        QFETCH(QString, tbar);
        QFETCH(bool, toolbar);
        MainFixture f;
        store("Windows", "tbar", tbar);
        frmMain &m = f.load();
        QCOMPARE(App().ToolbarEnabled, toolbar);
        QCOMPARE(m.mnutoolbar->isChecked(), toolbar);
        QCOMPARE(m.tbrStrip->isHidden(), !toolbar);
        QCOMPARE(m.picTool->isEnabled(), toolbar);
        QCOMPARE(m.mnuMud->menuAction()->isVisible(), !toolbar);
        QCOMPARE(m.mnuMud->menuAction()->isEnabled(), !toolbar);
    }

    // Runs two lives of the client over one settings store: the first changes things and closes,
    // the second must come up with the same choices and window place.
    void settingsWrittenOnCloseAndReadOnNextLoad()
    {
        MainFixture f;
        {
            frmMain &m = f.open();
            m.mnutoolbar->trigger();  // hide the toolbar
            m.mnuInput->trigger();    // keep sent text on
            QVERIFY(App().KeepSentText);
            frmOutput &out = frmOutput::Instance();
            // The setters take twips. Four different values are used so that a mix-up of two of
            // them would show; at 96 dpi they mean 30 pixels from the left, 20 from the top, 400
            // wide and 200 high.
            out.SetTop(300);
            out.SetLeft(450);
            out.SetWidth(6000);
            out.SetHeight(3000);
            m.close();
        }
        QVERIFY(App().ShuttingDown);
        // The splash's saving stages run on its timer and end the process.
        QTRY_COMPARE_WITH_TIMEOUT(f.app.endedWith, std::optional<int>(0), 5000);
        // The fixture only records the exit code and the test goes on running, so the splash that
        // did the saving is still a top-level window and has to be closed here.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmStartUp *>(w))
                w->close();
        // The stored value has the opposite sense of the check mark: "1" means the toolbar is
        // hidden.
        QCOMPARE(setting("Windows", "tbar"), QStringLiteral("1"));
        QCOMPARE(setting("Menu", "Input"), QStringLiteral("True"));
        QCOMPARE(setting("Windows", "gTop"), QStringLiteral("300"));
        QCOMPARE(setting("Windows", "gLeft"), QStringLiteral("450"));
        QCOMPARE(setting("Windows", "gWidth"), QStringLiteral("6000"));
        QCOMPARE(setting("Windows", "gHeight"), QStringLiteral("3000"));
        QVERIFY(!f.app.read(QStringLiteral("Data/muds.lst")).isEmpty());  // the savers ran

        // The order matters. With the old frame still alive, load() would return it instead of
        // building one, and without the reset the values checked below could come from memory and
        // not from the store.
        delete frmMain::Existing();
        const QStringList stored = {setting("Windows", "gTop")};
        ResetApplicationState();
        PrepareApplication();
        frmMain &again = f.load();
        QVERIFY(!App().ToolbarEnabled);
        QVERIFY(App().KeepSentText);
        QVERIFY(again.mnuInput->isChecked());
        // The load-time layout pass puts the output window where it was.
        frmOutput &out = frmOutput::Instance();
        QCOMPARE(out.SubWindow()->geometry(), twipsRect(450, 300, 6000, 3000));
    }

    // The frame starts with the toolbar hidden, yet closing it while a dialog has the main window
    // disabled stores "0", toolbar shown. The value is read straight after close(), so it must be
    // written during the call and not by the later saving stages.
    void closingWithDialogOpenStoresToolbarShown()
    {
        MainFixture f;
        store("Windows", "tbar", QStringLiteral("1"));
        frmMain &m = f.open();
        Globals::DisableMainWindow();
        m.close();
        QCOMPARE(setting("Windows", "tbar"), QStringLiteral("0"));
    }

    // File > Exit keeps what the session changed, as closing the window does.
    void exitSavesAsClosingDoes()
    {
        MainFixture f;
        frmMain &m = f.open();
        // With the file gone, finding it again at the end proves that the exit wrote it.
        QFile::remove(f.app.path(QStringLiteral("Data/muds.lst")));
        App().CurrentMacroSet = 0;
        // The set's name becomes the file name, so the alias must turn up in Macros/Session.mco.
        App().MacroSets[0].Name = QStringLiteral("Session");
        App().MacroSets[0].Aliases = {AliasEntry{QStringLiteral("gg"), QStringLiteral("get gold"), true}};
        m.mnuExit->trigger();
        QVERIFY(App().ShuttingDown);
        QTRY_COMPARE_WITH_TIMEOUT(f.app.endedWith, std::optional<int>(0), 5000);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmStartUp *>(w))
                w->close();
        QCOMPARE(setting("Windows", "tbar"), QStringLiteral("0"));
        // The place depends on the screen the test runs on, so it is enough that some value was
        // stored.
        QVERIFY(setting("Windows", "gTop") != QStringLiteral("<none>"));
        QVERIFY(!f.app.read(QStringLiteral("Data/muds.lst")).isEmpty());
        QVERIFY(f.app.read(QStringLiteral("Macros/Session.mco")).contains("get gold"));
    }

    // A copy started while another runs from the same folder asks first; going on, it saves nothing
    // and says so in its caption.
    void secondCopyFromTheSameFolder_data()
    {
        QTest::addColumn<bool>("otherRunning");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("saves");
        QTest::newRow("alone") << false << QString() << true << true;
        // The last column has no effect in this row: the case returns after the claim, before a
        // frame is opened.
        QTest::newRow("quit") << true << QStringLiteral("Yes") << false << false;
        QTest::newRow("go on") << true << QStringLiteral("No") << true << false;
    }
    void secondCopyFromTheSameFolder()
    {
        QFETCH(bool, otherRunning);
        QFETCH(QString, answer);
        QFETCH(bool, goesOn);
        QFETCH(bool, saves);
        MainFixture f;
        // Plays the first copy by holding the lock file in the application folder. In the "alone"
        // row it is never locked. Being declared after the fixture, it is released before the
        // fixture is torn down.
        QLockFile other(f.app.path(QStringLiteral("twclient.lock")));
        if (otherRunning)
            QVERIFY(other.tryLock(0));
        QStringList asked;
        Globals::SetInputSink([&](const QString &prompt) {
            asked << prompt;
            return answer;
        });
        const bool wentOn = ClaimAppFolder();
        // The sink holds references to asked and answer, so it must be gone before this case
        // returns, which the "quit" row does a few lines further on.
        Globals::SetInputSink({});
        QCOMPARE(wentOn, goesOn);
        QCOMPARE(asked, otherRunning ? QStringList{QStringLiteral("The client is already running from this folder. Quit?")}
                                     : QStringList{});
        if (!goesOn)
            return;
        frmMain &m = f.open();
        QCOMPARE(m.windowTitle().endsWith(QStringLiteral(" - second copy, nothing is saved")), !saves);
        // Removing the list first makes its presence after the exit show whether this copy saved;
        // a missing file reads as empty.
        QFile::remove(f.app.path(QStringLiteral("Data/muds.lst")));
        m.mnuExit->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.app.endedWith, std::optional<int>(0), 5000);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmStartUp *>(w))
                w->close();
        QCOMPARE(f.app.read(QStringLiteral("Data/muds.lst")).isEmpty(), !saves);
    }

    // A check item kept in the settings store, shown again at the next start.
    void autoLog()
    {
        {
            MainFixture f;
            frmMain &m = f.load();
            QVERIFY(m.mnuAutoLog->isCheckable());
            QVERIFY(!m.mnuAutoLog->isChecked());
            m.mnuAutoLog->trigger();
            QVERIFY(m.mnuAutoLog->isChecked());
            // The choice is stored as soon as the item is triggered, without waiting for the frame
            // to close.
            QCOMPARE(setting("Menu", "AutoLog"), QStringLiteral("True"));
            QVERIFY(f.app.messages.isEmpty());
            // m dangles from here on, so the rest goes through Instance(), which builds a second
            // frame. The application state is not reset in between, unlike in
            // settingsWrittenOnCloseAndReadOnNextLoad.
            delete &m;
            QVERIFY(frmMain::Instance().mnuAutoLog->isChecked());
            frmMain::Instance().mnuAutoLog->trigger();
            QCOMPARE(setting("Menu", "AutoLog"), QStringLiteral("False"));
        }
    }

    void toggles_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::newRow("Echo") << true;
        QTest::newRow("Keep Sent Text") << false;
    }
    // One body serves both items. Each trigger must move three things together: the flag in App(),
    // the check mark and the stored text.
    void toggles()
    {
        QFETCH(bool, echo);
        MainFixture f;
        frmMain &m = f.open();
        QAction *item = echo ? m.mnuEcho : m.mnuInput;
        // A reference to the live field, so the checks below see each change without reading App()
        // again.
        bool &flag = echo ? App().LocalEcho : App().KeepSentText;
        const char *key = echo ? "Echo" : "Input";
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(flag);
        QVERIFY(item->isChecked());
        QCOMPARE(setting("Menu", key), QStringLiteral("True"));
        item->trigger();
        QVERIFY(!flag);
        QVERIFY(!item->isChecked());
        QCOMPARE(setting("Menu", key), QStringLiteral("False"));
    }

    // The toggle does write Echo to the store, but a new frame ignores it, whereas Input is read
    // back at the next start.
    void echoStartsOffEveryStart()
    {
        MainFixture f;
        store("Menu", "Echo", QStringLiteral("True"));
        frmMain &m = f.load();
        QVERIFY(!m.mnuEcho->isChecked());
        QVERIFY(!App().LocalEcho);
    }

    void toolbarToggle()
    {
        MainFixture f;
        // Added before the frame is built, so the toolbar's list contains it. Tarnwyck has index
        // 0, which makes this entry 1.
        App().MudList.append(MudEntry{QStringLiteral("Second"), QStringLiteral("h"), 23});
        frmMain &m = f.open();
        m.SelectMud(1);
        m.mnutoolbar->trigger();
        QVERIFY(!App().ToolbarEnabled);
        QVERIFY(m.tbrStrip->isHidden());
        QVERIFY(!m.picTool->isEnabled());
        QVERIFY(!m.mnutoolbar->isChecked());
        QVERIFY(m.mnuMud->menuAction()->isVisible());
        QVERIFY(m.mnuConnect->isEnabled());
        QVERIFY(!m.mnuDisconnect->isEnabled());
        QVERIFY(m.mnuADCmud->isEnabled());
        // The windows fill the larger client area.
        const int inputHeight = frmInput::Instance().HeightPx();
        // The input window sits on the bottom edge and the output window takes the height above
        // it, so together they fill the client area.
        QCOMPARE(frmInput::Instance().SubWindow()->y(), m.ScaleHeight() - inputHeight);
        QCOMPARE(frmOutput::Instance().SubWindow()->height(), m.ScaleHeight() - inputHeight);

        // A MUD added while the toolbar was hidden appears when it is shown again.
        App().MudList.append(MudEntry{QStringLiteral("Third"), QStringLiteral("h3"), 24});
        m.mnutoolbar->trigger();
        QVERIFY(App().ToolbarEnabled);
        QVERIFY(!m.tbrStrip->isHidden());
        QVERIFY(m.mnutoolbar->isChecked());
        QVERIFY(!m.mnuMud->menuAction()->isVisible());
        // The list grows from two entries to three while the selection made before the toolbar was
        // hidden stays on index 1, with its address still shown.
        QCOMPARE(m.cboMud->count(), 3);
        QCOMPARE(m.cboMud->itemText(2), QStringLiteral("Third"));
        QCOMPARE(m.cboMud->currentIndex(), 1);
        QCOMPARE(m.lblAddress->text(), QStringLiteral("h"));
        // QCOMPARE wants both sides of the same type, hence the qint16.
        QCOMPARE(App().CurrentMud, qint16(1));
    }

    void hidingToolbarWhileConnected()
    {
        MainFixture f;
        frmMain &m = f.open();
        // Set by hand without any socket. It has to come before the trigger, since the items are
        // checked as they stand once the toolbar is hidden.
        Sessions::Current().IsConnected = true;
        m.mnutoolbar->trigger();
        QVERIFY(!m.mnuConnect->isEnabled());
        QVERIFY(m.mnuDisconnect->isEnabled());
        QVERIFY(!m.mnuADCmud->isEnabled());
    }

    void dialogProtocol_data()
    {
        QTest::addColumn<bool>("toolbar");
        QTest::newRow("toolbar shown") << true;
        QTest::newRow("Mud menu shown") << false;
    }
    // DisableMainWindow() and EnableMainWindow() bracket a dialog. The second call must give back
    // what was usable before and not simply switch everything on, which is why both toolbar
    // choices are run.
    void dialogProtocol()
    {
        QFETCH(bool, toolbar);
        MainFixture f;
        if (!toolbar)
            store("Windows", "tbar", QStringLiteral("1"));
        frmMain &m = f.open();
        QWidget *out = &frmOutput::Instance();
        QWidget *in = &frmInput::Instance();
        // The Mud menu is last on purpose: the first four come back in both rows, while the fifth
        // is compared separately.
        QList<QAction *> menus = {m.mnuFile->menuAction(), m.Windows->menuAction(), m.Conf->menuAction(),
                                  m.mnuHelp->menuAction(), m.mnuMud->menuAction()};
        Globals::DisableMainWindow();
        QVERIFY(!out->isEnabled());
        QVERIFY(!in->isEnabled());
        QVERIFY(!m.picTool->isEnabled());
        for (QAction *a : menus)
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        // A disabled input line takes no typing.
        frmInput::Instance().cboInput->setEditText(QString());
        QTest::keyClicks(frmInput::Instance().cboInput, QStringLiteral("look"));
        QCOMPARE(frmInput::Instance().Text(), QString());

        Globals::EnableMainWindow();
        QVERIFY(out->isEnabled());
        QVERIFY(in->isEnabled());
        // Holds in both rows, also where loading with tbar "1" had left picTool disabled.
        QVERIFY(m.picTool->isEnabled());
        for (QAction *a : menus.mid(0, 4))
            QVERIFY(a->isEnabled());
        QCOMPARE(m.mnuMud->menuAction()->isEnabled(), !toolbar);
    }

    void raiseKeepsPlaceAndSize()
    {
        MainFixture f;
        frmMain &m = f.open();
        QWidget other(&m, Qt::Dialog);
        other.setGeometry(m.geometry().x() + 40, m.geometry().y() + 50, 210, 120);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // Taken only once the window is exposed, because the window manager may still move it
        // while it is being shown.
        const QRect before = other.geometry();
        WindowsOnTop::RaiseWindow(&other);
        // Lets pending move and resize events arrive, so that a late change would be noticed.
        QCoreApplication::processEvents();
        QCOMPARE(other.geometry(), before);
    }

    // The four panels share the room beside the size grip in 5, 3, 2 and 2 parts, a long text included.
    void statusBar_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 640;
    }
    void statusBar()
    {
        QFETCH(int, width);
        MainFixture f;
        frmMain &m = f.open();
        QCOMPARE(m.PanelText(3), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        QVERIFY(!m.PanelText(4).isEmpty());
        m.resize(width, 700);
        // The resize takes effect through the event loop; measuring earlier could catch the old
        // layout.
        QTRY_COMPARE(m.ScaleWidth(), m.mdiArea->width());
        m.SetPanelText(1, QStringLiteral("Connection Closed by a MUD with a rather long name indeed"));
        const QSizeGrip *grip = m.statusBar()->findChild<QSizeGrip *>();
        QVERIFY(grip && grip->isVisible());
        QTRY_VERIFY(m.Panel(4)->geometry().right() < grip->x());
        // Together with the line above this leaves a narrow band: with the grip at x = 1184, the
        // last panel must end between 1173 and 1183.
        QVERIFY(m.Panel(4)->geometry().right() > grip->x() - 12);  // the room is used
        for (int i = 1; i < 4; ++i)
            QVERIFY(m.Panel(i)->geometry().right() < m.Panel(i + 1)->x());
        // The shares add up to 12. A span of 1200 pixels gives a unit of 100 and widths of 500,
        // 300, 200 and 200. The span includes the gaps between the panels, which the tolerance of
        // 8 pixels has to absorb along with rounding.
        const double unit = (m.Panel(4)->geometry().right() - m.Panel(1)->x()) / 12.0;
        const int shares[4] = {5, 3, 2, 2};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(qAbs(m.Panel(i + 1)->width() - unit * shares[i]) <= 8, qPrintable(QString::number(i + 1)));
        // Each resize lays the children out again and leaves LayoutReady clear.
        QVERIFY(!App().LayoutReady);
        // The output window was never moved by hand here, so it must follow the new client width.
        QCOMPARE(frmOutput::Instance().SubWindow()->width(), m.ScaleWidth());
    }

    // What a connection still writes after the frame went builds no frame and is no crash.
    void outputWithoutTheFrame()
    {
        MainFixture f;
        f.load();
        delete frmMain::Existing();
        QVERIFY(!frmOutput::Existing());
        // Instance() makes a new output window although no frame is there to own it. The fixture
        // deletes only the frame, so this case has to delete the window itself at the end.
        frmOutput::Instance().WriteDirect(QStringLiteral("Connection Closed"));
        QVERIFY(!frmMain::Existing());
        QVERIFY(!frmOutput::Instance().isVisible());
        QCOMPARE(frmOutput::Instance().Model().Text(), QStringLiteral("Connection Closed"));
        delete frmOutput::Existing();  // the next frame builds its own
    }

    // Made again by the Game Window item or by new text, the output window takes its arranged place.
    void gameWindow_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("Game Window item") << true;
        QTest::newRow("new text") << false;
    }
    // Both ways of bringing the window back must end in the same geometry; they differ in the
    // text, as only the menu item writes the notice about reconnecting.
    void gameWindow()
    {
        QFETCH(bool, byMenu);
        MainFixture f;
        frmMain &m = f.open();
        frmOutput::Instance().SubWindow()->close();
        // The window does not have to be gone when close() returns, so wait for it. Otherwise the
        // steps below could find the old one and prove nothing.
        QTRY_VERIFY(!frmOutput::Existing());
        QVERIFY(m.GameW->isEnabled());
        if (byMenu)
            m.GameW->trigger();
        else
            Output::DisplayText(QStringLiteral("A new day dawns."));
        QVERIFY(frmOutput::Existing());
        QVERIFY(!m.GameW->isEnabled());
        QCOMPARE(MainFixture::viewText(),
                 byMenu ? QStringLiteral("You will have to Reconnect to a Mud") : QStringLiteral("A new day dawns."));
        frmOutput &out = frmOutput::Instance();
        QCOMPARE(out.SubWindow()->geometry(),
                 QRect(0, 0, m.ScaleWidth(), m.ScaleHeight() - frmInput::Instance().HeightPx()));
        QVERIFY(!out.SubWindow()->isMinimized() && !out.SubWindow()->isShaded());
        if (byMenu) {
            QTextCursor c(out.rtfOutPut->document());
            // charFormat() describes the character before the cursor, so position 1 gives the
            // format of the first one.
            c.setPosition(1);
            QCOMPARE(c.charFormat().foreground().color(), QColor(255, 255, 255));
        }
    }

    void generalHelp_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("help file present") << true;
        QTest::newRow("help file missing") << false;
    }
    // Without the help file the menu item does nothing at all: no viewer appears and no message is
    // shown.
    void generalHelp()
    {
        QFETCH(bool, present);
        MainFixture f;
        if (present)
            f.app.write(QStringLiteral("twclient.hlp"), "<html><body><h1>Contents</h1><p>Hello MUD</p></body></html>");
        frmMain &m = f.open();
        m.mnuGHlp->trigger();
        QCOMPARE(HelpViewer::Viewer() != nullptr, present);
        QVERIFY(f.app.messages.isEmpty());
        if (present) {
            QVERIFY(HelpViewer::Viewer()->isVisible());
            QVERIFY(HelpViewer::Viewer()->toPlainText().contains(QStringLiteral("Hello MUD")));
        }
    }

    // Looks at the help file in the build folder named by TW_BUILD_DIR, whereas generalHelp writes
    // a small one of its own into the fixture's folder.
    void ourHelpFileIsBesideTheProgram()
    {
        QFile f(QStringLiteral(TW_BUILD_DIR "/twclient.hlp"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("Contents"));
    }

    void minimizedFrameRunsNoLayout()
    {
        MainFixture f;
        frmMain &m = f.open();
        const int before = m.Panel(1)->width();
        m.showMinimized();
        QTRY_VERIFY(m.isMinimized());
        // Cleared by hand so that the check after ArrangeWindows() starts from a known value. The
        // unchanged panel width is the second sign that the call left the layout alone.
        App().LayoutReady = false;
        m.ArrangeWindows();
        QVERIFY(!App().LayoutReady);
        QCOMPARE(m.Panel(1)->width(), before);
    }

    void deleteFromToolbar()
    {
        MainFixture f;
        // They follow Tarnwyck, so One, Two and Three get the indexes 1, 2 and 3.
        for (const char *n : {"One", "Two", "Three"})
            App().MudList.append(MudEntry{QString::fromLatin1(n), QStringLiteral("h"), 23, true, false, true, false});
        frmMain &m = f.open();
        QStringList asked;
        Globals::SetInputSink([&](const QString &prompt) {
            asked << prompt;
            return QStringLiteral("Yes");
        });
        // Entry 0 is refused with a message and without a question, so all four entries remain.
        m.SelectMud(0);
        m.cmdDel->click();
        QCOMPARE(f.app.messages, QStringList{QStringLiteral("You cannot delete this mud")});
        QCOMPARE(App().MudList.size(), 4);

        m.SelectMud(2);
        m.cmdDel->click();
        QCOMPARE(asked, QStringList{QStringLiteral("Delete the MUD Two from the list?")});
        QCOMPARE(App().MudList.size(), 3);
        // Three moves up from index 3 to 2, and its Msp flag must move with it.
        QCOMPARE(App().MudList[2].Name, QStringLiteral("Three"));
        QVERIFY(App().MudList[2].Msp);
        QCOMPARE(m.cboMud->count(), 3);
        // After a deletion the selection falls back to entry 0, and the address labels and
        // CurrentMud have to follow.
        QCOMPARE(m.cboMud->currentIndex(), 0);
        QCOMPARE(App().CurrentMud, qint16(0));
        QCOMPARE(m.lblPort->text(), QStringLiteral("1234"));
        // The list is saved by the deletion itself; the client has not been closed at this point.
        QVERIFY(f.app.read(QStringLiteral("Data/muds.lst")).contains("Mud=Three"));
        QVERIFY(!f.app.read(QStringLiteral("Data/muds.lst")).contains("Mud=Two"));

        // Typed text that names no item: nothing selected, nothing deleted.
        m.SelectMud(1);
        // One is selected first, an entry that could be deleted, so only the unmatched text can
        // stop the deletion.
        m.cboMud->setEditText(QStringLiteral("Nowhere"));
        m.cmdDel->click();
        Globals::SetInputSink({});
        QCOMPARE(App().MudList.size(), 3);
        // The single message is still the refusal for entry 0, and the single question is still
        // the one about Two.
        QCOMPARE(f.app.messages.size(), 1);
        QCOMPARE(asked.size(), 1);
    }
};

// The class carries Q_OBJECT but is defined in a .cpp file, so the moc output has to be included
// after it; without that include its meta-object code would be missing at link time.
TW_REGISTER_TEST(MainWindowTest)
#include "MainWindowTest.moc"
