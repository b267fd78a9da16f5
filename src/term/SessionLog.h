#pragma once
#include "app/ColourTable.h"
#include "term/OutputModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Session;

class QTimer;

// The log of one connection: what the game window shows, in two files in the MUD's "logs" folder,
// "<MUD name> <yyyy-mm-dd hh-mm-ss>.txt" (UTF-8, CR LF, no colours) and an ".html" twin with the
// colours. What is appended reaches the files within a second; a failed write stops the log, tells
// the failure once and never holds play up: each file is encoded and written on a thread of its own,
// while the game window goes on.
class SessionLog : public QObject {
    Q_OBJECT
public:
    // Told once, when the log cannot be made or a write fails; the log is stopped by then.
    using FailureReport = std::function<void(const QString &message)>;

    explicit SessionLog(FailureReport report, QObject *parent = nullptr);
    ~SessionLog() override;

    // Makes the two files in mudFolder/logs; false (told) when they cannot be made. With the colour
    // table, its colours are named once in the html file's head and its White is the text's own colour.
    bool Start(const QString &mudFolder, const QString &mudName, const QDateTime &started,
               const Colours::Table *table = nullptr);
    bool IsOpen() const { return m_open; }
    QString TextPath() const { return m_text.fileName(); }
    QString HtmlPath() const { return m_html.fileName(); }

    // A run of text as the game window shows it, in its colour (COLORREF layout). CRs are dropped,
    // every LF ends a line.
    // A modern server's background and attributes go into the html file too.
    void Append(QStringView text, quint32 colour, const OutputStyle &style = OutputStyle())
    {
        if (!m_open || text.isEmpty())
            return;
        m_filling.Add(text, styleKey(colour, style));
        if (m_filling.Runs().size() == 1 || m_filling.Chars() >= kBatchChars)
            appended();
    }
    // Several runs at once, as Append of each would: the text of them all, then each run's length and
    // style in order, then the end. The lengths add up to the text's.
    void BeginRuns(QStringView text)
    {
        if (m_open)
            m_filling.AddText(text);
    }
    void AddRun(qsizetype length, quint32 colour, const OutputStyle &style)
    {
        m_filling.AddRun(length, styleKey(colour, style));
    }
    void EndRuns();
    // Writes what waits now; the timer does it within a second of an append.
    void Flush();
    // Ends both files; nothing more is written. Harmless when repeated.
    void Close();

    // The MUD's name as it goes into a file name: a name cannot reach another folder, hide the
    // file or hold what a file system refuses.
    static QString SafeName(const QString &mudName);
    // The files' name without folder or ending.
    static QString BaseName(const QString &mudName, const QDateTime &started);
    // Text made safe inside an HTML element: none of it can become markup (CRs are dropped).
    static QString EscapeHtml(QStringView text);

    // What waits to be written: grows by doubling and keeps its room when written out.
    class Pending {
    public:
        // Room for n more bytes; what is written there counts after Commit.
        char *Room(size_t n)
        {
            if (m_capacity - m_size < n)
                grow(n);
            return m_data.get() + m_size;
        }
        void Commit(char *end) { m_size = size_t(end - m_data.get()); }
        void Add(const char *s, size_t n) { Commit(std::copy_n(s, n, Room(n))); }
        void Add(const QByteArray &b) { Add(b.constData(), size_t(b.size())); }
        const char *Data() const { return m_data.get(); }
        size_t Size() const { return m_size; }
        void Clear() { m_size = 0; }
        void Release();

    private:
        void grow(size_t n);
        std::unique_ptr<char[]> m_data;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

private:
    // Runs as they were appended, waiting for the writers: their text one after another, and per run
    // its length and style. Keeps its room when written out.
    class Batch {
    public:
        struct Run {
            qsizetype Length;
            quint64 Key;
        };
        void AddText(QStringView text)
        {
            const size_t n = size_t(text.size());
            if (m_capacity - m_size < n)
                grow(n);
            std::copy_n(text.utf16(), n, m_text.get() + m_size);
            m_size += n;
        }
        void AddRun(qsizetype length, quint64 key) { m_runs.push_back({length, key}); }
        void Add(QStringView text, quint64 key)
        {
            const size_t n = size_t(text.size());
            if (m_capacity - m_size < n)
                grow(n);
            char16_t *to = m_text.get() + m_size;
            const char16_t *from = text.utf16();
            // Most runs are a few words: a call to copy them would cost more than the copy.
            if (n <= 16)
                for (size_t i = 0; i < n; ++i)
                    to[i] = from[i];
            else
                std::copy_n(from, n, to);
            m_size += n;
            m_runs.push_back({text.size(), key});
        }
        const char16_t *Text() const { return m_text.get(); }
        size_t Chars() const { return m_size; }
        const std::vector<Run> &Runs() const { return m_runs; }
        bool IsEmpty() const { return m_runs.empty(); }
        void Clear()
        {
            m_size = 0;
            m_runs.clear();
        }

    private:
        void grow(size_t n);
        std::unique_ptr<char16_t[]> m_text;
        size_t m_size = 0;
        size_t m_capacity = 0;
        std::vector<Run> m_runs;
    };

    // Attribute bits that change how the html shows a run (a link does not).
    static constexpr quint8 kShownAttributes = OutputStyle::Bold | OutputStyle::Italic | OutputStyle::Underline
        | OutputStyle::Strike | OutputStyle::HasBackground;
    static quint64 styleKey(quint32 colour, const OutputStyle &style)
    {
        const quint8 attributes = style.Attributes & kShownAttributes;
        const quint64 background = (attributes & OutputStyle::HasBackground) ? (style.Background & 0xFFFFFF) : 0;
        return quint64(colour & 0xFFFFFF) | (background << 24) | (quint64(attributes) << 48);
    }
    // Characters appended before they are handed to the writers without waiting for the timer.
    static constexpr size_t kBatchChars = 64 * 1024;
    // After an append that began a batch or filled one: the timer started, or the batch handed over.
    void appended();
    void fail(const QFile &file, const QString &what);
    bool writeAll(QFile &file, Pending &pending);
    const QByteArray &openingTag(quint64 key);
    // The writers' side: each encodes and writes its file's part of every batch it is handed.
    bool encodeRun(bool html, QStringView text, quint64 key);
    void writerLoop(bool html);
    bool writeBatch(bool html, const Batch &batch);
    // Hands what was appended to the writers, once they have written the batch before.
    void handOver();
    // Waits until the writers have written everything handed to them.
    void waitWritten();
    void startWriter();
    void stopWriter();
    // A write a writer found failing stops the log here, on the log's own thread.
    void takeFailure();

    // The appending thread's. The groups below each start a cache line of their own, so the writers'
    // work does not keep taking the appender's line away from it.
    FailureReport m_report;
    QFile m_text;
    QFile m_html;
    QTimer *m_timer = nullptr;
    Batch m_filling;
    bool m_open = false;
    bool m_reported = false;
    // Shared with the writers, under m_mutex: the batch they write, its number, how many of them are
    // still on it, and why they stopped.
    alignas(64) std::mutex m_mutex;
    std::condition_variable m_changed;
    Batch m_writing;
    quint64 m_batchNumber = 0;
    int m_writersBusy = 0;
    bool m_stopWriter = false;
    const QFile *m_failedFile = nullptr;
    std::thread m_writers[2];  // the text file's and the html file's
    // From here on each writer's own while it runs; the log's thread has them before and after.
    alignas(64) Pending m_pendingText;
    alignas(64) Pending m_pendingHtml;
    // The style of the span that is open, as one number: colour, background and attributes.
    quint64 m_spanKey = 0;
    // The text's own colour: runs in it with no other style need no span.
    quint32 m_baseColour = 0xFFFFFF;
    // Table colours that the head names as classes, in table order.
    std::array<quint32, ColourCount> m_classColours{};
    int m_classCount = 0;
    // Opening tags made lately, by style, one per slot: a style takes the slot of another with the same
    // few bits, so true colour at every letter cannot grow it.
    struct TagSlot {
        quint64 Key = ~quint64(0);  // no style has every bit
        QByteArray Tag;
    };
    static constexpr int kTagBits = 10;
    std::vector<TagSlot> m_tags;
    bool m_inSpan = false;
};

// The log of the connection that is open, while "Autolog Each Session" is on: begun when a
// connection opens, ended after its close line; a failure is told in the game window.
namespace SessionLogging {
// The menu item's choice, "Menu" / "AutoLog" in the settings store.
bool Enabled();
void SetEnabled(bool enabled);
// The MUD's logs folder; empty when its name cannot name a folder.
QString Folder(const QString &mudName);
// A session's log, begun when it connects and ended with it.
void Begin(Session &session, const QString &mudName);
void End(Session &session);
// The log the session writes, or null.
SessionLog *Current(Session &session);
}
