#pragma once
#include <QString>

// Addresses of the maker's servers, kept in the settings store so that they can be changed
// without a new build.
namespace ServerSettings {
// Host of the built-in default MUD.
QString DefaultMudHost();

// The nine characters by which the game server recognises this client, sent (followed by CR) when the
// server asks with ESC [2K. Key "Identification" in section "Servers"; default "TWClient2". A stored
// value of another length is cut or padded with spaces to nine.
QString IdentificationAnswer();
}
