#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace FuzzSupport {

// Once per process: an application object, a temporary application folder and settings store, and
// message boxes and the process end recorded instead of shown and done.
void Init();

// Before each input: the application state reset and the records emptied.
void Reset();

QString AppFolder();
// Replaces a file under the application folder with the bytes.
void WriteFile(const QString &relative, const QByteArray &bytes);
QByteArray ReadFile(const QString &relative);

const QStringList &Messages();
std::optional<int> EndedWith();

// Files are written in UTF-8.
bool IsUtf8(const QByteArray &bytes);

// Stops the run with the message: libFuzzer then saves the input that caused it.
[[noreturn]] void Fail(const QString &what);

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

}

#include "app/ColourTable.h"

namespace FuzzSupport {
// The colour of an escape's parameter text ("0;1;32m"), worked out plainly from the rules: "0m"
// resets; 30 to 37 with "0;", "0;0;" or "0;5;" in front (and "30m" alone) are the normal colours;
// with "0;1;" or "1;5;" in front, and "1;" for 31 to 37, the bright ones; anything else is White.
ColourName PlainColour(const QString &parameters);
}
