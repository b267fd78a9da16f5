#pragma once
#include <QString>
#include <QStringView>
#include <QtGlobal>

// Parsing of MUD Sound Protocol triggers: "!!SOUND(file V=50 P=20 U=http://...)" and "!!MUSIC(...)".
// No side effects: the caller decides what to consume and play.
namespace SoundTrigger {

// A trigger whose ")" has not arrived waits for more text only while it is shorter than this;
// a ")" further on does not end a trigger.
constexpr qsizetype kMaxLength = 1024;

enum class Status {
    Complete,    // a whole trigger, ")" and the line breaks after it included
    Incomplete,  // its ")" may still come with the next block
    NotTrigger,  // show its "!" as text
};

struct Trigger {
    Status status = Status::NotTrigger;
    bool music = false;
    QString fileName;  // ".wav" or ".mid" added when missing
    QString url;       // empty when there is no U parameter
    QString type;      // read and not used
    qint32 volume = 0;    // 0: not given
    qint16 priority = 0;  // 0: not given
    qsizetype length = 0;    // characters the trigger takes, line breaks after ")" included
    bool lineBreak = false;  // a CR or LF followed the ")"
};

// The text starts with "!!SOUND" or "!!MUSIC"; nothing past its end is read.
Trigger Parse(QStringView text);

}
