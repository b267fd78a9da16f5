#pragma once

// Dialogs are not modal: while one is open it disables the main window's children, toolbar and menus,
// and enables them again when it closes.
class QWidget;

namespace Globals {
void DisableMainWindow();
void EnableMainWindow();
// The keyboard back to the input line, now or when the main window is active again; the main window
// is activated when nothing else but the closing window was.
void FocusInputLine(QWidget *closing = nullptr);
}
