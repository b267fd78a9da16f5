#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// How an entry's text is read: as plain text (a substring for a trigger, the start of the line for an
// alias), as a wildcard pattern that must cover the whole line ("*" any run, "?" one character), or as
// a regular expression.
enum class PatternKind : quint8 { Text, Wildcard, Regex };

// What a trigger does besides sending, and how its text is read. These live in the set's companion
// file; every default means an entry the .mco alone describes.
struct TriggerOptions {
    PatternKind Kind = PatternKind::Text;
    bool MatchCase = true;  // a Text entry is always case-sensitive
    bool Enabled = true;
    bool Once = false;      // disables itself after firing
    bool StopHere = false;  // no later trigger tests the line
    bool Gag = false;
    bool Quiet = false;     // shown and logged, but not read out
    QString HighlightFore;  // "#rrggbb", or empty for none
    QString HighlightBack;
    bool HighlightLine = false;  // the whole line rather than the match
    bool Substitute = false;
    QString SubstituteText;  // may hold captures
    QString Sound;           // a file of the MUD's sounds folder
    QString Group;

    bool operator==(const TriggerOptions &) const = default;
};

struct AliasOptions {
    PatternKind Kind = PatternKind::Text;
    bool MatchCase = true;
    QString Group;

    bool operator==(const AliasOptions &) const = default;
};

// One trigger: when Trigger occurs in a received line, React is sent (it may hold CR LF separated lines).
struct TriggerEntry {
    QString Trigger;
    QString React;
    TriggerOptions Options{};
};

// One alias: a typed line that begins with Alias has that beginning replaced by Replace.
struct AliasEntry {
    QString Alias;
    QString Replace;
    bool IsEnabled = false;
    AliasOptions Options{};
};

// A timer of a set: its action sent every Seconds seconds (Repeat) or once, Seconds after the connection
// is made; only while connected.
struct TimerEntry {
    QString Action;
    int Seconds = 60;
    bool Repeat = true;
    QString Group;
    bool Enabled = true;
    bool operator==(const TimerEntry &) const = default;
};

// A named automation profile. Key groups are indexed by virtual-key code.
// The two lists are never empty: a single empty entry means "none".
struct MacroSet {
    static constexpr int KeyCount = 256;
    // The texts of KeyCount keys. Held only from the first write on: most sets bind a few keys or
    // none, and client.cfg may list tens of thousands of sets.
    class KeyGroup {
    public:
        const QString &operator[](int key) const { return m_texts.isEmpty() ? unbound() : m_texts[key]; }
        QString &operator[](int key)
        {
            if (m_texts.isEmpty())
                m_texts.resize(KeyCount);
            return m_texts[key];
        }

    private:
        static const QString &unbound()
        {
            static const QString none;
            return none;
        }
        QList<QString> m_texts;
    };

    QString Name;
    KeyGroup ShiftKey;
    KeyGroup AltKey;
    KeyGroup CTRLkey;
    KeyGroup NormKey;
    QList<TriggerEntry> Triggers{TriggerEntry{}};
    QList<AliasEntry> Aliases{AliasEntry{}};
    // Groups switched off: their triggers and aliases are not in force (kept in the companion file).
    QStringList DisabledGroups;
    QList<TimerEntry> Timers;  // kept in the companion file

    // A named group is on unless switched off; a group without a name is never on.
    bool GroupOn(const QString &group) const { return !group.isEmpty() && !DisabledGroups.contains(group); }
    void SetGroupOn(const QString &group, bool on)
    {
        DisabledGroups.removeAll(group);
        if (!on)
            DisabledGroups << group;
    }
};
