#include "TestRunner.h"

#include "term/Speech.h"

#include <QTest>

#ifdef TW_HAVE_SPEECH
#include <QTextToSpeech>
#endif

// Speech on request goes to the platform's own engine (speech-dispatcher here), which is watched
// through its state, not replaced.
class SpeechTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The service's client library waits without a limit for a daemon that does not answer, so
        // this runs only where the machine's speech service is known to be up.
        if (qEnvironmentVariableIsEmpty("TW_SPEECH_TEST"))
            QSKIP("set TW_SPEECH_TEST=1 where a speech service runs");
        if (!Speech::Available())
            QSKIP(qPrintable(QStringLiteral("no speech service, so nothing to say the line: ") +
                             Speech::UnavailableReason()));
    }
    void cleanup() { Speech::SetEnabled(false); }


    // The engine goes to Speaking only for a text it was given. (Whether it comes back to Ready
    // depends on the audio output, which a test machine may lack, so that is not asked.)
    void lineGoesToTheEngine()
    {
#ifdef TW_HAVE_SPEECH
        auto *engine = qobject_cast<QTextToSpeech *>(Speech::Engine());
        QVERIFY(engine);
        QCOMPARE(engine->state(), QTextToSpeech::Ready);
        QList<QTextToSpeech::State> states;
        connect(engine, &QTextToSpeech::stateChanged, this, [&](QTextToSpeech::State s) { states << s; });
        Speech::SetEnabled(true);
        Speech::SayLine(QStringLiteral("A troll arrives from the north, and it does not look happy to see you."));
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(QTextToSpeech::Speaking), 30000);
        Speech::Stop();
#endif
    }
};

TW_REGISTER_TEST(SpeechTest)
#include "SpeechTest.moc"
