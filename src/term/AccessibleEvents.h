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
}
