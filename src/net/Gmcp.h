#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <map>

// Generic MUD Communication Protocol (telnet option 201): what the client says on agreeing, one
// message read into a package name and its JSON value, and the session's tree of the latest value
// per package.
namespace Gmcp {

constexpr quint8 kOption = 201;
// A message longer than this is dropped unread.
constexpr qsizetype kMaxMessage = 1024 * 1024;

// Core.Hello with the client's name and version, then Core.Supports.Set with the packages it reads,
// each as its own subnegotiation (IAC SB 201 ... IAC SE, IAC doubled inside).
QByteArray Hello();
// One message as a subnegotiation.
QByteArray Subnegotiation(QByteArrayView package, QByteArrayView json);

enum class Fault { None, TooLarge, NoPackage, NotJson };

struct Message {
    QString package;
    QJsonValue value;  // Null when the message carries no data
    Fault fault = Fault::None;
};

// The bytes between IAC SB 201 and IAC SE (IAC IAC already undoubled): the package name up to the
// first space, then any JSON value, a bare number or string as well as an object or array.
Message Parse(QByteArrayView payload);
// The line shown for a dropped message.
QString FaultLine(const Message &message);

// The latest value of each package, by dotted name: "Char.Vitals" is the node Vitals under Char.
// A path may go on into the value's own keys: "Char.Vitals.hp".
class Tree {
public:
    void Set(const QString &package, const QJsonValue &value);
    // The value at the dotted path; Undefined when there is none.
    QJsonValue Value(QStringView path) const;
    qsizetype Packages() const { return m_packages; }
    void Clear();

    // A package got a new value (for gauges and scripts).
    std::function<void(const QString &package, const QJsonValue &value)> Changed;

private:
    struct Node {
        QJsonValue value = QJsonValue::Undefined;
        std::map<QString, Node, std::less<>> children;
    };
    Node m_root;
    qsizetype m_packages = 0;
};

// What a session keeps: the tree, and the lines of dropped messages waiting to be shown after the
// text received with them.
struct State {
    Tree tree;
    QStringList notes;
};

}
