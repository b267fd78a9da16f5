#pragma once
#include <functional>

class QAccessibleEvent;

// The one place that stands between the program's widgets and the accessibility bus. Each filter sees
// every event in the order the filters were added and hands on what the bus is to get (the event,
// one in its place, or nothing), so that filters of different windows never undo each other.
namespace AccessibleEvents {
using Next = std::function<void(QAccessibleEvent *event)>;
using Filter = std::function<void(QAccessibleEvent *event, const Next &next)>;
void Add(Filter filter);

// While the accessibility bus is on, Qt's bridge holds each key until the screen reader has seen it
// and then delivers it again. A key that works a shortcut (Alt+O) never goes round, and the reader's
// answers can come out of step, so the menu bar may see Alt go down and up with nothing between and
// take it for a lone Alt: it takes the keyboard and the next letters choose its menus (X is Exit).
// This keeps a lone Alt from arming the menu bar while the bus is on; the menus still open with their
// Alt+letter keys. Installed once; later calls do nothing.
void KeepMenuBarFromRelayedAlt();
}
