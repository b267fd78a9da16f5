/*
 * Carries a dialog from opening to close: Open disables the main window where the protocol asks
 * for it, runs the load step, then places and shows the window. The event filter catches the
 * window's close and calls unload, which gives the main window back unless the turn is handed on.
 * m_open pairs each load with one unload, while m_placed outlasts closings.
 */
#include "app/DialogFrame.h"

#include "app/DialogProtocol.h"
#include "app/WindowOwner.h"
#include "app/WindowsOnTop.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace {
QPushButton *usableButton(QWidget *window, const std::function<bool(QPushButton *)> &wanted)
{
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        // findChildren also descends into windows owned by this one, whose buttons must not answer
        // its keys.
        if (b->window() == window && b->isVisible() && b->isEnabled() && wanted(b))
            return b;
    }
    return nullptr;
}

// The button Escape stands for: the first of Cancel, Done and OK that can be pressed now.
QPushButton *escapeButton(QWidget *window)
{
    // The order of captions decides, not the order of creation: a usable Cancel wins over Done.
    for (const char *caption : {"Cancel", "Done", "OK"}) {
        const QString wanted = QString::fromLatin1(caption);
        if (QPushButton *b = usableButton(window, [&](QPushButton *p) { return p->text().remove(u'&') == wanted; }))
            return b;
    }
    return nullptr;
}
}

DialogFrame::~DialogFrame()
{
    m_leave();
}

QWidget *DialogFrame::Owner()
{
    return WindowOwner::Frame();
}

void DialogFrame::watch()
{
    m_window->installEventFilter(this);
}

void DialogFrame::Open()
{
    if (!m_open) {
        // Set before the load step, so an Open call made from within it does not load again.
        m_open = true;
        if (m_steps.protocol == Protocol::Dialog)
            Globals::DisableMainWindow();
        if (m_steps.load)
            m_steps.load();
    }
    if (!m_placed) {  // over the main window the first time; later where the user left it
        m_placed = true;
        WindowsOnTop::PlaceOverOwner(m_window);
    }
    m_window->show();
    WindowsOnTop::RaiseWindow(m_window);
}

bool DialogFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_open)
        unload();
    // Keys no control of the window took come here: Return presses the default button, Escape closes
    // as the window's own Cancel or Done does.
    if (watched == m_window && event->type() == QEvent::KeyPress && m_steps.protocol != Protocol::None) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Ctrl and Alt combinations pass on untouched.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (QPushButton *b = usableButton(m_window, [](QPushButton *p) { return p->isDefault(); })) {
                b->click();
                return true;
            }
        } else if (k->key() == Qt::Key_Escape) {
            if (QPushButton *b = escapeButton(m_window))
                b->click();
            else
                m_window->close();
            return true;
        }
    }
    return false;
}

void DialogFrame::unload()
{
    // Cleared first, so a second close event during these steps does not unload again.
    m_open = false;
    if (m_steps.unload)
        m_steps.unload();
    // Asked only after the unload step; on true the main window stays disabled and the input line
    // gets no focus.
    const bool handedOn = m_steps.protocol != Protocol::None && m_steps.handOn && m_steps.handOn();
    if (m_steps.protocol != Protocol::None && !handedOn) {
        Globals::EnableMainWindow();
        WindowsOnTop::RaiseWindow(m_window);
    }
    if (m_steps.closed)
        m_steps.closed();
    if (!handedOn)
        Globals::FocusInputLine(m_window);
}
