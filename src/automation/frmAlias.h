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
class QPushButton;

// "Alias": lists, adds, changes, disables and deletes the aliases of the current macro set.
class frmAlias : public QWidget {
    Q_OBJECT
public:
    static frmAlias &Instance();
    static frmAlias *Existing();

    enum Mode : qint16 { Browse = 0, New = 1, Edit = 2 };

    // Shows the editor; its load handling runs once per opening.
    void Open() { m_frame.Open(); }

    qint16 EditorMode = Browse;
    // From "New Alias" until the alias is added or the step cancelled; the selection then loads no boxes.
    static inline bool NewAliasPending = false;

    QListWidget *lstAlias = nullptr;
    QLineEdit *txtAlias = nullptr;
    QLineEdit *txtAction = nullptr;
    QCheckBox *chkDisable = nullptr;
    // How the alias is read, and a sample command with what it would become.
    QComboBox *cboKind = nullptr;
    QCheckBox *chkMatchCase = nullptr;
    QLineEdit *txtGroup = nullptr;
    QCheckBox *chkGroupOn = nullptr;  // the group named in txtGroup switched on or off at once
    QLineEdit *txtTest = nullptr;
    QLabel *lblTest = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdNew = nullptr;
    QPushButton *cmdEdit = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdDone = nullptr;

    void lstAlias_Click();
    void chkDisable_Click();
    void cmdAdd_Click();
    void cmdNew_Click();
    void cmdEdit_Click();
    void cmdCancel_Click();
    void cmdDelete_Click();
    void cmdDone_Click();
    void chkGroupOn_Click();

private:
    template <class W>
    friend W &WindowInstance();
    frmAlias();
    void Form_Load();
    void Form_Unload();
    void fillList();
    // The entry shown on the selected line, or -1.
    int selectedEntry() const;
    // Selects a line as a click on it does.
    void selectLine(int row);
    void setCheckFromEntry(int entry);
    // The controls that take input, from the mode and the selected line.
    void updateControls();
    void showOptions(const AliasOptions &o);
    AliasOptions optionsFromBoxes(AliasOptions base = {}) const;
    // The refusal of the boxes ("There is no alias", an invalid pattern), or an empty text; a refused
    // pattern gets the caret where PCRE2 points.
    QString checkBoxes();
    void updateTest();
    void showGroupState();

    std::optional<ListEditorFrame> m_list;
    bool m_muteCheck = false;
    DialogFrame m_frame{this, {.load = [this] { Form_Load(); }, .unload = [this] { Form_Unload(); }}};
};
