#pragma once
#include "app/DialogFrame.h"
#include "app/ColourTable.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The colour and font pickers. The toolkit's own dialogs; tests answer in their place.
class CommonDialog {
public:
    // Font picker settings, read by ShowFont and set to the choice when it returns.
    int Flags = 0;
    QString FontName;
    double FontSize = 0;

    // The colour picker opens at the last colour chosen with it, black at first.
    QColor Color = Qt::black;
    // The colour chosen, or nothing after a cancel.
    std::optional<QColor> ShowColor(QWidget *parent);
    // After a cancel FontName and FontSize keep what they were.
    void ShowFont(QWidget *parent);

    struct Answers {
        std::function<std::optional<QColor>()> colour;
        std::function<std::optional<QFont>(const QFont &initial)> font;
    };
    // Empty answers show the real dialogs again.
    static void SetAnswers(Answers answers);
};

// "Fonts Setup": the output colours, the output font and the command separator, each applied as it
// is changed.
class frmSetup : public QWidget {
    Q_OBJECT
public:
    static frmSetup &Instance();
    static frmSetup *Existing();

    // Shows the dialog; its load handling runs once per opening.
    void Open() { m_frame.Open(); }

    struct Swatch {
        QLabel *pic = nullptr;
        QLabel *caption = nullptr;
        ColourName entry = Grey;
    };
    // The fifteen swatches, left column first.
    std::array<Swatch, 15> Swatches{};
    QLabel *Picture(ColourName entry) const;
    // The colour a swatch is painted with.
    static QColor Painted(const QLabel *pic);

    CommonDialog cdlOutput;
    QGroupBox *frmColour = nullptr;
    QLabel *lblFontName = nullptr;
    QLabel *lblFontSize = nullptr;
    QPushButton *cmdFont = nullptr;
    QPushButton *cmdDefault = nullptr;
    QLabel *lblEscChar = nullptr;
    QLineEdit *txtEscChar = nullptr;
    // The prefix of the typed group command ("<prefix>group <name> on|off"); empty for none.
    QLabel *lblGroupPrefix = nullptr;
    QLineEdit *txtGroupPrefix = nullptr;
    QPushButton *cmdClose = nullptr;
    QPushButton *cmdCancel = nullptr;

    void Swatch_Click(int index);
    void cmdFont_Click();
    void cmdDefault_Click();
    void cmdClose_Click();
    void cmdCancel_Click();
    void txtEscChar_Change();
    void txtGroupPrefix_Change();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <class W>
    friend W &WindowInstance();
    frmSetup();
    void Form_Load();
    void paintSwatch(int index);
    void showFont(const QString &name, const QString &size);
    DialogFrame m_frame{this, {.load = [this] { Form_Load(); }}};
};
