// The players as the dispatcher's own output reaches them, without the sound window, the media player
// or downloads. The fuzz targets watch sound requests at the dispatcher's sink instead.
#include "sound/PlaySound.h"

namespace PlaySound {

void PlayEffectFile(const QString &, const QString &, qint32 &, qint16 &) {}
void PlayMusicFile(const QString &, const QString &, qint32 &, qint16 &) {}
void StopEffect() {}
void StopMusic() {}

}
