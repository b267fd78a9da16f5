#pragma once
#include "app/ColourTable.h"
#include "term/OutputModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

class QTimer;

// The log of one connection: what the game window shows, in two files in the MUD's "logs" folder,
// "<MUD name> <yyyy-mm-dd hh-mm-ss>.txt" (UTF-8, CR LF, no colours) and an ".html" twin with the
// colours. What is appended reaches the files within a second; a failed write stops the log, tells
// the failure once and never holds play up.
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
    void Append(QStringView text, quint32 colour, const OutputStyle &style = OutputStyle());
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
    void fail(const QFile &file, const QString &what);
    bool writeAll(QFile &file, Pending &pending);
    const QByteArray &openingTag(quint64 key);
    void appendSlice(QStringView text, quint32 colour, const OutputStyle &style);

    FailureReport m_report;
    QFile m_text;
    QFile m_html;
    Pending m_pendingText;
    Pending m_pendingHtml;
    QTimer *m_timer = nullptr;
    // The style of the span that is open, as one number: colour, background and attributes.
    quint64 m_spanKey = 0;
    // The text's own colour: runs in it with no other style need no span.
    quint32 m_baseColour = 0xFFFFFF;
    // Table colours that the head names as classes, in table order.
    std::array<quint32, ColourCount> m_classColours{};
    int m_classCount = 0;
    // Opening tags made so far, by style; bounded, so true colour at every letter cannot grow it.
    QHash<quint64, QByteArray> m_tags;
    bool m_inSpan = false;
    bool m_open = false;
    bool m_reported = false;
};

// The log of the connection that is open, while "Autolog Each Session" is on: begun when a
// connection opens, ended after its close line; a failure is told in the game window.
namespace SessionLogging {
// The menu item's choice, "Menu" / "AutoLog" in the settings store.
bool Enabled();
void SetEnabled(bool enabled);
// The MUD's logs folder; empty when its name cannot name a folder.
QString Folder(const QString &mudName);
void Begin(const QString &mudName);
void End();
// The log being written, or null.
SessionLog *Current();
}
