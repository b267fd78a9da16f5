#pragma once
#include "app/DialogFrame.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class QSpinBox;

// "Scroll-back Length": how much the game window keeps, in lines or characters. Stored as the
// setting "Settings" / "OutputLimit"; the output window trims by it from the next text on.
class frmScrollBack : public QWidget {
    Q_OBJECT
public:
    static frmScrollBack &Instance();
    static frmScrollBack *Existing();
    void Open();

    static constexpr int kMaximum = 10'000'000;

    QSpinBox *txtLength = nullptr;
    QComboBox *cboUnit = nullptr;  // "characters" or "lines"
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    template <class W>
    friend W &WindowInstance();
    frmScrollBack();
    void Form_Load();
    DialogFrame m_frame{this, {.load = [this] { Form_Load(); }}};
};
