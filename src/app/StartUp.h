#pragma once

// Start-up after Main: runs the loading stages, then shows the main window.
namespace StartUp {
void Show();
}
