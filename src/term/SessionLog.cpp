#include "term/SessionLog.h"

#include "app/ApplicationState.h"
#include "config/Convert.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "net/Session.h"
#include "term/frmOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <QTimer>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// What waits is written within this time of its append, so the files are never a second behind.
constexpr int kFlushMs = 500;
// A flood is written in pieces of about this size rather than held for the timer.
constexpr qsizetype kPendingMax = 256 * 1024;
// Longest MUD name part of a file name, in characters; file names are limited to 255 bytes.
constexpr qsizetype kNameMax = 80;

// "#rrggbb" of a COLORREF colour.
void addCss(QByteArray &out, quint32 c)
{
    static const char hex[] = "0123456789abcdef";
    const char s[7] = {'#', hex[(c >> 4) & 0xF], hex[c & 0xF], hex[(c >> 12) & 0xF], hex[(c >> 8) & 0xF],
                       hex[(c >> 20) & 0xF], hex[(c >> 16) & 0xF]};
    out.append(s, 7);
}

// Bytes of UTF-8 one UTF-16 unit can need, with CR LF for LF or an escape.
constexpr size_t kMaxOut = 6;

// The UTF-8 of a character outside ASCII, or of a surrogate pair; a lone surrogate is U+FFFD.
inline char *putWide(char *o, const char16_t *&p, const char16_t *end)
{
    char32_t c = *p;
    if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            ++p;
        } else {
            c = 0xFFFD;
        }
    }
    if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
    } else {
        *o++ = char(0xF0 | (c >> 18));
        *o++ = char(0x80 | ((c >> 12) & 0x3F));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
    }
    *o++ = char(0x80 | (c & 0x3F));
    return o;
}

// Copies the leading units that need nothing but narrowing, eight at a time: printable ASCII, and for
// the html none of & < > " '. Returns how many it copied.
template <bool Html>
inline qsizetype copyPlain(char *o, const char16_t *p, const char16_t *end)
{
    qsizetype n = 0;
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi16(0x20), high = _mm_set1_epi16(0x7F);
    while (end - p - n >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n));
        // Signed compares: units from 0x8000 up count as below 0x20, which sends them the slow way too.
        __m128i special = _mm_or_si128(_mm_cmplt_epi16(v, low), _mm_cmpgt_epi16(v, _mm_sub_epi16(high, _mm_set1_epi16(1))));
        if constexpr (Html) {
            for (const short c : {short('&'), short('<'), short('>'), short('"'), short('\'')})
                special = _mm_or_si128(special, _mm_cmpeq_epi16(v, _mm_set1_epi16(c)));
        }
        if (_mm_movemask_epi8(special))
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o + n), _mm_packus_epi16(v, v));
        n += 8;
    }
#else
    Q_UNUSED(o);
    Q_UNUSED(p);
    Q_UNUSED(end);
#endif
    return n;
}

// What stands in the html for an ASCII character: 0 the character itself, 1 nothing (CR), 2 U+FFFD
// (a control character), or an entity.
const char *const kEntity[] = {nullptr, "", "\xEF\xBF\xBD", "&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
constexpr std::array<quint8, 128> kHtmlClass = [] {
    std::array<quint8, 128> t{};
    for (int c = 0; c < 0x20; ++c)
        t[size_t(c)] = 2;
    t[u'\t'] = 0;
    t[u'\n'] = 0;
    t[u'\r'] = 1;
    t[0x7F] = 2;
    t[u'&'] = 3;
    t[u'<'] = 4;
    t[u'>'] = 5;
    t[u'"'] = 6;
    t[u'\''] = 7;
    return t;
}();

// A file's bytes in UTF-8, CRs dropped. The text file writes every LF as CR LF; the html file keeps LF
// alone (a reader that does not join CR LF would show two breaks), writes markup characters as
// entities and control characters as U+FFFD.
template <bool Html>
void appendEncoded(SessionLog::Pending &out, QStringView text)
{
    const char16_t *p = text.utf16(), *end = p + text.size();
    char *o = out.Room(size_t(text.size()) * kMaxOut);
    while (p < end) {
        const qsizetype plain = copyPlain<Html>(o, p, end);
        p += plain;
        o += plain;
        if (p == end)
            break;
        const char16_t c = *p;
        if (c >= 0x80 && (!Html || c > 0x9F)) {
            o = putWide(o, p, end);
        } else if constexpr (Html) {
            const char *e = kEntity[c < 0x80 ? kHtmlClass[c] : 2];
            if (!e)
                *o++ = char(c);
            else
                while (*e)
                    *o++ = *e++;
        } else {
            if (c == u'\n')
                *o++ = '\r';
            if (c != u'\r')
                *o++ = char(c);
        }
        ++p;
    }
    out.Commit(o);
}

bool refusedInFileName(QChar c)
{
    // Separators, what Windows refuses in names, and control characters.
    return c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"<>:\"/\\|?*").contains(c);
}
}

SessionLog::SessionLog(FailureReport report, QObject *parent) : QObject(parent), m_report(std::move(report))
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kFlushMs);
    connect(m_timer, &QTimer::timeout, this, &SessionLog::handOver);
}

// Closing writes what still waits, so the failure report can be called even from here.
SessionLog::~SessionLog()
{
    Close();
}

// " ..a/b?. " becomes "a_b_": refused characters are replaced first, then both ends are trimmed.
// The cut to kNameMax comes before the end is trimmed, because it can leave a dot or space last. A
// name with nothing left becomes "_".
QString SessionLog::SafeName(const QString &mudName)
{
    QString s;
    s.reserve(mudName.size());
    for (const QChar c : mudName)
        s += refusedInFileName(c) ? QChar(u'_') : c;
    // A leading dot hides the file; Windows drops trailing dots and spaces.
    qsizetype from = 0;
    while (from < s.size() && (s[from] == u'.' || s[from] == u' '))
        ++from;
    s.remove(0, from);
    s = s.left(kNameMax);
    while (!s.isEmpty() && (s.back() == u'.' || s.back() == u' '))
        s.chop(1);
    return s.isEmpty() ? QStringLiteral("_") : s;
}

// The time is written with hyphens because a colon is refused in file names.
QString SessionLog::BaseName(const QString &mudName, const QDateTime &started)
{
    return SafeName(mudName) + u' ' + started.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
}

QString SessionLog::EscapeHtml(QStringView text)
{
    // The html file's own encoder, so what is tested here is what the file gets.
    Pending out;
    appendEncoded<true>(out, text);
    return QString::fromUtf8(out.Data(), qsizetype(out.Size()));
}

bool SessionLog::Start(const QString &mudFolder, const QString &mudName, const QDateTime &started,
                       const Colours::Table *table)
{
    Close();
    m_reported = false;
    const QString folder = QDir(mudFolder).filePath(QStringLiteral("logs"));
    if (!QDir().mkpath(folder)) {
        m_open = false;
        if (!m_reported && m_report) {
            m_reported = true;
            m_report(QStringLiteral("Session log not started: cannot make the folder %1").arg(QDir::toNativeSeparators(folder)));
        }
        return false;
    }
    const QString base = BaseName(mudName, started);
    // Two connections in the same second get files of their own.
    QString name = base;
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral(".txt"))) ||
                    QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral(".html")));
         ++n)
        name = base + QStringLiteral(" (%1)").arg(n);
    m_text.setFileName(QDir(folder).filePath(name + QStringLiteral(".txt")));
    m_html.setFileName(QDir(folder).filePath(name + QStringLiteral(".html")));
    if (!m_text.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        fail(m_text, QStringLiteral("Session log not started"));
        return false;
    }
    if (!m_html.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        fail(m_html, QStringLiteral("Session log not started"));
        m_text.remove();  // still empty: no half of a log is left behind
        return false;
    }
    m_open = true;
    m_inSpan = false;
    m_tags.assign(size_t(1) << kTagBits, TagSlot());
    m_baseColour = table ? (*table)[White] & 0xFFFFFF : 0xFFFFFF;
    m_classCount = 0;
    QByteArray classes;
    if (table) {
        for (const quint32 c : *table) {
            const quint32 colour = c & 0xFFFFFF;
            if (colour == m_baseColour || std::find(m_classColours.begin(), m_classColours.begin() + m_classCount, colour)
                                              != m_classColours.begin() + m_classCount)
                continue;
            classes += " .c" + QByteArray::number(m_classCount) + " { color: ";
            addCss(classes, colour);
            classes += "; }";
            m_classColours[size_t(m_classCount++)] = colour;
        }
    }
    QByteArray baseCss;
    addCss(baseCss, m_baseColour);
    const QString title = EscapeHtml(QString(mudName + u' ' + started.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    m_pendingHtml.Add("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>"
                      + title.toUtf8() + "</title>\n<style>body { background: #000000; color: " + baseCss
                      + "; } pre { font-family: monospace; white-space: pre-wrap; }" + classes
                      + "</style>\n</head>\n<body>\n<pre style=\"color: " + baseCss + "\">\n");
    m_failedFile = nullptr;
    if (!writeAll(m_html, m_pendingHtml)) {
        fail(m_html, QStringLiteral("Session log stopped"));
        return false;
    }
    startWriter();
    return true;
}

const QByteArray &SessionLog::openingTag(quint64 key)
{
    TagSlot &slot = m_tags[size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kTagBits))];
    if (slot.Key == key)
        return slot.Tag;
    const quint32 colour = quint32(key & 0xFFFFFF);
    const quint8 attributes = quint8(key >> 48);
    QByteArray tag = "<span";
    QByteArray css;
    const auto named = std::find(m_classColours.begin(), m_classColours.begin() + m_classCount, colour);
    if (named != m_classColours.begin() + m_classCount) {
        tag += " class=c" + QByteArray::number(named - m_classColours.begin());
    } else if (colour != m_baseColour) {
        css += "color: ";
        addCss(css, colour);
    }
    auto add = [&](const char *property) {
        if (!css.isEmpty())
            css += "; ";
        css += property;
    };
    if (attributes & OutputStyle::HasBackground) {
        add("background-color: ");
        addCss(css, quint32(key >> 24) & 0xFFFFFF);
    }
    if (attributes & OutputStyle::Bold)
        add("font-weight: bold");
    if (attributes & OutputStyle::Italic)
        add("font-style: italic");
    if (attributes & (OutputStyle::Underline | OutputStyle::Strike)) {
        add("text-decoration:");
        if (attributes & OutputStyle::Underline)
            css += " underline";
        if (attributes & OutputStyle::Strike)
            css += " line-through";
    }
    if (!css.isEmpty())
        tag += " style=\"" + css + '"';
    tag += '>';
    slot.Key = key;
    slot.Tag = std::move(tag);
    return slot.Tag;
}

void SessionLog::EndRuns()
{
    if (!m_open)
        m_filling.Clear();
    else if (!m_filling.IsEmpty() && (m_filling.Chars() >= kBatchChars || !m_timer->isActive()))
        appended();
}

void SessionLog::appended()
{
    if (m_filling.Chars() >= size_t(kBatchChars))
        handOver();
    else
        m_timer->start();
}

void SessionLog::Batch::grow(size_t n)
{
    const size_t capacity = std::max(m_capacity * 2, m_size + n + 4096);
    std::unique_ptr<char16_t[]> text(new char16_t[capacity]);
    std::copy_n(m_text.get(), m_size, text.get());
    m_text = std::move(text);
    m_capacity = capacity;
}

bool SessionLog::encodeRun(bool html, QStringView text, quint64 key)
{
    // Long runs go in slices, so the room made for them stays small; a slice never parts a pair.
    constexpr qsizetype kSlice = 64 * 1024;
    Pending &pending = html ? m_pendingHtml : m_pendingText;
    while (!text.isEmpty()) {
        const qsizetype n = text.size() <= kSlice ? text.size() : text[kSlice - 1].isHighSurrogate() ? kSlice + 1 : kSlice;
        const QStringView slice = text.first(n);
        text = text.sliced(n);
        if (!html) {
            appendEncoded<false>(pending, slice);
        } else {
            // A run in the text's own colour with nothing else needs no span.
            if (m_inSpan && key != m_spanKey) {
                pending.Add("</span>", 7);
                m_inSpan = false;
            }
            if (!m_inSpan && key != quint64(m_baseColour)) {
                pending.Add(openingTag(key));
                m_spanKey = key;
                m_inSpan = true;
            }
            appendEncoded<true>(pending, slice);
        }
        if (pending.Size() > size_t(kPendingMax) && !writeAll(html ? m_html : m_text, pending))
            return false;
    }
    return true;
}

bool SessionLog::writeBatch(bool html, const Batch &batch)
{
    const char16_t *at = batch.Text();
    for (const Batch::Run &run : batch.Runs()) {
        if (!encodeRun(html, QStringView(at, run.Length), run.Key))
            return false;
        at += run.Length;
    }
    return writeAll(html ? m_html : m_text, html ? m_pendingHtml : m_pendingText);
}

void SessionLog::writerLoop(bool html)
{
    std::unique_lock lock(m_mutex);
    quint64 done = 0;  // batches are numbered from 1 for each start
    for (;;) {
        m_changed.wait(lock, [&] { return m_batchNumber != done || m_stopWriter; });
        if (m_batchNumber == done)
            return;
        done = m_batchNumber;
        // A failed log drops what comes after; the log's thread is told and stops it.
        const bool failedBefore = m_failedFile != nullptr;
        lock.unlock();
        const bool written = failedBefore || writeBatch(html, m_writing);
        lock.lock();
        if (--m_writersBusy == 0)
            m_changed.notify_all();
        if (!written && !failedBefore)
            QMetaObject::invokeMethod(this, &SessionLog::takeFailure, Qt::QueuedConnection);
    }
}

void SessionLog::handOver()
{
    m_timer->stop();
    if (m_filling.IsEmpty() || !m_writers[0].joinable())
        return;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_writersBusy == 0; });
        std::swap(m_filling, m_writing);
        m_writersBusy = int(std::size(m_writers));
        ++m_batchNumber;
    }
    m_changed.notify_all();
    m_filling.Clear();
}

void SessionLog::waitWritten()
{
    if (!m_writers[0].joinable())
        return;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_writersBusy == 0; });
}

void SessionLog::startWriter()
{
    m_stopWriter = false;
    m_writersBusy = 0;
    m_batchNumber = 0;
    m_failedFile = nullptr;
    // The text file and the html file are written side by side, each by a thread of its own.
    m_writers[0] = std::thread([this] { writerLoop(false); });
    m_writers[1] = std::thread([this] { writerLoop(true); });
}

void SessionLog::stopWriter()
{
    if (!m_writers[0].joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopWriter = true;
    }
    m_changed.notify_all();
    for (std::thread &writer : m_writers)
        writer.join();
    m_filling.Clear();
    m_writing.Clear();
}

void SessionLog::takeFailure()
{
    if (!m_open)
        return;
    const QFile *failed = nullptr;
    {
        std::lock_guard lock(m_mutex);
        failed = m_failedFile;
    }
    if (failed) {
        stopWriter();
        fail(*failed, QStringLiteral("Session log stopped"));
    }
}

void SessionLog::Pending::grow(size_t n)
{
    const size_t capacity = std::max(m_capacity * 2, m_size + n + 4096);
    std::unique_ptr<char[]> data(new char[capacity]);  // not zeroed: every byte is written before it is read
    std::copy_n(m_data.get(), m_size, data.get());
    m_data = std::move(data);
    m_capacity = capacity;
}

void SessionLog::Pending::Release()
{
    m_data.reset();
    m_size = m_capacity = 0;
}

bool SessionLog::writeAll(QFile &file, Pending &pending)
{
    if (pending.Size() == 0)
        return true;
    const qint64 written = file.write(pending.Data(), qint64(pending.Size()));
    if (written != qint64(pending.Size())) {
        std::lock_guard lock(m_mutex);
        m_failedFile = &file;
        return false;
    }
    pending.Clear();
    return true;
}

void SessionLog::Flush()
{
    m_timer->stop();
    if (!m_open)
        return;
    handOver();
    waitWritten();
    takeFailure();
}

void SessionLog::Close()
{
    if (m_open) {
        Flush();
    }
    if (m_open) {
        stopWriter();
        // The writers are gone: their state is this thread's again.
        if (m_inSpan)
            m_pendingHtml.Add("</span>", 7);
        m_pendingHtml.Add(QByteArray("</pre></body></html>"));
        m_inSpan = false;
        if (!writeAll(m_text, m_pendingText) || !writeAll(m_html, m_pendingHtml))
            fail(*m_failedFile, QStringLiteral("Session log stopped"));
    }
    stopWriter();
    m_timer->stop();
    m_open = false;
    m_text.close();
    m_html.close();
    m_pendingText.Release();
    m_pendingHtml.Release();
}

void SessionLog::fail(const QFile &file, const QString &what)
{
    const QString message = QStringLiteral("%1: %2: %3").arg(what, QDir::toNativeSeparators(file.fileName()), file.errorString());
    m_open = false;
    m_timer->stop();
    m_text.close();
    m_html.close();
    m_pendingText.Release();
    m_pendingHtml.Release();
    if (!m_reported && m_report) {
        m_reported = true;
        m_report(message);
    }
}

namespace SessionLogging {
namespace {
// The log a session writes, if any.
struct Writing {
    QPointer<SessionLog> log;
};
QPointer<SessionLog> &current(Session &session)
{
    return session.Part<Writing>().log;
}
}

// Text that cannot be read as a Boolean counts as off.
bool Enabled()
{
    return Convert::ToBool(MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Menu"), QStringLiteral("AutoLog"),
                                                 QStringLiteral("False")))
        .value_or(false);
}

// Only the setting is stored; a running log goes on, as Begin is where the setting is read.
void SetEnabled(bool enabled)
{
    MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Menu"), QStringLiteral("AutoLog"), Convert::BoolText(enabled));
}

QString Folder(const QString &mudName)
{
    const QString folder = FileHandler::MudFolder(mudName);
    return folder.isEmpty() ? QString() : QDir(FileHandler::AppPath(QString(), folder)).filePath(QStringLiteral("logs"));
}

void Begin(Session &session, const QString &mudName)
{
    End(session);
    frmOutput *out = frmOutput::Existing();
    // A MUD whose name cannot name a folder keeps no logs; the list's loader said so.
    if (!Enabled() || !out || FileHandler::MudFolder(mudName).isEmpty())
        return;
    auto *log = new SessionLog([](const QString &message) {
        // Told after the text being shown now, and never into the log that failed.
        QMetaObject::invokeMethod(qApp, [message] {
            if (frmOutput *o = frmOutput::Existing())
                o->WriteDirect(QStringLiteral("\r\n") + message + QStringLiteral("\r\n"));
        }, Qt::QueuedConnection);
    }, out);
    current(session) = log;
    if (log->Start(FileHandler::AppPath(QString(), FileHandler::MudFolder(mudName)), mudName, QDateTime::currentDateTime(),
                   &App().ColourTable))
        out->SetLog(log);
}

void End(Session &session)
{
    if (SessionLog *log = current(session)) {
        if (frmOutput *out = frmOutput::Existing())
            out->SetLog(nullptr);
        log->Close();
        log->deleteLater();
    }
    current(session) = nullptr;
}

SessionLog *Current(Session &session)
{
    return current(session);
}
}
