#pragma once
#include "app/DialogFrame.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Add Mud": name, address and port of a new MUD, and whether it is a modern server.
class frmAddMud : public QWidget {
    Q_OBJECT
public:
    static frmAddMud &Instance();
    static frmAddMud *Existing();

    // Shows the dialog (its load handling runs once per opening). Whoever opens it may take the turn
    // back when it closes while the toolbar is hidden (the "Muds" dialog shows itself again).
    void Open(std::function<void()> turnBack = {});

    // The message that refuses the typed values, or an empty text when they may be added.
    static QString CheckNewMud(const QString &name, const QString &address, const QString &port);

    QLineEdit *txtName = nullptr;
    QLineEdit *txtAddress = nullptr;
    QLineEdit *txtPort = nullptr;
    QCheckBox *chkModern = nullptr;  // off for every new MUD
    QCheckBox *chkSecure = nullptr;  // TLS; off for every new MUD
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdCancel = nullptr;

    void cmdAdd_Click();
    void cmdCancel_Click();

private:
    template <class W>
    friend W &WindowInstance();
    frmAddMud();
    void Form_Load();
    // With the toolbar hidden the opener takes the turn back, and the main window stays off.
    bool passTurnBack();
    std::function<void()> m_turnBack;

    DialogFrame m_frame{this, {.load = [this] { Form_Load(); }, .handOn = [this] { return passTurnBack(); }}};
};
