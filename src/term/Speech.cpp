#include "term/Speech.h"

#include "term/Announcer.h"

#include <QCoreApplication>
#include <QTimer>
#include <deque>

#ifdef TW_HAVE_SPEECH
#include <QPointer>
#include <QTextToSpeech>
#endif

namespace {
bool s_enabled = false;
std::function<void(const QString &)> s_output;  // in place of the engine, for tests

// The engine tells that it speaks only some time after it was given a text, and a text given while
// it speaks interrupts it: so the lines wait here and go one at a time, each once the one before has
// ended. A flood keeps only its newest lines, as many as the announcer keeps.
constexpr size_t kWaitingLines = Announcer::FloodLines;
std::deque<QString> s_waiting;
bool s_speaking = false;  // a line was handed over and has not ended yet

// An engine that never says a line has ended (no sound device, a service that went away) holds the
// queue only as long as the line could take.
QTimer &lineLimit()
{
    static QTimer *timer = [] {
        auto *t = new QTimer(qApp);
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, t, [] { Speech::LineEnded(); });
        return t;
    }();
    return *timer;
}

#ifdef TW_HAVE_SPEECH
QPointer<QTextToSpeech> s_engine;
bool s_tried = false;
QString s_reason;

QTextToSpeech *engine()
{
    if (s_engine || s_tried)
        return s_engine;
    s_tried = true;
    if (QTextToSpeech::availableEngines().isEmpty()) {
        s_reason = QStringLiteral("No speech engine is installed (on Linux: speech-dispatcher with a voice, "
                                  "and Qt's speech-dispatcher plugin)");
        return nullptr;
    }
    auto *e = new QTextToSpeech(qApp);
    if (e->state() == QTextToSpeech::Error) {
        s_reason = QStringLiteral("The speech service does not answer: ") + e->errorString();
        delete e;
        return nullptr;
    }
    s_engine = e;
    QObject::connect(e, &QTextToSpeech::stateChanged, e, [](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Ready || state == QTextToSpeech::Error)
            Speech::LineEnded();
    });
    return s_engine;
}
#endif

bool canSpeak()
{
    if (s_output)
        return true;
#ifdef TW_HAVE_SPEECH
    return engine() != nullptr;
#else
    return false;
#endif
}

void sayNext()
{
    if (s_speaking || s_waiting.empty() || !canSpeak())
        return;
    const QString line = s_waiting.front();
    s_waiting.pop_front();
    s_speaking = true;
    lineLimit().start(int(qMin<qsizetype>(5000 + 200 * line.size(), 120000)));
    if (s_output) {
        s_output(line);
        return;
    }
#ifdef TW_HAVE_SPEECH
    s_engine->say(line);
#endif
}
}

namespace Speech {

bool Available()
{
#ifdef TW_HAVE_SPEECH
    // Only whether an engine plugin exists: making the engine can wait on the speech service for
    // good, so it is made when speech is switched on, never to ask.
    if (s_tried && !s_engine)
        return false;
    return !QTextToSpeech::availableEngines().isEmpty();
#else
    return false;
#endif
}

QString UnavailableReason()
{
#ifdef TW_HAVE_SPEECH
    if (Available())
        return QString();
    return s_reason.isEmpty() ? QStringLiteral("No speech engine is installed (on Linux: speech-dispatcher with a voice, "
                                               "and Qt's speech-dispatcher plugin)")
                              : s_reason;
#else
    return QStringLiteral("This build has no speech support");
#endif
}

void SayLine(const QString &line)
{
    if (!s_enabled || line.trimmed().isEmpty() || !canSpeak())
        return;
    s_waiting.push_back(line);
    if (s_waiting.size() > kWaitingLines)
        s_waiting.pop_front();
    sayNext();
}

void LineEnded()
{
    if (!s_speaking)
        return;
    s_speaking = false;
    lineLimit().stop();
    sayNext();
}

void Stop()
{
    s_waiting.clear();
    s_speaking = false;
    lineLimit().stop();
#ifdef TW_HAVE_SPEECH
    if (s_engine)
        s_engine->stop();
#endif
}

void SetEnabled(bool on)
{
    s_enabled = on;
    if (!on)
        Stop();
}

bool Enabled()
{
    return s_enabled;
}

QObject *Engine()
{
#ifdef TW_HAVE_SPEECH
    return engine();
#else
    return nullptr;
#endif
}

int Waiting()
{
    return int(s_waiting.size());
}

bool Speaking()
{
    return s_speaking;
}

void SetOutput(std::function<void(const QString &)> say)
{
    Stop();
    s_output = std::move(say);
}

}
