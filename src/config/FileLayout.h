#pragma once
#include <QString>

// Where the program keeps the player's files and finds its own. A program whose folder can be written
// keeps everything beside it (the portable layout); an installed one (its folder read-only, or its help
// beside it in ../share/twclient) keeps the player's files in the user's data folder. Nothing is ever
// moved from one to the other.
namespace FileLayout {

enum class Kind { Portable, User };

struct Choice {
    Kind kind = Kind::Portable;
    QString programFolder;   // the folder of the program file
    QString dataFolder;      // Data, Macros, the MUD folders and the lock
    QString resourceFolder;  // the help file
    QString libraryFolder;   // the browser's library
};

// The choice for a program in programFolder; userDataHome is $XDG_DATA_HOME (~/.local/share).
Choice Choose(const QString &programFolder, const QString &userDataHome);

// The running program's choice, made once.
const Choice &Current();

// A file of the program's own (the help file): beside the program in the portable layout (the
// application folder, which tests move), in the install's share/twclient otherwise.
QString ResourcePath(const QString &name);

// One line for the about window and --version: the layout and its data folder.
QString Describe(const Choice &choice);
// The same for the running program and its application folder.
QString Describe();

}
