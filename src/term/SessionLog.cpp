#include "term/SessionLog.h"

#include "config/Convert.h"
#include "config/FileHandler.h"
#include "config/MRegistry.h"
#include "term/frmOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <QTimer>

namespace {
// What waits is written within this time of its append, so the files are never a second behind.
constexpr int kFlushMs = 500;
// A flood is written in pieces of about this size rather than held for the timer.
constexpr qsizetype kPendingMax = 256 * 1024;
// Longest MUD name part of a file name, in characters; file names are limited to 255 bytes.
constexpr qsizetype kNameMax = 80;

QString colourCss(quint32 c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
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
    connect(m_timer, &QTimer::timeout, this, &SessionLog::Flush);
}

SessionLog::~SessionLog()
{
    Close();
}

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

QString SessionLog::BaseName(const QString &mudName, const QDateTime &started)
{
    return SafeName(mudName) + u' ' + started.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
}

QString SessionLog::EscapeHtml(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&#39;"); break;
        case u'\t':
        case u'\r':
        case u'\n': out += c; break;
        default:
            // Control characters have no place in an HTML document; they show as a replacement mark.
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                out += QChar(0xFFFD);
            else
                out += c;
        }
    }
    return out;
}

bool SessionLog::Start(const QString &mudFolder, const QString &mudName, const QDateTime &started)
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
    const QString title = EscapeHtml(QString(mudName + u' ' + started.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    m_pendingHtml = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
        "<style>body { background: #000000; color: #ffffff; } pre { font-family: monospace; white-space: pre-wrap; }</style>\n"
        "</head>\n<body>\n<pre>\n").arg(title).toUtf8();
    Flush();
    return m_open;
}

void SessionLog::Append(QStringView text, quint32 colour, const OutputStyle &style)
{
    if (!m_open || text.isEmpty())
        return;
    // The html file keeps LF alone: a reader that does not join CR LF would show two line breaks.
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text)
        if (c != u'\r')
            shown += c;
    if (shown.isEmpty())
        return;
    QByteArray plain = shown.toUtf8();
    plain.replace("\n", "\r\n");
    m_pendingText += plain;
    QString css;
    if (style.Attributes & OutputStyle::HasBackground)
        css += QStringLiteral("; background-color: ") + colourCss(style.Background);
    if (style.Attributes & OutputStyle::Bold)
        css += QStringLiteral("; font-weight: bold");
    if (style.Attributes & OutputStyle::Italic)
        css += QStringLiteral("; font-style: italic");
    if (style.Attributes & (OutputStyle::Underline | OutputStyle::Strike))
        css += QStringLiteral("; text-decoration:") + (style.Attributes & OutputStyle::Underline ? QStringLiteral(" underline") : QString())
            + (style.Attributes & OutputStyle::Strike ? QStringLiteral(" line-through") : QString());
    if (!m_inSpan || colour != m_colour || css != m_css) {
        if (m_inSpan)
            m_pendingHtml += "</span>";
        m_pendingHtml += QStringLiteral("<span style=\"color: %1%2\">").arg(colourCss(colour), css).toUtf8();
        m_colour = colour;
        m_css = css;
        m_inSpan = true;
    }
    m_pendingHtml += EscapeHtml(shown).toUtf8();
    if (m_pendingText.size() + m_pendingHtml.size() > kPendingMax)
        Flush();
    else if (!m_timer->isActive())
        m_timer->start();
}

bool SessionLog::writeAll(QFile &file, QByteArray &pending)
{
    if (pending.isEmpty())
        return true;
    const qint64 written = file.write(pending);
    if (written != pending.size()) {
        fail(file, QStringLiteral("Session log stopped"));
        return false;
    }
    pending.clear();
    return true;
}

void SessionLog::Flush()
{
    m_timer->stop();
    if (!m_open)
        return;
    if (writeAll(m_text, m_pendingText))
        writeAll(m_html, m_pendingHtml);
}

void SessionLog::Close()
{
    if (m_open) {
        if (m_inSpan)
            m_pendingHtml += "</span>";
        m_pendingHtml += "</pre></body></html>";
        m_inSpan = false;
        Flush();
    }
    m_timer->stop();
    m_open = false;
    m_text.close();
    m_html.close();
    m_pendingText.clear();
    m_pendingHtml.clear();
}

void SessionLog::fail(const QFile &file, const QString &what)
{
    const QString message = QStringLiteral("%1: %2: %3").arg(what, QDir::toNativeSeparators(file.fileName()), file.errorString());
    m_open = false;
    m_timer->stop();
    m_text.close();
    m_html.close();
    m_pendingText.clear();
    m_pendingHtml.clear();
    if (!m_reported && m_report) {
        m_reported = true;
        m_report(message);
    }
}

namespace SessionLogging {
namespace {
QPointer<SessionLog> &current()
{
    static QPointer<SessionLog> log;
    return log;
}
}

bool Enabled()
{
    return Convert::ToBool(MRegistry::GetSetting(QStringLiteral("TWClient"), QStringLiteral("Menu"), QStringLiteral("AutoLog"),
                                                 QStringLiteral("False")))
        .value_or(false);
}

void SetEnabled(bool enabled)
{
    MRegistry::SaveSetting(QStringLiteral("TWClient"), QStringLiteral("Menu"), QStringLiteral("AutoLog"), Convert::BoolText(enabled));
}

QString Folder(const QString &mudName)
{
    const QString folder = FileHandler::MudFolder(mudName);
    return folder.isEmpty() ? QString() : QDir(FileHandler::AppPath(QString(), folder)).filePath(QStringLiteral("logs"));
}

void Begin(const QString &mudName)
{
    End();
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
    current() = log;
    if (log->Start(FileHandler::AppPath(QString(), FileHandler::MudFolder(mudName)), mudName, QDateTime::currentDateTime()))
        out->SetLog(log);
}

void End()
{
    if (SessionLog *log = current()) {
        if (frmOutput *out = frmOutput::Existing())
            out->SetLog(nullptr);
        log->Close();
        log->deleteLater();
    }
    current() = nullptr;
}

SessionLog *Current()
{
    return current();
}
}
