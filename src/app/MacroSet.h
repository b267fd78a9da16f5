#pragma once
#include <QList>
#include <QString>
#include <array>

// One trigger: when Trigger occurs in a received line, React is sent (it may hold CR LF separated lines).
struct TriggerEntry {
    QString Trigger;
    QString React;
};

// One alias: a typed line that begins with Alias has that beginning replaced by Replace.
struct AliasEntry {
    QString Alias;
    QString Replace;
    bool IsEnabled = false;
};

// A named automation profile. Key groups are indexed by virtual-key code.
// The two lists are never empty: a single empty entry means "none".
struct MacroSet {
    static constexpr int KeyCount = 256;
    using KeyGroup = std::array<QString, KeyCount>;

    QString Name;
    KeyGroup ShiftKey;
    KeyGroup AltKey;
    KeyGroup CTRLkey;
    KeyGroup NormKey;
    QList<TriggerEntry> Triggers{TriggerEntry{}};
    QList<AliasEntry> Aliases{AliasEntry{}};
};
