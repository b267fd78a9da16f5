/*
 * Lets the player edit the aliases of the current macro set, working straight on that set's list
 * instead of on a copy. Selecting a line loads its alias into the boxes. Typed text reaches the
 * set only through the Add button or, in Edit mode, through Done, and both run the same check
 * first. The two check boxes for disabling an alias and for switching a group write to the set at
 * once. EditorMode decides which controls can be used, so each change of it is followed by
 * updateControls.
 */
#include "automation/frmAlias.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "app/Twips.h"
#include "automation/Patterns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Looked up afresh on each call, so the window follows a change of the current set. It is a
// reference: writing through it changes the set itself.
QList<AliasEntry> &aliases()
{
    return App().CurrentSet().Aliases;
}
}

frmAlias &frmAlias::Instance()
{
    return WindowInstance<frmAlias>();
}

frmAlias *frmAlias::Existing()
{
    return WindowSlot<frmAlias>();
}

frmAlias::frmAlias() : QWidget(DialogFrame::Owner(), Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Alias"));
    resize(Twips::ToPixels(7890), Twips::ToPixels(5700));

    lstAlias = new QListWidget(this);
    txtAlias = new QLineEdit(this);
    txtAction = new QLineEdit(this);
    chkDisable = new QCheckBox(QStringLiteral("Disable this Alias"), this);
    cboKind = new QComboBox(this);
    // The kind is stored as item data and read back from there, so the order of the entries can
    // change freely. The box is filled before its signal is connected, so updateTest does not run
    // yet.
    for (PatternKind k : {PatternKind::Text, PatternKind::Wildcard, PatternKind::Regex})
        cboKind->addItem(Patterns::KindName(k), int(k));
    chkMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    txtGroup = new QLineEdit(this);
    OneLineBox::Keep(txtGroup);
    chkGroupOn = new QCheckBox(QStringLiteral("Group on"), this);
    txtTest = new QLineEdit(this);
    OneLineBox::Keep(txtTest);
    lblTest = new QLabel(this);
    lblTest->setWordWrap(true);
    lblTest->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    lblTest->setAccessibleName(QStringLiteral("Test result"));
    cmdAdd = new QPushButton(QStringLiteral("Add Alias"), this);
    cmdNew = new QPushButton(QStringLiteral("New Alias"), this);
    cmdEdit = new QPushButton(QStringLiteral("Edit Alias"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdDelete = new QPushButton(QStringLiteral("Delete Alias"), this);
    cmdDone = new QPushButton(QStringLiteral("Done"), this);
    OneLineBox::Keep(txtAlias);
    OneLineBox::Keep(txtAction);

    auto *col = new QVBoxLayout(this);
    auto labelled = [this, col](const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        w->setAccessibleName(caption);
        col->addWidget(l);
        col->addWidget(w);
    };
    labelled(QStringLiteral("Alias List"), lstAlias);
    labelled(QStringLiteral("Alias"), txtAlias);
    labelled(QStringLiteral("Action"), txtAction);
    col->addWidget(chkDisable);
    auto *options = new QHBoxLayout;
    auto inRow = [this, options](const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        // The & only marks the shortcut letter, so "&Kind" is announced as "Kind".
        w->setAccessibleName(QString(caption).remove(u'&'));
        options->addWidget(l);
        options->addWidget(w);
    };
    inRow(QStringLiteral("&Kind"), cboKind);
    options->addWidget(chkMatchCase);
    inRow(QStringLiteral("&Group"), txtGroup);
    options->addWidget(chkGroupOn);
    col->addLayout(options);
    labelled(QStringLiteral("Test command"), txtTest);
    col->addWidget(lblTest);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {cmdAdd, cmdNew, cmdEdit, cmdCancel, cmdDelete, cmdDone})
        row->addWidget(b);
    col->addLayout(row);

    connect(lstAlias, &QListWidget::currentRowChanged, this, [this](int) { lstAlias_Click(); });
    connect(chkDisable, &QCheckBox::toggled, this, [this](bool) { chkDisable_Click(); });
    connect(txtTest, &QLineEdit::textChanged, this, &frmAlias::updateTest);
    connect(txtAlias, &QLineEdit::textChanged, this, &frmAlias::updateTest);
    connect(txtAction, &QLineEdit::textChanged, this, &frmAlias::updateTest);
    connect(cboKind, &QComboBox::currentIndexChanged, this, &frmAlias::updateTest);
    connect(chkMatchCase, &QCheckBox::toggled, this, &frmAlias::updateTest);
    connect(txtGroup, &QLineEdit::textChanged, this, &frmAlias::showGroupState);
    // Uses clicked, not toggled: showGroupState sets this box from code, which emits toggled but
    // not clicked, so only the user's own click switches a group.
    connect(chkGroupOn, &QCheckBox::clicked, this, &frmAlias::chkGroupOn_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmAlias::cmdAdd_Click);
    connect(cmdNew, &QPushButton::clicked, this, &frmAlias::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmAlias::cmdEdit_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAlias::cmdCancel_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmAlias::cmdDelete_Click);
    connect(cmdDone, &QPushButton::clicked, this, &frmAlias::cmdDone_Click);

    // Browse: the list, new and done, delete while there is a line, edit and the check box for the
    // selected alias. New: only the boxes, add and cancel. Edit: the list stays, the boxes, the
    // check box of the selected alias, cancel and done.
    using F = ListEditorFrame;
    m_list.emplace(F::Controls{lstAlias, {txtAlias, txtAction, cboKind, chkMatchCase, txtGroup, chkGroupOn, txtTest}, cmdAdd, cmdNew, cmdEdit, cmdCancel, cmdDelete, cmdDone, chkDisable},
                   F::Rules{.browse = {F::List | F::New | F::Done, F::Delete, F::Edit | F::Check},
                            .adding = {F::Boxes | F::Add | F::Cancel},
                            .editing = {F::List | F::Boxes | F::Cancel | F::Done, 0, F::Check}});
}

void frmAlias::Form_Load()
{
    // Cleared before a line is selected, because lstAlias_Click loads nothing while it is set.
    NewAliasPending = false;
    EditorMode = Browse;
    txtAlias->clear();
    txtAction->clear();
    fillList();
    if (lstAlias->count() > 0)
        selectLine(0);
    setCheckFromEntry(selectedEntry());
    updateControls();
}

// An empty first entry means the set has no aliases. Entries with an empty alias (only a file can
// hold them) get no line, so every line stands for a real alias.
void frmAlias::fillList()
{
    QStringList texts;
    // Empty aliases are passed on as well, so a position in texts stays the index in the set's
    // list.
    for (const AliasEntry &a : aliases())
        texts << a.Alias;
    m_list->Fill(texts, true);
}

// The signal is blocked and the handler called by hand, so it runs exactly once, even when the row
// was already current and Qt would emit nothing.
void frmAlias::selectLine(int row)
{
    {
        const QSignalBlocker block(lstAlias);
        lstAlias->setCurrentRow(row);
    }
    lstAlias_Click();
}

// An index into the set's alias list, below 0 when nothing is selected. It can differ from the
// row, since empty entries have no line: with "a", "" and "b", row 1 is entry 2.
int frmAlias::selectedEntry() const
{
    return m_list->SelectedEntry();
}

void frmAlias::updateControls()
{
    using M = ListEditorFrame::Mode;
    m_list->UpdateControls(EditorMode == New ? M::New : EditorMode == Edit ? M::Edit : M::Browse);
}

// The check box shows the selected alias; with no alias it is cleared.
void frmAlias::setCheckFromEntry(int entry)
{
    const bool has = entry >= 0 && entry < aliases().size();
    // setChecked emits toggled, and chkDisable_Click would then write to the selected entry.
    // cmdNew_Click passes -1 while a line may still be selected; without the mute, clearing the
    // box would enable that alias if it was disabled.
    m_muteCheck = true;
    chkDisable->setChecked(has && !aliases()[entry].IsEnabled);
    m_muteCheck = false;
}

void frmAlias::showOptions(const AliasOptions &o)
{
    cboKind->setCurrentIndex(cboKind->findData(int(o.Kind)));
    chkMatchCase->setChecked(o.MatchCase);
    txtGroup->setText(o.Group);
    showGroupState();  // also when the name is the same and the group was switched meanwhile
}

// The check box follows the group named in the box; with no name it is cleared.
void frmAlias::showGroupState()
{
    const QString group = txtGroup->text().trimmed();
    chkGroupOn->setChecked(App().CurrentSet().GroupOn(group));
}

// Takes effect on the set at once and is not undone by Cancel.
void frmAlias::chkGroupOn_Click()
{
    const QString group = txtGroup->text().trimmed();
    if (group.isEmpty()) {
        // Qt has already flipped the box when clicked arrives, so without a group name it is put
        // back.
        chkGroupOn->setChecked(false);
        return;
    }
    App().CurrentSet().SetGroupOn(group, chkGroupOn->isChecked());
}

// Only the options that have a box are overwritten; whatever else the given options hold comes
// back unchanged. cmdDone_Click therefore passes in the stored options.
AliasOptions frmAlias::optionsFromBoxes(AliasOptions o) const
{
    o.Kind = PatternKind(cboKind->currentData().toInt());
    o.MatchCase = chkMatchCase->isChecked();
    o.Group = txtGroup->text().trimmed();
    return o;
}

// Returns the reason for refusing the boxes, or an empty string when they can be stored.
QString frmAlias::checkBoxes()
{
    if (txtAlias->text().isEmpty())
        return QStringLiteral("There is no alias");
    const AliasOptions o = optionsFromBoxes();
    const QString error = Patterns::PatternError(o.Kind, txtAlias->text(), o.MatchCase);
    if (error.isEmpty())
        return QString();
    // Compiled once more just to learn where the error is; a negative offset leaves the cursor
    // alone.
    const Patterns::Pattern p = Patterns::Compiled(o.Kind, txtAlias->text(), o.MatchCase);
    txtAlias->setFocus();
    if (p.ErrorOffset() >= 0)
        txtAlias->setCursorPosition(int(p.ErrorOffset()));
    return QStringLiteral("The pattern is not valid: ") + error;
}

// Reads the boxes, not the stored alias, so a change can be tried out before it is saved.
void frmAlias::updateTest()
{
    lblTest->setText(Patterns::TestDescription(PatternKind(cboKind->currentData().toInt()), txtAlias->text(),
                                               chkMatchCase->isChecked(), txtAction->text(), txtTest->text(), true));
}

void frmAlias::lstAlias_Click()
{
    // While a new alias is being typed, a change of row must not overwrite the boxes.
    if (NewAliasPending)
        return;
    const int e = selectedEntry();
    if (e >= 0) {
        txtAlias->setText(aliases()[e].Alias);
        txtAction->setText(aliases()[e].Replace);
        showOptions(aliases()[e].Options);
    }
    setCheckFromEntry(e);
    updateControls();
}

// Writes to the selected alias immediately, without waiting for Done.
void frmAlias::chkDisable_Click()
{
    if (m_muteCheck)
        return;
    const int e = selectedEntry();
    if (e >= 0)
        aliases()[e].IsEnabled = !chkDisable->isChecked();
}

void frmAlias::cmdNew_Click()
{
    NewAliasPending = true;
    txtAlias->clear();
    txtAction->clear();
    showOptions(AliasOptions{});
    txtTest->clear();
    EditorMode = New;
    setCheckFromEntry(-1);  // the alias being typed is not the selected one
    updateControls();
    txtAlias->setFocus();
}

void frmAlias::cmdAdd_Click()
{
    if (const QString refusal = checkBoxes(); !refusal.isEmpty()) {
        Globals::ShowMessage(refusal);
        return;
    }
    // The first empty entry is filled before the list grows: an empty first entry would hide the
    // whole list.
    QList<AliasEntry> &list = aliases();
    // With a single empty entry n is 0 and that entry is filled; with "a" and "b" n is 2 and the
    // list grows by one.
    int n = 0;
    while (n < list.size() && !list[n].Alias.isEmpty())
        ++n;
    if (n == list.size())
        list.append(AliasEntry{});
    list[n] = AliasEntry{txtAlias->text(), txtAction->text(), true, optionsFromBoxes()};
    // Filling an empty first entry also brings in the aliases it hid, so the list is built anew.
    fillList();
    {
        // Still pending: selecting the new line loads nothing into the boxes.
        const QSignalBlocker block(lstAlias);
        lstAlias->setCurrentRow(m_list->LineOf(n));
    }
    txtAlias->clear();
    txtAction->clear();
    EditorMode = Browse;
    NewAliasPending = false;
    setCheckFromEntry(n);
    updateControls();
}

void frmAlias::cmdEdit_Click()
{
    if (selectedEntry() < 0)
        return;
    EditorMode = Edit;
    updateControls();
    txtAlias->setFocus();
}

// Goes back to the stored alias and drops the typed text. Changes made through the disable and
// group check boxes are already in the set and stay.
void frmAlias::cmdCancel_Click()
{
    EditorMode = Browse;
    NewAliasPending = false;
    const int e = selectedEntry();
    if (lstAlias->count() > 0 && e >= 0) {
        txtAlias->setText(aliases()[e].Alias);
        txtAction->setText(aliases()[e].Replace);
        showOptions(aliases()[e].Options);
    }
    setCheckFromEntry(e);
    updateControls();
}

// Closes the window in Browse mode; in Edit mode it saves the boxes and leaves the window open.
void frmAlias::cmdDone_Click()
{
    if (EditorMode == Browse) {
        close();
        return;
    }
    if (EditorMode != Edit)
        return;
    const int e = selectedEntry();
    if (e < 0)
        return;
    // An empty alias would match every line, so it is refused as "Add Alias" refuses it.
    if (const QString refusal = checkBoxes(); !refusal.isEmpty()) {
        Globals::ShowMessage(refusal);
        return;
    }
    AliasEntry &entry = aliases()[e];
    entry.Alias = txtAlias->text();
    entry.Replace = txtAction->text();
    entry.Options = optionsFromBoxes(entry.Options);
    // The alias was and stays non-empty, so lines and entries still correspond and the list need
    // not be refilled.
    lstAlias->currentItem()->setText(entry.Alias);
    EditorMode = Browse;
    updateControls();
}

void frmAlias::cmdDelete_Click()
{
    const int e = selectedEntry();
    if (e < 0)
        return;
    QList<AliasEntry> &list = aliases();
    // Deleting the last visible line resets the list to one empty entry, the form that stands for
    // no aliases, and so also drops entries without a line.
    if (lstAlias->count() >= 2)
        list.removeAt(e);
    else
        list = {AliasEntry{}};
    if (list.isEmpty())
        list = {AliasEntry{}};
    fillList();
    if (lstAlias->count() > 0) {
        selectLine(0);
    } else {
        // With no line left nothing reloads the boxes, so the deleted alias is cleared from them
        // here.
        txtAlias->clear();
        txtAction->clear();
        setCheckFromEntry(-1);
    }
    updateControls();
}

// A half-typed alias needs no undoing, since only cmdAdd_Click puts it in the set.
void frmAlias::Form_Unload()
{
    NewAliasPending = false;
}
