#include "term/Speech.h"

#include <QCoreApplication>

#ifdef TW_HAVE_SPEECH
#include <QPointer>
#include <QTextToSpeech>
#include <deque>
#endif

namespace {
bool s_enabled = false;

#ifdef TW_HAVE_SPEECH
QPointer<QTextToSpeech> s_engine;
bool s_tried = false;
QString s_reason;
// This engine interrupts what it says for a new text, so lines wait here for their turn; a flood
// keeps only its newest lines.
constexpr size_t kWaitingLines = 20;
std::deque<QString> s_waiting;

void sayNext()
{
    if (!s_engine || s_waiting.empty() || s_engine->state() == QTextToSpeech::Speaking)
        return;
    const QString line = s_waiting.front();
    s_waiting.pop_front();
    s_engine->say(line);
}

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
        if (state == QTextToSpeech::Ready)
            sayNext();
    });
    return s_engine;
}
#endif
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
#ifdef TW_HAVE_SPEECH
    if (!s_enabled || line.trimmed().isEmpty())
        return;
    if (!engine())
        return;
    s_waiting.push_back(line);
    if (s_waiting.size() > kWaitingLines)
        s_waiting.pop_front();
    sayNext();
#else
    Q_UNUSED(line);
#endif
}

void Stop()
{
#ifdef TW_HAVE_SPEECH
    s_waiting.clear();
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

}
