#pragma once
#include <QObject>
#include <QString>

struct Mix_Chunk;
struct _Mix_Music;

// One media player over SDL_mixer: effects (WAV) on a mixer channel of their own, music (MIDI
// through FluidSynth) on the mixer's music stream. The audio device opens at the first file loaded,
// so a session that plays nothing opens none; without a device or a soundfont it stays silent and
// says so once on standard error.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    enum class Kind { Effect, Music };
    enum State : int { Stopped = 1, Playing = 3 };

    explicit MediaPlayer(Kind kind, QObject *parent = nullptr);
    ~MediaPlayer() override;

    // 1 stopped, 3 playing.
    int PlayState() const;
    // The file becomes the current media; false when it cannot be read (playing it then does nothing).
    bool Load(const QString &fullPath);
    void Stop();
    void Play();
    // Effects: 0 to 100. Music: hundredths of a decibel, -10000 (silent) to 0 (full).
    void SetVolume(int volume);
    int Volume() const { return m_volume; }

    // Closes the audio device and drops every player's media; the next load opens it again (with the
    // audio driver the environment names then).
    static void CloseAudio();
    static bool AudioOpen();

signals:
    // Playback of the current media came to its end or was stopped; delivered on the UI thread.
    void Finished();

private:
    static bool openAudio();
    void release();
    void applyVolume();
    static void channelDone(int channel);
    static void musicDone();

    Kind m_kind;
    int m_channel = -1;
    int m_volume;
    Mix_Chunk *m_chunk = nullptr;
    _Mix_Music *m_music = nullptr;
};
