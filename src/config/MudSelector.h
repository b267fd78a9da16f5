#pragma once

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// The MUD selector with its two buttons and the address and port shown beside it, as both the
// toolbar strip and the "Muds" dialog carry them. Both selectors show the one MudListModel.
struct MudSelector {
    QComboBox *cboMud;
    QPushButton *cmdNew;
    QPushButton *cmdDel;
    QLabel *lbllName;
    QLabel *lblLport;
    QLabel *lblAddress;
    QLabel *lblPort;

    // The controls, built in parent at their places.
    static MudSelector Build(QWidget *parent);

    // A click on the selector: the entry's address and port beside it, and it becomes the current MUD.
    void Click() const;
    // Shows the current MUD of the model: the selector's item (without a click of its own) and
    // the address and port beside it.
    void Show(int index) const;

    // The index of the selector's item matching its text, or -1 when the typed text names no item.
    static int SelectedIndex(const QComboBox *selector);
};
