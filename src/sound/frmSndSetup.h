#pragma once
#include "app/DialogFrame.h"

#include <QWidget>

class QCheckBox;
class QPushButton;

// "Sound Configuration": the sound options of the current MUD.
class frmSndSetup : public QWidget {
    Q_OBJECT
public:
    static frmSndSetup &Instance();
    static frmSndSetup *Existing();

    // Shows the window; its load handling runs once per opening.
    void Open() { m_frame.Open(); }

    QCheckBox *chkMSP = nullptr;
    QCheckBox *chkWave = nullptr;
    QCheckBox *chkMidi = nullptr;
    QCheckBox *chkDownloads = nullptr;
    QPushButton *cmdCancel = nullptr;

    void chkMSP_Click();
    void chkWave_Click();
    void chkMidi_Click();
    void chkDownloads_Click();
    void cmdCancel_Click();

private:
    template <class W>
    friend W &WindowInstance();
    frmSndSetup();
    void Form_Load();
    void setOthers(bool checked, bool enabled);

    bool m_filling = false;
    DialogFrame m_frame{this, {.load = [this] { Form_Load(); }}};
};
