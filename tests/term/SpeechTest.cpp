#include "TestRunner.h"

#include "term/Announcer.h"
#include "term/Speech.h"

#include <QTest>

#ifdef TW_HAVE_SPEECH
#include <QTextToSpeech>
#endif

// Speech on request goes to the platform's own engine (speech-dispatcher here), which is watched
// through its state, not replaced; the lines wait in the client, one at a time with the engine.
class SpeechTest : public QObject {
    Q_OBJECT

    // Why the engine cannot be asked here, or nothing. (A skip must come from the test function
    // itself: from a helper it would return only from the helper, and the test would go on.)
    static QString engineMissing()
    {
        // The service's client library waits without a limit for a daemon that does not answer, so
        // this runs only where the machine's speech service is known to be up.
        if (qEnvironmentVariableIsEmpty("TW_SPEECH_TEST"))
            return QStringLiteral("set TW_SPEECH_TEST=1 where a speech service runs");
        if (!Speech::Available())
            return QStringLiteral("no speech service, so nothing to say the line: ") + Speech::UnavailableReason();
        return QString();
    }

private slots:
    void cleanup()
    {
        Speech::SetOutput({});
        Speech::SetEnabled(false);
    }

    // A flood is not handed on: one line goes at a time, the next once it has ended, and only the
    // newest lines wait, as many as the announcer keeps.
    void floodWaitsInTheClient()
    {
        QStringList handed;
        Speech::SetOutput([&](const QString &line) { handed << line; });
        Speech::SetEnabled(true);
        QStringList newest;
        constexpr int lines = 1127;
        for (int i = 1; i <= lines; ++i) {
            Speech::SayLine(QStringLiteral("The troll swings, %1.").arg(i));
            if (i > lines - Announcer::FloodLines)
                newest << QStringLiteral("The troll swings, %1.").arg(i);
        }
        QCOMPARE(handed, QStringList{QStringLiteral("The troll swings, 1.")});
        QVERIFY(Speech::Speaking());
        QCOMPARE(Speech::Waiting(), Announcer::FloodLines);
        while (Speech::Waiting() > 0) {
            const qsizetype before = handed.size();
            Speech::LineEnded();
            QCOMPARE(handed.size(), before + 1);
        }
        QCOMPARE(handed.mid(1), newest);
        Speech::LineEnded();
        QVERIFY(!Speech::Speaking());

        // Stop drops what waits, and the next line goes at once.
        Speech::SayLine(QStringLiteral("one"));
        Speech::SayLine(QStringLiteral("two"));
        Speech::Stop();
        QCOMPARE(Speech::Waiting(), 0);
        Speech::SayLine(QStringLiteral("three"));
        QCOMPARE(handed.back(), QStringLiteral("three"));
    }

    // An engine that never says a line has ended holds the next one only as long as a line can take.
    void silentEngineHoldsNothingForGood()
    {
        QStringList handed;
        Speech::SetOutput([&](const QString &line) { handed << line; });
        Speech::SetEnabled(true);
        Speech::SayLine(QStringLiteral("A short line."));
        Speech::SayLine(QStringLiteral("The next."));
        QCOMPARE(handed.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 2, 60000);
    }

    // The engine goes to Speaking only for a text it was given. (Whether it comes back to Ready
    // depends on the audio output, which a test machine may lack, so that is not asked.)
    void lineGoesToTheEngine()
    {
        if (const QString why = engineMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
#ifdef TW_HAVE_SPEECH
        auto *engine = qobject_cast<QTextToSpeech *>(Speech::Engine());
        QVERIFY(engine);
        QCOMPARE(engine->state(), QTextToSpeech::Ready);
        QList<QTextToSpeech::State> states;
        connect(engine, &QTextToSpeech::stateChanged, this, [&](QTextToSpeech::State s) { states << s; });
        Speech::SetEnabled(true);
        for (int i = 0; i < 1127; ++i)
            Speech::SayLine(QStringLiteral("A troll arrives from the north, and it does not look happy to see you."));
        QVERIFY(Speech::Speaking());
        QVERIFY(Speech::Waiting() <= Announcer::FloodLines);
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(QTextToSpeech::Speaking), 30000);
        Speech::Stop();
#endif
    }
};

TW_REGISTER_TEST(SpeechTest)
#include "SpeechTest.moc"
