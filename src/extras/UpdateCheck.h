#pragma once
#include <QByteArray>
#include <optional>

class frmStartUp;

// Asks the maker's web server for the latest version number and shows a notice on the splash when
// it is newer than ours.
namespace UpdateCheck {

// Our version as major + minor / 10 + revision / 100, in single precision (2.1.0 gives 2.1).
float OwnVersionNumber();

// Sets RemoteVersion from the version file's body ("0" and the body, normalised); the number it
// reads, or nothing when the text is no number.
std::optional<float> ReadRemoteVersion(const QByteArray &body);

// The version file's address on the configured web server.
QString VersionFileUrl();

// Gives up after this long, so an unreachable server never holds start-up longer.
constexpr int kTimeoutMs = 3000;
// The most of the version file that is read; a number needs a few bytes, an endless body is cut here.
constexpr qint64 kMaxBodyBytes = 64 * 1024;

// Runs the check with the splash's HTTP client and fills its labels and IsUpdate.
void CheckForUpdate(frmStartUp &splash);

}
