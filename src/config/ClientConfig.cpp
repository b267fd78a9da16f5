/*
 * Moves the colour table, the escape character and the macro set names between the application
 * state and a text file in sections. InitClientConfig fills the state with defaults before it
 * loads, so a value the file does not give keeps its default. The loader stays one line ahead: a
 * section's loop reads until a line starts with "[", and that line goes back to the outer loop as
 * the next heading. Values enter the state as they are read, so a load that ends early leaves the
 * earlier ones in force.
 */
#include "config/ClientConfig.h"

#include "app/ApplicationState.h"
#include "app/EventPump.h"
#include "app/Globals.h"
#include "config/Convert.h"
#include "config/FileHandler.h"

#include <QStringList>

namespace Colours {
// The position of a name is its index in Defaults and in the state's ColourTable, so all three
// must keep the same order: "TWLRed" is entry 3, which is RGB(140, 0, 0) by default.
const std::array<const char *, ColourCount> Keys = {
    "TWBlack", "TWGrey", "TWLGrey", "TWLRed", "TWBRed", "TWLGreen", "TWBGreen", "TWYellow", "TWOrange",
    "TWLBlue", "TWBBlue", "TWLPurple", "TWBPurple", "TWLCyan", "TWBCyan", "TWWhite", "TWDefault"};

const Table Defaults = {
    RGB(0, 0, 0),       RGB(140, 140, 140), RGB(211, 211, 211), RGB(140, 0, 0),   RGB(255, 0, 0),
    RGB(0, 140, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),   RGB(255, 165, 0), RGB(0, 0, 160),
    RGB(0, 0, 255),     RGB(140, 0, 140),   RGB(255, 0, 255),   RGB(0, 140, 140), RGB(0, 255, 255),
    RGB(255, 255, 255), RGB(200, 200, 200)};
}

namespace ClientConfig {

namespace {
const QString kLoadError = QStringLiteral("An Error has occured loading the configuration file");
const QString kConfigError = QStringLiteral("And error as occured loading the configuration file");

QString configPath()
{
    return FileHandler::AppPath(QStringLiteral("client.cfg"), QStringLiteral("Data"));
}

// The loader's error stop: its text, then the offending line, then the process ends.
void stop(const QString &message, const QString &line)
{
    // Each caller returns right after this function, so no further line is read even if EndProcess
    // comes back.
    Globals::ShowMessage(message);
    Globals::ShowMessage(line);
    Globals::EndProcess(1);
}

// Reads the next line of a section. A file that ends inside a section lacks its terminator: that is
// told with the last line, and start-up goes on with the values read so far.
bool nextSectionLine(FileHandler::TextFileReader &in, const QString &lastLine, QString &line)
{
    // Tested before reading, since readLine past the end gives an empty text that looks like a
    // blank line.
    if (in.atEnd()) {
        Globals::ShowMessage(kLoadError);
        Globals::ShowMessage(lastLine);
        return false;
    }
    line = in.readLine();
    EventPump::Yield();
    return true;
}
}

QString ValueAfterEquals(const QString &line)
{
    // A line without "=" comes back whole, which lets the bare names that SaveClientConfig writes
    // under [Macros] be read by the same call as "Name=value" lines.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.mid(eq + 1);
}

bool ContainsText(const QString &text, const QString &part)
{
    return text.contains(part, Qt::CaseSensitive);
}

void InitClientConfig()
{
    ApplicationState &s = App();
    s.ColourTable = Colours::Defaults;
    s.EscChar = QStringLiteral(";");
    // Set 0 must exist already, as nothing here adds it.
    s.MacroSets[0].Name = QStringLiteral("Default");
    // This switch and the next are not kept in the file, so they are off after each call.
    s.LocalEcho = false;
    s.KeepSentText = false;
    LoadClientConfig();
}

void LoadClientConfig()
{
    ApplicationState &s = App();
    // A missing file is written from the state as it stands, so the defaults must be in place
    // before the load.
    if (!FileHandler::AppFileExists(QStringLiteral("client.cfg"), QStringLiteral("Data"))) {
        SaveClientConfig();
        return;
    }
    FileHandler::TextFileReader in;
    if (!in.open(configPath()))
        return;
    // An empty file gives an empty text here, skips the loop and is told by the [END] check below.
    QString current = in.readLine();
    EventPump::Yield();

    while (!in.atEnd()) {
        QString line;
        if (current.startsWith(u"[Colours]")) {
            for (;;) {
                if (!nextSectionLine(in, current, line))
                    return;
                int key = 0;
                // Finds the first key contained anywhere in the line: "TWLGrey=&HD3D3D3" stops at
                // 2, and its value goes to ColourTable[2]. No key is part of another, so the order
                // of the search does not matter. Reaching ColourCount means that no key was found,
                // and only then is the line tried as a heading.
                while (key < ColourCount && !ContainsText(line, QLatin1String(Colours::Keys[key])))
                    ++key;
                if (key < ColourCount) {
                    const auto colour = Convert::ToColour(ValueAfterEquals(line));
                    if (!colour) {
                        stop(kLoadError, line);
                        return;
                    }
                    s.ColourTable[key] = *colour;
                } else if (line.startsWith(u'[')) {
                    break;
                } else {
                    stop(kLoadError, line);
                    return;
                }
                // Kept up to date so that nextSectionLine can show the last line read if the file
                // ends inside the section.
                current = line;
            }
        } else if (current.startsWith(u"[Config]")) {
            for (;;) {
                if (!nextSectionLine(in, current, line))
                    return;
                if (ContainsText(line, QStringLiteral("Esc"))) {
                    // The value is taken whole, whatever its length: "Esc=;" gives ";".
                    s.EscChar = ValueAfterEquals(line);
                } else if (line.startsWith(u'[')) {
                    break;
                } else {
                    stop(kConfigError, line);
                    return;
                }
                current = line;
            }
        } else if (current.startsWith(u"[Macros]")) {
            qsizetype counter = 0;
            for (;;) {
                if (!nextSectionLine(in, current, line))
                    return;
                if (line.startsWith(u'['))
                    break;
                // The list grows with the names read: two names make it 1 long, then 2. The first
                // name also drops any sets beyond set 0, while a section without names leaves the
                // list as it was. The reference below is taken after the resize, which may move
                // the sets.
                s.MacroSets.resize(counter + 1);
                MacroSet &set = s.MacroSets[counter];
                // Each set named in the file starts with one default trigger entry and one default
                // alias entry, replacing what it held.
                set.Triggers = {TriggerEntry{}};
                set.Aliases = {AliasEntry{}};
                set.Name = ValueAfterEquals(line);
                ++counter;
                current = line;
            }
        } else {
            // [END] stops the loop here when more lines follow it, and those are ignored; as the
            // last line of the file it ends the loop through atEnd.
            break;
        }
        current = line;
    }

    if (!current.startsWith(u"[END]")) {
        Globals::ShowMessage(kLoadError);
        Globals::ShowMessage(current);
    }
}

// Writes what LoadClientConfig can read back: a colour as key and "&H" digits, such as
// "TWBRed=&HFF" for RGB(255, 0, 0) with red in the low byte.
void SaveClientConfig()
{
    const ApplicationState &s = App();
    QStringList lines;
    lines << QStringLiteral("[Colours]");
    for (int i = 0; i < ColourCount; ++i)
        lines << QLatin1String(Colours::Keys[i]) + u'=' + Convert::ColourText(s.ColourTable[i]);
    lines << QStringLiteral("[Config]") << QStringLiteral("Esc=") + s.EscChar << QStringLiteral("[Macros]");
    for (const MacroSet &set : s.MacroSets)
        lines << set.Name;
    lines << QStringLiteral("[END]");
    FileHandler::SaveTextFile(configPath(), lines);
}

}
