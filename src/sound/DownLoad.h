#pragma once
#include <QString>

// Fetching a missing sound file into the current MUD's sounds folder, one download window per transfer.
namespace DownLoad {

// Starts the transfer of the URL in a new download window and returns when it has ended. Nothing
// opens and nothing is requested when the URL gives no plain file name.
void StartSoundDownload(const QString &url);

// The name after the URL's last "/": empty unless the URL starts with "http://", has more after it,
// and the name has a "." before its last character.
QString FileNameFromUrl(const QString &url);

// The full path for a downloaded file in the current MUD's sounds folder; empty when the name is
// not a plain name there ("..", separators, a drive, anything resolving outside the folder).
QString SoundDestination(const QString &name);

// The slot for a new download window: the lists shrink to the highest busy slot, then the lowest
// free slot is taken, or a new one at the end.
int TakeDownloadSlot();

}
