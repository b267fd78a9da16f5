/*
 * Frames outgoing GMCP messages as telnet subnegotiations, reads received payloads back into a
 * package and a JSON value, and stores the latest values. A payload goes through Parse first: with
 * no fault its package and value go on to Tree::Set, otherwise FaultLine words the notice. Parsing
 * and framing keep nothing between calls; only a Tree holds state.
 */
#include "net/Gmcp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Gmcp {

namespace {
// Cast to char so that they compare equal to the bytes of a QByteArray, whether char is signed or
// not.
constexpr char IAC = char(255), SB = char(250), SE = char(240);
// Longer names are not names: the line of a dropped message does not show them.
constexpr qsizetype kMaxPackageName = 128;

QByteArrayView trimmed(QByteArrayView b)
{
    while (!b.isEmpty() && QChar::isSpace(uchar(b.front())))
        b = b.sliced(1);
    while (!b.isEmpty() && QChar::isSpace(uchar(b.back())))
        b.chop(1);
    return b;
}
}

QByteArray Subnegotiation(QByteArrayView package, QByteArrayView json)
{
    QByteArray b;
    // Six more bytes: IAC, SB and the option, the space, then IAC and SE. Doubled bytes come on
    // top and may make it grow.
    b.reserve(package.size() + json.size() + 6);
    b += IAC;
    b += SB;
    b += char(kOption);
    auto add = [&b](QByteArrayView part) {
        for (const char c : part) {
            b += c;
            // A single 255 would be read as the start of a telnet command; the framing bytes
            // bypass add and stay single.
            if (c == IAC)
                b += c;
        }
    };
    add(package);
    if (!json.isEmpty()) {
        b += ' ';
        add(json);
    }
    b += IAC;
    b += SE;
    return b;
}

QByteArray Hello()
{
    // Digits and dots only, so it needs no escaping inside the JSON.
    const QByteArray version = QByteArray::number(TW_VERSION_MAJOR) + '.' + QByteArray::number(TW_VERSION_MINOR) + '.'
                               + QByteArray::number(TW_VERSION_REVISION);
    return Subnegotiation("Core.Hello", R"({"client":"TWClient","version":")" + version + R"("})")
           + Subnegotiation("Core.Supports.Set", R"(["Char 1","Char.Vitals 1","Room 1","Comm 1"])");
}

Message Parse(QByteArrayView payload)
{
    Message m;
    const qsizetype space = payload.indexOf(' ');
    const QByteArrayView name = trimmed(space < 0 ? payload : payload.first(space));
    // Filled in before the checks, so that FaultLine can name a message that is dropped.
    m.package = QString::fromUtf8(name);
    if (payload.size() > kMaxMessage) {
        m.fault = Fault::TooLarge;
        return m;
    }
    // A payload starting with a space ends up here too: its first space is at 0.
    if (name.isEmpty()) {
        m.fault = Fault::NoPackage;
        return m;
    }
    const QByteArrayView json = space < 0 ? QByteArrayView() : trimmed(payload.sliced(space + 1));
    if (json.isEmpty()) {
        // Not Undefined, which in the tree marks a node without a value.
        m.value = QJsonValue::Null;  // a message with no data, such as Core.Ping
        return m;
    }
    // Wrapped in an array, so that a bare value parses as well; it must stay one value.
    QByteArray wrapped;
    wrapped.reserve(json.size() + 2);
    wrapped += '[';
    wrapped += json;
    wrapped += ']';
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // "1,2" becomes [1,2], which parses but holds two values, so the count is checked as well.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        m.fault = Fault::NotJson;
        return m;
    }
    m.value = doc.array().at(0);
    return m;
}

QString FaultLine(const Message &message)
{
    const bool named = !message.package.isEmpty() && message.package.size() <= kMaxPackageName;
    const QString what = !named ? QStringLiteral("A GMCP message")
                                                   : QStringLiteral("The GMCP message ") + message.package;
    switch (message.fault) {
    case Fault::TooLarge: return what + QStringLiteral(" was dropped: it is larger than 1 MB.");
    case Fault::NoPackage: return what + QStringLiteral(" was dropped: it names no package.");
    case Fault::NotJson: return what + QStringLiteral(" was dropped: its data is not valid JSON.");
    case Fault::None: break;
    }
    return {};
}

void Tree::Set(const QString &package, const QJsonValue &value)
{
    Node *node = &m_root;
    for (const QStringView part : QStringView(package).split(u'.')) {
        auto it = node->children.find(part);
        if (it == node->children.end())
            it = node->children.emplace(part.toString(), Node()).first;
        node = &it->second;
    }
    // Nodes made only on the way to a deeper one stay Undefined and uncounted: "Char.Vitals" makes
    // two nodes but counts one package.
    if (node->value.isUndefined())
        ++m_packages;
    node->value = value;
    // Called last, so a listener that asks Value gets the new value.
    if (Changed)
        Changed(package, value);
}

QJsonValue Tree::Value(QStringView path) const
{
    const Node *node = &m_root;
    QJsonValue inside = QJsonValue::Undefined;  // once past the nodes, the walk goes on in the value
    for (const QStringView part : path.split(u'.')) {
        if (node) {
            const auto it = node->children.find(part);
            if (it != node->children.end()) {
                node = &it->second;
                continue;
            }
            // For "Char.Vitals.hp" the nodes end at Vitals and hp is looked up in its value. A
            // child node hides a key of the same name, and the walk never returns to the nodes.
            inside = node->value;
            node = nullptr;
        }
        if (inside.isObject()) {
            inside = inside.toObject().value(part);
        } else if (inside.isArray()) {
            bool ok = false;
            const int i = part.toInt(&ok);
            inside = ok && i >= 0 && i < inside.toArray().size() ? inside.toArray().at(i) : QJsonValue::Undefined;
        } else {
            return QJsonValue::Undefined;
        }
    }
    return node ? node->value : inside;
}

void Tree::Clear()
{
    // Changed stays set and is not called.
    m_root = Node();
    m_packages = 0;
}

}
