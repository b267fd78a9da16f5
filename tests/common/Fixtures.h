#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

// A fresh process for one test: a temporary application folder and settings store, the application
// state reset, and message boxes and the process end recorded instead of shown and done.
class TempApp {
public:
    TempApp();
    ~TempApp();

    QString path(const QString &relative = QString()) const;
    // Raw bytes of a file under the folder; empty when missing.
    QByteArray read(const QString &relative) const;
    void write(const QString &relative, const QByteArray &bytes) const;

    QStringList messages;
    std::optional<int> endedWith;  // set when the process would have ended

private:
    QTemporaryDir m_dir;
};

// Lines in UTF-8, each ended by CR LF: the shape of every text file the program writes.
QByteArray crlf(const QStringList &lines);
