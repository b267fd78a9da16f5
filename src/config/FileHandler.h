#pragma once
#include <QString>
#include <QStringList>

// Paths under the application folder (the folder of the program file, or the user's data folder when
// the program is installed: FileLayout), and the text-file facility
// behind every reader and writer of the program's own files.
namespace FileHandler {

QString AppFolder();
// Tests point the program at a temporary folder; empty goes back to the program's folder.
void SetAppFolder(const QString &folder);

// The application folder and name when folder is empty; the application folder and folder when name
// is empty; otherwise the application folder, folder, then name.
QString AppPath(const QString &name, const QString &folder);

bool AppFileExists(const QString &name, const QString &folder);
// name may hold separators ("Tarnwyck/sounds"); missing parents are created too. A name that would
// lead out of the application folder makes nothing.
void MakeAppFolder(const QString &name);

// Add Mud's rule for a MUD name, which is also the name of a folder under the application folder:
// neither empty nor a single space, not "." or "..", no "/", "\" or ":", no control character.
bool ValidMudName(const QString &name);
// The MUD's own folder, relative to the application folder; empty when its name cannot name one
// (a hand-made muds.lst): such a MUD is played, but keeps no sounds and no logs.
QString MudFolder(const QString &mudName);
// Makes the MUD's folder and the sounds folder in it when the first is missing.
void MakeMudFolder(const QString &mudName);
// Names for a message, each in quotes, separated by commas; past the first ten, how many more.
QString QuotedNames(const QStringList &names);
// Deletes a file, read-only or not; every failure is ignored.
void DeleteAppFile(const QString &name, const QString &folder);

// Replaces the file whole with the lines, each ended by CR LF, in UTF-8.
// Written beside the target and renamed over it, so a failure leaves the old file as it was.
// On failure reason (when given) receives the system's words for it.
bool WriteTextFile(const QString &path, const QStringList &lines, QString *reason = nullptr);

// WriteTextFile for the player's own files: a failure is told, naming the file and the reason
// ("Could not save Data/muds.lst: No space left on device").
bool SaveTextFile(const QString &path, const QStringList &lines);

// Tells a save that failed, as SaveTextFile does: "Could not save " what ": " reason. Within a save
// stage only the first is told; false when this one was not.
bool TellSaveFailure(const QString &what, const QString &reason);
// Whether a save stage is running.
bool InSaveStage();

// While one lives, only the first failed save is told: one message per save stage, however many
// files it writes.
class SaveStage {
public:
    SaveStage();
    ~SaveStage();
    SaveStage(const SaveStage &) = delete;
    SaveStage &operator=(const SaveStage &) = delete;
};

// A text file's characters: UTF-8 (a leading byte order mark dropped), or Windows-1252 when the
// bytes are not valid UTF-8, as files made on such a system are; no byte is lost either way.
QString DecodeText(const QByteArray &bytes);

// Reads a text file line by line (see DecodeText); CR LF, LF and a lone CR all end a line.
class TextFileReader {
public:
    bool open(const QString &path);
    // True when no unread line is left.
    bool atEnd() const { return m_next >= m_lines.size(); }
    // The next line, or an empty text past the end.
    QString readLine();

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

}
