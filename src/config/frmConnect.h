#pragma once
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
    ~frmConnect() override;

    // Loads (fills the selector, disables the frame) and shows the dialog.
    void Open();
    // Shows the dialog again after the add dialog, without loading it anew.
    void ShowAgain();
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_placed = false;
    template <class W>
    friend W &WindowInstance();
    frmConnect();
    void Form_Load();
    void Form_Unload();
    bool m_loaded = false;
};
