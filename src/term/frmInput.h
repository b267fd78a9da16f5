#pragma once
#include <QWidget>

class QComboBox;
class QKeyEvent;
class QMdiSubWindow;

// The command line along the bottom of the main window: an editable combo box whose list is the
// history of the last 25 sent lines.
class frmInput : public QWidget {
    Q_OBJECT
public:
    static frmInput &Instance();
    static frmInput *Existing();
    ~frmInput() override;

    static constexpr int HistoryLimit = 25;

    QMdiSubWindow *SubWindow() const { return m_sub; }
    // The window's height in pixels and its top in the main window's client area.
    int HeightPx() const;
    void SetTopPx(int top);

    // The resize handling, run by the main window's layout.
    void SetInputForm();

    QComboBox *cboInput = nullptr;
    QString Text() const;
    void SetText(const QString &text);
    // Puts the keyboard focus into the edit field.
    void FocusInput();
    // After output: the kept command selected whole while it was just sent, otherwise the caret at the end.
    void SelectAfterOutput();
    // The line hides what is typed while the server echoes (a password is asked for).
    void ShowEchoMode();

    // Key handlers of cboInput; true when the key is consumed.
    bool cboInput_KeyDown(int keyCode);
    bool cboInput_KeyPress();
    void cboInput_KeyUp(int keyCode);

signals:
    // Keys of the line meant for the game output: a page up or down, a copy of its selection.
    void PageOutput(bool up);
    void CopyOutput();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmInput();
    void sendLine();
    void sendPassword();
    // History recall, paging of the output and copying from it; true when the key is used up.
    bool browseOrPage(const QKeyEvent *k);

    QMdiSubWindow *m_sub = nullptr;
};
