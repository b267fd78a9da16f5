#pragma once
#include <QString>

class QWidget;

// The browser window lives in a library of its own beside the program, so that the web engine is
// loaded when the window first opens and not at every start.
namespace WebBrowser {
// The file name of that library, without folder, prefix or ending.
inline constexpr const char *kLibraryName = "twbrowser";
// The name its one entry is exported under: QWidget *twOpenBrowser(), which opens the window.
inline constexpr const char *kEntryName = "twOpenBrowser";

// Loads the library on first use and opens the window (one at a time). When the library cannot be
// loaded the user is told why and nothing opens; then null.
QWidget *Open();
// Opens the window as Open does and shows the address in it.
QWidget *OpenAt(const QString &address);
// The browser window, while one exists; null before the first opening and after it is gone.
QWidget *Existing();
// Closes the window if one exists.
void Close();

// The folder the library is looked for in; the program's own folder unless set.
QString LibraryFolder();
void SetLibraryFolder(const QString &folder);
}
