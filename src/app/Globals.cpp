#include "app/Globals.h"

#include "app/WindowOwner.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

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

bool AskYesNo(const QString &text)
{
    if (inputSink())
        return inputSink()(text) == QLatin1String("Yes");
    return QMessageBox::question(messageOwner(), QStringLiteral("TWClient"), text) == QMessageBox::Yes;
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

void EndProcess(int exitCode)
{
    if (endSink()) {
        endSink()(exitCode);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void SetMessageSink(std::function<void(const QString &)> sink)
{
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
