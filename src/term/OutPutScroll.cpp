/*
 * Keeps a scroll-back text pane from taking focus or keys while it is scrolled up or redrawing is
 * off, and answers whether that holds now. The work is done by an event filter that the pane owns;
 * it stores no verdict but reads the scroll bar and the application state at the moment of asking.
 * A pane without the filter counts as neither scrolled up nor guarded, so HookScrollPane has to
 * come first.
 */
#include "term/OutPutScroll.h"

#include "app/ApplicationState.h"
#include "term/frmInput.h"

#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>

namespace {
const QString kGuardName = QStringLiteral("OutPutScrollGuard");

class PaneGuard : public QObject {
public:
    explicit PaneGuard(QTextEdit *pane) : QObject(pane), m_pane(pane) { setObjectName(kGuardName); }

    // Less than a page from the end still counts as the end: with a maximum of 1000 and a page
    // step of 200, 801 is at the end and 800 is scrolled up. A maximum of 0 means there is nothing
    // to scroll.
    bool scrolledUp() const
    {
        const QScrollBar *bar = m_pane->verticalScrollBar();
        const int max = bar->maximum();
        return max != 0 && bar->value() < max - (bar->pageStep() - 1);
    }

    bool guarded() const { return !App().RedrawEnabled || scrolledUp(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Queued, so that this focus change is over before the next begins; the input form is
            // looked up when the call runs, as it may be gone by then.
            if (guarded()) {
                // The keyboard belongs to the input line.
                QMetaObject::invokeMethod(
                    m_pane, [] { if (frmInput *in = frmInput::Existing()) in->FocusInput(); }, Qt::QueuedConnection);
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (guarded())
                return true;  // no caret movement, so no jump to the caret
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTextEdit *m_pane;
};

PaneGuard *guardOf(const QTextEdit *pane)
{
    // The guard has no meta-object of its own, so it is found by its name.
    return pane ? static_cast<PaneGuard *>(pane->findChild<QObject *>(kGuardName, Qt::FindDirectChildrenOnly)) : nullptr;
}
}

namespace OutPutScroll {

void HookScrollPane(QTextEdit *pane, bool install)
{
    if (!pane)
        return;
    PaneGuard *guard = guardOf(pane);
    if (install) {
        if (guard)
            return;
        guard = new PaneGuard(pane);
        pane->installEventFilter(guard);
        pane->viewport()->installEventFilter(guard);
    } else if (guard) {
        pane->removeEventFilter(guard);
        pane->viewport()->removeEventFilter(guard);
        // Deleted at once, so guardOf stops finding it and a new hook can follow directly.
        delete guard;
    }
}

bool IsHooked(const QTextEdit *pane)
{
    return guardOf(pane) != nullptr;
}

bool PaneScrolledUp(const QTextEdit *pane)
{
    const PaneGuard *g = guardOf(pane);
    return g && g->scrolledUp();
}

bool PaneGuarded(const QTextEdit *pane)
{
    const PaneGuard *g = guardOf(pane);
    return g && g->guarded();
}

// The pane must not be null here; ChangePane keeps to that, since a null pane is never guarded.
void SuspendPaneDrawing(QTextEdit *pane, bool suspend)
{
    pane->setUpdatesEnabled(!suspend);
}

}
