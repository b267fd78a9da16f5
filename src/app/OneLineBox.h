#pragma once
#include <QString>
#include <functional>

class QLineEdit;

// One-line boxes never hold a line break: the files their values go into are read line by line.
namespace OneLineBox {

// The text with every line break (CR LF, a lone CR or a lone LF) replaced by lineBreak.
QString Flatten(const QString &text, const QString &lineBreak);

// Keeps line breaks out of the box as they are typed, pasted or set: each becomes the text that
// lineBreak gives at that moment. The caret stays after what it followed.
void Keep(QLineEdit *box, std::function<QString()> lineBreak);
// The same with a space for every line break.
void Keep(QLineEdit *box);

// True when the text holds a control character (line breaks, tabs and the like).
bool HasControl(const QString &text);

}
