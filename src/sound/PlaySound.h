#pragma once
#include <QString>
#include <QtGlobal>

// Sound triggers in the game text and the routines that play them.
namespace PlaySound {

// With IncomingText (from its read position) starting with "!!SOUND" or "!!MUSIC" at the start of a
// line: consumes the whole trigger with the line breaks after it, sets AtLineStart (true when a line
// break followed) and hands the sound to PlayEffectFile or PlayMusicFile. False, with nothing
// consumed, when the text there is not a complete trigger.
bool ParseSoundTrigger();

// Volume and priority are 0 when the trigger did not give them and receive their defaults here.
// Both return at once: a missing file is fetched beside the game and played when it has come,
// unless a stop for its kind came after it; effects keep the order they were asked in.
// No player exists yet: nothing happens.
void PlayEffectFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority);
void PlayMusicFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority);

// "!!SOUND(Off)" and "!!MUSIC(Off)": stop the effects player and the music player; sounds of that
// kind still being fetched will not play.
void StopEffect();
void StopMusic();

}
