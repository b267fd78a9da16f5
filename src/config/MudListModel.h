#pragma once
#include "app/MudEntry.h"

#include <QStringListModel>

// The MUD list as the selectors show it: one row per entry of MudList, its name, in list order. The
// toolbar's selector and the "Muds" dialog's show this one model; adding and deleting a MUD and
// choosing the current one go through here, and the selectors follow.
class MudListModel : public QStringListModel {
    Q_OBJECT
public:
    static MudListModel &Instance();

    // The rows anew from MudList, letting pending events run after each when asked (the frame's load).
    void Refill(bool yield = false);
    // Appends the entry to MudList and its row, and makes it the current MUD.
    void Add(const MudEntry &entry);
    // Deletes the entry at an index as MudListFile::DeleteMud does (entry 0 refused, -1 ignored, the
    // file rewritten), then entry 0 is the current MUD. True when an entry went.
    bool Delete(int index);
    // Makes the entry at the index the current MUD; the selectors show it.
    void Select(int index);

    // While the rows change, a selector's own index changes are not the user's choice.
    bool Changing() const { return m_changing; }

signals:
    void CurrentChanged(int index);

private:
    MudListModel() = default;
    bool m_changing = false;
};
