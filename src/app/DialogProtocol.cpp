/*
 * Turns each request into a WindowOwner signal, so a dialog needs no direct hold on the main
 * window.
 */
#include "app/DialogProtocol.h"

#include "app/WindowOwner.h"

namespace Globals {

void DisableMainWindow()
{
    emit WindowOwner::Instance().FrameEnabled(false);
}

void EnableMainWindow()
{
    emit WindowOwner::Instance().FrameEnabled(true);
}

void FocusInputLine(QWidget *closing)
{
    emit WindowOwner::Instance().InputFocusWanted(closing);
}

}
