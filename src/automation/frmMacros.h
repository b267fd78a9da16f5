#pragma once
#include "app/DialogFrame.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;

// "Macros": chooses the current macro set, adds sets, and edits the key texts of the current set:
// Alt and Ctrl with the letters, and F1 to F12.
class frmMacros : public QWidget {
    Q_OBJECT
public:
    static frmMacros &Instance();
    static frmMacros *Existing();

    static constexpr int MaxMacroSets = 20;

    // Shows the editor and raises it; its load handling runs once per opening. The caller disables
    // the main window after it.
    void Open() { m_frame.Open(); }

    // The boxes from and into the current set, and the set selector from the set list.
    void ShowMacroBoxes();
    void StoreMacroBoxes();
    void FillMacroSetList();

    // Whether a new set may carry this name: its file is named after it, client.cfg lists it, and
    // no other set has it (in any letter case).
    static bool ValidSetName(const QString &name);
    // Why a name that is neither empty nor a single space is refused; empty when it is not.
    static QString SetNameRefusal(const QString &name);

    QComboBox *cboMacro = nullptr;
    QPushButton *cmdNMacro = nullptr;
    QPushButton *cmdDone = nullptr;
    QTabBar *tsbMacros = nullptr;
    std::array<QWidget *, 3> picBoxes{};
    std::array<QLineEdit *, 26> TxtAlt{};
    std::array<QLineEdit *, 26> txtCtrl{};
    std::array<QLineEdit *, 12> txtF{};

    void cboMacro_Click();
    void cmdNMacro_Click();
    void cmdDone_Click();
    void tsbMacros_Click();

private:
    template <class W>
    friend W &WindowInstance();
    frmMacros();
    void Form_Load();
    void showPage(int page);

    DialogFrame m_frame{this, {.protocol = DialogFrame::Protocol::OpenerDisables, .load = [this] { Form_Load(); }}};
};
