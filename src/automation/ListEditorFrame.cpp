/*
 * Keeps an entry list and its buttons in step with the editor's mode. Fill leaves out empty texts,
 * so line and entry numbers can differ, and m_entryOfLine leads from one back to the other.
 * UpdateControls reads the list and its selection at the moment of the call, so it has to run
 * again after either of them or the mode changes.
 */
#include "automation/ListEditorFrame.h"

#include <QListWidget>
#include <QPushButton>

void ListEditorFrame::Fill(const QStringList &texts, bool noneWhenFirstEmpty)
{
    const QSignalBlocker block(m_c.list);
    m_c.list->clear();
    m_entryOfLine.clear();
    if (noneWhenFirstEmpty && (texts.isEmpty() || texts[0].isEmpty()))
        return;
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].isEmpty())
            continue;
        m_c.list->addItem(texts[i]);
        m_entryOfLine.append(i);
    }
}

int ListEditorFrame::SelectedEntry() const
{
    const int row = m_c.list->currentRow();
    return row >= 0 && row < m_entryOfLine.size() ? m_entryOfLine[row] : -1;
}

void ListEditorFrame::UpdateControls(Mode mode) const
{
    const Rule &r = mode == Mode::Browse ? m_rules.browse : mode == Mode::New ? m_rules.adding : m_rules.editing;
    // The two conditions only add controls to the mode's fixed ones; they cannot switch one off.
    unsigned on = r.on;
    if (m_c.list->count() > 0)
        on |= r.whileAnyLine;
    if (SelectedEntry() >= 0)
        on |= r.whileSelected;

    m_c.list->setEnabled(on & List);
    for (QWidget *box : m_c.boxes)
        box->setEnabled(on & Boxes);
    m_c.add->setEnabled(on & Add);
    m_c.newEntry->setEnabled(on & New);
    m_c.edit->setEnabled(on & Edit);
    m_c.cancel->setEnabled(on & Cancel);
    m_c.del->setEnabled(on & Delete);
    m_c.done->setEnabled(on & Done);
    if (m_c.check)
        m_c.check->setEnabled(on & Check);
    if (m_rules.cancelInPlaceOfNew) {  // the one going hides first, so the focus does not land on the other
        QPushButton *shown = mode == Mode::Browse ? m_c.newEntry : m_c.cancel;
        QPushButton *hidden = mode == Mode::Browse ? m_c.cancel : m_c.newEntry;
        hidden->hide();
        shown->show();
    }
}
