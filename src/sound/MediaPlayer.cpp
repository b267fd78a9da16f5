/*
 * Plays WAV effects and MIDI music through one SDL_mixer device shared by all players. Load opens
 * the device when needed, so a file is loaded before Play can sound it; while the device is
 * closed, Stop and Play do nothing and a volume is only remembered. The device state and the list
 * of living players are statics that openAudio, CloseAudio and the end-of-playback hooks all use.
 * Those hooks post to the UI thread, where the list is searched and Finished is emitted.
 */
#include "sound/MediaPlayer.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct AudioState {
    bool open = false;
    bool failed = false;         // opening failed; silent until CloseAudio
    bool soundFontFound = false;
    bool soundFontWarned = false;
    int effectChannels = 0;      // channels handed out to effect players
};

AudioState &audio()
{
    static AudioState s;
    return s;
}

// Not locked: the hooks leave the list alone on the audio thread and read it only in the calls
// they post.
QList<MediaPlayer *> &players()
{
    static QList<MediaPlayer *> list;
    return list;
}

// The General MIDI soundfont of the system's soundfont package, or one beside the program.
QString findSoundFont()
{
    const QStringList candidates = {
        QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
        QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
        QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/TimGM6mb.sf2"),
    };
    for (const QString &c : candidates) {
        if (QFileInfo(c).isFile())
            return c;
    }
    return QString();
}

// Volume 0 to 100 on the mixer's 0 to 128.
int effectScale(int volume)
{
    // 50 gives 64; 150 is clamped to 100 and gives 128.
    return int(std::lround(std::clamp(volume, 0, 100) * MIX_MAX_VOLUME / 100.0));
}

// Hundredths of a decibel of attenuation to the mixer's linear 0 to 128.
int musicScale(int hundredthsDb)
{
    if (hundredthsDb <= -10000)
        return 0;
    // Values above 0 count as full. -600 is -6 dB, a factor of about 0.501, and gives 64; -5000
    // comes to about 0.4, rounds to 0 and is raised to 1.
    const double db = std::min(hundredthsDb, 0) / 100.0;
    // The mixer's steps end at 1 (about -42 dB): anything quieter but not silent stays audible there.
    return std::max(1, int(std::lround(MIX_MAX_VOLUME * std::pow(10.0, db / 20.0))));
}

}

// Both kinds start at full volume: 100 on the effects scale, 0 attenuation on the music scale.
MediaPlayer::MediaPlayer(Kind kind, QObject *parent)
    : QObject(parent), m_kind(kind), m_volume(kind == Kind::Effect ? 100 : 0)
{
    // Numbers start at 0 and are not given back when a player goes.
    if (kind == Kind::Effect)
        m_channel = audio().effectChannels++;
    players().append(this);
}

MediaPlayer::~MediaPlayer()
{
    // A halt here may post one more channelDone call; by the time it runs, this player has left
    // the list.
    release();
    players().removeOne(this);
}

bool MediaPlayer::AudioOpen()
{
    return audio().open;
}

bool MediaPlayer::openAudio()
{
    AudioState &a = audio();
    if (a.open)
        return true;
    if (a.failed)
        return false;
    // The program keeps its own handling of Ctrl+C and termination.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "TWClient: no audio available (%s); sounds stay silent.\n", SDL_GetError());
        a.failed = true;
        return false;
    }
    Mix_Init(MIX_INIT_MID);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "TWClient: no audio device could be opened (%s); sounds stay silent.\n", Mix_GetError());
        // Undone here because CloseAudio tears down only an open device; after it clears failed,
        // the next try starts afresh.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        a.failed = true;
        return false;
    }
    const QString font = findSoundFont();
    a.soundFontFound = !font.isEmpty();
    if (a.soundFontFound)
        Mix_SetSoundFonts(font.toUtf8().constData());
    // Players made later than this get their channel in Load.
    Mix_AllocateChannels(std::max(8, a.effectChannels));
    Mix_ChannelFinished(&MediaPlayer::channelDone);
    Mix_HookMusicFinished(&MediaPlayer::musicDone);
    // Must be set before the loop, since applyVolume returns early while closed; the loop passes
    // on volumes set before the device opened.
    a.open = true;
    for (MediaPlayer *p : std::as_const(players()))
        p->applyVolume();
    return true;
}

void MediaPlayer::CloseAudio()
{
    AudioState &a = audio();
    if (a.open) {
        // Unhooked first, so the halts below post no Finished.
        Mix_ChannelFinished(nullptr);
        Mix_HookMusicFinished(nullptr);
        // Media is freed while the mixer is still open, and the nulled pointers keep a later
        // destructor from calling into it.
        for (MediaPlayer *p : std::as_const(players()))
            p->release();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    a.open = false;
    a.failed = false;
    a.soundFontWarned = false;
}

// Both run on the audio thread (or inside a halt call): they only post to the UI thread.
void MediaPlayer::channelDone(int channel)
{
    if (!QCoreApplication::instance())
        return;
    // Carries the channel number and not a player pointer, as the player may be deleted before the
    // queued call runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [channel] {
            for (MediaPlayer *p : std::as_const(players())) {
                if (p->m_kind == Kind::Effect && p->m_channel == channel)
                    emit p->Finished();
            }
        },
        Qt::QueuedConnection);
}

void MediaPlayer::musicDone()
{
    if (!QCoreApplication::instance())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // The hook does not say which piece ended, so every music player emits.
            for (MediaPlayer *p : std::as_const(players())) {
                if (p->m_kind == Kind::Music)
                    emit p->Finished();
            }
        },
        Qt::QueuedConnection);
}

void MediaPlayer::release()
{
    if (m_chunk) {
        Mix_HaltChannel(m_channel);
        Mix_FreeChunk(m_chunk);
        m_chunk = nullptr;
    }
    if (m_music) {
        Mix_FreeMusic(m_music);  // halts it first when it is the music playing
        m_music = nullptr;
    }
}

int MediaPlayer::PlayState() const
{
    if (!audio().open)
        return Stopped;
    // A channel belongs to one player, but the music stream is shared: a player with music loaded
    // reports Playing whenever any music plays.
    if (m_kind == Kind::Effect)
        return m_chunk && Mix_Playing(m_channel) ? Playing : Stopped;
    return m_music && Mix_PlayingMusic() ? Playing : Stopped;
}

bool MediaPlayer::Load(const QString &fullPath)
{
    if (!openAudio())
        return false;
    // The old media goes first, so a failed load leaves the player empty.
    release();
    const QByteArray path = fullPath.toUtf8();
    if (m_kind == Kind::Effect) {
        // -1 only asks for the count. Channels count from 0, so channel 8 needs 9 of them.
        if (m_channel >= Mix_AllocateChannels(-1))
            Mix_AllocateChannels(m_channel + 1);
        m_chunk = Mix_LoadWAV(path.constData());
        return m_chunk != nullptr;
    }
    AudioState &a = audio();
    if (!a.soundFontFound && !a.soundFontWarned) {
        a.soundFontWarned = true;
        std::fprintf(stderr, "TWClient: no General MIDI soundfont found (the package timgm6mb-soundfont provides "
                             "one); MIDI music stays silent.\n");
    }
    m_music = Mix_LoadMUS(path.constData());
    return m_music != nullptr;
}

void MediaPlayer::Stop()
{
    if (!audio().open)
        return;
    if (m_kind == Kind::Effect)
        Mix_HaltChannel(m_channel);
    else if (m_music && Mix_PlayingMusic())
        Mix_HaltMusic();
}

void MediaPlayer::Play()
{
    if (!audio().open)
        return;
    applyVolume();
    if (m_kind == Kind::Effect) {
        if (m_chunk)
            Mix_PlayChannel(m_channel, m_chunk, 0);
    } else if (m_music) {
        Mix_PlayMusic(m_music, 0);
        applyVolume();
    }
}

void MediaPlayer::SetVolume(int volume)
{
    // Kept as given, even out of range; the scale functions limit what reaches the mixer.
    m_volume = volume;
    applyVolume();
}

// Music volume is one setting for the whole mixer, so the last music player to apply its own wins.
void MediaPlayer::applyVolume()
{
    if (!audio().open)
        return;
    if (m_kind == Kind::Effect)
        Mix_Volume(m_channel, effectScale(m_volume));
    else
        Mix_VolumeMusic(musicScale(m_volume));
}
