#pragma once

// Start-up and exit around the splash window.
namespace StartUp {
// Shows the splash, which loads (or, once ShuttingDown is set, saves) stage by stage.
void Show();
// The end of loading: the main window appears.
void ShowMainWindow();
// A request from outside to end the program (a signal): the main window closes as the user would
// close it, so everything is saved; before it exists nothing was changed and the program just ends.
void RequestClose();
}
