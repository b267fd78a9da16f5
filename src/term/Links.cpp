/*
 * Recognises http and https addresses in text, turns them into anchors of a document and opens one
 * on request. MarkLinks goes through the document block by block and lets FindLinks cut out the
 * addresses; AddressAt later reads an anchor back from a view, and Open hands an address to the
 * built-in browser or to the desktop. MayOpen is the shared gate: finding, reading back and
 * opening all ask it, so a change of the accepted schemes has to be made both there and in
 * isSchemeStart.
 */
#include "term/Links.h"

#include "app/Globals.h"
#include "extras/WebBrowser.h"

#include <QDesktopServices>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

namespace {
// schemeLength may be written even when the answer is false, as with a letter before the scheme,
// so it counts only after true.
bool isSchemeStart(QStringView text, qsizetype at, qsizetype &schemeLength)
{
    static const QString http = QStringLiteral("http://");
    static const QString https = QStringLiteral("https://");
    const QStringView rest = text.sliced(at);
    if (rest.startsWith(https, Qt::CaseInsensitive))
        schemeLength = https.size();
    else if (rest.startsWith(http, Qt::CaseInsensitive))
        schemeLength = http.size();
    else
        return false;
    // "xhttp://" is no address of ours.
    return at == 0 || !text[at - 1].isLetterOrNumber();
}

// What an address can hold: no space, no control character, none of the characters that
// surround addresses in text.
bool inAddress(QChar c)
{
    if (c.unicode() <= 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c.isSpace())
        return false;
    return !QStringView(u"<>\"`{}|\\^").contains(c);
}
}

namespace Links {

QList<Link> FindLinks(QStringView text)
{
    QList<Link> links;
    for (qsizetype i = text.indexOf(u':'); i >= 0; i = text.indexOf(u':', i + 1)) {
        // A scheme ends at the colon: "http" or "https" before it.
        qsizetype start = -1, schemeLength = 0;
        for (const qsizetype back : {qsizetype(5), qsizetype(4)}) {
            if (i - back >= 0 && isSchemeStart(text, i - back, schemeLength)) {
                start = i - back;
                break;
            }
        }
        if (start < 0 || (!links.isEmpty() && start < links.back().Start + links.back().Length))
            continue;
        qsizetype end = start + schemeLength;
        while (end < text.size() && inAddress(text[end]))
            ++end;
        // Sentence punctuation after an address is the sentence's; a bracket closes the address's
        // own only when it opened one.
        while (end > start + schemeLength) {
            const QChar last = text[end - 1];
            const QStringView body = text.sliced(start, end - start);
            if (QStringView(u".,;:!?'*").contains(last))
                --end;
            else if (last == u')' && body.count(u'(') < body.count(u')'))
                --end;
            else if (last == u']' && body.count(u'[') < body.count(u']'))
                --end;
            else
                break;
        }
        if (end == start + schemeLength)
            continue;
        const QString address = text.sliced(start, end - start).toString();
        if (!MayOpen(address))
            continue;
        links.append({start, end - start});
        // The search goes on at the address's end, so the colon of a port is not tried as another
        // scheme.
        i = end - 1;
    }
    return links;
}

bool MayOpen(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

void MarkLinks(QTextDocument *doc, int from)
{
    for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
        const QString text = b.text();
        if (!text.contains(u':'))
            continue;
        for (const Link &l : FindLinks(text)) {
            QTextCursor c(doc);
            c.setPosition(b.position() + int(l.Start));
            c.setPosition(b.position() + int(l.Start + l.Length), QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setAnchor(true);
            f.setAnchorHref(text.mid(l.Start, l.Length));
            f.setFontUnderline(true);
            // Merging sets just these properties and leaves the text's colours and font as they
            // were.
            c.mergeCharFormat(f);
        }
    }
}

QString AddressAt(const QTextEdit *view, const QPoint &point)
{
    const QString href = view->anchorAt(point);
    return MayOpen(href) ? href : QString();
}

void Open(const QString &address, bool external)
{
    if (!MayOpen(address))
        return;
    if (!external)
        WebBrowser::OpenAt(address);
    else if (!QDesktopServices::openUrl(QUrl(address)))
        Globals::ShowMessage(QStringLiteral("The desktop has no program that opens web addresses. The address is %1").arg(address));
}

}
