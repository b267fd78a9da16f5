// The muds.lst loader: any file at all loads or is refused without a crash, and a file that loads
// cleanly comes back the same after saving and loading again.
#include "FuzzSupport.h"

#include "app/ApplicationState.h"
#include "config/MudListFile.h"

namespace {
// The built-in entry, then Data/muds.lst; true when it loaded with no stop and no message but the
// one that tells of names that cannot be folder names (those entries load all the same).
bool load()
{
    FuzzSupport::Reset();
    App().MudList = {MudListFile::DefaultMud()};
    MudListFile::LoadMudList();
    const QStringList &messages = FuzzSupport::Messages();
    const bool folderless = messages.size() == 1 && messages[0].startsWith(QStringLiteral("No folder is made for "));
    return !FuzzSupport::EndedWith() && (messages.isEmpty() || folderless);
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::WriteFile(QStringLiteral("Data/muds.lst"), FuzzSupport::Bytes(data, size));
    if (!load())
        return 0;
    const QList<MudEntry> first = App().MudList;
    MudListFile::SaveMudList();
    const QByteArray saved = FuzzSupport::ReadFile(QStringLiteral("Data/muds.lst"));
    if (!FuzzSupport::IsUtf8(saved))
        FuzzSupport::Fail(QStringLiteral("the saved file is not UTF-8"));
    if (!load())
        FuzzSupport::Fail(QStringLiteral("the saved file does not load: ") + FuzzSupport::Messages().join(u" | "));
    if (App().MudList != first)
        FuzzSupport::Fail(QStringLiteral("the list changed on saving and loading again: %1 entries, then %2")
                              .arg(first.size()).arg(App().MudList.size()));
    MudListFile::SaveMudList();
    if (FuzzSupport::ReadFile(QStringLiteral("Data/muds.lst")) != saved)
        FuzzSupport::Fail(QStringLiteral("saving again writes another file"));
    return 0;
}
