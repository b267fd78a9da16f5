#pragma once
#include <QString>

// Data/client.cfg: the colour table, the escape character and the names of the macro sets.
namespace ClientConfig {

// Sets the defaults, then loads the file (creating it when missing).
void InitClientConfig();
void LoadClientConfig();
// Writes the file from memory; a failure is told and leaves the old file as it was.
void SaveClientConfig();

// The characters after the first "="; the whole line without one; empty when "=" ends it.
QString ValueAfterEquals(const QString &line);
// Exact, case-sensitive containment.
bool ContainsText(const QString &text, const QString &part);

}
