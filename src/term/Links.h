#pragma once
#include <QList>
#include <QStringView>

class QPoint;
class QString;
class QTextDocument;
class QTextEdit;

// Web addresses in game text. Only http and https addresses are links: nothing else a game sends
// (file:, javascript:, data:, a program's own schemes) can open anything.
namespace Links {

struct Link {
    qsizetype Start = 0;
    qsizetype Length = 0;
    bool operator==(const Link &) const = default;
};

// The http and https addresses in a run of text, in order. Punctuation that ends a sentence
// after an address is not part of it; a closing bracket is when the address opened one.
QList<Link> FindLinks(QStringView text);

// Whether an address may be opened: http or https with a host, nothing else.
bool MayOpen(const QString &address);

// Underlines the addresses in the lines of a document from the one holding the position on, each
// an anchor to its address (a line's start may be in an earlier run, so its whole line is read).
void MarkLinks(QTextDocument *doc, int from);
// The address under a point of a view's viewport, or empty.
QString AddressAt(const QTextEdit *view, const QPoint &point);

// Opens an address from the game text: in the built-in browser window, or with external true in
// the desktop's browser. Anything MayOpen refuses is ignored.
void Open(const QString &address, bool external);

}
