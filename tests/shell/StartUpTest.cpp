/*
 * Checks the splash window's loading and saving stages, its row of dots, how long it lingers once
 * done, and its title. The load timer is stopped as soon as the splash is made and the tests call
 * the timer handlers themselves, so one call is one tick and nothing depends on real time.
 * ShuttingDown has to be set before the splash is built, since the label already reads "Saving"
 * right after construction. Files written by the stages are looked for in the temporary
 * application folder.
 */
#include "Fixtures.h"
#include "TestRunner.h"

#include "app/ApplicationState.h"
#include "shell/Main.h"
#include "shell/frmStartUp.h"
#include "config/MRegistry.h"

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
    // The timer is stopped before control goes back to an event loop, so no tick of its own can
    // slip in ahead of the test's.
    auto *s = new frmStartUp;
    s->timerLoad->stop();
    return s;
}

// Nothing answers on port 1, so the update check ends at once.
void noWebServer()
{
    MRegistry::SaveSetting("TWClient", "Servers", "WebServer", "127.0.0.1:1");
}
}

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void loadingStagesInOrder()
    {
        TempApp app;
        noWebServer();
        PrepareApplication();
        // A QPointer watches without owning, so the test deletes the splash itself at the end.
        QPointer<frmStartUp> s = newSplash();
        QCOMPARE(s->lblLoading->text(), QString("Loading"));

        const QStringList expected = {"Mud List", "Client Configuration", "Macro Sets", "Checking for Updates",
                                      "Completed"};
        // One tick runs one stage. The mud list exists after the first tick and the configuration
        // after the second; at i == 3 the loading label and dots go blank, and at i == 4 the load
        // timer stops and the closing timer takes over.
        for (int i = 0; i < expected.size(); ++i) {
            s->timerLoad_Timer();
            QCOMPARE(s->lblStatus->text(), expected[i]);
            if (i == 0)
                QVERIFY(QFile::exists(app.path("Data/muds.lst")));
            if (i == 1)
                QVERIFY(QFile::exists(app.path("Data/client.cfg")));
            if (i < 3)
                QCOMPARE(s->lblLoading->text(), QString("Loading"));
            else
                QVERIFY(s->lblLoading->text().isEmpty() && s->lblDots->text().isEmpty());
            QCOMPARE(s->timerLoad->isActive(), i < 4);
        }
        QVERIFY(s->timerFinished->isActive());
        QCOMPARE(App().MacroSets[0].Name, QString("Default"));
        delete s;
    }

    void dotRow()
    {
        TempApp app;
        noWebServer();
        PrepareApplication();
        std::unique_ptr<frmStartUp> s(newSplash());
        QStringList shown;
        for (int i = 0; i < 9; ++i) {
            // A tick moves the stage on, so it is put back each time; otherwise the later stages
            // would blank the dots.
            s->LoadStage = 1;  // stay on a quiet stage
            s->timerLoad_Timer();
            shown << s->lblDots->text();
        }
        // The row grows to seven dots, stays there for one more tick, then starts again at one.
        QCOMPARE(shown, (QStringList{".", "..", "...", "....", ".....", "......", ".......", ".......", "."}));
    }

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
        // Jumps straight to the last stage; one tick then starts the closing timer, which is
        // stopped again so that the loop below does the counting.
        s->LoadStage = frmStartUp::kFinalLoadStage;
        s->timerLoad_Timer();
        s->timerFinished->stop();
        s->DotCount = 5;
        s->IsUpdate = isUpdate;
        // Makes one call fewer than the expected count: with 3 ticks the splash is still visible
        // after two calls, and the third closes it.
        for (int i = 1; i < ticks; ++i) {
            s->timerFinished_Timer();
            QVERIFY(s->isVisible());
        }
        s->timerFinished_Timer();
        QVERIFY(!s->timerFinished->isActive());
        // The splash deletes itself later, from the event loop, which this wait runs; the QPointer
        // then turns null.
        QTRY_VERIFY(s.isNull());  // closed and gone
    }

    void savingStagesThenTheEnd()
    {
        TempApp app;
        PrepareApplication();
        App().ShuttingDown = true;
        // Changed in memory alone, so finding it in muds.lst proves that the saving stage wrote
        // the current list.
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
        // The fourth tick has no stage left to save: it ends the application with code 0 and
        // leaves the status text as it was.
        s->timerLoad_Timer();
        QCOMPARE(app.endedWith, std::optional<int>(0));
        QCOMPARE(s->lblStatus->text(), QString("Macro Sets"));
        // The close timer never shows the main window while shutting down.
        s->DotCount = 7;
        s->timerFinished_Timer();
        // An unchanged count shows that the handler returned before doing its usual work.
        QCOMPARE(s->DotCount, qint16(7));
    }

    void title()
    {
        TempApp app;
        std::unique_ptr<frmStartUp> s(newSplash());
        QTextDocument *d = s->rtbTitle->document();
        QCOMPARE(d->toPlainText(), QString("Tarnwyck\nMud Client"));
        // A cursor's charFormat describes the character before it, so position 1 tests the "T", 5
        // the "w", and 10 the "M" that opens the second line.
        struct Run { int pos; int points; QColor colour; };
        for (const Run &r : {Run{1, 16, QColor(0, 0, 160)}, Run{5, 16, QColor(140, 0, 140)},
                             Run{10, 12, QColor(0, 0, 160)}}) {
            QTextCursor c(d);
            c.setPosition(r.pos);
            QCOMPARE(c.charFormat().fontPointSize(), qreal(r.points));
            QCOMPARE(c.charFormat().foreground().color(), r.colour);
        }
        QCOMPARE(d->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
};

TW_REGISTER_TEST(StartUpTest)
#include "StartUpTest.moc"
