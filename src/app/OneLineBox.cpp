/*
 * Takes line breaks out of text for one-line edit boxes: Keep listens to a box's textChanged
 * signal and, when a break gets in, writes the text back as Flatten gives it.
 */
#include "app/OneLineBox.h"

#include <QLineEdit>

namespace OneLineBox {

QString Flatten(const QString &text, const QString &lineBreak)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            // CR LF counts as one break, so "a\r\nb" with a space gives "a b", not two spaces.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += lineBreak;
        } else if (c == u'\n') {
            out += lineBreak;
        } else {
            out += c;
        }
    }
    return out;
}

void Keep(QLineEdit *box, std::function<QString()> lineBreak)
{
    QObject::connect(box, &QLineEdit::textChanged, box, [box, lineBreak = std::move(lineBreak)](const QString &text) {
        if (!text.contains(u'\r') && !text.contains(u'\n'))
            return;
        const QString with = lineBreak();
        // setText puts the caret at the end, so its new place is worked out first: the length of
        // the flattened text before it, right whatever the length of the replacement.
        const int caret = int(Flatten(text.left(box->cursorPosition()), with).size());
        box->setText(Flatten(text, with));  // holds no line break: this handler does nothing for it
        box->setCursorPosition(caret);
    });
}

void Keep(QLineEdit *box)
{
    Keep(box, [] { return QStringLiteral(" "); });
}

bool HasControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

}
