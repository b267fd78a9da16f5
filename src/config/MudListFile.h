#pragma once
#include "app/MudEntry.h"

// Data/muds.lst: eight lines per MUD, then "[End]".
namespace MudListFile {

// The built-in entry 0: "Tarnwyck" on port 1234 at the configured host, every flag off.
MudEntry DefaultMud();

// Reads the file into MudList, or writes it from memory when it is missing.
void LoadMudList();
// Writes MudList to the file; a failure is told and leaves the old file as it was.
void SaveMudList();

// Removes the entry at the selected index, once the player has said yes, with its settings kept per
// MUD, and rewrites the file. Entry 0 is refused with a message, and an index that names no entry
// (nothing selected) deletes nothing. True when an entry went.
bool DeleteMud(int selectedIndex);

}
