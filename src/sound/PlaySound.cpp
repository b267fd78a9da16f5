#include "sound/PlaySound.h"

#include "app/ApplicationState.h"
#include "config/FileHandler.h"
#include "sound/DownLoad.h"
#include "sound/MediaPlayer.h"
#include "sound/SoundTrigger.h"
#include "sound/frmSound.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>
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

// Empty for a MUD whose name cannot name a folder: it has no sounds.
QString soundFolder(const MudEntry &m)
{
    const QString folder = FileHandler::MudFolder(m.Name);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/sounds");
}

// A sound asked for whose file is still being fetched. Each plays when its own file has come: other
// effects, whose files are at hand, do not wait for it.
struct Request {
    quint64 id = 0;
    QString path;
    qint32 volume = 0;
};
struct Waiting {
    QList<Request> effects;         // arrival order
    std::optional<Request> music;   // only the latest music asked for
    quint64 nextId = 1;
};
Waiting &waiting()
{
    static Waiting w;
    return w;
}

void startEffect(const QString &path, qint32 volume)
{
    frmSound *host = frmSound::Existing();
    if (!host)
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

void startMusic(const QString &path, qint32 volume)
{
    frmSound *host = frmSound::Existing();
    if (!host)
        return;
    host->midiPlayer->Stop();
    host->midiPlayer->Load(path);
    // 100 is full (0), 50 is -5000; a volume far out of range must not overflow on the way.
    const qint64 attenuation = qint64(volume) * 100 - 10000;
    host->midiPlayer->SetVolume(int(std::clamp<qint64>(attenuation, INT_MIN, INT_MAX)));
    host->midiPlayer->Play();
}

// A transfer ended: what waited for it plays when its file came, and is dropped otherwise.
void fetched(quint64 id)
{
    Waiting &w = waiting();
    for (qsizetype i = 0; i < w.effects.size(); ++i) {
        if (w.effects[i].id != id)
            continue;
        const Request r = w.effects.takeAt(i);
        if (QFileInfo::exists(r.path))
            startEffect(r.path, r.volume);
        return;
    }
    if (w.music && w.music->id == id) {
        const Request r = *w.music;
        w.music.reset();
        if (QFileInfo::exists(r.path))
            startMusic(r.path, r.volume);
    }
}

enum class Found { Now, Fetching, Never };

// Defaults, the plain-name check and the start of a missing file's download, shared by both kinds.
Found prepare(bool MudEntry::*allowed, const QString &fileName, const QString &url, qint32 &volume, qint16 &priority,
              QString &path, quint64 &id)
{
    const MudEntry *m = currentMud();
    if (!m || !(m->*allowed) || !frmSound::Existing())
        return Found::Never;
    // Sound files are plain names inside the MUD's sounds folder.
    if (fileName.contains(u'\\') || fileName.contains(u'/') || fileName.contains(u':') || soundFolder(*m).isEmpty())
        return Found::Never;
    if (volume == 0)
        volume = 100;
    if (priority == 0)
        priority = 50;
    path = FileHandler::AppPath(fileName, soundFolder(*m));
    id = waiting().nextId++;
    // A file on its way is not at hand yet (what is there is its first part): the sound waits for it.
    if (DownLoad::JoinSoundDownload(fileName, [id] { fetched(id); }))
        return Found::Fetching;
    if (FileHandler::AppFileExists(fileName, soundFolder(*m)))
        return Found::Now;
    if (url.isEmpty() || !m->SndD)
        return Found::Never;
    // The game goes on while the file comes; it plays when it is there.
    return DownLoad::StartSoundDownload(url, [id] { fetched(id); }) ? Found::Fetching : Found::Never;
}
}

void PlayEffectFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority)
{
    QString path;
    quint64 id = 0;
    switch (prepare(&MudEntry::SndW, fileName, url, volume, priority, path, id)) {
    case Found::Never:
        return;
    case Found::Fetching:
        waiting().effects.append(Request{id, path, volume});
        return;
    case Found::Now:
        startEffect(path, volume);
        return;
    }
}

void PlayMusicFile(const QString &fileName, const QString &url, qint32 &volume, qint16 &priority)
{
    QString path;
    quint64 id = 0;
    switch (prepare(&MudEntry::SndM, fileName, url, volume, priority, path, id)) {
    case Found::Never:
        return;
    case Found::Fetching:
        waiting().music = Request{id, path, volume};  // the latest music asked for wins
        return;
    case Found::Now:
        waiting().music.reset();
        startMusic(path, volume);
        return;
    }
}

void StopEffect()
{
    // Effects still being fetched were asked for before the stop: they do not play when they come.
    waiting().effects.clear();
    if (frmSound *host = frmSound::Existing())
        host->wavPlayer->Stop();
}

void StopMusic()
{
    waiting().music.reset();
    if (frmSound *host = frmSound::Existing())
        host->midiPlayer->Stop();
}

}
