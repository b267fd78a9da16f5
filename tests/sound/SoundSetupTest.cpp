/*
 * Drives the sound dialog from the main window's menu action and compares two views of the same
 * state: the check boxes, and the flags of the first MUD in the list. Each test sets those flags,
 * opens the dialog, clicks, and checks both sides as short strings. The tests cover the first
 * display, the master switch, saving to the MUD list file and a second opening.
 */
#include "../shell/MainFixture.h"
#include "TestRunner.h"

#include "app/Twips.h"
#include "config/MudListFile.h"
#include "sound/frmSndSetup.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>

// "Sound Configuration", opened from the main window for the MUD selected there.
class SoundSetupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainFixture> fx;

    // The flags are set before the action is triggered, because the dialog fills its boxes from
    // them as it opens. The reference returned stays usable after the dialog is closed, and tests
    // go on reading it then.
    frmSndSetup &open(bool msp, bool wav, bool midi, bool download)
    {
        frmMain &m = fx->load();
        MudEntry &e = App().MudList[0];
        e.Msp = msp;
        e.SndW = wav;
        e.SndM = midi;
        e.SndD = download;
        m.mnuSound->trigger();
        return frmSndSetup::Instance();
    }
    // One mark for each box, in the order MSP, wave, MIDI, downloads: x or - for its check, with
    // (off) added when it is disabled. Only MSP and MIDI checked, all enabled, reads "x - x -".
    static QString boxes(const frmSndSetup &w)
    {
        QString s;
        for (const QCheckBox *c : {w.chkMSP, w.chkWave, w.chkMidi, w.chkDownloads})
            s += QLatin1String(c->isChecked() ? "x" : "-") + QLatin1String(c->isEnabled() ? "" : "(off)") + u' ';
        return s.trimmed();
    }
    static QString b(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    // Read from the MUD list and not from the dialog, so a box that changes without its flag, or
    // the reverse, shows up as a difference.
    static QString flags()
    {
        const MudEntry &e = App().MudList[0];
        return QStringLiteral("Msp=%1 SndW=%2 SndM=%3 SndD=%4").arg(b(e.Msp), b(e.SndW), b(e.SndM), b(e.SndD));
    }

private slots:
    // QtTest runs init and cleanup around every data row too, so no row sees flags or windows left
    // by the one before.
    void init() { fx = std::make_unique<MainFixture>(); }
    void cleanup() { fx.reset(); }

    void opening_data()
    {
        QTest::addColumn<bool>("msp");
        QTest::addColumn<bool>("wav");
        QTest::addColumn<bool>("midi");
        QTest::addColumn<bool>("download");
        QTest::addColumn<QString>("shown");
        QTest::newRow("all on") << true << true << true << true << "x x x x";
        QTest::newRow("mixed") << true << false << true << false << "x - x -";
        // The stored flags stay true here although their boxes are shown unchecked and disabled;
        // the test checks both.
        QTest::newRow("master off hides the flags") << false << true << true << true << "- -(off) -(off) -(off)";
        QTest::newRow("all off") << false << false << false << false << "- -(off) -(off) -(off)";
    }
    void opening()
    {
        QFETCH(bool, msp);
        QFETCH(bool, wav);
        QFETCH(bool, midi);
        QFETCH(bool, download);
        QFETCH(QString, shown);
        frmSndSetup &w = open(msp, wav, midi, download);
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), QStringLiteral("Sound Configuration"));
        // At least its size in the window definition, wider when its caption needs the room.
        QVERIFY(w.width() >= Twips::ToPixels(3405));
        QCOMPARE(w.height(), Twips::ToPixels(2520));
        QCOMPARE(w.cmdCancel->text(), QStringLiteral("Done"));
        QCOMPARE(boxes(w), shown);
        // Filling the boxes writes nothing back.
        QCOMPARE(flags(), QStringLiteral("Msp=%1 SndW=%2 SndM=%3 SndD=%4").arg(b(msp), b(wav), b(midi), b(download)));
        // The dialog protocol: the frame waits while the dialog is open.
        QVERIFY(!fx->load().Conf->menuAction()->isEnabled());
        w.cmdCancel->click();
        QVERIFY(!w.isVisible());
        QVERIFY(fx->load().Conf->menuAction()->isEnabled());
    }

    void masterSwitch()
    {
        frmSndSetup &w = open(true, false, true, false);
        // Switching the master off clears the other flags in the list as well, unlike opening with
        // it already off, which leaves them alone.
        w.chkMSP->click();
        QCOMPARE(boxes(w), QStringLiteral("- -(off) -(off) -(off)"));
        QCOMPARE(flags(), QStringLiteral("Msp=false SndW=false SndM=false SndD=false"));
        // Switching it on again sets all four flags. The earlier mix, with wave and downloads off,
        // does not come back.
        w.chkMSP->click();
        QCOMPARE(boxes(w), QStringLiteral("x x x x"));
        QCOMPARE(flags(), QStringLiteral("Msp=true SndW=true SndM=true SndD=true"));
    }

    // Each box sets its own flag at once; the MUD list file gets them at its next save.
    void flagsReachTheMudList()
    {
        frmSndSetup &w = open(true, true, true, true);
        w.chkWave->click();
        QCOMPARE(flags(), QStringLiteral("Msp=true SndW=false SndM=true SndD=true"));
        w.chkDownloads->click();
        QCOMPARE(flags(), QStringLiteral("Msp=true SndW=false SndM=true SndD=false"));
        // Two clicks bring MIDI back to where it was, and must leave the wave and download flags
        // off.
        w.chkMidi->click();
        w.chkMidi->click();
        QCOMPARE(flags(), QStringLiteral("Msp=true SndW=false SndM=true SndD=false"));
        // The button named cmdCancel undoes nothing: the clicks made before it are what the save
        // below writes.
        w.cmdCancel->click();
        MudListFile::SaveMudList();
        const QByteArray file = fx->app.read(QStringLiteral("Data/muds.lst"));
        // The four lines must stand together in exactly this order, with CRLF ends and capitalised
        // values. The whole file is printed if they don't.
        QVERIFY2(file.contains("SndD=False\r\nSndM=True\r\nMsp=True\r\nSndW=False\r\n"), file.constData());
    }

    // Opened again, it shows the flags as they are now.
    void reopening()
    {
        frmSndSetup &w = open(true, true, true, true);
        w.chkMSP->click();
        w.cmdCancel->click();
        // The click above has cleared all four flags. Two are now set behind the dialog's back, so
        // boxes kept from the last opening would read "- -(off) -(off) -(off)" instead.
        App().MudList[0].Msp = true;
        App().MudList[0].SndM = true;
        fx->load().mnuSound->trigger();
        QCOMPARE(boxes(w), QStringLiteral("x - x -"));
    }
};
TW_REGISTER_TEST(SoundSetupTest)
#include "SoundSetupTest.moc"
