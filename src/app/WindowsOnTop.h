#pragma once

class QWidget;

namespace WindowsOnTop {
// Puts the window at the top of the window order; it is neither moved nor resized.
void RaiseWindow(QWidget *window);
}
