#pragma once
#include <QString>

// Addresses and answers for the maker's servers, kept in the settings store (section "Servers") so
// that they can be changed without a new build.
namespace ServerSettings {
// Host of the built-in default MUD. Key "MudHost", default "localhost".
QString DefaultMudHost();

// The maker's web server (a host name, optionally ":port"), asked for the latest version number.
// Key "WebServer", default the default MUD's host with port 1235, where the demo game twdemo answers.
QString WebServer();

// The nine characters by which the game server recognises this client, sent (followed by CR) when the
// server asks with ESC [2K. Key "Identification", default "TWClient2". A stored value of another
// length is cut or padded with spaces to nine.
QString IdentificationAnswer();

// The browser window's home page: the web pages of the built-in default MUD's host.
// Key "HomePage", default the web pages of the default MUD's host ("http://<MudHost>:1235/").
QString HomePage();
}

// Per MUD: a server that wants CR LF line ends, reads SGR colour parameters one by one and speaks UTF-8.
// Section "Modern", the MUD's name as key, "True" or "False"; nothing stored means off.
namespace ModernServer {
bool IsModern(const QString &mudName);
void SetModern(const QString &mudName, bool on);
}

// Per MUD: a connection that is TLS from its first byte, section "TLS", the MUD's name as key, "True" or
// "False" (nothing stored means plain); and the SHA-256 fingerprint of the certificate the player
// trusted for it, section "Certificates".
namespace SecureServer {
bool IsSecure(const QString &mudName);
void SetSecure(const QString &mudName, bool on);
QString TrustedFingerprint(const QString &mudName);
void SetTrustedFingerprint(const QString &mudName, const QString &fingerprint);
// The next secure connection to the MUD asks again about its certificate.
void ForgetTrustedFingerprint(const QString &mudName);
}

// Everything kept per MUD in the settings store ([Modern], [TLS], [Certificates]) goes with the MUD, so
// that a new MUD of the same name starts afresh.
namespace ServerSettings {
void ForgetMud(const QString &mudName);
}
