#include "sound/PlaySound.h"

#include "app/ApplicationState.h"
#include "config/FileHandler.h"
#include "sound/DownLoad.h"
#include "sound/MediaPlayer.h"
#include "sound/SoundTrigger.h"
#include "sound/frmSound.h"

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

namespace {

// Defaults, the plain-name check and the download of a missing file, shared by both kinds. The full
// path of the file when it should play, empty otherwise.
QString prepare(bool allowed, const QString &fileName, const QString &url, qint32 &volume, qint16 &priority)
{
    ApplicationState &a = App();
    if (!allowed || !frmSound::Existing())
        return QString();
    // Sound files are plain names inside the MUD's sounds folder.
    if (fileName.contains(u'\\') || fileName.contains(u'/') || fileName.contains(u':') || fileName.isEmpty())
        return QString();
    if (volume == 0)
        volume = 100;
    if (priority == 0)
        priority = 50;
    // Read again after a download: the MUD list may change while the transfer lets events run.
    auto folder = [&a] { return a.CurrentMudEntry().Name + QStringLiteral("/sounds"); };
    if (!FileHandler::AppFileExists(fileName, folder())) {
        if (url.isEmpty() || !a.CurrentMudEntry().SndD)
            return QString();
        DownLoad::StartSoundDownload(url);
        if (a.MudList.isEmpty() || !FileHandler::AppFileExists(fileName, folder()))
            return QString();
    }
    return FileHandler::AppPath(fileName, folder());
}
}

void PlayEffectFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority)
{
    ApplicationState &a = App();
    if (a.MudList.isEmpty())
        return;
    const QString path = prepare(a.CurrentMudEntry().SndW, fileName, url, volume, priority);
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
    ApplicationState &a = App();
    if (a.MudList.isEmpty())
        return;
    const QString path = prepare(a.CurrentMudEntry().SndM, fileName, url, volume, priority);
    frmSound *host = frmSound::Existing();
    if (path.isEmpty() || !host)
        return;
    host->midiPlayer->Stop();
    host->midiPlayer->Load(path);
    host->midiPlayer->SetVolume(volume * 100 - 10000);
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
