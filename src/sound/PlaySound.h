#pragma once
#include <QString>
#include <QtGlobal>

// The routines that play what the game's sound triggers ask for (the dispatcher finds the triggers).
namespace PlaySound {

// Volume and priority are 0 when the trigger did not give them and receive their defaults here.
// No player exists yet: both return at once.
void PlayEffectFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority);
void PlayMusicFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority);

// "!!SOUND(Off)" and "!!MUSIC(Off)": stop the effects player and the music player.
void StopEffect();
void StopMusic();

}
