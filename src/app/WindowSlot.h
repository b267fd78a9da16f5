#pragma once
#include <QPointer>

// Every window exists once, is created on first use and is reachable from everywhere. A window puts
// itself into its slot when it is built and takes itself out when it goes.
template <class W>
QPointer<W> &WindowSlot()
{
    static QPointer<W> window;
    return window;
}

// The window, built (and so loaded) on first use.
template <class W>
W &WindowInstance()
{
    if (!WindowSlot<W>())
        new W;
    return *WindowSlot<W>();
}
