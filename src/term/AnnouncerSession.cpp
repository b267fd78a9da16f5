/*
 * Decides whether a screen reader is at work in the session this program runs in. The
 * accessibility bus is asked first; when it doesn't say yes, a list of processes is searched for a
 * known reader with the same user and at least one session identifier in common with this process.
 * On Linux that list and this process's own entry come from /proc, and both sides go through
 * placeFrom, so their values compare in the same form. A list source set beforehand takes the
 * place of the /proc scan.
 */
#include "term/Announcer.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#ifdef TW_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace {

std::function<std::vector<Announcer::Process>()> s_source;

// No connection, an error reply and a plain "false" all come out as false, so the caller must take
// false as "not known" and look further.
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
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Properties.Get wraps its value in a variant, so the QDBusVariant has to come off before the
    // boolean can be read.
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
#else
    return false;
#endif
}

// ":0.0" and ":0" are the same display.
QString displayOnly(const QString &display)
{
    // Cuts a screen number only after a display number: "host:10.0" becomes "host:10", while ":0"
    // doesn't match and is returned as it stands.
    static const QRegularExpression screen(QStringLiteral("^(.*:\\d+)\\.\\d+$"));
    const QRegularExpressionMatch m = screen.match(display);
    return m.hasMatch() ? m.captured(1) : display;
}

void placeFrom(Announcer::Process &p, const QByteArrayList &environment)
{
    for (const QByteArray &entry : environment) {
        // The split is at the first '=', so a value such as "unix:path=/run/bus" keeps its own.
        // Entries with no '=' or no name are skipped, among them the empty piece after the last
        // NUL of an environ file.
        const qsizetype eq = entry.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = entry.left(eq);
        const QString value = QString::fromLocal8Bit(entry.mid(eq + 1));
        if (key == "DISPLAY")
            p.Display = displayOnly(value);
        else if (key == "WAYLAND_DISPLAY")
            p.WaylandDisplay = value;
        else if (key == "DBUS_SESSION_BUS_ADDRESS")
            p.SessionBus = value;
        else if (key == "XDG_SESSION_ID")
            p.DesktopSession = value;
    }
}

#if defined(Q_OS_LINUX)
// A process can end between being listed and being read, so a failed open gives empty bytes and
// not an error.
QByteArray readProc(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString loginSession(const QString &dir)
{
    const QString id = QString::fromLatin1(readProc(dir + QStringLiteral("/sessionid"))).trimmed();
    return id == QLatin1String("4294967295") ? QString() : id;  // (uint32)-1: no audit session
}

// The environment is read only for the processes that could matter: it is not cheap, and other
// users' are not readable anyway.
Announcer::Process readProcess(const QString &dir, qint64 id, bool withPlace)
{
    Announcer::Process p;
    p.Id = id;
    p.Name = QString::fromUtf8(readProc(dir + QStringLiteral("/comm"))).trimmed();
    // Stands for an unknown user until a Uid line has been parsed.
    p.User = uint(-1);
    for (const QByteArray &line : readProc(dir + QStringLiteral("/status")).split('\n')) {
        if (line.startsWith("Uid:")) {
            // The real user id comes first: "Uid:\t1000\t1000\t1000\t1000" gives 1000. It is the
            // same id that getuid() returns.
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            bool ok = false;
            const uint uid = ids.value(0).toUInt(&ok);
            if (ok)
                p.User = uid;
            break;
        }
    }
    if (withPlace) {
        placeFrom(p, readProc(dir + QStringLiteral("/environ")).split('\0'));
        p.LoginSession = loginSession(dir);
    }
    return p;
}
#endif

const QStringList &readerNames()
{
    static const QStringList names{QStringLiteral("orca")};
    return names;
}

// Two empty values are no match; otherwise two processes that both lack, say, a Wayland display
// would count as sharing a session.
bool same(const QString &a, const QString &b)
{
    return !a.isEmpty() && a == b;
}

}

namespace Announcer {

// One shared identifier is enough, since a reader may have been started with only some of them
// set.
bool ReaderInSession(const std::vector<Process> &processes, const Process &self)
{
    for (const Process &p : processes) {
        if (!readerNames().contains(p.Name) || p.User != self.User)
            continue;
        if (same(p.Display, self.Display) || same(p.WaylandDisplay, self.WaylandDisplay) ||
            same(p.SessionBus, self.SessionBus) || same(p.DesktopSession, self.DesktopSession) ||
            same(p.LoginSession, self.LoginSession))
            return true;
    }
    return false;
}

std::vector<Process> RunningProcesses()
{
    std::vector<Process> all;
#if defined(Q_OS_LINUX)
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Process directories in /proc are named by number; the other entries are no processes.
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        const QString dir = proc.filePath(pid);
        const QString name = QString::fromUtf8(readProc(dir + QStringLiteral("/comm"))).trimmed();
        if (name.isEmpty())
            continue;
        all.push_back(readProcess(dir, pid.toLongLong(), readerNames().contains(name)));
    }
#endif
    return all;
}

Process ThisProcess()
{
#if defined(Q_OS_LINUX)
    // As this process runs now, not as it started: its environment is the one it was given.
    Process p = readProcess(QStringLiteral("/proc/self"), QCoreApplication::applicationPid(), false);
    // Read separately, because readProcess was told to leave out the place and the login session
    // with it.
    p.LoginSession = loginSession(QStringLiteral("/proc/self"));
#else
    Process p;
    p.Id = QCoreApplication::applicationPid();
#if defined(Q_OS_UNIX)
    p.User = uint(getuid());
#endif
#endif
    QByteArrayList environment;
    // An unset variable becomes "DISPLAY=" with an empty value, which same() never matches.
    for (const char *key : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_ID"})
        environment << QByteArray(key) + '=' + qgetenv(key);
    placeFrom(p, environment);
    return p;
}

// An empty function brings back the scan of running processes.
void SetProcessSource(std::function<std::vector<Process>()> source)
{
    s_source = std::move(source);
}

bool ScreenReaderRunning()
{
    if (busSaysReaderRunning())
        return true;
    return ReaderInSession(s_source ? s_source() : RunningProcesses(), ThisProcess());
}

}
