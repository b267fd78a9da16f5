/*
 * Edits the key texts of the current macro set through three pages of one-line boxes, one page per
 * tab, and lets the user switch sets or add one. Loading fills the set selector and the boxes from
 * the application state; storing copies the boxes back into whichever set is current at that
 * moment. A change of set must therefore store first, then move the index, then show the boxes
 * again and restart the timers. Where code moves the tab or the selector after construction,
 * signals are blocked, so the handlers answer to the user alone.
 */
#include "automation/frmMacros.h"

#include "app/ApplicationState.h"
#include "app/DialogProtocol.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "app/Twips.h"
#include "automation/Timers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <limits>

namespace {

// AltKey and CTRLkey are indexed from here: letter j, 0 to 25, sits at 65 to 90.
constexpr int kLetterA = 65;
// NormKey is indexed from here, so F1 to F12 sit at 112 to 123.
constexpr int kF1 = 112;
constexpr double kPageLeft = 480, kPageTop = 720, kPageWidth = 8175, kPageHeight = 3495;

void place(QWidget *w, double left, double top, double width, double height)
{
    w->setGeometry(Twips::ToPixels(left), Twips::ToPixels(top), Twips::ToPixels(width), Twips::ToPixels(height));
}

// One page of boxes in three columns, each box with its label at its left.
template <std::size_t N>
QWidget *buildPage(QWidget *parent, std::array<QLineEdit *, N> &boxes, const QStringList &labels)
{
    auto *page = new QWidget(parent);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    // The boxes run down the columns, not across: 26 boxes give (26 + 2) / 3 = 9 rows, so box 9
    // (J) starts the second column and box 25 (Z) ends at row 7 of the third, counted from 0. 12
    // boxes give 4 rows.
    const int rows = int((N + 2) / 3);
    for (std::size_t j = 0; j < N; ++j) {
        const int row = int(j) % rows;
        const int col = int(j) / rows;
        auto *label = new QLabel(labels[int(j)], page);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        boxes[j] = new QLineEdit(page);
        label->setBuddy(boxes[j]);
        grid->addWidget(label, row, col * 2);
        grid->addWidget(boxes[j], row, col * 2 + 1);
    }
    for (int col = 0; col < 3; ++col)
        grid->setColumnStretch(col * 2 + 1, 1);
    // The empty row below the last one takes the spare height, so the boxes stay together at the
    // top.
    grid->setRowStretch(rows, 1);
    place(page, kPageLeft, kPageTop, kPageWidth, kPageHeight);
    return page;
}
}

frmMacros &frmMacros::Instance()
{
    return WindowInstance<frmMacros>();
}

frmMacros *frmMacros::Existing()
{
    return WindowSlot<frmMacros>();
}

frmMacros::frmMacros() : QWidget(DialogFrame::Owner(), Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Macros"));
    setFixedSize(Twips::ToPixels(9285), Twips::ToPixels(5535));

    QStringList letters;
    for (int j = 0; j < 26; ++j)
        letters << QString(QChar(kLetterA + j));
    QStringList fKeys;
    for (int j = 0; j < 12; ++j)
        fKeys << QStringLiteral("F%1").arg(j + 1);

    tsbMacros = new QTabBar(this);
    tsbMacros->setAccessibleName(QStringLiteral("Macro keys"));
    tsbMacros->addTab(QStringLiteral("Alt Keys"));
    tsbMacros->addTab(QStringLiteral("Ctrl Keys"));
    tsbMacros->addTab(QStringLiteral("F Keys"));
    tsbMacros->setDrawBase(true);
    place(tsbMacros, kPageLeft, 300, kPageWidth, 400);
    picBoxes[0] = buildPage(this, TxtAlt, letters);
    picBoxes[1] = buildPage(this, txtCtrl, letters);
    picBoxes[2] = buildPage(this, txtF, fKeys);
    // A pasted list of commands stays a list: its line breaks become the escape character.
    const auto separator = [] { return App().EscChar.isEmpty() ? QStringLiteral(" ") : App().EscChar; };
    for (QLineEdit *box : TxtAlt)
        OneLineBox::Keep(box, separator);
    for (QLineEdit *box : txtCtrl)
        OneLineBox::Keep(box, separator);
    for (QLineEdit *box : txtF)
        OneLineBox::Keep(box, separator);

    cboMacro = new QComboBox(this);
    place(cboMacro, kPageLeft, 4500, 3255, 375);
    cboMacro->setAccessibleName(QStringLiteral("Macro set"));
    cmdNMacro = new QPushButton(QStringLiteral("New Macro Set"), this);
    place(cmdNMacro, 3960, 4500, 1815, 375);
    cmdDone = new QPushButton(QStringLiteral("Done"), this);
    cmdDone->setDefault(true);  // Return from any box stores the boxes and closes, as Done does
    place(cmdDone, 7200, 4500, 1455, 375);

    // Connected after the pages are built: adding the first tab already emits currentChanged, and
    // showPage would then place pages that are still null.
    connect(tsbMacros, &QTabBar::currentChanged, this, [this](int) { tsbMacros_Click(); });
    connect(cboMacro, &QComboBox::currentIndexChanged, this, [this](int) { cboMacro_Click(); });
    connect(cmdNMacro, &QPushButton::clicked, this, &frmMacros::cmdNMacro_Click);
    connect(cmdDone, &QPushButton::clicked, this, &frmMacros::cmdDone_Click);
}

bool frmMacros::ValidSetName(const QString &name)
{
    // SetNameRefusal lets a single space through and leaves the empty name to its callers, so both
    // are refused here.
    return name != QStringLiteral(" ") && !name.isEmpty() && SetNameRefusal(name).isEmpty();
}

QString frmMacros::SetNameRefusal(const QString &name)
{
    // Both would name a directory instead of a file.
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("A macro set may not be named \".\" or \"..\".");
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':'))
        return QStringLiteral("A macro set name may not hold \"/\", \"\\\" or \":\": it is the name of the set's file.");
    if (OneLineBox::HasControl(name))
        return QStringLiteral("A macro set name may not hold a line break or another control character.");
    // client.cfg lists the names one a line: "=" would cut the name, "[" would end the list.
    if (name.contains(u'='))
        return QStringLiteral("A macro set name may not hold \"=\".");
    if (name.startsWith(u'['))
        return QStringLiteral("A macro set name may not start with \"[\".");
    // Two sets of one name would share one file, and one of them would be lost at the next start.
    for (const MacroSet &set : App().MacroSets) {
        if (set.Name.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("There is already a macro set named \"%1\"; names must differ in more than "
                                  "letter case.")
                .arg(set.Name);
    }
    return QString();
}

void frmMacros::Form_Load()
{
    FillMacroSetList();
    ShowMacroBoxes();
    {
        // Blocked and followed by a direct call, because the tab bar emits nothing when tab 0 is
        // already current, and page 0 must be placed either way.
        const QSignalBlocker block(tsbMacros);
        tsbMacros->setCurrentIndex(0);
    }
    showPage(0);
}

void frmMacros::FillMacroSetList()
{
    const ApplicationState &s = App();
    // Without the block the first addItem would select index 0 and run cboMacro_Click. With set 2
    // current, that would store the boxes, not yet loaded from it, into set 2 and then make set 0
    // current.
    const QSignalBlocker block(cboMacro);
    cboMacro->clear();
    for (const MacroSet &set : s.MacroSets)
        cboMacro->addItem(set.Name);
    cboMacro->setCurrentIndex(s.CurrentMacroSet);
}

void frmMacros::ShowMacroBoxes()
{
    const MacroSet &set = App().CurrentSet();
    for (int j = 0; j < 26; ++j) {
        TxtAlt[j]->setText(set.AltKey[kLetterA + j]);
        txtCtrl[j]->setText(set.CTRLkey[kLetterA + j]);
    }
    for (int j = 0; j < 12; ++j)
        txtF[j]->setText(set.NormKey[kF1 + j]);
}

void frmMacros::StoreMacroBoxes()
{
    MacroSet &set = App().CurrentSet();
    for (int j = 0; j < 26; ++j) {
        set.AltKey[kLetterA + j] = TxtAlt[j]->text();
        set.CTRLkey[kLetterA + j] = txtCtrl[j]->text();
    }
    for (int j = 0; j < 12; ++j)
        set.NormKey[kF1 + j] = txtF[j]->text();
}

void frmMacros::showPage(int page)
{
    for (int i = 0; i < int(picBoxes.size()); ++i) {
        QWidget *p = picBoxes[i];
        if (i == page) {
            place(p, kPageLeft, kPageTop, kPageWidth, kPageHeight);
            p->setEnabled(true);
            p->show();
        } else {
            // A page not shown is moved out of sight rather than hidden: its right edge lands at
            // -10000 + 8175 = -1825 twips, left of the window. Disabling it keeps Tab and the
            // keyboard out of its boxes.
            place(p, -10000, kPageTop, kPageWidth, kPageHeight);
            p->setEnabled(false);
        }
    }
}

void frmMacros::tsbMacros_Click()
{
    showPage(tsbMacros->currentIndex());
}

void frmMacros::cboMacro_Click()
{
    ApplicationState &s = App();
    const int i = cboMacro->currentIndex();
    if (i < 0 || i >= s.MacroSets.size() || i == s.CurrentMacroSet)
        return;
    // The current set's index is 16-bit; a set listed past it is kept and saved, not chosen.
    if (i > std::numeric_limits<qint16>::max()) {
        const QSignalBlocker block(cboMacro);
        cboMacro->setCurrentIndex(s.CurrentMacroSet);
        return;
    }
    // What was typed for the set being left is kept in it.
    StoreMacroBoxes();
    // From here CurrentSet() is the newly chosen set, so a store after this line would write the
    // old set's texts into it.
    s.CurrentMacroSet = qint16(i);
    ShowMacroBoxes();
    Macros::RestartTimers();  // the set left behind stops its timers; this one's run while connected
}

void frmMacros::cmdNMacro_Click()
{
    ApplicationState &s = App();
    if (s.MacroSets.size() >= MaxMacroSets) {
        Globals::ShowMessage(QStringLiteral("There is a maximum of 20 macrosets"));
        return;
    }
    const QString name = OneLineBox::Flatten(Globals::InputBox(QStringLiteral("Macro set name?")), QStringLiteral(" "));
    if (name.isEmpty() || name == QStringLiteral(" "))
        return;  // cancelled, or nothing typed
    if (const QString refusal = SetNameRefusal(name); !refusal.isEmpty()) {
        Globals::ShowMessage(refusal);
        return;
    }
    // Stored before the new set becomes current, or the old set's texts would land in the new one.
    StoreMacroBoxes();
    MacroSet set;
    set.Name = name;
    s.MacroSets.append(set);
    // At most 20 sets exist at this point, so the index is 19 or less and fits 16 bits.
    s.CurrentMacroSet = qint16(s.MacroSets.size() - 1);
    {
        const QSignalBlocker block(cboMacro);
        cboMacro->addItem(name);
        cboMacro->setCurrentIndex(cboMacro->count() - 1);
    }
    ShowMacroBoxes();
    Macros::RestartTimers();
}

// The main window comes back here and once more as the editor unloads.
void frmMacros::cmdDone_Click()
{
    // Covers the set shown now; sets left earlier were stored when they were left.
    StoreMacroBoxes();
    Globals::EnableMainWindow();
    close();
}

