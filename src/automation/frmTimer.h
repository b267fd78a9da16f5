#pragma once
#include "app/DialogFrame.h"
#include "app/MacroSet.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

// "Timers": lists, adds, changes and deletes the timers of the current macro set, with the time left of
// each while connected. Choosing a timer in the list puts it in the boxes; "Save Timer" writes them back.
class frmTimer : public QWidget {
    Q_OBJECT
public:
    static frmTimer &Instance();
    static frmTimer *Existing();
    void Open() { m_frame.Open(); }

    QListWidget *lstTimer = nullptr;
    QComboBox *cboKind = nullptr;  // "Every" or "Once after"
    QSpinBox *txtSeconds = nullptr;
    QLineEdit *txtAction = nullptr;
    QLineEdit *txtGroup = nullptr;
    QCheckBox *chkEnabled = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdDone = nullptr;

    void cmdAdd_Click();
    void cmdSave_Click();
    void cmdDelete_Click();

private:
    template <class W>
    friend W &WindowInstance();
    frmTimer();
    void Form_Load();
    void Form_Unload();
    // The list's lines anew, with the time left of each running timer.
    void fillList();
    // The selected timer in the boxes.
    void loadBoxes();
    // The boxes as a timer; the message when they do not make one.
    QString checkBoxes() const;
    TimerEntry fromBoxes() const;

    QTimer *m_refresh = nullptr;
    DialogFrame m_frame{this, {.load = [this] { Form_Load(); }, .unload = [this] { Form_Unload(); }}};
};
