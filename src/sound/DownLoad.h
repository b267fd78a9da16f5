#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>

// Fetching a missing sound file into the current MUD's sounds folder, one download window per transfer.
namespace DownLoad {

// At most this many transfers run at once; a request beyond them is dropped. A transfer's slot is
// free again when it ends, whether or not its window is still open (a failed one stays open).
constexpr int kDownloadSlots = 8;

// The largest sound file fetched, from "Settings"/"SoundFileLimit" of the settings store: whole
// megabytes ("16", the default) or kilobytes ("512 KB"); anything else reads as the default.
constexpr qint64 kDefaultSoundFileLimit = 16 * 1024 * 1024;
qint64 SoundFileLimit();

// Starts the transfer of the URL in a new download window and returns at once; ended runs when the
// transfer is over (the file is then in place, or not). A file that is being fetched already is not
// asked for again: ended joins that transfer. False, with nothing started and ended never run, when
// the URL gives no plain file name or every download slot is busy.
bool StartSoundDownload(const QString &url, std::function<void()> ended = {});
// Transfers under way.
int RunningDownloads();
// When the file of that plain name is being fetched into the current MUD's sounds folder: ended
// runs at the end of that transfer, and true. False, and ended never runs, otherwise.
bool JoinSoundDownload(const QString &name, std::function<void()> ended);
// Closes every download window, open after an error or with its transfer under way; a running
// transfer is given up and its partial file removed. The frame does this when it closes.
void CloseDownloadWindows();

// The name after the URL's last "/": empty unless the URL starts with "http://", has more after it,
// and the name has a "." before its last character.
QString FileNameFromUrl(const QString &url);

// The full path for a downloaded file in the current MUD's sounds folder; empty when the name is
// not a plain name there ("..", separators, a drive, anything resolving outside the folder).
QString SoundDestination(const QString &name);

// The slot for a new download window: the lists shrink to the highest busy slot, then the lowest
// free slot is taken, or a new one at the end; -1 when all kDownloadSlots are busy.
int TakeDownloadSlot();

}
