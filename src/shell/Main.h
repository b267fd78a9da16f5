#pragma once
#include <QStringList>

// The program's entry: prepares the application folder, seeds the lists, then hands over to start-up.
void Main();

// The part of Main before the splash window takes over (tests run it on its own).
void PrepareApplication();

// Claims the application folder for this copy. When another copy holds it, the player chooses to
// quit (false) or to go on without saving (true, SecondCopy set).
bool ClaimAppFolder();

// The command line, without the program name and with Qt's own options taken out: --help and
// --version print to out; anything else is an error told on err. The exit code, or -1 to go on.
int CommandLine(const QStringList &args, QString &out, QString &err);
