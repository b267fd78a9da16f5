#pragma once
#include <QWidget>

class QCheckBox;
class QPushButton;

// "Sound Configuration": the sound options of the current MUD.
class frmSndSetup : public QWidget {
    Q_OBJECT
public:
    static frmSndSetup &Instance();
    static frmSndSetup *Existing();
    ~frmSndSetup() override;

    // Shows the window; its load handling runs once per opening.
    void Open();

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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    template <class W>
    friend W &WindowInstance();
    frmSndSetup();
    void Form_Load();
    void Form_Unload();
    void setOthers(bool checked, bool enabled);

    bool m_filling = false;
    bool m_open = false;
    bool m_placed = false;
};
