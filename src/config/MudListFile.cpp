/*
 * Loads, writes and prunes the MUD list, which lives in App().MudList and is mirrored in
 * Data/muds.lst. Loading reads one header line ahead and lets readEntry take the seven lines after
 * it; a line that does not fit goes to stop, which shows it and ends the program. Saving rewrites
 * the whole file from memory in the order readEntry expects. Deleting changes the list in memory
 * first, then the MUD's stored settings, then the file.
 */
#include "config/MudListFile.h"

#include "app/ApplicationState.h"
#include "app/EventPump.h"
#include "app/Globals.h"
#include "config/ClientConfig.h"
#include "config/Convert.h"
#include "config/FileHandler.h"
#include "config/ServerSettings.h"

#include <QStringList>

#include <algorithm>

namespace MudListFile {

namespace {
const QString kDefaultName = QStringLiteral("Tarnwyck");

QString listPath()
{
    return FileHandler::AppPath(QStringLiteral("muds.lst"), QStringLiteral("Data"));
}

// The callers still return straight after this, so no half-read entry gets into the list whatever
// EndProcess does.
void stop(const QString &line)
{
    Globals::ShowMessage(QStringLiteral("An error has occured loading the mud list"));
    Globals::ShowMessage(line);
    Globals::EndProcess(1);
}

// Reads the seven value lines of one entry; false after an error stop.
bool readEntry(FileHandler::TextFileReader &in, const QString &header, MudEntry &e, qsizetype &counter)
{
    // Values are told apart by position alone: 0 name, 1 address, 2 port, 3 to 6 the flags SndD,
    // SndM, Msp and SndW. SaveMudList must write them in the same order.
    QStringList values;
    // Starts as the header, so a file that ends right after "[Mud]" still has a line to show.
    QString last = header;
    for (int i = 0; i < 7; ++i) {
        if (in.atEnd()) {  // the file ends inside the entry
            stop(last);
            return false;
        }
        last = in.readLine();
        values << last;
    }
    // A number that is no TCP port (0, above 65535) still loads: Connect refuses it, and the list
    // stays usable. Only a text that is no number is a damaged file.
    const QString portText = ClientConfig::ValueAfterEquals(values[2]);
    if (!Convert::ToNumber(portText)) {
        stop(values[2]);
        return false;
    }
    // A number for which ToStoredPort has no answer becomes 0, which keeps the entry in the list.
    const quint16 port = Convert::ToStoredPort(portText).value_or(0);
    std::optional<bool> flags[4];
    for (int i = 0; i < 4; ++i) {
        flags[i] = Convert::ToBool(ClientConfig::ValueAfterEquals(values[3 + i]));
        if (!flags[i]) {
            stop(values[3 + i]);
            return false;
        }
    }
    // The counter belongs to LoadMudList and is moved here. If the first entry is "Mud=Foo", it
    // goes from 0 to 1, the entry lands in slot 1 and the next one in slot 2; if it is
    // "Mud=Tarnwyck", it stays 0 and the entry replaces slot 0.
    if (counter == 0 && !values[0].contains(kDefaultName))
        counter = 1;  // the built-in default keeps index 0
    // The entry is filled only now that every value has been read; each flag holds a value, as the
    // loop above returned on the first that did not.
    e.Name = ClientConfig::ValueAfterEquals(values[0]);
    e.Address = ClientConfig::ValueAfterEquals(values[1]);
    e.Port = port;
    e.SndD = *flags[0];
    e.SndM = *flags[1];
    e.Msp = *flags[2];
    e.SndW = *flags[3];
    return true;
}

// A hand-made list may hold names that cannot be folder names ("../../x"). Those MUDs load and are
// played, but get no folder; the player is told once, in one box.
void tellFolderless(const QList<MudEntry> &list)
{
    QStringList names;
    for (const MudEntry &e : list) {
        if (!FileHandler::ValidMudName(e.Name))
            names << e.Name;
    }
    if (names.isEmpty())
        return;
    const bool one = names.size() == 1;
    Globals::ShowMessage(QStringLiteral("No folder is made for %1 %2 in Data/muds.lst: a folder name may not be "
                                        "blank, \".\" or \"..\", nor hold \"/\", \"\\\" or \":\". %3 played, "
                                        "but %4 no sounds and no session logs.")
                             .arg(one ? QStringLiteral("the MUD") : QStringLiteral("the MUDs"), FileHandler::QuotedNames(names),
                                  one ? QStringLiteral("It is") : QStringLiteral("They are"),
                                  one ? QStringLiteral("keeps") : QStringLiteral("keep")));
}
}

MudEntry DefaultMud()
{
    MudEntry e;
    e.Name = kDefaultName;
    e.Address = ServerSettings::DefaultMudHost();
    e.Port = 1234;
    return e;
}

void LoadMudList()
{
    // On a first start the list in memory becomes the file.
    if (!FileHandler::AppFileExists(QStringLiteral("muds.lst"), QStringLiteral("Data"))) {
        SaveMudList();
        return;
    }
    FileHandler::TextFileReader in;
    // The list in memory stays as it was when the file cannot be opened.
    if (!in.open(listPath()))
        return;
    QList<MudEntry> &list = App().MudList;
    QString current = in.readLine();
    qsizetype counter = 0;
    while (!in.atEnd()) {
        if (current.startsWith(u"[Mud]")) {
            MudEntry e;
            if (!readEntry(in, current, e, counter))
                return;
            // Sets the exact size, so entries in memory beyond this index are dropped as well as
            // room made for the new one. A slot skipped by the counter keeps what it held.
            list.resize(counter + 1);
            list[counter] = e;
        } else if (current.startsWith(u"[End]")) {
            break;
        } else {
            stop(current);
            return;
        }
        if (in.atEnd())
            break;  // a complete entry without "[End]" after it
        current = in.readLine();
        ++counter;
        // Other code may run here and see a list that is only partly loaded, which is why the
        // entry is stored complete before this point.
        EventPump::Yield();
    }
    tellFolderless(list);
}

void SaveMudList()
{
    // The list is gathered in full before the file is touched, and "[End]" closes it even when
    // there are no entries.
    QStringList lines;
    for (const MudEntry &e : App().MudList) {
        lines << QStringLiteral("[Mud]") << QStringLiteral("Mud=") + e.Name << QStringLiteral("Addy=") + e.Address
              << QStringLiteral("Port=") + QString::number(e.Port)
              << QStringLiteral("SndD=") + Convert::BoolText(e.SndD)
              << QStringLiteral("SndM=") + Convert::BoolText(e.SndM)
              << QStringLiteral("Msp=") + Convert::BoolText(e.Msp)
              << QStringLiteral("SndW=") + Convert::BoolText(e.SndW);
    }
    lines << QStringLiteral("[End]");
    FileHandler::SaveTextFile(listPath(), lines);
}

bool DeleteMud(int selectedIndex)
{
    ApplicationState &s = App();
    // Comes before the range test so that entry 0 gets its message, while -1 for no selection
    // passes in silence.
    if (selectedIndex == 0) {
        Globals::ShowMessage(QStringLiteral("You cannot delete this mud"));
        return false;
    }
    if (selectedIndex < 0 || selectedIndex >= s.MudList.size())
        return false;
    // A copy, because the entry is gone by the time the name is compared and its settings are
    // forgotten.
    const QString name = s.MudList[selectedIndex].Name;
    Globals::Question question;
    question.text = QStringLiteral("Delete the MUD ") + name + QStringLiteral(" from the list?");
    question.defaultNo = true;
    if (!Globals::Ask(question))
        return false;
    s.MudList.removeAt(selectedIndex);
    // Its settings go with it, unless another entry has the same name.
    if (std::none_of(s.MudList.cbegin(), s.MudList.cend(), [&name](const MudEntry &e) { return e.Name == name; }))
        ServerSettings::ForgetMud(name);
    // Removing an entry shifts the ones after it down by one, so the old index could mean another
    // MUD; entry 0 is never removed here and can be fallen back on.
    s.CurrentMud = 0;
    SaveMudList();
    return true;
}

}
