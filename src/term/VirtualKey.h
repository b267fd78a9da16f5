#pragma once

class QKeyEvent;

// Windows virtual-key codes, which the key macros are indexed by.
namespace VirtualKey {
// The code of the key behind a key event, 0 when it has none.
int FromKeyEvent(const QKeyEvent *event);
}
