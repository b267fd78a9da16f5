#pragma once
#include "app/DialogFrame.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

// "Timers": lists, adds and deletes the timers of the current macro set, with the time left of each
// while connected.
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
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdDone = nullptr;

    void cmdAdd_Click();
    void cmdDelete_Click();

private:
    template <class W>
    friend W &WindowInstance();
    frmTimer();
    void Form_Load();
    void Form_Unload();
    // The list's lines anew, with the time left of each running timer.
    void fillList();

    QTimer *m_refresh = nullptr;
    DialogFrame m_frame{this, {.load = [this] { Form_Load(); }, .unload = [this] { Form_Unload(); }}};
};
