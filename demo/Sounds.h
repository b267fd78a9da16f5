#pragma once
#include <QByteArray>
#include <QString>

// The game's sound files, made here at start so that nothing has to be fetched from elsewhere:
// short WAV tones for effects and a short General MIDI tune for music.
namespace Sounds {

// The file by its name ("bell.wav", "tavern.mid"); empty when there is no such file.
QByteArray File(const QString &name);

// Every file name, effects first.
QStringList Names();

}
