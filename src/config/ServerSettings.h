#pragma once
#include <QString>

// Addresses of the maker's servers, kept in the settings store so that they can be changed
// without a new build.
namespace ServerSettings {
// Host of the built-in default MUD.
QString DefaultMudHost();
}
