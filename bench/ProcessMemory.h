#pragma once
// The benchmark process's own memory, as Linux reports it (0 elsewhere).
#include <QByteArray>
#include <QFile>

namespace ProcessMemory {
// Kilobytes of a line of /proc/self/status: "VmRSS:" resident now, "VmHWM:" the peak since ResetPeak.
inline qint64 StatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts a new peak: the high-water mark is set back to what is resident now.
inline void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
}
