#include "app/Globals.h"

#include "app/WindowOwner.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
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
}

namespace Globals {

namespace {
void showBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (messageSink()) {
        messageSink()(text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, messageOwner());
    // A screen reader speaks the box's name and description when it opens; the name is only the title.
    box.setAccessibleDescription(text);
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
    auto *box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setAccessibleDescription(text);
    asideBox() = box;
    box->show();
}

bool AskYesNo(const QString &text)
{
    if (inputSink())
        return inputSink()(text) == QLatin1String("Yes");
    // Built by hand so that a screen reader gets the question, not only the title.
    QMessageBox box(QMessageBox::Question, QStringLiteral("TWClient"), text, QMessageBox::Yes | QMessageBox::No,
                    messageOwner());
    box.setAccessibleDescription(text);
    return box.exec() == QMessageBox::Yes;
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
