#pragma once
#include <QString>

class QTextBrowser;

// The help viewer behind General Help: our help file is HTML, shown in a small browser window.
namespace HelpViewer {
// Command 3 shows the contents (the start of the file). A missing or unreadable file shows nothing.
void ShowHelp(const QString &helpFile, int command);
// The viewer window while it is open, else null.
QTextBrowser *Viewer();
void CloseHelp();
}
