#pragma once
#include <QString>
#include <QStringView>

class OutputModel;

// Finding text in the scroll-back: plain text (case-insensitive unless asked) or a regular
// expression, the next match upwards (older text) or downwards (newer text) from a position. Past
// the last match there is none here; the find bar goes round.
namespace Find {

struct Options {
    bool MatchCase = false;
    bool RegularExpression = false;
};

struct Match {
    qint64 Position = -1;  // -1: no match
    qint64 Length = 0;
    bool Found() const { return Position >= 0; }
};

// Upwards: the nearest match starting before `from`; downwards: the nearest starting after it.
// An empty pattern, an invalid expression or one that matches only empty text finds nothing.
Match Next(QStringView text, const QString &pattern, qint64 from, bool upwards, const Options &options);

// The same over what the output model holds, with its absolute positions.
Match InModel(const OutputModel &model, const QString &pattern, qint64 from, bool upwards, const Options &options);

}
