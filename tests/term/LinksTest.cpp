/*
 * Checks the rules for picking web addresses out of a text and for deciding whether an address may
 * be opened, without a window or a fixture. FindLinks is given whole sentences, and its results
 * are cut out of the text again and compared in order; MayOpen is given one complete address and
 * answers yes or no. The two tables overlap on purpose: what is not found as a link, such as file
 * or javascript, may not be opened either.
 */
#include "TestRunner.h"

#include "term/Links.h"

#include <QTest>

class LinksTest : public QObject {
    Q_OBJECT
private slots:
    // The rows fall into three groups: what belongs to an address, what ends it, and what is no
    // address at all.
    void findLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("none") << QStringLiteral("You see nothing special.") << QStringList{};
        QTest::newRow("http") << QStringLiteral("See http://example.org for news") << QStringList{"http://example.org"};
        QTest::newRow("https with path and query") << QStringLiteral("Map: https://mud.example.org/map?zone=3&x=1#top now")
                                                   << QStringList{"https://mud.example.org/map?zone=3&x=1#top"};
        // The scheme is matched without regard to case, and the address comes back as written, not
        // in lower case.
        QTest::newRow("capital scheme") << QStringLiteral("HTTPS://Example.org/A") << QStringList{"HTTPS://Example.org/A"};
        QTest::newRow("sentence end") << QStringLiteral("Go to http://example.org.") << QStringList{"http://example.org"};
        // Closing punctuation is taken off as a run: from "a?!)," the last four characters go,
        // since the bracket was opened before the address began.
        QTest::newRow("several stops") << QStringLiteral("(see https://example.org/a?!),") << QStringList{"https://example.org/a"};
        QTest::newRow("in brackets") << QStringLiteral("(http://example.org/x)") << QStringList{"http://example.org/x"};
        // A closing bracket stays when its partner is inside the address, so only the final stop
        // is removed here.
        QTest::newRow("its own brackets") << QStringLiteral("http://en.example.org/wiki/Orc_(monster).")
                                          << QStringList{"http://en.example.org/wiki/Orc_(monster)"};
        QTest::newRow("quoted") << QStringLiteral("'http://example.org/q' and \"https://example.org/r\"")
                                << QStringList{"http://example.org/q", "https://example.org/r"};
        QTest::newRow("angle brackets") << QStringLiteral("<https://example.org/a>") << QStringList{"https://example.org/a"};
        // The comma ends the first address, while the colon and port number are part of the
        // second.
        QTest::newRow("two") << QStringLiteral("http://a.example.org, https://b.example.org:8080/p")
                             << QStringList{"http://a.example.org", "https://b.example.org:8080/p"};
        QTest::newRow("up to a line end") << QStringLiteral("http://example.org/a\nnext line") << QStringList{"http://example.org/a"};
        // Colour sequences may follow an address directly; the escape character must not become
        // part of the link.
        QTest::newRow("up to an escape") << QStringLiteral("http://example.org/a\x1b[0m") << QStringList{"http://example.org/a"};
        QTest::newRow("scheme alone") << QStringLiteral("type http:// then the name") << QStringList{};
        // Three slashes leave the host empty, so even an accepted scheme gives no link.
        QTest::newRow("no host") << QStringLiteral("https:///etc/passwd") << QStringList{};
        // A letter directly in front means that the scheme is the tail of a longer word.
        QTest::newRow("inside a word") << QStringLiteral("xhttp://example.org") << QStringList{};
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << QStringList{};
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << QStringList{};
        QTest::newRow("data") << QStringLiteral("data:text/html,<b>x</b>") << QStringList{};
        QTest::newRow("other schemes") << QStringLiteral("ftp://example.org mailto:a@example.org telnet://example.org:23")
                                       << QStringList{};
        // Letters outside ASCII belong to the path; only the space ends it.
        QTest::newRow("unicode path") << QStringLiteral("https://example.org/caf\u00e9 ok") << QStringList{"https://example.org/caf\u00e9"};
    }
    void findLinks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QStringList found;
        // Start and Length count QString positions in the text that was passed in, so mid() gives
        // back the exact characters, and the order of the links is checked as well.
        for (const Links::Link &l : Links::FindLinks(text))
            found << text.mid(l.Start, l.Length);
        QCOMPARE(found, links);
    }

    void mayOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("may");
        QTest::newRow("http") << QStringLiteral("http://example.org/") << true;
        QTest::newRow("https") << QStringLiteral("https://example.org:8443/a?b") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("data") << QStringLiteral("data:text/html,x") << false;
        QTest::newRow("no host") << QStringLiteral("http:///x") << false;
        // Without a scheme the address is refused; none is added for it.
        QTest::newRow("relative") << QStringLiteral("example.org") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void mayOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, may);
        QCOMPARE(Links::MayOpen(address), may);
    }
};

TW_REGISTER_TEST(LinksTest)
#include "LinksTest.moc"
