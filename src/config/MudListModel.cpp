/*
 * Keeps the selectors' rows in step with MudList and records which entry is current. Rows change
 * while m_changing is set, and Add and Delete call Select only after clearing it, so that its
 * signal does not pass for a side effect of the row changes.
 */
#include "config/MudListModel.h"

#include "app/ApplicationState.h"
#include "app/EventPump.h"
#include "config/MudListFile.h"

MudListModel &MudListModel::Instance()
{
    static MudListModel *model = new MudListModel;  // lives as long as the process
    return *model;
}

void MudListModel::Refill(bool yield)
{
    m_changing = true;
    setStringList({});
    for (const MudEntry &e : App().MudList) {
        const int row = rowCount();
        insertRows(row, 1);
        setData(index(row), e.Name);
        if (yield)
            EventPump::Yield();
    }
    m_changing = false;
}

void MudListModel::Add(const MudEntry &entry)
{
    m_changing = true;
    App().MudList.append(entry);
    const int row = rowCount();
    insertRows(row, 1);
    setData(index(row), entry.Name);
    m_changing = false;
    Select(row);
}

bool MudListModel::Delete(int i)
{
    // The list and the file change first; a refusal leaves the rows untouched.
    if (!MudListFile::DeleteMud(i))
        return false;
    m_changing = true;
    if (i < rowCount())
        removeRows(i, 1);
    m_changing = false;
    Select(0);
    return true;
}

void MudListModel::Select(int i)
{
    ApplicationState &s = App();
    if (i < 0 || i >= s.MudList.size())
        return;
    s.CurrentMud = qint16(i);
    emit CurrentChanged(i);
}
