/*
 * Turns text into accessible notifications, one object for each line that is not blank. Announce
 * splits the text and puts the lines into a Queue, whose timer later flushes them in order: each
 * gets a registered NoteInterface and a show event. The queue is created by the first line that
 * needs it and belongs to the application object. Separately, ScreenReaderRunning asks the session
 * bus and then the process list whether a reader is present; it does not switch announcing on by
 * itself.
 */
#include "term/Announcer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>

#ifdef TW_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace {

// One announced line: an object of the notification role named with the line, placed under the
// window that was active when it was made.
class NoteInterface : public QAccessibleObject {
public:
    NoteInterface(QObject *note, QWidget *window, const QString &line)
        : QAccessibleObject(note), m_window(window), m_line(line)
    {
    }
    // The window may be destroyed while its note is still kept; the QPointer is then null and the
    // application becomes the parent.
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
        // The 21st line of one gathering pushes out the first, and the flag makes the flush that
        // follows start the longer pause.
        if (int(pending.size()) > Announcer::FloodLines) {
            pending.pop_front();
            dropped = true;
        }
        // A running timer is not restarted: a steady stream would otherwise put off the flush for
        // ever. It also keeps lines that arrive during a flood pause waiting until that pause
        // ends.
        if (!timer.isActive())
            timer.start(Announcer::DelayMs);
    }

    // Drops waiting lines and any flood pause. Notes already shown stay, so a reader can still ask
    // for their names.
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
        // Looked up once, so all lines of one flush are placed under the same window, or under the
        // application when none is active.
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
        // The oldest notes go first, so the one just added survives to be announced below.
        while (int(notes.size()) > Announcer::KeptNotes) {
            delete notes.front();
            notes.pop_front();
        }
        // Sent last, when the interface is registered and holds its line, so a reader that queries
        // it at once gets the name.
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
        // The application deletes the queue as its child; resetting the pointer keeps later calls
        // from reaching a deleted object.
        QObject::connect(s_queue, &QObject::destroyed, [] { s_queue = nullptr; });
    }
    return *s_queue;
}

void addLine(QStringView line)
{
    // Removes the CR left over from a CRLF after the split at LF. The trimming below is only a
    // test, so a line's indentation is kept.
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
    // "a\r\nb\n" gives "a\r", "b" and an empty part, of which "a" and "b" are queued.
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

namespace {
// A screen reader started outside a desktop session (or one that does not tell the accessibility bus)
// is still a running process of a known name.
bool readerProcessRunning()
{
#if defined(Q_OS_LINUX)
    static const QStringList readers{QStringLiteral("orca")};
    const QDir proc(QStringLiteral("/proc"));
    // Directories in /proc with numeric names are processes; the others are skipped.
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        // The comm file holds the process name and a line end, hence the trimming. A process that
        // ended since the listing fails to open and is passed over.
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && readers.contains(QString::fromUtf8(comm.readAll()).trimmed()))
            return true;
    }
#endif
    return false;
}

bool busSaysReaderRunning()
{
#ifdef TW_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
    // A bus that hangs must not hold the start of the program.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    // An error or a timeout also comes back as a message, of another type, and counts as no
    // reader.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
#else
    return false;
#endif
}
}

bool ScreenReaderRunning()
{
    // The process list is walked only when the bus did not already say yes.
    return busSaysReaderRunning() || readerProcessRunning();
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
