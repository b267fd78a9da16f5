/*
 * Keeps the frame and its child area in guarded pointers, which read as null once the widget is
 * destroyed, so callers must test for null but get no dangling address.
 */
#include "app/WindowOwner.h"

#include <QMdiArea>
#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> &frame()
{
    static QPointer<QWidget> f;
    return f;
}
QPointer<QMdiArea> &childArea()
{
    static QPointer<QMdiArea> a;
    return a;
}
}

WindowOwner &WindowOwner::Instance()
{
    static WindowOwner *owner = new WindowOwner;  // lives as long as the process
    return *owner;
}

QWidget *WindowOwner::Frame()
{
    return frame();
}

QMdiArea *WindowOwner::ChildArea()
{
    return childArea();
}

QMdiArea *WindowOwner::AreaForWindow()
{
    if (QMdiArea *area = childArea())
        return area;
    static QPointer<QMdiArea> spare;
    // Built on first need, and again should the earlier spare have been destroyed.
    if (!spare)
        spare = new QMdiArea;
    return spare;
}

void WindowOwner::SetFrame(QWidget *f, QMdiArea *area)
{
    frame() = f;
    childArea() = area;
}
