#pragma once
#include "app/DialogFrame.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// "Muds": the MUD selector and its management while the toolbar is hidden.
class frmConnect : public QWidget {
    Q_OBJECT
public:
    static frmConnect &Instance();
    static frmConnect *Existing();

    // Loads (fills the selector, disables the frame) and shows the dialog.
    void Open() { m_frame.Open(); }
    // Shows the dialog again after the add dialog, without loading it anew.
    void ShowAgain() { m_frame.Open(); }
    // Selects an item and runs the click handling.
    void SelectMud(int index);

    QComboBox *cboMud = nullptr;
    QLabel *lbllName = nullptr;
    QLabel *lblLport = nullptr;
    QLabel *lblAddress = nullptr;
    QLabel *lblPort = nullptr;
    QPushButton *cmdNew = nullptr;
    QPushButton *cmdDel = nullptr;
    QPushButton *cmdDone = nullptr;

    void cboMud_Click();
    void cmdNew_Click();
    void cmdDel_Click();
    void cmdDone_Click();

private:
    template <class W>
    friend W &WindowInstance();
    frmConnect();
    void Form_Load();
    void updateControls();

    DialogFrame m_frame{this, {.load = [this] { Form_Load(); }}};
};
