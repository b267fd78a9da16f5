/*
 * Checks SoundTrigger::Parse, which reads a sound or music command at the start of a text, against
 * a table of inputs and expected results. parse_data fills the table through two helpers, one for
 * commands that parse and one for text that is unfinished or no trigger, and parse runs once for
 * each row. neverReadsPastTheEnd needs no table: it hands the parser ever longer cuts of a single
 * command and checks where the answer changes.
 */
#include "Fixtures.h"
#include "TestRunner.h"
#include "app/ApplicationState.h"
#include "net/StreamState.h"
#include "sound/PlaySound.h"
#include "sound/SoundTrigger.h"

#include <QTest>

using SoundTrigger::Status;
// Makes Status known to Qt's meta-type system, through which the table columns and QFETCH carry
// their values.
Q_DECLARE_METATYPE(SoundTrigger::Status)

class SoundTriggerTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("music");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("length");  // consumed, line breaks included
        QTest::addColumn<bool>("lineBreak");
        auto ok = [](const char *name, const QString &text, bool music, const char *file, const char *url, int v,
                     int p, int length, bool lineBreak) {
            QTest::newRow(name) << text << Status::Complete << music << QString::fromLatin1(file)
                                << QString::fromLatin1(url) << v << p << length << lineBreak;
        };
        // The zeros and empty strings only fill the columns: parse() stops after the status for
        // these rows.
        auto other = [](const char *name, const QString &text, Status s) {
            QTest::newRow(name) << text << s << false << QString() << QString() << 0 << 0 << 0 << false;
        };
        ok("effect with parameters", "!!SOUND(rain.wav V=50 P=20)\r\nnext", false, "rain.wav", "", 50, 20, 29, true);
        ok("value right before )", "!!SOUND(rain V=50)", false, "rain.wav", "", 50, 0, 18, false);
        ok("no =", "!!SOUND(rain V50 P7)", false, "rain.wav", "", 50, 7, 20, false);
        ok("every = removed", "!!SOUND(rain V==5=0)", false, "rain.wav", "", 50, 0, 20, false);
        ok("capital in the name", "!!SOUND(Thunder.wav)", false, "Thunder.wav", "", 0, 0, 20, false);
        ok("mid by sound", "!!SOUND(tune.mid)", true, "tune.mid", "", 0, 0, 17, false);
        // The .mid at the end of a parameter is enough to make a SOUND command music, and the bare
        // name then gets .mid, not .wav.
        ok("mid in a parameter", "!!SOUND(tune T=x.mid)", true, "tune.mid", "", 0, 0, 21, false);
        ok("music", "!!MUSIC(theme)\n", true, "theme.mid", "", 0, 0, 15, true);
        // BOOM.WAV does not count as having an extension, so a second one is added.
        ok("case-sensitive extension", "!!SOUND(BOOM.WAV)", false, "BOOM.WAV.wav", "", 0, 0, 17, false);
        ok("url completed", "!!SOUND(boom U=http://host/sounds/boom)", false, "boom.wav",
           "http://host/sounds/boom.wav", 0, 0, 39, false);
        ok("url kept", "!!SOUND(boom.wav U=http://h/boom.wav)", false, "boom.wav", "http://h/boom.wav", 0, 0, 37,
           false);
        ok("several spaces and unknown tokens", "!!SOUND(a   x=1  L=2   V=10  )", false, "a.wav", "", 10, 0, 30, false);
        ok("volume rounded", "!!SOUND(a V=40.6 P=-2.4)", false, "a.wav", "", 41, -2, 24, false);
        ok("not a number ignored", "!!SOUND(a V=loud P=)", false, "a.wav", "", 0, 0, 20, false);
        // V=x is no number and leaves the 20 from the token before it in place.
        ok("later value wins", "!!SOUND(a V=10 V=20 V=x)", false, "a.wav", "", 20, 0, 24, false);
        // 40000 is above 32767, the largest signed 16-bit value, so the priority stays 0. The
        // exponent form 1e3 is read as 1000.
        ok("priority out of 16 bits ignored", "!!SOUND(a P=40000 V=1e3)", false, "a.wav", "", 1000, 0, 24, false);
        ok("volume out of 32 bits ignored", "!!SOUND(a V=9e99 P=inf)", false, "a.wav", "", 0, 0, 23, false);
        // The command takes 10 characters and the five \r and \n after it bring the length to 15.
        // Counting stops at X, so the last \r\n is not consumed.
        ok("every line break after )", "!!SOUND(a)\r\n\n\r\rX\r\n", false, "a.wav", "", 0, 0, 15, true);
        ok("empty name", "!!SOUND()", false, ".wav", "", 0, 0, 9, false);
        ok("eighth character unchecked", "!!SOUNDxa)", false, "a.wav", "", 0, 0, 10, false);
        ok("path characters kept for the player to refuse", "!!SOUND(..\\x/y:z)", false, "..\\x/y:z.wav", "", 0,
           0, 17, false);
        // Without a ) the command may still be completed by text to come, so the answer is
        // Incomplete and not NotTrigger.
        other("no ) yet", "!!SOUND(rain V=5", Status::Incomplete);
        other("only the word", "!!MUSIC", Status::Incomplete);
        other("word and (", "!!SOUND(", Status::Incomplete);
        other("too long", "!!SOUND(" + QString(1100, u'a'), Status::NotTrigger);
        other(") too far", "!!SOUND(" + QString(1100, u'a') + ")", Status::NotTrigger);
        // 8 + 1014 + 1 gives 1023 characters, still accepted. The temporary behind qPrintable
        // lives until the call ends, and ok has made a QString from it by then.
        ok(") in time", "!!SOUND(" + QString(1014, u'a') + ")", false, qPrintable(QString(1014, u'a') + ".wav"), "", 0,
           0, 1023, false);
        other("not a trigger word", "!!sound(a)", Status::NotTrigger);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Status, status);
        const auto t = SoundTrigger::Parse(text);
        QCOMPARE(t.status, status);
        if (status != Status::Complete)
            return;
        QFETCH(bool, music);
        QFETCH(QString, file);
        QFETCH(QString, url);
        QFETCH(int, volume);
        QFETCH(int, priority);
        QFETCH(int, length);
        QFETCH(bool, lineBreak);
        QCOMPARE(t.music, music);
        QCOMPARE(t.fileName, file);
        QCOMPARE(t.url, url);
        QCOMPARE(t.volume, volume);
        QCOMPARE(int(t.priority), priority);
        QCOMPARE(t.length, length);
        QCOMPARE(t.lineBreak, lineBreak);
    }

    // The parser sees only the text it is given: a view cut from a longer text ends where it ends.
    void neverReadsPastTheEnd()
    {
        const QString whole = QStringLiteral("!!SOUND(a V=1)\r\n");
        // Starts at 7, the length of !!SOUND, so that the trigger word is whole in each cut.
        for (qsizetype n = 7; n < whole.size(); ++n) {
            const auto t = SoundTrigger::Parse(QStringView(whole).first(n));
            // The ) is the 14th character: cuts of 7 to 13 are Incomplete, 14 ends at the ), and
            // 15 takes in the \r as well.
            QCOMPARE(t.status, n < 14 ? Status::Incomplete : Status::Complete);
            if (t.status == Status::Complete)
                QCOMPARE(t.length, n);
        }
    }
};
TW_REGISTER_TEST(SoundTriggerTest)
#include "SoundTriggerTest.moc"
