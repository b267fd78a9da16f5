/*
 * Runs searches over a text handed in through SearchedText and reports each match by signal. A
 * search is a chain: the first find after restart() takes its start from StartPosition or the
 * text's end, and each later one goes on from m_from, the last match. Opening the bar, editing the
 * pattern or toggling an option breaks the chain. Buttons and the keys caught in eventFilter both
 * end in FindNext, which needs SearchedText to be set.
 */
#include "term/FindBar.h"

#include "term/Announcer.h"
#include "term/OutputModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    // The output window is black; the bar has the colours of the rest of the program's controls.
    QPalette own = QApplication::palette();
    // Setting each colour to its own value looks idle, but it marks the role as explicitly set,
    // and explicit roles are not overridden by the palette inherited from the parent.
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            if (r != QPalette::NoRole)
                own.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r), own.color(QPalette::ColorGroup(g), QPalette::ColorRole(r)));
    setPalette(own);
    // Without this a plain child widget leaves its background unpainted, and the parent's would
    // show between the controls.
    setAutoFillBackground(true);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setPlaceholderText(QStringLiteral("Find"));
    chkCase = new QCheckBox(QStringLiteral("Match case"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    chkRegex = new QCheckBox(QStringLiteral("regular expression"), this);
    chkRegex->setObjectName(QStringLiteral("chkRegex"));
    cmdUp = new QPushButton(QStringLiteral("Up"), this);
    cmdUp->setObjectName(QStringLiteral("cmdUp"));
    cmdDown = new QPushButton(QStringLiteral("Down"), this);
    cmdDown->setObjectName(QStringLiteral("cmdDown"));
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    txtFind->setAccessibleName(QStringLiteral("Find"));
    lblResult->setAccessibleName(QStringLiteral("Find result"));
    // Each reached with Tab, and F3 and Escape work from each as from the field.
    for (QWidget *w : {static_cast<QWidget *>(chkCase), static_cast<QWidget *>(chkRegex),
                       static_cast<QWidget *>(cmdUp), static_cast<QWidget *>(cmdDown), static_cast<QWidget *>(cmdClose)}) {
        w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(this);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(txtFind, 1);
    row->addWidget(chkCase);
    row->addWidget(chkRegex);
    row->addWidget(cmdUp);
    row->addWidget(cmdDown);
    row->addWidget(lblResult);
    row->addWidget(cmdClose);

    // textEdited is emitted for the user's typing, not for setText(), so a pattern set from code
    // doesn't restart the search.
    connect(txtFind, &QLineEdit::textEdited, this, &FindBar::restart);
    connect(chkCase, &QCheckBox::toggled, this, &FindBar::restart);
    connect(chkRegex, &QCheckBox::toggled, this, &FindBar::restart);
    connect(cmdUp, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(cmdClose, &QPushButton::clicked, this, &FindBar::Close);
    txtFind->installEventFilter(this);
    // Hidden explicitly, so that showing the parent doesn't show the bar too.
    hide();
}

void FindBar::Open()
{
    restart();
    show();
    txtFind->setFocus(Qt::ShortcutFocusReason);
    txtFind->selectAll();
}

// isHidden() tells of the bar's own state, not of its window's, so an open bar in a window not on
// screen still closes. Closing twice emits Closed once.
void FindBar::Close()
{
    if (isHidden())
        return;
    hide();
    emit Closed();
}

void FindBar::restart()
{
    m_started = false;
    lblResult->clear();
}

bool FindBar::FindNext(bool upwards)
{
    if (!SearchedText)
        return false;
    const OutputModel &text = SearchedText();
    if (!m_started) {
        m_from = StartPosition ? StartPosition() : text.End();
        m_started = true;
    }
    const Find::Options options{chkCase->isChecked(), chkRegex->isChecked()};
    // Positions are absolute and outlive a trim of the text. With m_from 200 and a text now
    // starting at 500, the search is clamped to just before the first character: downwards it
    // begins there, upwards it finds nothing and goes round.
    Find::Match m = Find::InModel(text, txtFind->text(), m_from, upwards, options);
    bool wrapped = false;
    // The start itself is excluded when searching, hence Start() - 1, which lets a match on the
    // very first character be found. The second pass covers the whole text, so a single match is
    // found again each time: with one at 40 and m_from 40, nothing lies above, and the pass from
    // the end returns 40.
    if (!m.Found()) {
        // Past the last match one way, the search goes round from the other end of the text.
        m = Find::InModel(text, txtFind->text(), upwards ? text.End() : text.Start() - 1, upwards, options);
        wrapped = m.Found();
    }
    // An empty pattern or an invalid expression ends here as well. m_from stays, so the next find
    // starts from the same place.
    if (!m.Found()) {
        lblResult->setText(QStringLiteral("No match"));
        Announcer::Say(lblResult->text());
        return false;
    }
    if (wrapped)
        lblResult->setText(upwards ? QStringLiteral("Passed the top, went on from the bottom")
                                   : QStringLiteral("Passed the bottom, went on from the top"));
    else
        lblResult->clear();
    // The match's start, not its end, so overlapping matches are reached: going down, "aa" in
    // "aaa" is found at 0 and then at 1.
    m_from = m.Position;
    emit MatchFound(m.Position, m.Length);
    return true;
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride before KeyPress. Accepting the first makes the key arrive as an
    // ordinary press, and the work is done on that press alone, so one key gives one find.
    if (watched && watched->parent() == this && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto *k = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries KeypadModifier, which would otherwise fail the test for no
        // modifiers.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        // Enter counts in the field only; on a button or check box it is left to that control.
        const bool enter = watched == txtFind && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
        const bool f3 = k->key() == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
        const bool escape = k->key() == Qt::Key_Escape && mods == Qt::NoModifier;
        if (enter || f3 || escape) {
            // Taken here, before any shortcut of the window sees it.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            // Shift+F3 alone searches downwards; Enter and plain F3 pass true and go up.
            if (escape)
                Close();
            else
                FindNext(!(f3 && mods == Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
