#include "term/frmInput.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/WindowOwner.h"
#include "app/WindowSlot.h"
#include "automation/Aliases.h"
#include "automation/KeyMacros.h"
#include "automation/Triggers.h"
#include "net/SendCommand.h"
#include "term/GameText.h"
#include "term/VirtualKey.h"
#include "term/Zoom.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>

frmInput &frmInput::Instance()
{
    if (!WindowSlot<frmInput>()) {
        QMdiArea *area = WindowOwner::AreaForWindow();
        auto *w = new frmInput;
        w->m_sub = area->addSubWindow(w, Qt::FramelessWindowHint);
        w->m_sub->setContentsMargins(0, 0, 0, 0);
        const int h = w->cboInput->sizeHint().height() + 4;
        const QRect inner = area->contentsRect();
        w->m_sub->resize(inner.width(), h);
        w->m_sub->move(0, qMax(0, inner.height() - h));
        w->m_sub->show();
        w->SetInputForm();
    }
    return *WindowSlot<frmInput>();
}

frmInput *frmInput::Existing()
{
    return WindowSlot<frmInput>();
}

frmInput::frmInput()
{
    WindowSlot<frmInput>() = this;
    cboInput = new QComboBox(this);
    cboInput->setObjectName(QStringLiteral("cboInput"));
    cboInput->setAccessibleName(QStringLiteral("Command"));
    cboInput->setEditable(true);
    cboInput->lineEdit()->setAccessibleName(QStringLiteral("Command"));
    cboInput->setInsertPolicy(QComboBox::NoInsert);
    cboInput->setMaxVisibleItems(HistoryLimit);
    // What is typed is what is sent: the history is reached with Up and Down only.
    cboInput->setCompleter(nullptr);
    // The combo box holds the focus (it is its edit field's focus proxy) and hands keys on to the edit
    // field directly, so its own events are the ones to watch.
    cboInput->installEventFilter(this);
    Macros::SetInputLineWriter([](const QString &text, int caret) {
        if (frmInput *in = frmInput::Existing()) {
            in->SetText(text);
            in->cboInput->lineEdit()->setCursorPosition(caret);
        }
    });
}

frmInput::~frmInput()
{
    if (WindowSlot<frmInput>() == this) {
        WindowSlot<frmInput>() = nullptr;
        Macros::SetInputLineWriter({});
    }
}

int frmInput::HeightPx() const
{
    return m_sub ? m_sub->height() : 0;
}

void frmInput::SetTopPx(int top)
{
    m_sub->move(m_sub->x(), top);
}

void frmInput::SetInputForm()
{
    if (!m_sub || m_sub->window()->isMinimized())
        return;
    const int h = m_sub->height();
    const QRect inner = m_sub->mdiArea()->contentsRect();
    m_sub->setGeometry(0, qMax(0, inner.height() - h), inner.width(), h);
    const int ch = cboInput->sizeHint().height();
    cboInput->setGeometry(0, qMax(0, (height() - ch) / 2), width(), ch);
}

QString frmInput::Text() const
{
    return cboInput->currentText();
}

void frmInput::SetText(const QString &text)
{
    cboInput->setEditText(text);
}

void frmInput::FocusInput()
{
    cboInput->setFocus(Qt::OtherFocusReason);
}

void frmInput::SelectAfterOutput()
{
    const ApplicationState &s = App();
    QLineEdit *e = cboInput->lineEdit();
    const int length = int(e->text().size());
    if (s.KeepSentText && s.JustSent) {
        if (e->selectionStart() != 0 || e->selectionLength() != length)
            e->selectAll();
    } else if (e->hasSelectedText() || e->cursorPosition() != length) {
        e->setCursorPosition(length);
    }
}

bool frmInput::cboInput_KeyDown(int keyCode)
{
    ApplicationState &s = App();
    const bool chord = s.CtrlDown || s.AltDown;
    const bool ran = Macros::HandleMacroKey(keyCode);
    VirtualKey::TrackModifier(keyCode, true);
    // A macro on a chord or on a paging key stands for the key: nothing is typed or paged besides.
    if (ran && (chord || keyCode == 33 || keyCode == 34))
        return true;

    if (keyCode == 13) {
        if (App().IsConnected) {
            sendLine();
        } else {
            Globals::ShowMessage(QStringLiteral("You need to connect to a mud first"));
            SetText(QString());
        }
        return true;
    }
    s.JustSent = false;
    return false;
}

void frmInput::sendLine()
{
    if (App().ServerEcho) {
        sendPassword();
        return;
    }
    const QString line = Text();
    if (Macros::RunGroupCommand(line)) {  // switches a trigger group; nothing goes to the game
        SetText(QString());
        return;
    }
    const QString command = Macros::ExpandAlias(line);
    Globals::SendCommand(command);
    GameText::Show(QStringLiteral("\r\n"));
    if (!line.isEmpty())
        cboInput->addItem(line);
    if (cboInput->count() > HistoryLimit)
        cboInput->removeItem(0);
    if (cboInput->count() > 0) {
        const int last = cboInput->count() - 1;
        cboInput->setCurrentIndex(last);
        cboInput->setEditText(cboInput->itemText(last));
    }
    if (!App().KeepSentText)
        SetText(QString());
    if (App().LocalEcho)
        GameText::Show(command + QStringLiteral("\r\n"));
    App().JustSent = true;
}

// While the server echoes, the line is a password: sent as typed, and kept nowhere.
void frmInput::sendPassword()
{
    const QString line = Text();
    SetText(QString());
    Globals::SendSecret(line);
    Output::DisplayText(QStringLiteral("\r\n"));
    App().JustSent = false;
}

void frmInput::ShowEchoMode()
{
    const QLineEdit::EchoMode mode = App().ServerEcho ? QLineEdit::Password : QLineEdit::Normal;
    if (QLineEdit *e = cboInput->lineEdit(); e && e->echoMode() != mode)
        e->setEchoMode(mode);
}

bool frmInput::cboInput_KeyPress()
{
    return VirtualKey::TakeSwallowedKeyPress();
}

void frmInput::cboInput_KeyUp(int keyCode)
{
    VirtualKey::TrackModifier(keyCode, false);
}

bool frmInput::browseOrPage(const QKeyEvent *k)
{
    const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    switch (k->key()) {
    case Qt::Key_Up: {
        // The combo box steps from its selected entry, which after sending is the newest command
        // already: the first Up shows that entry, the next ones go back from it.
        const int i = cboInput->currentIndex();
        if (!plain || cboInput->count() == 0 || (i >= 0 && Text() == cboInput->itemText(i)))
            return false;
        if (i < 0)
            cboInput->setCurrentIndex(cboInput->count() - 1);
        cboInput->setEditText(cboInput->itemText(cboInput->currentIndex()));
        return true;
    }
    case Qt::Key_Down: {
        // Past the newest entry comes an empty line, ready for a new command.
        const int i = cboInput->currentIndex();
        if (!plain || i < cboInput->count() - 1)
            return false;
        if (i >= 0 && Text() == cboInput->itemText(i))
            SetText(QString());
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Paging is for the game output, as the wheel scrolls it; the arrows browse the history.
        emit PageOutput(k->key() == Qt::Key_PageUp);
        return true;
    default: break;
    }
    // Ctrl+C copies the line's own selection, and otherwise what is selected in the output. With
    // nothing selected in the line its own copy would do nothing either.
    if (k->matches(QKeySequence::Copy) && !cboInput->lineEdit()->hasSelectedText()) {
        emit CopyOutput();
        return true;
    }
    return false;
}

bool frmInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != cboInput)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // An Alt macro wins over the menu access key of the same letter.
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == Qt::AltModifier &&
            Macros::HasAltMacro(VirtualKey::FromKeyEvent(k))) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        VirtualKey::TakeModifiers(k);
        ShowEchoMode();
        bool consumed = cboInput_KeyDown(VirtualKey::FromKeyEvent(k));
        if (!k->text().isEmpty())
            consumed = cboInput_KeyPress() || consumed;
        if (consumed || browseOrPage(k) || Zoom::HandleKey(k))
            return true;
    } else if (event->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (!k->isAutoRepeat())
            cboInput_KeyUp(VirtualKey::FromKeyEvent(k));
    }
    return QWidget::eventFilter(watched, event);
}
