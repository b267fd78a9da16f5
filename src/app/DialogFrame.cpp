#include "app/DialogFrame.h"

#include "app/DialogProtocol.h"
#include "app/WindowOwner.h"
#include "app/WindowsOnTop.h"

#include <QEvent>
#include <QWidget>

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
    return false;
}

void DialogFrame::unload()
{
    m_open = false;
    if (m_steps.unload)
        m_steps.unload();
    if (m_steps.protocol != Protocol::None && !(m_steps.handOn && m_steps.handOn())) {
        Globals::EnableMainWindow();
        WindowsOnTop::RaiseWindow(m_window);
    }
    if (m_steps.closed)
        m_steps.closed();
}
