#include "sound/PlaySound.h"

#include "app/ApplicationState.h"
#include "config/FileHandler.h"
#include "sound/DownLoad.h"
#include "sound/MediaPlayer.h"
#include "sound/SoundTrigger.h"
#include "sound/frmSound.h"

#include <algorithm>
#include <climits>

namespace PlaySound {

namespace {

const MudEntry *currentMud()
{
    const ApplicationState &a = App();
    if (a.CurrentMud < 0 || a.CurrentMud >= a.MudList.size())
        return nullptr;
    return &a.MudList[a.CurrentMud];
}

QString soundFolder(const MudEntry &m)
{
    return m.Name + QStringLiteral("/sounds");
}

// Defaults, the plain-name check and the download of a missing file, shared by both kinds. The full
// path of the file when it should play, empty otherwise.
QString prepare(bool MudEntry::*allowed, const QString &fileName, const QString &url, qint32 &volume, qint16 &priority)
{
    const MudEntry *m = currentMud();
    if (!m || !(m->*allowed) || !frmSound::Existing())
        return QString();
    // Sound files are plain names inside the MUD's sounds folder.
    if (fileName.contains(u'\\') || fileName.contains(u'/') || fileName.contains(u':'))
        return QString();
    if (volume == 0)
        volume = 100;
    if (priority == 0)
        priority = 50;
    if (!FileHandler::AppFileExists(fileName, soundFolder(*m))) {
        if (url.isEmpty() || !m->SndD)
            return QString();
        DownLoad::StartSoundDownload(url);
        // Looked up again: the transfer lets events run, and the MUD list may have changed meanwhile.
        m = currentMud();
        if (!m || !FileHandler::AppFileExists(fileName, soundFolder(*m)))
            return QString();
    }
    return FileHandler::AppPath(fileName, soundFolder(*m));
}
}

void PlayEffectFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority)
{
    const QString path = prepare(&MudEntry::SndW, fileName, url, volume, priority);
    frmSound *host = frmSound::Existing();
    if (path.isEmpty() || !host)
        return;
    if (host->wavPlayer->PlayState() == MediaPlayer::Playing) {
        host->QueueEffect(path, volume);
        return;
    }
    host->wavPlayer->Load(path);
    host->wavPlayer->Stop();
    host->wavPlayer->SetVolume(volume);
    host->wavPlayer->Play();
}

void PlayMusicFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority)
{
    const QString path = prepare(&MudEntry::SndM, fileName, url, volume, priority);
    frmSound *host = frmSound::Existing();
    if (path.isEmpty() || !host)
        return;
    host->midiPlayer->Stop();
    host->midiPlayer->Load(path);
    // 100 is full (0), 50 is -5000; a volume far out of range must not overflow on the way.
    const qint64 attenuation = qint64(volume) * 100 - 10000;
    host->midiPlayer->SetVolume(int(std::clamp<qint64>(attenuation, INT_MIN, INT_MAX)));
    host->midiPlayer->Play();
}

void StopEffect()
{
    if (frmSound *host = frmSound::Existing())
        host->wavPlayer->Stop();
}

void StopMusic()
{
    if (frmSound *host = frmSound::Existing())
        host->midiPlayer->Stop();
}

}
