#pragma once
#include <QByteArray>
#include <QRegularExpression>
#include <QString>

// Byte strings written readably: <CR>, <LF>, <ESC>, <IAC> and <n> (a decimal byte) between plain text.
inline QByteArray bytes(const QString &notation)
{
    static const QRegularExpression token(QStringLiteral("<(CR|LF|ESC|IAC|\\d{1,3})>"));
    QByteArray out;
    qsizetype at = 0;
    for (auto it = token.globalMatch(notation); it.hasNext();) {
        const auto m = it.next();
        out += notation.mid(at, m.capturedStart() - at).toLatin1();
        const QString t = m.captured(1);
        out += char(t == u"CR" ? 13 : t == u"LF" ? 10 : t == u"ESC" ? 27 : t == u"IAC" ? 255 : t.toInt());
        at = m.capturedEnd();
    }
    out += notation.mid(at).toLatin1();
    return out;
}

// The reverse, for readable failure messages: control bytes and bytes above 126 as <n>.
inline QString notation(const QByteArray &b)
{
    QString out;
    for (const char ch : b) {
        const int c = quint8(ch);
        if (c == 13) out += u"<CR>";
        else if (c == 10) out += u"<LF>";
        else if (c == 27) out += u"<ESC>";
        else if (c == 255) out += u"<IAC>";
        else if (c < 32 || c > 126 || c == '<') out += QStringLiteral("<%1>").arg(c);
        else out += QChar(c);
    }
    return out;
}

inline QString notation(const QString &latin1Text)
{
    return notation(latin1Text.toLatin1());
}
