/*
 * Shows a window in which the output colours, the output font and two command texts are changed,
 * and puts each change into effect from its own handler. The static swatch table drives the
 * constructor, which builds the controls, and its order gives the index that painting, clicking
 * and the event filter share. Form_Load then fills the controls from the shared application state
 * and the saved settings. Colour and font picks go through CommonDialog, which runs either the
 * toolkit's dialog or a function set in its place.
 */
#include "config/frmSetup.h"

#include "app/ApplicationState.h"
#include "app/Twips.h"
#include "config/Convert.h"
#include "config/MRegistry.h"
#include "config/OutputFont.h"
#include "term/frmOutput.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// The application name under which this window reads and saves its settings; a different text
// would miss the values already stored.
const QString kApp = QStringLiteral("TWClient");

// One set of answers serves every CommonDialog object, since SetAnswers is static. It is created
// on first use, so it does not depend on the order in which static objects start.
CommonDialog::Answers &answers()
{
    static CommonDialog::Answers a;
    return a;
}

// The place of one swatch, in twips measured inside the colour frame. The name becomes the label's
// object name, and the caption is both the visible text and the accessible name.
struct SwatchPlace {
    const char *name;
    const char *caption;
    ColourName entry;
    bool right;
    int top;
};

// Row i here describes Swatches[i], so the order and the count of 15 must match that array. The
// rows are 480 twips apart; the left column has eight, from 360 to 3720, and the right has seven,
// starting one row lower at 840.
constexpr SwatchPlace kSwatches[15] = {
    {"picGrey", "Grey", Grey, false, 360},
    {"picLGrey", "Light Grey", LGrey, false, 840},
    {"picLRed", "Dark Red", LRed, false, 1320},
    {"picBRed", "Bright Red", BRed, false, 1800},
    {"picLGreen", "Dark Green", LGreen, false, 2280},
    {"picBGreen", "Bright Green", BGreen, false, 2760},
    {"PicYellow", "Yellow", Yellow, false, 3240},
    {"picOrange", "Orange", Orange, false, 3720},
    {"picLBlue", "Dark Blue", LBlue, true, 840},
    {"picBBlue", "Bright Blue", BBlue, true, 1320},
    {"picLPurple", "Dark Purple", LPurple, true, 1800},
    {"picBPurple", "Bright Purple", BPurple, true, 2280},
    {"picLCyan", "Dark Cyan", LCyan, true, 2760},
    {"picBCyan", "Bright Cyan", BCyan, true, 3240},
    {"picTWdef", "Default", Default, true, 3720},
};

constexpr double kSwatchSize = 375;
constexpr double kRight = 3840;  // the font and separator controls
constexpr double kRightWidth = 2295;

// Format 'g' drops trailing zeros, so 10 becomes "10" and 10.5 becomes "10.5".
QString sizeText(double points)
{
    return QString::number(points, 'g', 7);
}

// What the font picker opens with: the name and size as they are now.
QFont pickerFont(const QString &name, double size)
{
    QFont f(OutputFont::Family(name));
    // Qt accepts only sizes above zero. For a size of 0, which cmdFont_Click passes when the
    // stored text is no number, the font keeps its default size.
    if (size > 0)
        f.setPointSizeF(size);
    return f;
}

}

std::optional<QColor> CommonDialog::ShowColor(QWidget *parent)
{
    // The lambda runs at once, and only when no answer function is set. The toolkit reports a
    // cancel as an invalid colour, which is turned into an empty result here.
    const std::optional<QColor> c = answers().colour ? answers().colour() : [&]() -> std::optional<QColor> {
        const QColor picked = QColorDialog::getColor(Color, parent);
        return picked.isValid() ? std::optional<QColor>(picked) : std::nullopt;
    }();
    // Only a real choice is remembered, so a cancel does not change where the next picker opens.
    if (c)
        Color = *c;
    return c;
}

void CommonDialog::ShowFont(QWidget *parent)
{
    // The initial font is built before the branch, so an answer function receives the same one as
    // the real dialog.
    const QFont initial = pickerFont(FontName, FontSize);
    std::optional<QFont> chosen;
    if (answers().font) {
        chosen = answers().font(initial);
    } else {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, initial, parent);
        if (ok)
            chosen = f;
    }
    if (!chosen)
        return;
    FontName = chosen->family();
    // A font sized in pixels reports -1 points; the earlier size is then kept although the family
    // changes.
    if (chosen->pointSizeF() > 0)
        FontSize = chosen->pointSizeF();
}

// Replaces both answers at once: a member left empty in the argument brings that real dialog back,
// even if the other one is set.
void CommonDialog::SetAnswers(Answers a)
{
    answers() = std::move(a);
}

frmSetup &frmSetup::Instance()
{
    return WindowInstance<frmSetup>();
}

frmSetup *frmSetup::Existing()
{
    return WindowSlot<frmSetup>();
}

frmSetup::frmSetup() : QWidget(DialogFrame::Owner(), Qt::Dialog)
{
    // Closing destroys the window and its controls, so a pointer to it must not be kept past
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Fonts Setup"));
    setFixedSize(Twips::ToPixels(6330), Twips::ToPixels(5265));

    frmColour = new QGroupBox(QStringLiteral("Colours"), this);
    frmColour->setObjectName(QStringLiteral("frmColour"));
    Twips::Place(frmColour, 120, 240, 3495, 4305);
    for (int i = 0; i < 15; ++i) {
        const SwatchPlace &p = kSwatches[i];
        Swatch &s = Swatches[i];
        s.entry = p.entry;
        s.pic = new QLabel(frmColour);
        s.pic->setObjectName(QLatin1String(p.name));
        s.pic->setAccessibleName(QLatin1String(p.caption));
        s.pic->setAccessibleDescription(QStringLiteral("Colour swatch: Space picks its colour"));
        s.pic->setFrameShape(QFrame::Box);
        // A plain label does not fill its background; without this the Window colour set by
        // paintSwatch would not show.
        s.pic->setAutoFillBackground(true);
        s.pic->setCursor(Qt::PointingHandCursor);
        // Reached with Tab and picked with Space, as a button is; the focus shows as a thicker frame.
        s.pic->setFocusPolicy(Qt::StrongFocus);
        // A QLabel has no clicked signal, so mouse, key and focus events reach the window through
        // eventFilter.
        s.pic->installEventFilter(this);
        Twips::Place(s.pic, p.right ? 1950 : 120, p.top, kSwatchSize, kSwatchSize);
        // Only created here; its font and place are set below, once a size that fits all fifteen
        // captions is known.
        s.caption = new QLabel(QLatin1String(p.caption), frmColour);
    }
    // The captions stand where the frame leaves them; a wide system font is made smaller to fit.
    QFont captionFont = frmColour->font();
    // The left captions have 1950 - 600 = 1350 twips before the right column begins, the right
    // ones 3495 - 2400 = 1095 up to the frame's edge. Four pixels are held back, and one caption
    // that is too wide refuses the font for all.
    auto fits = [](const QFont &f) {
        for (const SwatchPlace &p : kSwatches) {
            const int room = Twips::ToPixels(p.right ? 3495 - 2400 : 1950 - 600) - 4;
            if (QFontMetrics(f).horizontalAdvance(QLatin1String(p.caption)) > room)
                return false;
        }
        return true;
    };
    // Goes down in half points, for example 9, 8.5, 8, until every caption fits or the size is no
    // longer above 6. A font sized in pixels reports -1 and is left alone.
    while (captionFont.pointSizeF() > 6 && !fits(captionFont))
        captionFont.setPointSizeF(captionFont.pointSizeF() - 0.5);
    for (int i = 0; i < 15; ++i) {
        Swatches[size_t(i)].caption->setFont(captionFont);
        Twips::Place(Swatches[size_t(i)].caption, kSwatches[i].right ? 2400 : 600, kSwatches[i].top + 120);
    }

    auto *fontNameCaption = new QLabel(QStringLiteral("Font Name"), this);
    Twips::Place(fontNameCaption, kRight, 240);
    lblFontName = new QLabel(this);
    lblFontName->setObjectName(QStringLiteral("lblFontName"));
    lblFontName->setTextFormat(Qt::PlainText);  // a name read from the settings file
    lblFontName->setFrameShape(QFrame::StyledPanel);
    Twips::Place(lblFontName, kRight, 480, kRightWidth, 375);
    auto *fontSizeCaption = new QLabel(QStringLiteral("Font Size"), this);
    Twips::Place(fontSizeCaption, kRight, 960);
    lblFontSize = new QLabel(this);
    lblFontSize->setObjectName(QStringLiteral("lblFontSize"));
    lblFontSize->setFrameShape(QFrame::StyledPanel);
    Twips::Place(lblFontSize, kRight, 1200, kRightWidth, 375);

    cmdFont = new QPushButton(QStringLiteral("Change Font"), this);
    Twips::Place(cmdFont, kRight, 1740, kRightWidth, 375);
    cmdDefault = new QPushButton(QStringLiteral("Default Settings"), this);
    Twips::Place(cmdDefault, kRight, 2220, kRightWidth, 375);

    lblEscChar = new QLabel(QStringLiteral("Return Character"), this);
    Twips::Place(lblEscChar, kRight, 2820);
    txtEscChar = new QLineEdit(this);
    txtEscChar->setObjectName(QStringLiteral("txtEscChar"));
    lblEscChar->setBuddy(txtEscChar);
    txtEscChar->setAccessibleName(lblEscChar->text());
    Twips::Place(txtEscChar, kRight, 3060, 1095, 375);
    // Empty by default: no typed line is then taken as a group command.
    lblGroupPrefix = new QLabel(QStringLiteral("Group Command Prefix"), this);
    Twips::Place(lblGroupPrefix, kRight, 3480);
    txtGroupPrefix = new QLineEdit(this);
    txtGroupPrefix->setObjectName(QStringLiteral("txtGroupPrefix"));
    lblGroupPrefix->setBuddy(txtGroupPrefix);
    txtGroupPrefix->setAccessibleName(lblGroupPrefix->text());
    Twips::Place(txtGroupPrefix, kRight, 3720, 1095, 375);

    cmdClose = new QPushButton(QStringLiteral("Done"), this);
    Twips::Place(cmdClose, kRight, 4170, 1095, 375);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Lines up with the right edge of the wider controls: 3840 + 2295 - 1095 = 5040, and 5040 +
    // 1095 = 6135.
    Twips::Place(cmdCancel, kRight + kRightWidth - 1095, 4170, 1095, 375);
    cmdClose->setDefault(true);

    // Tab reads the swatches row by row, as they stand, then the controls on the right.
    std::array<int, 15> byRow;
    // Sorts indexes and leaves the table alone, because the table's order also numbers Swatches.
    std::iota(byRow.begin(), byRow.end(), 0);
    std::stable_sort(byRow.begin(), byRow.end(), [](int a, int b) {
        // Compares the row first, then the column, with false before true. The order begins with
        // Grey, Light Grey, Dark Blue, Dark Red, Bright Blue.
        return std::pair(kSwatches[a].top, kSwatches[a].right) < std::pair(kSwatches[b].top, kSwatches[b].right);
    });
    QWidget *previous = nullptr;
    for (int i : byRow) {
        if (previous)
            QWidget::setTabOrder(previous, Swatches[size_t(i)].pic);
        previous = Swatches[size_t(i)].pic;
    }
    QWidget::setTabOrder(previous, cmdFont);

    connect(cmdFont, &QPushButton::clicked, this, &frmSetup::cmdFont_Click);
    connect(cmdDefault, &QPushButton::clicked, this, &frmSetup::cmdDefault_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmSetup::cmdClose_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetup::cmdCancel_Click);
    // textChanged also fires for setText, so the handler runs when Form_Load or cmdDefault_Click
    // changes the text.
    connect(txtEscChar, &QLineEdit::textChanged, this, &frmSetup::txtEscChar_Change);
    // textEdited fires only for the user's own edits, so filling the box in Form_Load does not
    // save the prefix again.
    connect(txtGroupPrefix, &QLineEdit::textEdited, this, &frmSetup::txtGroupPrefix_Change);
}

// Runs from the frame's load hook, after the constructor has made every control it fills.
void frmSetup::Form_Load()
{
    for (int i = 0; i < 15; ++i)
        paintSwatch(i);
    const ApplicationState &s = App();
    showFont(s.OutputFontName, s.OutputFontSize);
    txtEscChar->setText(s.EscChar);
    QFont bold = txtEscChar->font();
    bold.setBold(true);
    txtEscChar->setFont(bold);
    txtGroupPrefix->setText(
        MRegistry::GetSetting(kApp, QStringLiteral("Settings"), QStringLiteral("GroupCommandPrefix"), QString()));
}

// Gives null when no swatch stands for the entry, so the caller must check.
QLabel *frmSetup::Picture(ColourName entry) const
{
    for (const Swatch &s : Swatches) {
        if (s.entry == entry)
            return s.pic;
    }
    return nullptr;
}

// Reads back the palette role that paintSwatch writes; the two must use the same role.
QColor frmSetup::Painted(const QLabel *pic)
{
    return pic->palette().color(QPalette::Window);
}

// Takes the colour from the shared table, so the table has to be changed before this is called.
void frmSetup::paintSwatch(int index)
{
    QLabel *pic = Swatches[size_t(index)].pic;
    QPalette p = pic->palette();
    p.setColor(QPalette::Window, Colours::ToQColor(App().ColourTable[Swatches[size_t(index)].entry]));
    pic->setPalette(p);
}

void frmSetup::showFont(const QString &name, const QString &size)
{
    lblFontSize->setText(size);
    lblFontName->setText(name);
}

bool frmSetup::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Focus events only change the frame's width and still go on to the base class.
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        if (auto *pic = qobject_cast<QLabel *>(watched))
            pic->setLineWidth(type == QEvent::FocusIn ? 3 : 1);
    }
    // Space picks, as it presses a button; Enter stays the window's default button.
    const bool key = type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space &&
                     static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier;
    if (key || (type == QEvent::MouseButtonRelease &&
                static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)) {
        // The watched object is matched to its swatch by pointer. Returning true ends the event
        // here, so the label does not handle it as well.
        for (int i = 0; i < 15; ++i) {
            if (watched == Swatches[size_t(i)].pic) {
                Swatch_Click(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A cancelled pick leaves the colour as it was.
void frmSetup::Swatch_Click(int index)
{
    cdlOutput.Color = Painted(Swatches[size_t(index)].pic);  // the picker opens at the swatch's colour
    const std::optional<QColor> c = cdlOutput.ShowColor(this);
    if (!c)
        return;
    // The table entry is set first because paintSwatch reads its colour from there.
    App().ColourTable[Swatches[size_t(index)].entry] = RGB(c->red(), c->green(), c->blue());
    paintSwatch(index);
}

void frmSetup::cmdFont_Click()
{
    ApplicationState &s = App();
    cdlOutput.Flags = 1;
    // The size is kept as text; text that is no number becomes 0, and the picker then opens at the
    // default size.
    const auto size = Convert::ToNumber(s.OutputFontSize);
    cdlOutput.FontSize = size ? *size : 0;
    cdlOutput.FontName = s.OutputFontName;
    cdlOutput.ShowFont(this);

    s.OutputFontSize = sizeText(cdlOutput.FontSize);
    s.OutputFontName = cdlOutput.FontName;
    // The size is saved under "Font" and the family under "Name"; cmdDefault_Click uses the same
    // two keys.
    MRegistry::SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("Font"), s.OutputFontSize);
    MRegistry::SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("Name"), s.OutputFontName);
    showFont(s.OutputFontName, s.OutputFontSize);
    // The name in its own family, at the dialog's size so that the box shows all of it.
    lblFontName->setFont(pickerFont(s.OutputFontName, font().pointSizeF()));
}

void frmSetup::cmdDefault_Click()
{
    ApplicationState &s = App();
    for (int i = 0; i < 15; ++i)
        paintSwatch(i);
    if (frmOutput *out = frmOutput::Existing()) {
        const QFont f = out->rtfOutPut->font();
        showFont(f.family(), sizeText(f.pointSizeF()));
    } else {
        showFont(s.OutputFontName, s.OutputFontSize);
    }
    // Changing the text runs txtEscChar_Change, which stores and saves the separator, so that is
    // not repeated here.
    txtEscChar->setText(QStringLiteral(";"));
    s.OutputFontName = QStringLiteral("Courier");
    s.OutputFontSize = QStringLiteral("10");
    MRegistry::SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("Name"), s.OutputFontName);
    MRegistry::SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("Font"), s.OutputFontSize);
}

void frmSetup::txtEscChar_Change()
{
    const QString t = txtEscChar->text();
    // An emptied box keeps the last separator in use and in the settings, for instance while the
    // user deletes it to type another.
    if (t.isEmpty())
        return;
    App().EscChar = t;
    MRegistry::SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("EscChar"), t);
}

// An empty prefix is saved too, unlike an empty separator, because empty is a valid value that
// means none.
void frmSetup::txtGroupPrefix_Change()
{
    MRegistry::SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("GroupCommandPrefix"), txtGroupPrefix->text());
}

// There is nothing to collect from the controls here, as their handlers have already run.
void frmSetup::cmdClose_Click()
{
    close();
}

void frmSetup::cmdCancel_Click()
{
    close();
}
