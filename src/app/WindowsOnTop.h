#pragma once

class QWidget;

namespace WindowsOnTop {
// Puts the window at the top of the window order; it is neither moved nor resized.
void RaiseWindow(QWidget *window);
// Moves a dialog over the upper middle of the window that owns it.
void PlaceOverOwner(QWidget *dialog);
}
