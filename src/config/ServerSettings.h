#pragma once
#include <QString>

// Addresses of the maker's servers, kept in the settings store so that they can be changed
// without a new build.
namespace ServerSettings {
// Host of the built-in default MUD.
QString DefaultMudHost();
// The maker's web server (a host name, optionally ":port"), asked for the latest version number.
QString WebServer();
}
