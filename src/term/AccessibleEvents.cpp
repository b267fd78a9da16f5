#include "term/AccessibleEvents.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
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

// The menu bar arms itself on the shortcut override of a lone Alt (Alt or Meta with Alt alone held)
// that reaches the window; an override accepted here ends before it, and the Alt key press is then
// delivered as a plain key.
class RelayedAlt : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && QAccessible::isActive() && watched->isWidgetType()) {
            auto *k = static_cast<QKeyEvent *>(event);
            if ((k->key() == Qt::Key_Alt || k->key() == Qt::Key_Meta) && k->modifiers() == Qt::AltModifier) {
                k->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
}

void KeepMenuBarFromRelayedAlt()
{
    static RelayedAlt *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new RelayedAlt(qApp);
    qApp->installEventFilter(filter);
    QObject::connect(filter, &QObject::destroyed, [] { filter = nullptr; });
}

void Add(Filter filter)
{
    if (filters().empty())
        s_before = QAccessible::installUpdateHandler(handler);
    filters().push_back(std::move(filter));
}
}
