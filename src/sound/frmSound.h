#pragma once
#include <QStringList>
#include <QWidget>

class MediaPlayer;
class QTimer;

// The sound host, never shown: the music and effects players and the queue of effects that arrived
// while an effect was playing.
class frmSound : public QWidget {
    Q_OBJECT
public:
    static frmSound &Instance();
    static frmSound *Existing();
    ~frmSound() override;

    MediaPlayer *midiPlayer = nullptr;
    MediaPlayer *wavPlayer = nullptr;
    // The effect queue, oldest first: full paths and, at the same index, their volumes as decimal text.
    QStringList cboWavPlayer;
    QStringList cboWavVolume;
    // Polls the effects player while the queue holds effects. It does not run on an interval: a tick
    // comes when the effects player has finished, so nothing spins while an effect plays.
    QTimer *wavTimer = nullptr;

    // Puts an effect at the end of the queue and enables the poll.
    void QueueEffect(const QString &fullPath, qint32 volume);
    bool WavTimerEnabled() const { return m_wavTimerEnabled; }
    void wavTimer_Timer();

private:
    template <class W>
    friend W &WindowInstance();
    frmSound();
    void wavPlayer_Finished();

    bool m_wavTimerEnabled = false;
};
