#pragma once
#include <QList>
#include <QString>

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
};
