#pragma once
#include <QString>

// The .mco files of the macro sets, one per set in the Macros folder, named after the set.
namespace Macros {

// Reads the file of every set (writing any that is missing); afterwards set 0 is current.
// A damaged file stops the process before anything is saved; the sets read before it stay loaded.
void LoadAllMacroSets();
// Writes the file of every set.
void SaveAllMacroSets();

// Reads the set's file into the set, or writes the file from memory when it is missing.
// False when the file was damaged: the messages were shown, the process end was asked for, and
// the set in memory is left as it was. The index is not 16-bit: client.cfg may list more sets.
bool ReadMacroSetFile(qsizetype index);
// Replaces the set's file with the set's contents; a failure is told and leaves the old file.
void WriteMacroSetFile(qsizetype index);

// Whether a set's name can name its file in the Macros folder: no "/", "\\", ":" or control
// character. A set of another name (a hand-made client.cfg) is used but has no file.
bool NamesAFile(const QString &setName);

// The key index between prefix and the first "=" of a key line. A text that is not a number from
// 0 to 255, or a line without "=", shows the three messages and ends the process; the result is
// then -1.
qint16 GetArrayPoint(const QString &prefix, const QString &line);
// Trigger and alias indices a file may give: 32-bit, below this bound, so that one line cannot ask
// for gigabytes of empty entries.
constexpr qint32 kMaxEntryIndex = (1 << 20) - 1;

// The index after the first "=" of a "Value=" line. Not a number from 0 to kMaxEntryIndex: the
// three messages, and 0.
qint32 GetTriggerValue(const QString &line);

}
