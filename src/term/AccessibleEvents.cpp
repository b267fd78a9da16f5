#include "term/AccessibleEvents.h"

#include <QAccessible>
#include <vector>

namespace AccessibleEvents {
namespace {
std::vector<Filter> &filters()
{
    static std::vector<Filter> f;
    return f;
}

QAccessible::UpdateHandler s_before = nullptr;  // one installed before ours, which gets what passes

void deliver(QAccessibleEvent *event)
{
    if (s_before) {
        s_before(event);
        return;
    }
    // Qt has applied a table's model change already, and the bus bridge does not use it.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    const QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(self);
}

void run(size_t i, QAccessibleEvent *event)
{
    if (i == filters().size()) {
        deliver(event);
        return;
    }
    filters()[i](event, [i](QAccessibleEvent *e) { run(i + 1, e); });
}

void handler(QAccessibleEvent *event)
{
    run(0, event);
}
}

void Add(Filter filter)
{
    if (filters().empty())
        s_before = QAccessible::installUpdateHandler(handler);
    filters().push_back(std::move(filter));
}
}
