#pragma once

// Dialogs are not modal: while one is open it disables the main window's children, toolbar and menus,
// and enables them again when it closes.
namespace Globals {
void DisableMainWindow();
void EnableMainWindow();
}
