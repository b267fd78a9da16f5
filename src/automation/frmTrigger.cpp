/*
 * Edits the triggers of the current macro set: pattern, action and options, with a test line that
 * shows what the pattern would do. The window is in one of three modes, Browse, New or Edit, and
 * the list editor frame enables the controls that fit the mode. Choosing a line loads its entry
 * into the boxes; Add appends a new entry from them, while Done in Edit mode writes them back to
 * the selected one. Both run the same checks first and end in Browse. Lines and entries are
 * numbered differently, so a row has to pass through selectedEntry before it indexes the triggers.
 */
#include "automation/frmTrigger.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/OneLineBox.h"
#include "app/Twips.h"
#include "app/WindowOwner.h"
#include "automation/Patterns.h"
#include "term/frmInput.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QList<TriggerEntry> &triggers()
{
    return App().CurrentSet().Triggers;
}

const QString kCrLf = QStringLiteral("\r\n");
}

frmTrigger &frmTrigger::Instance()
{
    return WindowInstance<frmTrigger>();
}

frmTrigger *frmTrigger::Existing()
{
    return WindowSlot<frmTrigger>();
}

frmTrigger::frmTrigger() : QWidget(DialogFrame::Owner(), Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Triggers"));
    resize(Twips::ToPixels(7755), Twips::ToPixels(5790));

    lstTrigger = new QListWidget(this);
    txtTrigger = new QLineEdit(this);
    OneLineBox::Keep(txtTrigger);
    txtAction = new QPlainTextEdit(this);
    txtAction->setTabChangesFocus(true);
    cboKind = new QComboBox(this);
    // Each item carries its kind as data, and the kind is read from that, not from the position in
    // the box.
    for (PatternKind k : {PatternKind::Text, PatternKind::Wildcard, PatternKind::Regex})
        cboKind->addItem(Patterns::KindName(k), int(k));
    chkMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    chkOnce = new QCheckBox(QStringLiteral("Once"), this);
    chkStopHere = new QCheckBox(QStringLiteral("Stop here"), this);
    chkGag = new QCheckBox(QStringLiteral("Gag the line"), this);
    chkQuiet = new QCheckBox(QStringLiteral("Do not announce"), this);
    txtHighlight = new QLineEdit(this);
    OneLineBox::Keep(txtHighlight);
    txtHighlightBack = new QLineEdit(this);
    OneLineBox::Keep(txtHighlightBack);
    chkHighlightLine = new QCheckBox(QStringLiteral("Whole line"), this);
    chkSubstitute = new QCheckBox(QStringLiteral("Substitute"), this);
    txtSubstitute = new QLineEdit(this);
    OneLineBox::Keep(txtSubstitute);
    txtSound = new QLineEdit(this);
    OneLineBox::Keep(txtSound);
    txtGroup = new QLineEdit(this);
    OneLineBox::Keep(txtGroup);
    chkGroupOn = new QCheckBox(QStringLiteral("Group on"), this);
    txtTest = new QLineEdit(this);
    OneLineBox::Keep(txtTest);
    lblTest = new QLabel(this);
    lblTest->setWordWrap(true);
    // Selectable by keyboard also lets the label take the focus, so the result can be reached and
    // copied without a mouse.
    lblTest->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    lblTest->setAccessibleName(QStringLiteral("Test result"));
    cmdAdd = new QPushButton(QStringLiteral("Add Trigger"), this);
    cmdEdit = new QPushButton(QStringLiteral("Edit Trigger"), this);
    cmdNew = new QPushButton(QStringLiteral("New Trigger"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdDelete = new QPushButton(QStringLiteral("Delete Trigger"), this);
    cmdDone = new QPushButton(QStringLiteral("Done"), this);

    auto *col = new QVBoxLayout(this);
    auto labelled = [this, col](const QString &caption, QWidget *w, int stretch) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        w->setAccessibleName(caption);
        col->addWidget(l);
        col->addWidget(w, stretch);
    };
    labelled(QStringLiteral("Trigger List"), lstTrigger, 3);
    labelled(QStringLiteral("Trigger"), txtTrigger, 0);
    labelled(QStringLiteral("Action"), txtAction, 2);
    // The options: the kind and the switches in one row, the texts in a grid below it.
    auto *options = new QHBoxLayout;
    auto *kindLabel = new QLabel(QStringLiteral("&Kind"), this);
    kindLabel->setBuddy(cboKind);
    cboKind->setAccessibleName(QStringLiteral("Kind"));
    options->addWidget(kindLabel);
    options->addWidget(cboKind);
    for (QCheckBox *c : {chkMatchCase, chkOnce, chkStopHere, chkGag, chkQuiet})
        options->addWidget(c);
    options->addStretch();
    col->addLayout(options);
    auto *grid = new QGridLayout;
    auto cell = [this, grid](const QString &caption, QWidget *w, int r, int c) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        w->setAccessibleName(QString(caption).remove(u'&'));
        grid->addWidget(l, r, c);
        grid->addWidget(w, r, c + 1);
    };
    cell(QStringLiteral("&Highlight colour"), txtHighlight, 0, 0);
    grid->addWidget(chkHighlightLine, 0, 2);
    cell(QStringLiteral("&Background"), txtHighlightBack, 2, 0);
    grid->addWidget(chkSubstitute, 1, 0);
    chkSubstitute->setAccessibleName(QStringLiteral("Substitute"));
    txtSubstitute->setAccessibleName(QStringLiteral("Substitute text"));
    grid->addWidget(txtSubstitute, 1, 1, 1, 2);
    cell(QStringLiteral("&Sound"), txtSound, 0, 3);
    cell(QStringLiteral("&Group"), txtGroup, 1, 3);
    grid->addWidget(chkGroupOn, 1, 5);
    col->addLayout(grid);
    labelled(QStringLiteral("Test line"), txtTest, 0);
    col->addWidget(lblTest);
    // "Cancel" sits where "New Trigger" is; only one of the two is shown.
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {cmdAdd, cmdEdit, cmdNew, cmdCancel, cmdDelete, cmdDone})
        row->addWidget(b);
    col->addLayout(row);

    connect(lstTrigger, &QListWidget::currentRowChanged, this, [this](int) { lstTrigger_Click(); });
    // The test result depends on the five controls connected here, so each of them refreshes it,
    // also when code fills them.
    connect(txtTest, &QLineEdit::textChanged, this, &frmTrigger::updateTest);
    connect(txtTrigger, &QLineEdit::textChanged, this, &frmTrigger::updateTest);
    connect(txtAction, &QPlainTextEdit::textChanged, this, &frmTrigger::updateTest);
    connect(cboKind, &QComboBox::currentIndexChanged, this, &frmTrigger::updateTest);
    connect(chkMatchCase, &QCheckBox::toggled, this, &frmTrigger::updateTest);
    connect(txtGroup, &QLineEdit::textChanged, this, &frmTrigger::showGroupState);
    // clicked, not toggled: showGroupState sets this box from code, which emits toggled but not
    // clicked. With toggled, merely typing a group name could write a state back to the set.
    connect(chkGroupOn, &QCheckBox::clicked, this, &frmTrigger::chkGroupOn_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmTrigger::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmTrigger::cmdEdit_Click);
    connect(cmdNew, &QPushButton::clicked, this, &frmTrigger::cmdNew_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmTrigger::cmdCancel_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmTrigger::cmdDelete_Click);
    connect(cmdDone, &QPushButton::clicked, this, &frmTrigger::cmdDone_Click);

    // Browse: the list, new and done, delete while there is a line, edit for the selected one. New:
    // the boxes, add, cancel and done, delete as in browse. Edit: the boxes, cancel and done.
    using F = ListEditorFrame;
    // Built last because it takes the controls by pointer; it must exist before Form_Load, which
    // fills the list through it.
    m_list.emplace(F::Controls{lstTrigger,
                               {txtTrigger, txtAction, cboKind, chkMatchCase, chkOnce, chkStopHere, chkGag, chkQuiet, txtHighlight,
                                txtHighlightBack, chkHighlightLine, chkSubstitute, txtSubstitute, txtSound, txtGroup, chkGroupOn, txtTest},
                               cmdAdd, cmdNew, cmdEdit, cmdCancel, cmdDelete, cmdDone},
                   F::Rules{.browse = {F::List | F::New | F::Done, F::Delete, F::Edit},
                            .adding = {F::Boxes | F::Add | F::Cancel | F::Done, F::Delete},
                            .editing = {F::Boxes | F::Cancel | F::Done},
                            .cancelInPlaceOfNew = true});
}

QString frmTrigger::StoredAction(const QString &typed)
{
    QString s = typed;
    // All line ends are first brought to a bare line feed and then widened together, so a pair is
    // not counted twice: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc". Replacing the
    // single characters first would turn one "\r\n" into two line breaks.
    s.replace(kCrLf, QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    s.replace(QStringLiteral("\n"), kCrLf);
    s.replace(u'~', u'-');
    return s;
}

void frmTrigger::Form_Load()
{
    txtTrigger->clear();
    txtAction->clear();
    fillList();
    if (lstTrigger->count() > 0)
        selectLine(0);
    // Comes last: Done closes the window from New mode without resetting EditorMode, and
    // selectLine above sets the controls from whatever mode was left.
    enterBrowse();
}

// Every entry with a trigger text gets a line; only a file can hold entries without one.
void frmTrigger::fillList()
{
    QStringList texts;
    for (const TriggerEntry &t : triggers())
        texts << t.Trigger;
    m_list->Fill(texts, false);
}

int frmTrigger::selectedEntry() const
{
    // Entries without a trigger text have no line, so the row alone is not enough: with the
    // entries "", "a" and "b", the line "a" is row 0 but entry 1.
    return m_list->SelectedEntry();
}

void frmTrigger::updateControls()
{
    using M = ListEditorFrame::Mode;
    m_list->UpdateControls(EditorMode == New ? M::New : EditorMode == Edit ? M::Edit : M::Browse);
}

void frmTrigger::selectLine(int row)
{
    {
        const QSignalBlocker block(lstTrigger);
        lstTrigger->setCurrentRow(row);
    }
    // Called directly since the row may already be current, in which case the list emits nothing;
    // the block keeps a changed row from loading twice.
    lstTrigger_Click();
}

void frmTrigger::loadBoxes(int entry)
{
    if (entry < 0 || entry >= triggers().size() || triggers()[entry].Trigger.isEmpty())
        return;
    txtTrigger->setText(triggers()[entry].Trigger);
    // The editor gets bare line feeds; StoredAction turns them back into pairs.
    txtAction->setPlainText(QString(triggers()[entry].React).replace(kCrLf, QStringLiteral("\n")));
    showOptions(triggers()[entry].Options);
}

void frmTrigger::showOptions(const TriggerOptions &o)
{
    cboKind->setCurrentIndex(cboKind->findData(int(o.Kind)));
    chkMatchCase->setChecked(o.MatchCase);
    chkOnce->setChecked(o.Once);
    chkStopHere->setChecked(o.StopHere);
    chkGag->setChecked(o.Gag);
    chkQuiet->setChecked(o.Quiet);
    txtHighlight->setText(o.HighlightFore);
    txtHighlightBack->setText(o.HighlightBack);
    chkHighlightLine->setChecked(o.HighlightLine);
    chkSubstitute->setChecked(o.Substitute);
    txtSubstitute->setText(o.SubstituteText);
    txtSound->setText(o.Sound);
    txtGroup->setText(o.Group);
    showGroupState();  // also when the name is the same and the group was switched meanwhile
}

// The boxes overwrite their fields in the copy passed in, and fields that have no box, such as
// Enabled, keep the value they came with. A new trigger starts from the defaults, an edited one
// from its own options.
TriggerOptions frmTrigger::optionsFromBoxes(TriggerOptions o) const
{
    o.Kind = PatternKind(cboKind->currentData().toInt());
    o.MatchCase = chkMatchCase->isChecked();
    o.Once = chkOnce->isChecked();
    o.StopHere = chkStopHere->isChecked();
    o.Gag = chkGag->isChecked();
    o.Quiet = chkQuiet->isChecked();
    auto colourName = [](const QLineEdit *box) {
        // A colour is kept in one form whatever was typed: "red" becomes "#ff0000". Empty and
        // invalid text both give an empty name, so checkBoxes has to report the invalid one
        // itself.
        const QColor colour = QColor::fromString(box->text().trimmed());
        return box->text().trimmed().isEmpty() || !colour.isValid() ? QString() : colour.name();
    };
    o.HighlightFore = colourName(txtHighlight);
    o.HighlightBack = colourName(txtHighlightBack);
    o.HighlightLine = chkHighlightLine->isChecked();
    o.Substitute = chkSubstitute->isChecked();
    o.SubstituteText = txtSubstitute->text();
    o.Sound = txtSound->text().trimmed();
    o.Group = txtGroup->text().trimmed();
    return o;
}

// The check box follows the group named in the box; with no name it is cleared.
void frmTrigger::showGroupState()
{
    const QString group = txtGroup->text().trimmed();
    chkGroupOn->setChecked(App().CurrentSet().GroupOn(group));
}

void frmTrigger::chkGroupOn_Click()
{
    const QString group = txtGroup->text().trimmed();
    if (group.isEmpty()) {
        // Qt has already toggled the box when clicked arrives, so without a group name it is put
        // back.
        chkGroupOn->setChecked(false);
        return;
    }
    // Takes effect in the set at once; Cancel does not undo it.
    App().CurrentSet().SetGroupOn(group, chkGroupOn->isChecked());
}

void frmTrigger::updateTest()
{
    // The action is passed in its stored form, so the sample is worked out from what would be
    // saved.
    lblTest->setText(Patterns::TestDescription(PatternKind(cboKind->currentData().toInt()), txtTrigger->text(),
                                               chkMatchCase->isChecked(), StoredAction(txtAction->toPlainText()),
                                               txtTest->text(), false));
}

void frmTrigger::enterBrowse()
{
    EditorMode = Browse;
    updateControls();
}

QString frmTrigger::checkBoxes() const
{
    if (txtTrigger->text().isEmpty())
        return QStringLiteral("No trigger entered");
    // A trigger that gags, silences, colours, substitutes or plays may send nothing.
    const TriggerOptions o = optionsFromBoxes();
    // An invalid colour has come back empty from optionsFromBoxes and does not count here: with no
    // action and no other effect, "rde" is answered with "No action entered" before the colour
    // check is reached. Whole line and Stop here do not count either.
    const bool doesMore = o.Gag || o.Quiet || o.Substitute || !o.HighlightFore.isEmpty() || !o.HighlightBack.isEmpty() || !o.Sound.isEmpty();
    if (txtAction->toPlainText().isEmpty() && !doesMore)
        return QStringLiteral("No action entered");
    if (const QString error = Patterns::PatternError(o.Kind, txtTrigger->text(), o.MatchCase); !error.isEmpty())
        return QStringLiteral("The pattern is not valid: ") + error;
    for (const QLineEdit *box : {txtHighlight, txtHighlightBack}) {
        if (!box->text().trimmed().isEmpty() && !QColor::fromString(box->text().trimmed()).isValid())
            return QStringLiteral("The highlight colour is not a colour: give a name such as red, or #rrggbb");
    }
    return QString();
}

void frmTrigger::lstTrigger_Click()
{
    loadBoxes(selectedEntry());
    updateControls();
}

void frmTrigger::pointAtError()
{
    // Called after any refusal, so it compiles the pattern again to learn whether that was the
    // cause. A missing action or a bad colour beside a valid pattern leaves the focus where it is,
    // as does plain text, which has no syntax to get wrong.
    const Patterns::Pattern p = Patterns::Compiled(PatternKind(cboKind->currentData().toInt()), txtTrigger->text(),
                                                   chkMatchCase->isChecked());
    if (PatternKind(cboKind->currentData().toInt()) == PatternKind::Text || p.IsValid())
        return;
    txtTrigger->setFocus();
    if (p.ErrorOffset() >= 0)
        txtTrigger->setCursorPosition(int(p.ErrorOffset()));
}

void frmTrigger::cmdNew_Click()
{
    EditorMode = New;
    // Runs before the focus is set below: Browse does not offer the boxes, and a disabled box
    // would not take the focus.
    updateControls();
    txtTrigger->clear();
    txtAction->clear();
    showOptions(TriggerOptions{});
    txtTest->clear();
    txtTrigger->setFocus();
}

void frmTrigger::cmdAdd_Click()
{
    const QString refusal = checkBoxes();
    if (!refusal.isEmpty()) {
        Globals::ShowMessage(refusal);
        pointAtError();
        return;
    }
    QList<TriggerEntry> &list = triggers();
    // Entries without a trigger (a file can leave them between its blocks) go first: while entry 0
    // is empty no trigger fires, and once it is filled each of them would fire on every line.
    // They have no line in the list, so the lines stay as they are.
    list.removeIf([](const TriggerEntry &t) { return t.Trigger.isEmpty(); });
    list.append(TriggerEntry{txtTrigger->text(), StoredAction(txtAction->toPlainText()), optionsFromBoxes()});
    {
        // Refilling the list and restoring the row would otherwise run lstTrigger_Click and load
        // the selected entry over the boxes. As it is, the line selected before stays selected
        // while the boxes still show the trigger just added. The new line comes last, so the old
        // row number still fits.
        const QSignalBlocker block(lstTrigger);
        const int row = lstTrigger->currentRow();
        fillList();
        lstTrigger->setCurrentRow(row);
    }
    enterBrowse();
}

void frmTrigger::cmdEdit_Click()
{
    if (selectedEntry() < 0)
        return;
    EditorMode = Edit;
    // After a cancelled "New Trigger" the boxes still hold what was typed there; edit the entry itself.
    loadBoxes(selectedEntry());
    updateControls();
    txtTrigger->setFocus();
}

void frmTrigger::cmdCancel_Click()
{
    // From new the boxes keep what was typed; from edit they show the entry again.
    if (EditorMode == Edit)
        loadBoxes(selectedEntry());
    // Resets EditorMode, so the test for Edit above has to come first.
    enterBrowse();
}

void frmTrigger::cmdDone_Click()
{
    // Done has two meanings. In Edit it stores the boxes and returns to Browse with the window
    // open; in Browse and New it closes, and what was typed for a new trigger is not added.
    if (EditorMode != Edit) {
        close();
        return;
    }
    const int e = selectedEntry();
    if (e < 0)
        return;
    // Refused and stored as "Add Trigger" does, so no entry that the file cannot read back is kept.
    const QString refusal = checkBoxes();
    if (!refusal.isEmpty()) {
        Globals::ShowMessage(refusal);
        pointAtError();
        return;
    }
    TriggerEntry &entry = triggers()[e];
    entry.Trigger = txtTrigger->text();
    entry.React = StoredAction(txtAction->toPlainText());
    // Passing the entry's own options keeps the fields that have no box.
    entry.Options = optionsFromBoxes(entry.Options);
    entry.Options.Enabled = true;  // a "once" trigger that fired is armed again by its edit
    // checkBoxes has refused an empty trigger, so the entry keeps its line and just the text
    // changes, with the selection left alone.
    lstTrigger->currentItem()->setText(entry.Trigger);
    // Shows the values as they were stored: a colour typed as red now reads #ff0000, and "a~b" in
    // the action reads "a-b".
    loadBoxes(e);
    enterBrowse();
}

void frmTrigger::cmdDelete_Click()
{
    const int e = selectedEntry();
    if (e < 0)
        return;
    QList<TriggerEntry> &list = triggers();
    list.removeAt(e);
    // The set is left with one blank entry rather than an empty list. It gets no line, so the
    // window shows no triggers and the boxes are cleared below; the next Add removes it before
    // appending.
    if (list.isEmpty())
        list = {TriggerEntry{}};
    fillList();
    if (lstTrigger->count() > 0) {
        selectLine(0);
    } else {
        txtTrigger->clear();
        txtAction->clear();
    }
    enterBrowse();
}

void frmTrigger::focusMainWindow()
{
    if (QWidget *m = WindowOwner::Frame()) {
        // Enabled first, as a disabled window cannot take the keyboard focus that follows.
        m->setEnabled(true);
        m->activateWindow();
        if (frmInput *in = frmInput::Existing())
            in->FocusInput();
    }
}
