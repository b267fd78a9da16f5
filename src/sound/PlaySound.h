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
// No player exists yet: both return at once.
void PlayEffectFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority);
void PlayMusicFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority);

// "!!SOUND(Off)" and "!!MUSIC(Off)": stop the effects player and the music player.
void StopEffect();
void StopMusic();

}
