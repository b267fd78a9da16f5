#include "app/Globals.h"

#include "app/WindowOwner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
std::function<void(const QString &)> &messageSink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}
std::function<QString(const QString &)> &inputSink()
{
    static std::function<QString(const QString &)> sink;
    return sink;
}
// The window the user acted in; the frame when the program is not the active one.
QWidget *messageOwner()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    QWidget *frame = WindowOwner::Frame();
    return frame && frame->isVisible() ? frame : nullptr;
}

std::function<void(int)> &endSink()
{
    static std::function<void(int)> sink;
    return sink;
}

// The one box of ShowErrorAside that may be open.
QPointer<QMessageBox> &asideBox()
{
    static QPointer<QMessageBox> box;
    return box;
}

int &deliberateGuard()
{
    static int ms = 500;
    return ms;
}

// What a server, a file or a certificate says may be long: a box stays the size of a box.
QString boxText(const QString &text)
{
    constexpr qsizetype kMaxChars = 4000;
    constexpr int kMaxLines = 40;
    QString t = text.size() > kMaxChars ? text.left(kMaxChars) + QChar(0x2026) : text;
    qsizetype at = -1;
    for (int lines = 1; (at = t.indexOf(u'\n', at + 1)) >= 0; ++lines) {
        if (lines == kMaxLines) {
            t.truncate(at);
            t += QStringLiteral("\n") + QChar(0x2026);
            break;
        }
    }
    return t;
}

// Every box shows its text as written: markup that came from outside is neither drawn nor a link.
// Orca reads a message box's text from its label, so the text is given there once and nowhere else.
void fill(QMessageBox &box, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(boxText(text));
    for (QLabel *label : box.findChildren<QLabel *>()) {
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(label->textInteractionFlags()
                                       & ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
    }
}

// The keys of a deliberate question: every key is ignored for a moment after it opens, and letters
// never answer it; what was typed is kept for the game.
class DeliberateKeys : public QObject {
public:
    explicit DeliberateKeys(QMessageBox *box) : m_box(box) { qApp->installEventFilter(this); }
    ~DeliberateKeys() override { qApp->removeEventFilter(this); }
    QString typed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show && watched == m_box)
            m_opened.start();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !m_box || (widget != m_box && !m_box->isAncestorOf(widget)))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool early = !m_opened.isValid() || m_opened.elapsed() < deliberateGuard();
        const QString text = key->text();
        const bool printable = !text.isEmpty() && text.at(0).isPrint()
                               && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // A space on a focused button presses it, once the moment has passed (a keyboard user's answer).
        const bool swallowed = early || (printable && text != u" ");
        if (!swallowed)
            return false;
        if (type == QEvent::KeyPress)
            typed += printable ? text : QString();
        event->accept();  // a shortcut override accepted: no shortcut of the frame takes the key either
        return true;
    }

private:
    QPointer<QMessageBox> m_box;
    QElapsedTimer m_opened;
};
}

namespace Globals {

namespace {
void showBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (messageSink()) {
        messageSink()(text);
        return;
    }
    QMessageBox box(messageOwner());
    fill(box, icon, title, text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
}

void ShowMessage(const QString &text)
{
    showBox(QMessageBox::NoIcon, QStringLiteral("TWClient"), text);
}

void ShowError(const QString &text, const QString &title)
{
    showBox(QMessageBox::Critical, title, text);
}

void ShowErrorAside(const QString &text, const QString &title)
{
    if (asideBox())
        return;
    if (messageSink())
        messageSink()(text);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // A window of its own: it must outlive whatever window was active when it came.
    auto *box = new QMessageBox;
    fill(*box, QMessageBox::Critical, title, text);
    box->setStandardButtons(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    asideBox() = box;
    box->show();
}

bool AskYesNo(const QString &text)
{
    return Ask({text});
}

bool Ask(const Question &question)
{
    if (inputSink())
        return inputSink()(question.text) == QLatin1String("Yes");
    QMessageBox box(messageOwner());
    fill(box, question.warning ? QMessageBox::Warning : QMessageBox::Question, QStringLiteral("TWClient"),
         question.text);
    if (!question.deliberate) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        if (question.defaultNo) {
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
        }
        return box.exec() == QMessageBox::Yes;
    }
    // Captions without access keys: no letter presses a button.
    QPushButton *yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    DeliberateKeys keys(&box);
    box.exec();
    const bool answer = box.clickedButton() == yes;
    if (!keys.typed.isEmpty())
        emit WindowOwner::Instance().TextForInputLine(keys.typed);
    return answer;
}

void SetDeliberateGuard(int milliseconds)
{
    deliberateGuard() = milliseconds;
}

QString InputBox(const QString &prompt, const QString &defaultText)
{
    if (inputSink())
        return inputSink()(prompt);
    bool ok = false;
    const QString answer = QInputDialog::getText(messageOwner(), QStringLiteral("TWClient"), prompt,
                                                 QLineEdit::Normal, defaultText, &ok);
    return ok ? answer : QString();
}

namespace {
std::function<void()> &endWork()
{
    static std::function<void()> work;
    return work;
}
}

void AtEndProcess(std::function<void()> work)
{
    endWork() = std::move(work);
}

void EndProcess(int exitCode)
{
    if (const auto work = std::exchange(endWork(), {}))
        work();
    if (endSink()) {
        endSink()(exitCode);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void SetMessageSink(std::function<void(const QString &)> sink)
{
    delete asideBox().data();
    messageSink() = std::move(sink);
}

void SetInputSink(std::function<QString(const QString &)> sink)
{
    inputSink() = std::move(sink);
}

void SetEndSink(std::function<void(int)> sink)
{
    endSink() = std::move(sink);
}

}
