/*
 * Feeds random text through the macro, trigger, alias and mud dialogs, then saves, starts over
 * from the files and compares. A dialog may refuse a text, and the test then cancels; what it
 * accepts has to survive. The state is turned into text by describeAll() before the save and after
 * the reload, so a difference shows as a differing line. The random choices come from one seeded
 * generator, which makes a failing row repeatable.
 */
#include "EditorFixture.h"
#include "TestRunner.h"

#include "automation/MacroSetFile.h"
#include "automation/frmAlias.h"
#include "automation/frmMacros.h"
#include "automation/frmTrigger.h"
#include "config/ClientConfig.h"
#include "config/MudListFile.h"
#include "config/frmAddMud.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>

namespace {
// Pieces of what a user may type or paste: the file formats' own markers, line breaks of every
// kind, characters outside ASCII.
const QStringList kPieces = {
    "a", "Z", "7", " ", "  ", "=", "==", "[", "]", "~", "-", ";", "|", "\r\n", "\n", "\r", "\t", "é", "€", "ÿ",
    QString(QChar(0x81)), "[End]", "[END]", "[Trigger]", "[Alias]", "[Mud]", "[Macros]", "Value=", "AltKey1=",
    "Tarnwyck", "React=", "True", "."};

// bounded() excludes its upper limit, so the + 1 allows maxPieces itself. Zero pieces are possible
// too, which gives an empty text.
QString randomText(QRandomGenerator &rng, int maxPieces)
{
    QString s;
    const int n = int(rng.bounded(maxPieces + 1));
    for (int i = 0; i < n; ++i)
        s += kPieces[rng.bounded(int(kPieces.size()))];
    return s;
}

// Everything of a set that its files hold, one text per item.
QStringList describe(const MacroSet &s)
{
    QStringList out{"name " + s.Name};
    for (int i = 0; i < MacroSet::KeyCount; ++i) {
        for (const auto &[tag, group] : {std::pair{"Alt", &s.AltKey}, std::pair{"Ctrl", &s.CTRLkey},
                                         std::pair{"Norm", &s.NormKey}, std::pair{"Shift", &s.ShiftKey}})
            if (!(*group)[i].isEmpty())
                out << QStringLiteral("%1 %2 [%3]").arg(tag).arg(i).arg((*group)[i]);
    }
    for (const TriggerEntry &t : s.Triggers)
        out << "trigger [" + t.Trigger + "] [" + t.React + "]";
    for (const AliasEntry &a : s.Aliases)
        out << "alias [" + a.Alias + "] [" + a.Replace + "] " + (a.IsEnabled ? "on" : "off");
    return out;
}

QStringList describe(const QList<MudEntry> &list)
{
    QStringList out;
    for (const MudEntry &e : list)
        out << QStringLiteral("[%1] [%2] %3 %4%5%6%7")
                   .arg(e.Name, e.Address)
                   .arg(e.Port)
                   .arg(e.Msp)
                   .arg(e.SndW)
                   .arg(e.SndM)
                   .arg(e.SndD);
    return out;
}

QStringList describeAll()
{
    QStringList out = describe(App().MudList);
    for (const MacroSet &s : App().MacroSets)
        out += describe(s);
    return out;
}
}

// Whatever the editors and dialogs accept comes back unchanged from the files after a restart.
class RoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void acceptedValuesSurviveSaveAndLoad_data()
    {
        // The seed is part of the row's name, so a failure tells which one to run again.
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 12; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void acceptedValuesSurviveSaveAndLoad()
    {
        QFETCH(quint32, seed);
        // The same seed gives the same texts and choices. Adding or removing one draw shifts those
        // after it, so the twelve seeds then cover other cases.
        QRandomGenerator rng(seed);
        EditorFixture e;
        ClientConfig::InitClientConfig();
        Macros::LoadAllMacroSets();
        frmMain &m = e.open();
        App().EscChar = rng.bounded(2) ? QStringLiteral(";") : QStringLiteral("|");

        for (int k = 0; k < 3; ++k) {
            // A set, its key texts pasted into the boxes.
            m.mnuMacros_Click();
            frmMacros &mac = frmMacros::Instance();
            // Names are tried until one is taken.
            for (const qsizetype sets = App().MacroSets.size(); App().MacroSets.size() == sets;) {
                // The answer is queued before the click that asks for a name. A refused name
                // leaves the number of sets unchanged, and the loop tries another.
                e.answers << randomText(rng, 3);
                mac.cmdNMacro->click();
            }
            for (int j = 0; j < 6; ++j) {
                // Each kind of box has a chance of one third: 1/3 for Alt, then half of the
                // remaining 2/3 for Ctrl, the rest for the F keys.
                QLineEdit *box = rng.bounded(3) == 0   ? mac.TxtAlt[rng.bounded(26)]
                                 : rng.bounded(2) == 0 ? mac.txtCtrl[rng.bounded(26)]
                                                       : mac.txtF[rng.bounded(12)];
                // insert() puts the text at the cursor and applies the box's input limits, which
                // setText() would bypass in part. A box drawn twice receives both texts.
                box->insert(randomText(rng, 5));
            }
            mac.cmdDone->click();

            m.mnuTriggers_Click();
            frmTrigger &trg = frmTrigger::Instance();
            for (int j = 0; j < 3; ++j) {
                trg.cmdNew->click();
                trg.txtTrigger->insert(randomText(rng, 4));
                trg.txtAction->insertPlainText(randomText(rng, 6));
                trg.cmdAdd->click();
                // An accepted entry returns the editor to Browse. Any other mode means a refusal,
                // which has to be cancelled before the next "New" click.
                if (trg.EditorMode != frmTrigger::Browse)
                    trg.cmdCancel->click();
            }
            trg.cmdDone->click();

            m.mnuAlias_Click();
            frmAlias &als = frmAlias::Instance();
            for (int j = 0; j < 3; ++j) {
                als.cmdNew->click();
                als.txtAlias->insert(randomText(rng, 3));
                als.txtAction->insert(randomText(rng, 5));
                als.cmdAdd->click();
                if (als.EditorMode != frmAlias::Browse)
                    als.cmdCancel->click();
                else if (rng.bounded(2))
                    als.chkDisable->click();
            }
            als.cmdDone->click();

            m.cmdNew->click();
            frmAddMud &add = frmAddMud::Instance();
            add.txtName->insert(randomText(rng, 3));
            add.txtAddress->insert(randomText(rng, 3));
            // The upper limit is excluded, so ports run from 1 to 32767.
            add.txtPort->insert(QString::number(rng.bounded(1, 32768)));
            add.cmdAdd->click();
            if (add.isVisible())
                add.cmdCancel->click();
        }
        // One set at the start plus one from each of the three rounds.
        QCOMPARE(App().MacroSets.size(), 4);
        // Emptied here so that the check after the reload sees just the messages of saving and
        // loading.
        e.f.app.messages.clear();  // the refusals

        const QStringList before = describeAll();
        MudListFile::SaveMudList();
        ClientConfig::SaveClientConfig();
        Macros::SaveAllMacroSets();

        // A new start: no window yet, everything from the files.
        delete frmMain::Existing();
        PrepareApplication();
        MudListFile::LoadMudList();
        ClientConfig::InitClientConfig();
        // This reads a file for each set already in App().MacroSets, so the names must be back in
        // that list before the call.
        Macros::LoadAllMacroSets();
        QVERIFY2(e.f.app.messages.isEmpty(), qPrintable(e.f.app.messages.join(u'|')));
        QVERIFY(!e.f.app.endedWith);
        QCOMPARE(describeAll(), before);
    }
};

TW_REGISTER_TEST(RoundTripTest)
#include "RoundTripTest.moc"
