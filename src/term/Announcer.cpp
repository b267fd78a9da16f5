#include "term/Announcer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>


namespace {

// One announced line: an object of the notification role named with the line, placed under the
// window that was active when it was made.
class NoteInterface : public QAccessibleObject {
public:
    NoteInterface(QObject *note, QWidget *window, const QString &line)
        : QAccessibleObject(note), m_window(window), m_line(line)
    {
    }
    QAccessibleInterface *parent() const override
    {
        if (m_window)
            return QAccessible::queryAccessibleInterface(m_window.data());
        return QAccessible::queryAccessibleInterface(qApp);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_line : QString(); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<QWidget> m_window;
    QString m_line;
};

class Queue : public QObject {
public:
    Queue() : QObject(qApp)
    {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this] { flush(); });
    }

    void add(const QString &line)
    {
        pending.push_back(line);
        if (int(pending.size()) > Announcer::FloodLines) {
            pending.pop_front();
            dropped = true;
        }
        if (!timer.isActive())
            timer.start(Announcer::DelayMs);
    }

    void clear()
    {
        pending.clear();
        dropped = false;
        timer.stop();
    }

    void flush()
    {
        const bool flood = dropped;
        dropped = false;
        QWidget *window = QApplication::activeWindow();
        while (!pending.empty()) {
            const QString line = pending.front();
            pending.pop_front();
            show(window, line);
        }
        // After a flood the next lines gather longer, so a steady stream is spoken at a bounded rate.
        if (flood)
            timer.start(Announcer::FloodPauseMs);
    }

    void show(QWidget *window, const QString &line)
    {
        auto *note = new QObject(this);
        auto *iface = new NoteInterface(note, window, line);
        // The cache owns the interface from here and deletes it with the object.
        QAccessible::registerAccessibleInterface(iface);
        notes.push_back(note);
        while (int(notes.size()) > Announcer::KeptNotes) {
            delete notes.front();
            notes.pop_front();
        }
        QAccessibleEvent shown(iface, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    QTimer timer;
    std::deque<QString> pending;
    std::deque<QObject *> notes;
    bool dropped = false;
};

bool s_enabled = false;
Queue *s_queue = nullptr;

Queue &queue()
{
    if (!s_queue) {
        s_queue = new Queue;
        QObject::connect(s_queue, &QObject::destroyed, [] { s_queue = nullptr; });
    }
    return *s_queue;
}

void addLine(QStringView line)
{
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (line.trimmed().isEmpty())
        return;
    queue().add(line.toString());
}

}

namespace Announcer {

void Announce(const QString &line)
{
    if (!s_enabled)
        return;
    if (!line.contains(u'\n')) {
        addLine(line);
        return;
    }
    for (QStringView part : QStringView(line).split(u'\n'))
        addLine(part);
}

void SetEnabled(bool on)
{
    s_enabled = on;
    if (!on && s_queue)
        s_queue->clear();
}

bool Enabled()
{
    return s_enabled;
}

int Pending()
{
    return s_queue ? int(s_queue->pending.size()) : 0;
}

int LiveNotes()
{
    return s_queue ? int(s_queue->notes.size()) : 0;
}

}
