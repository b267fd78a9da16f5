#include "sound/PlaySound.h"

#include "app/ApplicationState.h"
#include "sound/SoundTrigger.h"

namespace PlaySound {

bool ParseSoundTrigger()
{
    ApplicationState &a = App();
    SoundTrigger::Trigger t = SoundTrigger::Parse(QStringView(a.IncomingText).sliced(a.IncomingRead));
    if (t.status != SoundTrigger::Status::Complete)
        return false;
    // Consumed before playing: playing may wait for a download while more text arrives.
    a.IncomingRead += t.length;
    a.AtLineStart = t.lineBreak;
    if (t.music)
        PlayMusicFile(t.fileName, t.url, t.volume, t.priority);
    else
        PlayEffectFile(t.fileName, t.url, t.volume, t.priority);
    return true;
}

void PlayEffectFile(const QString &, const QString &, qint32 &, qint16 &) {}

void PlayMusicFile(const QString &, const QString &, qint32 &, qint16 &) {}

void StopEffect() {}

void StopMusic() {}

}
