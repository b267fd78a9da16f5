#include "term/frmInput.h"

#include "app/ApplicationState.h"
#include "app/Globals.h"
#include "app/WindowOwner.h"
#include "app/WindowSlot.h"
#include "automation/Aliases.h"
#include "automation/KeyMacros.h"
#include "automation/Triggers.h"
#include "net/SendCommand.h"
#include "term/AccessibleEvents.h"
#include "term/Announcer.h"
#include "term/GameText.h"
#include "term/VirtualKey.h"
#include "term/Zoom.h"
#include "net/Session.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

namespace {

// The command line as a screen reader sees it. Qt names an editable combo box after its text on this
// platform, so every focus event would carry the line, a password too: it is named "Command" whatever
// it holds, and its value is the line only while the line shows what is typed. The rest is as Qt's
// own: the history list, then the edit field, and the list opened by its action.
class CommandLineAccessible : public QAccessibleWidget {
public:
    explicit CommandLineAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return box()->accessibleName();
        if (t == QAccessible::Value) {
            const QLineEdit *e = box()->lineEdit();
            return e && e->echoMode() == QLineEdit::Normal ? e->text() : QString();
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->lineEdit())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->lineEdit() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        s.editable = box()->isEditable();
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *commandLineFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QComboBox") && object && object->objectName() == QLatin1String("cboInput"))
        return new CommandLineAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}

// The line edit tells every change of its text with the characters themselves, a password's too (Qt
// 6.4 does not mask them). While the line hides what is typed, its text events go on with the
// characters it shows instead.
QString masked(const QLineEdit *edit, const QString &text)
{
    const QChar dot(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
    return QString(text.size(), dot);
}

void guardPasswordEvents(QAccessibleEvent *event, const AccessibleEvents::Next &next)
{
    frmInput *in = frmInput::Existing();
    QLineEdit *edit = in ? in->cboInput->lineEdit() : nullptr;
    if (!edit || event->object() != edit || edit->echoMode() == QLineEdit::Normal) {
        next(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent shown(edit, e->changePosition(), masked(edit, e->textInserted()));
        shown.setCursorPosition(e->cursorPosition());
        next(&shown);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent shown(edit, e->changePosition(), masked(edit, e->textRemoved()));
        shown.setCursorPosition(e->cursorPosition());
        next(&shown);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent shown(edit, e->changePosition(), masked(edit, e->textRemoved()),
                                         masked(edit, e->textInserted()));
        shown.setCursorPosition(e->cursorPosition());
        next(&shown);
        return;
    }
    default: next(event); return;
    }
}

// The server's echo began or ended. A line typed while it lasted is a password: hidden from the moment
// the request arrives, and, when the echo ends with nothing sent (the server gave up, the connection
// ended), emptied before it shows in clear, so that it is not sent later to anyone as a command.
void serverEchoChanged(bool on)
{
    frmInput *in = frmInput::Existing();
    if (!in)
        return;
    if (!on)
        in->SetText(QString());
    in->ShowEchoMode();
}

}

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
    static const bool factory = [] {
        QAccessible::installFactory(commandLineFactory);
        AccessibleEvents::Add(guardPasswordEvents);
        AccessibleEvents::KeepMenuBarFromRelayedAlt();
        OnServerEchoChange(serverEchoChanged);
        return true;
    }();
    (void)factory;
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
    // An interface made for the box while it was being built (before it had its name) is not ours.
    if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(cboInput);
        a && !dynamic_cast<CommandLineAccessible *>(a))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(a));
    ShowEchoMode();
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
        if (Sessions::Current().IsConnected) {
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
    if (Sessions::Current().ServerEcho) {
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
    GameText::LineBreakAfterSend(Sessions::Current());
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
        GameText::Show(Sessions::Current(), command + QStringLiteral("\r\n"));
    App().JustSent = true;
}

// While the server echoes, the line is a password: sent as typed, and kept nowhere.
void frmInput::sendPassword()
{
    const QString line = Text();
    SetText(QString());
    Globals::SendSecret(line);
    // The line break completes the server's prompt line as after any command: triggers and the
    // screen reader see it, and nothing of the password.
    GameText::LineBreakAfterSend(Sessions::Current());
    App().JustSent = false;
}

void frmInput::ShowEchoMode()
{
    const QLineEdit::EchoMode mode = Sessions::Current().ServerEcho ? QLineEdit::Password : QLineEdit::Normal;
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

namespace {
// Alt+1 to Alt+9 read the recent lines when no Alt macro of the digit took the key; any other key
// starts the review from the newest line again.
bool reviewKey(const QKeyEvent *k)
{
    constexpr Qt::KeyboardModifiers mask = Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier | Qt::KeypadModifier;
    if ((k->modifiers() & mask) == Qt::AltModifier && k->key() >= Qt::Key_1 && k->key() <= Qt::Key_9)
        return Announcer::ReviewLine(k->key() - Qt::Key_0);
    if (k->key() != Qt::Key_Alt && k->key() != Qt::Key_Shift && k->key() != Qt::Key_Control && k->key() != Qt::Key_Meta)
        Announcer::ForgetReview();
    return false;
}
}

bool frmInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != cboInput)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // A macro wins over the menu access key or the frame's shortcut of the same key.
        if (VirtualKey::RunsMacro(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        VirtualKey::TakeModifiers(k);
        bool consumed = cboInput_KeyDown(VirtualKey::FromKeyEvent(k));
        if (!k->text().isEmpty())
            consumed = cboInput_KeyPress() || consumed;
        if (consumed || reviewKey(k) || browseOrPage(k) || Zoom::HandleKey(k))
            return true;
    } else if (event->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (!k->isAutoRepeat())
            cboInput_KeyUp(VirtualKey::FromKeyEvent(k));
    }
    return QWidget::eventFilter(watched, event);
}
