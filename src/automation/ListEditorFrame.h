#pragma once
#include <QList>
#include <QStringList>

class QListWidget;
class QPushButton;
class QWidget;

// What the alias and the trigger editor share: the list of the current set's entries (a line for
// each entry with a text), the boxes of one entry, the buttons that add, change and delete, and which
// of them take input in each mode. Each editor owns one and gives it its rules; the editor's handlers
// change the mode and the list, and UpdateControls works the controls out from them.
class ListEditorFrame {
public:
    enum class Mode { Browse, New, Edit };
    enum Control : unsigned {
        List = 1, Boxes = 2, Add = 4, New = 8, Edit = 16, Cancel = 32, Delete = 64, Done = 128, Check = 256,
    };
    // The controls that take input in one mode: always, while the list has a line, while a line is selected.
    struct Rule {
        unsigned on = 0;
        unsigned whileAnyLine = 0;
        unsigned whileSelected = 0;
    };
    struct Rules {
        Rule browse, adding, editing;
        bool cancelInPlaceOfNew = false;  // only one of the two shows: New in browse, Cancel otherwise
    };
    struct Controls {
        QListWidget *list;
        QList<QWidget *> boxes;
        QPushButton *add;
        QPushButton *newEntry;
        QPushButton *edit;
        QPushButton *cancel;
        QPushButton *del;
        QPushButton *done;
        QWidget *check = nullptr;
    };

    ListEditorFrame(Controls controls, Rules rules) : m_c(std::move(controls)), m_rules(rules) {}

    // The lines anew, one for each non-empty text in entry order; none at all when the first is
    // empty and that means "no entries". No click runs.
    void Fill(const QStringList &texts, bool noneWhenFirstEmpty);
    // The entry shown on the selected line, or -1.
    int SelectedEntry() const;
    // The line that shows an entry, or -1.
    int LineOf(int entry) const { return int(m_entryOfLine.indexOf(entry)); }

    void UpdateControls(Mode mode) const;

private:
    Controls m_c;
    Rules m_rules;
    QList<int> m_entryOfLine;  // line i of the list shows this entry
};
