#pragma once

// SIGTERM and SIGINT (a logout, Ctrl+C in the terminal that started the program) reach the program
// as StartUp::RequestClose on the UI thread, so the normal saving runs.
namespace CloseSignals {
void Install();
}
