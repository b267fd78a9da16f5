#pragma once
#include "app/DialogFrame.h"
#include "app/MacroSet.h"
#include "automation/ListEditorFrame.h"

#include <QList>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "Triggers": lists, adds, changes and deletes the triggers of the current macro set.
class frmTrigger : public QWidget {
    Q_OBJECT
public:
    static frmTrigger &Instance();
    static frmTrigger *Existing();

    enum Mode : qint16 { Browse = 0, Edit = 1, New = 2 };

    // Shows the editor; its load handling runs once per opening.
    void Open() { m_frame.Open(); }

    // The action as stored: lines joined by CR LF, every "~" made "-" (a line starting with "~"
    // ends an action in the set's file).
    static QString StoredAction(const QString &typed);

    qint16 EditorMode = Browse;

    QListWidget *lstTrigger = nullptr;
    QLineEdit *txtTrigger = nullptr;
    QPlainTextEdit *txtAction = nullptr;
    // How the text is read and what the trigger does besides sending.
    QComboBox *cboKind = nullptr;
    QCheckBox *chkMatchCase = nullptr;
    QCheckBox *chkOnce = nullptr;
    QCheckBox *chkStopHere = nullptr;
    QCheckBox *chkGag = nullptr;
    QCheckBox *chkQuiet = nullptr;  // "Do not announce"
    QLineEdit *txtHighlight = nullptr;  // a colour name or #rrggbb; empty for none
    QLineEdit *txtHighlightBack = nullptr;  // the same for the background
    QCheckBox *chkHighlightLine = nullptr;
    QCheckBox *chkSubstitute = nullptr;
    QLineEdit *txtSubstitute = nullptr;
    QLineEdit *txtSound = nullptr;
    QLineEdit *txtGroup = nullptr;
    QCheckBox *chkGroupOn = nullptr;  // the group of the Group box is in force; switched at once
    // A sample line and what the trigger being edited would do with it.
    QLineEdit *txtTest = nullptr;
    QLabel *lblTest = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdEdit = nullptr;
    QPushButton *cmdNew = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdDone = nullptr;

    void lstTrigger_Click();
    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdNew_Click();
    void cmdCancel_Click();
    void cmdDelete_Click();
    void cmdDone_Click();

private:
    template <class W>
    friend W &WindowInstance();
    frmTrigger();
    void Form_Load();
    // After the main window came back: it gets the focus, on its input line.
    void focusMainWindow();
    void fillList();
    int selectedEntry() const;
    void selectLine(int row);
    void loadBoxes(int entry);
    // The controls that take input, from the mode and the selected line.
    void updateControls();
    // Back to browse: boxes disabled, "New Trigger" in place of "Cancel", the list usable.
    void enterBrowse();
    // The message refusing the boxes, or an empty text.
    QString checkBoxes() const;
    // The options as the boxes give them; `base` keeps what the editor does not show.
    TriggerOptions optionsFromBoxes(TriggerOptions base = {}) const;
    void showOptions(const TriggerOptions &o);
    void updateTest();
    void showGroupState();
    void chkGroupOn_Click();
    // After a refused pattern: the caret where PCRE2 points.
    void pointAtError();

    std::optional<ListEditorFrame> m_list;
    DialogFrame m_frame{this, {.load = [this] { Form_Load(); }, .closed = [this] { focusMainWindow(); }}};
};
