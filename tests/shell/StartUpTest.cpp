/*
 * Drives the splash form through its loading and saving stages by calling its timer handlers
 * directly, so that stage order, labels and files can be checked tick by tick. While the
 * application starts, the load timer's ticks read the mud list, configuration and macro sets and
 * check for updates, and then the finish timer takes over and leads to the main window. While it
 * shuts down, the same load ticks save instead, and one more tick ends the application. Which way
 * a splash goes depends on the shared ShuttingDown flag, which the saving tests set before they
 * create the form.
 */
#include "Fixtures.h"
#include "MainFixture.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "shell/Main.h"
#include "shell/frmStartUp.h"
#include "automation/MacroSetFile.h"
#include "config/MRegistry.h"
#include "shell/frmMain.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {
// The splash as it loads, its own timers stopped: the tests drive the ticks.
frmStartUp *newSplash()
{
    // The caller owns the form, except where a test lets it close and delete itself. With the
    // timer stopped, no tick of its own can slip in between two checks.
    auto *s = new frmStartUp;
    s->timerLoad->stop();
    return s;
}

// Nothing answers on port 1, so the update check ends at once.
void noWebServer()
{
    // Has to be stored before the ticks reach the update stage.
    MRegistry::SaveSetting("TWClient", "Servers", "WebServer", "127.0.0.1:1");
}
}

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    // One tick runs one stage. The status label names the stage just run, and the files of the
    // first two stages must exist as soon as their tick returns.
    void loadingStagesInOrder()
    {
        TempApp app;
        noWebServer();
        PrepareApplication();
        QPointer<frmStartUp> s = newSplash();
        QCOMPARE(s->lblLoading->text(), QString("Loading"));

        const QStringList expected = {"Mud List", "Client Configuration", "Macro Sets", "Checking for Updates",
                                      "Completed"};
        for (int i = 0; i < expected.size(); ++i) {
            s->timerLoad_Timer();
            QCOMPARE(s->lblStatus->text(), expected[i]);
            if (i == 0)
                QVERIFY(QFile::exists(app.path("Data/muds.lst")));
            if (i == 1)
                QVERIFY(QFile::exists(app.path("Data/client.cfg")));
            // "Loading" and its dots stand for the first three stages only; from the update check
            // on, both labels are empty.
            if (i < 3)
                QCOMPARE(s->lblLoading->text(), QString("Loading"));
            else
                QVERIFY(s->lblLoading->text().isEmpty() && s->lblDots->text().isEmpty());
            // newSplash stopped this timer, so finding it active means that the tick started it
            // again. The fifth tick, "Completed", leaves it stopped and the finish timer runs in
            // its place.
            QCOMPARE(s->timerLoad->isActive(), i < 4);
        }
        QVERIFY(s->timerFinished->isActive());
        QCOMPARE(App().MacroSets[0].Name, QString("Default"));
        delete s;
    }

    // The row grows by one dot a tick up to seven, shows seven for one tick more, and starts again
    // at one.
    void dotRow()
    {
        TempApp app;
        noWebServer();
        PrepareApplication();
        std::unique_ptr<frmStartUp> s(newSplash());
        QStringList shown;
        for (int i = 0; i < 9; ++i) {
            s->LoadStage = 1;  // stay on a quiet stage
            s->timerLoad_Timer();
            shown << s->lblDots->text();
        }
        QCOMPARE(shown, (QStringList{".", "..", "...", "....", ".....", "......", ".......", ".......", "."}));
    }

    // The ticks are counted from a DotCount of 5, which the test sets: without an update the third
    // tick closes the splash, with one the eleventh.
    void lingerAfterCompleted_data()
    {
        QTest::addColumn<bool>("isUpdate");
        QTest::addColumn<int>("ticks");
        QTest::newRow("no update") << false << 3;
        QTest::newRow("update found") << true << 11;
    }
    void lingerAfterCompleted()
    {
        QFETCH(bool, isUpdate);
        QFETCH(int, ticks);
        TempApp app;
        PrepareApplication();
        QPointer<frmStartUp> s = newSplash();
        s->show();
        // Jumps to the last stage, so a single tick completes the loading without running the
        // stages before it.
        s->LoadStage = frmStartUp::kFinalLoadStage;
        s->timerLoad_Timer();
        // Stopped so that only the calls below count as ticks.
        s->timerFinished->stop();
        s->DotCount = 5;
        s->IsUpdate = isUpdate;
        for (int i = 1; i < ticks; ++i) {
            s->timerFinished_Timer();
            QVERIFY(s->isVisible());
        }
        s->timerFinished_Timer();
        QVERIFY(!s->timerFinished->isActive());
        // The form deletes itself, so the test holds a QPointer, which turns null by itself, and
        // frees nothing. The retries run the event loop, where a deferred deletion takes place.
        QTRY_VERIFY(s.isNull());  // closed and gone
    }

    void savingStagesThenTheEnd()
    {
        TempApp app;
        PrepareApplication();
        // Set before the splash is made, because the "Saving" label is already expected on the new
        // form.
        App().ShuttingDown = true;
        App().MudList[0].Name = "Tarnwyck Home";
        std::unique_ptr<frmStartUp> s(newSplash());
        QCOMPARE(s->lblLoading->text(), QString("Saving"));
        const QStringList expected = {"Mud List", "Client Configuration", "Macro Sets"};
        for (const QString &status : expected) {
            s->timerLoad_Timer();
            QCOMPARE(s->lblStatus->text(), status);
            QVERIFY(!app.endedWith);
        }
        QVERIFY(app.read("Data/muds.lst").contains("Mud=Tarnwyck Home\r\n"));
        QVERIFY(QFile::exists(app.path("Data/client.cfg")));
        // The fourth tick has no stage to name: it ends the application with code 0 and leaves the
        // last status standing. The fixture records the code, so the test can go on.
        s->timerLoad_Timer();
        QCOMPARE(app.endedWith, std::optional<int>(0));
        QCOMPARE(s->lblStatus->text(), QString("Macro Sets"));
        // The close timer never shows the main window while shutting down.
        s->DotCount = 7;
        s->timerFinished_Timer();
        QCOMPARE(s->DotCount, qint16(7));
    }

    // A client.cfg that ends inside a section is told (its text, then the last line) and start-up
    // goes on to the main window with every value read; the exit save writes the file whole again.
    void configEndingInsideASection_data()
    {
        // The three rows hold the same settings with a different section last, so that each
        // section in turn is the one cut off by the end of the file.
        QTest::addColumn<QStringList>("file");
        QTest::newRow("inside colours") << QStringList{"[Config]", "Esc=x", "[Macros]", "Default", "Combat",
                                                       "[Colours]", "TWGrey=&H1"};
        QTest::newRow("inside config") << QStringList{"[Colours]", "TWGrey=&H1", "[Macros]", "Default", "Combat",
                                                      "[Config]", "Esc=x"};
        QTest::newRow("inside macros") << QStringList{"[Colours]", "TWGrey=&H1", "[Config]", "Esc=x", "[Macros]",
                                                      "Default", "Combat"};
    }
    void configEndingInsideASection()
    {
        QFETCH(QStringList, file);
        MainFixture f;
        noWebServer();
        f.app.write("Data/client.cfg", crlf(file));
        f.app.write("Macros/Combat.mco", crlf({"NormKey112=flee", "[End]"}));
        std::unique_ptr<frmStartUp> s(newSplash());
        for (int i = 0; i < frmStartUp::kFinalLoadStage; ++i)
            s->timerLoad_Timer();
        QVERIFY(!f.app.endedWith);
        // The load goes on after the messages, so exactly two are expected: the general text and
        // the last line of the file.
        QCOMPARE(f.app.messages, (QStringList{"An Error has occured loading the configuration file", file.last()}));
        QVERIFY(s->timerFinished->isActive());
        s->timerFinished->stop();
        // The number of ticks before the main window appears isn't the point here, so the loop
        // stops as soon as the window exists, with eight ticks as its bound.
        for (int i = 0; i < 8 && !frmMain::Existing(); ++i)
            s->timerFinished_Timer();
        QVERIFY(frmMain::Existing() && frmMain::Existing()->isVisible());
        QCOMPARE(App().ColourTable[Grey], 1u);
        QCOMPARE(App().EscChar, QStringLiteral("x"));
        QCOMPARE(App().MacroSets.size(), 2);
        QCOMPARE(App().MacroSets[1].Name, QStringLiteral("Combat"));
        QCOMPARE(App().MacroSets[1].NormKey[112], QStringLiteral("flee"));

        // The saving splash works on the state that the loading one filled, so the checks below
        // show that nothing was lost between the two.
        App().ShuttingDown = true;
        std::unique_ptr<frmStartUp> saving(newSplash());
        // Three ticks save and the fourth ends the application.
        for (int i = 0; i < 4; ++i)
            saving->timerLoad_Timer();
        QCOMPARE(f.app.endedWith, std::optional<int>(0));
        const QByteArray saved = f.app.read("Data/client.cfg");
        QVERIFY2(saved.contains("TWGrey=&H1\r\n") && saved.contains("Esc=x\r\n") &&
                     saved.endsWith("[Macros]\r\nDefault\r\nCombat\r\n[END]\r\n"),
                 saved.constData());
    }

    // client.cfg may list more sets than a 16-bit count reaches: start-up reads every one, the set
    // past the last 16-bit index included, and the exit save writes them all and ends.
    void moreMacroSetsThanSixteenBits()
    {
        // The highest index is 32769, two past 32767, the largest value a signed 16-bit index can
        // hold.
        constexpr int kSets = 32770;
        TempApp app;
        noWebServer();
        QStringList file{"[Macros]"};
        for (int i = 0; i < kSets - 1; ++i)
            file << QStringLiteral("Same");  // names may repeat; they share one file
        // The "Same" entries take the indexes 0 to 32768, so "Last" falls on 32769. Its own file
        // tells it from the repeated ones.
        file << QStringLiteral("Last") << QStringLiteral("[END]");
        app.write("Data/client.cfg", crlf(file));
        app.write("Macros/Same.mco", crlf({"NormKey113=same", "[End]"}));
        app.write("Macros/Last.mco", crlf({"NormKey112=last", "[End]"}));
        PrepareApplication();
        std::unique_ptr<frmStartUp> s(newSplash());
        for (int i = 0; i < 3; ++i)
            s->timerLoad_Timer();
        QCOMPARE(s->lblStatus->text(), QStringLiteral("Macro Sets"));
        QVERIFY2(app.messages.isEmpty(), qPrintable(app.messages.join(u'|')));
        QCOMPARE(App().MacroSets.size(), kSets);
        QCOMPARE(App().CurrentMacroSet, qint16(0));
        // Index 32768 is the first one past the signed 16-bit range, and is read from the shared
        // file like the others.
        QCOMPARE(App().MacroSets[kSets - 2].NormKey[113], QStringLiteral("same"));
        QCOMPARE(App().MacroSets[kSets - 1].Name, QStringLiteral("Last"));
        QCOMPARE(App().MacroSets[kSets - 1].NormKey[112], QStringLiteral("last"));

        // Each save of the shared file fails at once (a folder in its place) and is told once; the
        // last set's file is still written.
        QFile::remove(app.path("Macros/Same.mco"));
        // The file is removed first because a folder can't be made while a file of that name is
        // there.
        QDir().mkpath(app.path("Macros/Same.mco"));
        // A value that differs from the one loaded, so that the file checked below must have been
        // written by this save.
        App().MacroSets[kSets - 1].NormKey[112] = QStringLiteral("changed");
        App().ShuttingDown = true;
        std::unique_ptr<frmStartUp> saving(newSplash());
        for (int i = 0; i < 4; ++i)
            saving->timerLoad_Timer();
        QCOMPARE(app.endedWith, std::optional<int>(0));
        // 32769 sets fail to save to the same file, yet only one message may appear.
        QCOMPARE(app.messages.size(), 1);
        QVERIFY2(app.messages[0].startsWith(QStringLiteral("Could not save Macros/Same.mco: ")), qPrintable(app.messages[0]));
        QCOMPARE(app.read("Macros/Last.mco"), crlf({"NormKey112=changed", "[End]"}));
        QCOMPARE(app.read("Data/client.cfg").count("Same\r\n"), kSets - 1);
    }

    void title()
    {
        TempApp app;
        std::unique_ptr<frmStartUp> s(newSplash());
        QTextDocument *d = s->rtbTitle->document();
        QCOMPARE(d->toPlainText(), QString("Tarnwyck\nMud Client"));
        struct Run { int pos; int points; QColor colour; };
        // A cursor reports the format of the character before it: position 1 gives the "T",
        // position 5 the "w", where the second colour applies, and position 10 the "M" of the
        // second line, as the line break takes up position 8.
        for (const Run &r : {Run{1, 16, QColor(0, 0, 160)}, Run{5, 16, QColor(140, 0, 140)},
                             Run{10, 12, QColor(0, 0, 160)}}) {
            QTextCursor c(d);
            c.setPosition(r.pos);
            QCOMPARE(c.charFormat().fontPointSize(), qreal(r.points));
            QCOMPARE(c.charFormat().foreground().color(), r.colour);
        }
        // The mask drops the vertical flags, so only the horizontal alignment is compared.
        QCOMPARE(d->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
};

TW_REGISTER_TEST(StartUpTest)
#include "StartUpTest.moc"
