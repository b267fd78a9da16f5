/*
 * Plays queued sound effects one after another. QueueEffect starts a single-shot timer unless an
 * effect is playing; the tick plays the head of the queue, and the player's Finished signal starts
 * the timer again while m_wavTimerEnabled says that more effects wait.
 */
#include "sound/frmSound.h"

#include "app/WindowSlot.h"
#include "sound/MediaPlayer.h"

#include <QTimer>

frmSound &frmSound::Instance()
{
    return WindowInstance<frmSound>();
}

frmSound *frmSound::Existing()
{
    return WindowSlot<frmSound>();
}

frmSound::frmSound()
{
    WindowSlot<frmSound>() = this;
    setAttribute(Qt::WA_DontShowOnScreen);
    midiPlayer = new MediaPlayer(MediaPlayer::Kind::Music, this);
    wavPlayer = new MediaPlayer(MediaPlayer::Kind::Effect, this);
    wavTimer = new QTimer(this);
    wavTimer->setSingleShot(true);
    wavTimer->setInterval(1);
    connect(wavTimer, &QTimer::timeout, this, &frmSound::wavTimer_Timer);
    connect(wavPlayer, &MediaPlayer::Finished, this, &frmSound::wavPlayer_Finished);
}

frmSound::~frmSound()
{
    // The slot is emptied only if it still names this object, so another instance registered there
    // stays reachable.
    if (WindowSlot<frmSound>() == this)
        WindowSlot<frmSound>() = nullptr;
}

void frmSound::QueueEffect(const QString &fullPath, qint32 volume)
{
    cboWavPlayer.append(fullPath);
    cboWavVolume.append(QString::number(volume));
    m_wavTimerEnabled = true;
    // Normally the effect playing now brings the next tick when it ends.
    if (wavPlayer->PlayState() != MediaPlayer::Playing)
        wavTimer->start();
}

void frmSound::wavPlayer_Finished()
{
    if (m_wavTimerEnabled)
        wavTimer->start();
}

void frmSound::wavTimer_Timer()
{
    if (!m_wavTimerEnabled || wavPlayer->PlayState() != MediaPlayer::Stopped || cboWavPlayer.isEmpty())
        return;
    wavPlayer->Stop();
    wavPlayer->SetVolume(cboWavVolume.first().toInt());
    wavPlayer->Load(cboWavPlayer.first());
    // Path and volume leave together, or every later effect would play at its neighbour's volume.
    cboWavPlayer.removeFirst();
    cboWavVolume.removeFirst();
    wavPlayer->Play();
    // With two effects queued, the first tick leaves the flag set, so Finished brings the second
    // tick; that one empties the queue and clears the flag, and the next Finished starts nothing.
    if (cboWavPlayer.isEmpty())
        m_wavTimerEnabled = false;
    else if (wavPlayer->PlayState() != MediaPlayer::Playing)
        wavTimer->start();  // that one could not play: no end will come to start the next
}
