#pragma once
#include <QString>
#include <QtGlobal>

// The routines that play what the game's sound triggers ask for (the dispatcher finds the triggers).
namespace PlaySound {

// Volume and priority are 0 when the trigger did not give them and receive their defaults here.
// Both return at once: a missing file is fetched beside the game and played when it has come,
// unless a stop for its kind came after it. An effect whose file is at hand plays (or joins the
// player's queue) at once; only sounds of a file on its way wait for it.
// No player exists yet: nothing happens.
void PlayEffectFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority);
void PlayMusicFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority);

// "!!SOUND(Off)" and "!!MUSIC(Off)": stop the effects player and the music player; sounds of that
// kind still being fetched will not play.
void StopEffect();
void StopMusic();

}
