#pragma once
#include "app/DialogFrame.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The about window: the logo, the product name, the version and a short notice.
class frmAbout : public QWidget {
    Q_OBJECT
public:
    static frmAbout &Instance();
    static frmAbout *Existing();
    // Shows the window; its load handling runs once per opening.
    void Open();

    // "Version " and the three numbers with dots between them.
    static QString VersionLine(int major, int minor, int revision);
    static QString ProductName();
    static QString Comments();

    QLabel *picLogo = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblVer = nullptr;
    QLabel *lblNotice = nullptr;
    QLabel *lblFiles = nullptr;  // where the player's files are kept
    QPushButton *cmdOk = nullptr;

    void cmdOk_Click();

private:
    template <class W>
    friend W &WindowInstance();
    frmAbout();
    void Form_Load();
    DialogFrame m_frame{this, {.load = [this] { Form_Load(); }}};
};
