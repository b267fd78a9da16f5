#pragma once
#include <QString>
#include <QtGlobal>

// One saved MUD. The name is also the name of the MUD's folder under the application folder.
struct MudEntry {
    QString Name;
    QString Address;
    quint16 Port = 0;  // 1 to 65535
    bool Msp = false;   // MUD Sound Protocol handling on
    bool SndW = false;  // WAV sound triggers played
    bool SndM = false;  // MIDI music triggers played
    bool SndD = false;  // missing sound files may be downloaded

    bool operator==(const MudEntry &) const = default;
};
