#pragma once

class QTextEdit;

// Guards the scroll-back pane: while the view is being trimmed (RedrawEnabled false) or the pane's own
// content is scrolled away from its end, the pane takes no focus and no key moves its caret, and its
// content and format changes are drawn once, when they are done.
namespace OutPutScroll {
// True installs the guard on the pane, false removes it; either is harmless when repeated.
void HookScrollPane(QTextEdit *pane, bool install);
bool IsHooked(const QTextEdit *pane);
// Whether the pane's content is scrolled up from its end.
bool PaneScrolledUp(const QTextEdit *pane);
// Whether the guard holds the pane at this moment.
bool PaneGuarded(const QTextEdit *pane);
// Runs a change of the pane's content or format; while guarded, with drawing suspended until it is done.
template <class F>
void ChangePane(QTextEdit *pane, F &&change);
void SuspendPaneDrawing(QTextEdit *pane, bool suspend);
}

template <class F>
void OutPutScroll::ChangePane(QTextEdit *pane, F &&change)
{
    const bool guarded = PaneGuarded(pane);
    if (guarded)
        SuspendPaneDrawing(pane, true);
    change();
    if (guarded)
        SuspendPaneDrawing(pane, false);
}
