#include "term/Announcer.h"

#include "app/WindowOwner.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <deque>


namespace {

// Where a line's note hangs: the frame's status bar (a screen reader reads a status bar's note without
// calling it a notification first), else the active window.
QObject *noteParent()
{
    if (QWidget *frame = WindowOwner::Frame())
        if (auto *bar = frame->findChild<QStatusBar *>())
            return bar;
    if (QWidget *window = QApplication::activeWindow())
        return window;
    return qApp;
}

// One announced line: an object of the notification role that holds a label with the line. The
// notification itself has no name: a screen reader speaks its labels, shows them in braille and keeps
// them in its list of notifications, which a name would take the place of.
class NoteInterface : public QAccessibleObject {
public:
    NoteInterface(QObject *note, QObject *label) : QAccessibleObject(note), m_parent(noteParent()), m_label(label) {}
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_parent ? m_parent.data() : qApp);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(m_label) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == m_label ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return QString(); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<QObject> m_parent;
    QObject *m_label;
};

class LabelInterface : public QAccessibleObject {
public:
    LabelInterface(QObject *label, QObject *note, const QString &line) : QAccessibleObject(label), m_note(note), m_line(line) {}
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_note); }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_line : QString(); }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }

private:
    QObject *m_note;
    QString m_line;
};

// Shows a line at once.
void showNote(QObject *owner, std::deque<QObject *> &notes, const QString &line)
{
    auto *note = new QObject(owner);
    auto *label = new QObject(note);
    // The cache owns the interfaces from here and deletes each with its object.
    QAccessibleInterface *iface = new NoteInterface(note, label);
    QAccessible::registerAccessibleInterface(iface);
    QAccessible::registerAccessibleInterface(new LabelInterface(label, note, line));
    notes.push_back(note);
    while (int(notes.size()) > Announcer::KeptNotes) {
        delete notes.front();
        notes.pop_front();
    }
    QAccessibleEvent shown(iface, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

// Lines wait while the player types: a screen reader stops speaking at every key, so a line spoken
// then would be cut or lost.
int s_typingPauseMs = Announcer::TypingPauseMs;
int s_typingHoldMaxMs = Announcer::TypingHoldMaxMs;
int s_charsPerSecond = Announcer::SpokenCharsPerSecond;

class Queue : public QObject {
public:
    Queue() : QObject(qApp)
    {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this] { flush(); });
        sinceKey.invalidate();
        clock.start();
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Enter ends what was typed: the lines that answer it are not held.
        if (event->type() == QEvent::KeyPress && watched && watched->isWidgetType()) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                sinceKey.invalidate();
            else
                sinceKey.start();
            // A screen reader stops speaking at a key: its voice has nothing ahead.
            voiceEnds = 0;
        }
        return QObject::eventFilter(watched, event);
    }

    void add(const QString &line)
    {
        if (pending.empty()) {
            waiting.start();
            // Nothing waits and the voice is quiet: what comes now is a new burst, said whole.
            if (voiceAhead() == 0)
                paced = streamed = false;
        }
        pending.push_back(line);
        arrivals.push_back(clock.elapsed());
        if (int(arrivals.size()) > Announcer::StreamLines + 1)
            arrivals.pop_front();
        if (int(pending.size()) > Announcer::FloodLines) {
            pending.pop_front();
            // Lines held for the typing are no flood: no pause after them.
            dropped = dropped || !holding();
        }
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
        if (pending.empty())
            return;
        // Held while keys come, and no longer than the hold's bound.
        if (holding()) {
            const qint64 left = qMin<qint64>(s_typingPauseMs - sinceKey.elapsed(), s_typingHoldMaxMs - waiting.elapsed());
            timer.start(int(qMax<qint64>(1, left)));
            return;
        }
        // The voice is too far behind: the lines wait for it.
        const qint64 ahead = voiceAhead();
        const qint64 allowed = aheadAllowed();
        if (s_charsPerSecond > 0 && ahead > allowed) {
            paced = true;
            timer.start(int(qBound(qint64(Announcer::DelayMs), ahead - allowed, qint64(60000))));
            return;
        }
        if (paced) {
            // The newest lines that fit in what the voice may have ahead, and the newest always.
            const qint64 room = allowed - ahead;
            qint64 used = speakingMs(pending.back());
            size_t keep = 1;
            while (keep < pending.size() && used + speakingMs(pending[pending.size() - 1 - keep]) <= room)
                used += speakingMs(pending[pending.size() - 1 - keep++]);
            pending.erase(pending.begin(), pending.end() - qsizetype(keep));
        }
        const bool flood = dropped;
        dropped = false;
        while (!pending.empty()) {
            const QString line = pending.front();
            pending.pop_front();
            showNote(this, notes, line);
            handed(line);
        }
        // After a flood the next lines gather longer, so a steady stream is spoken at a bounded rate.
        if (flood)
            timer.start(Announcer::FloodPauseMs);
    }

    bool holding() const
    {
        return sinceKey.isValid() && sinceKey.elapsed() < s_typingPauseMs && !pending.empty() &&
               waiting.elapsed() < s_typingHoldMaxMs;
    }

    qint64 speakingMs(const QString &line) const
    {
        return s_charsPerSecond > 0 ? qint64(line.size()) * 1000 / s_charsPerSecond : 0;
    }
    // Less in a stream (more than StreamLines lines came within a second), and for what waits after it.
    qint64 aheadAllowed()
    {
        if (int(arrivals.size()) > Announcer::StreamLines && clock.elapsed() - arrivals.front() < 1000)
            streamed = true;
        return streamed ? Announcer::StreamAheadMs : Announcer::SpeechAheadMs;
    }
    // How long the voice is reckoned to speak yet what it was handed.
    qint64 voiceAhead() const { return qMax<qint64>(0, voiceEnds - clock.elapsed()); }
    void handed(const QString &line) { voiceEnds = qMax(voiceEnds, clock.elapsed()) + speakingMs(line); }

    QTimer timer;
    QElapsedTimer clock;
    qint64 voiceEnds = 0;  // on the clock, when the voice is reckoned to have spoken what it was handed
    bool paced = false;    // lines have waited for the voice since a line last came to a quiet voice
    bool streamed = false;  // and a stream came since then
    QElapsedTimer sinceKey;  // since the last key press anywhere in the program
    QElapsedTimer waiting;   // since the oldest waiting line came
    std::deque<QString> pending;
    std::deque<qint64> arrivals;  // on the clock, when the last lines came, at most StreamLines + 1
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

void Say(const QString &line)
{
    if (line.trimmed().isEmpty())
        return;
    showNote(&queue(), queue().notes, line);
    queue().handed(line);
}

void SetTypingPause(int pauseMs, int holdMaxMs)
{
    s_typingPauseMs = pauseMs;
    s_typingHoldMaxMs = holdMaxMs;
    if (s_queue && !s_queue->pending.empty())
        s_queue->timer.start(DelayMs);
}

void SetSpeechPace(int charsPerSecond)
{
    s_charsPerSecond = qMax(0, charsPerSecond);
    if (s_queue) {
        s_queue->voiceEnds = 0;
        s_queue->paced = s_queue->streamed = false;
    }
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
