#include "TestRunner.h"

#include "app/ColourTable.h"
#include "term/SessionLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace {
// Month, day, minute and second have one digit each, so the expected names also check the zero
// padding: 2026-03-07 21-05-09.
const QDateTime kStarted(QDate(2026, 3, 7), QTime(21, 5, 9));

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened gives a marker, so it can't be mistaken for an empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

struct Run {
    QString text;
    quint32 colour;
};

// Text with the colour of each of its characters but the LFs.
struct Shown {
    QString text;
    // One entry for each character of text that is not an LF, so "ab\nc" has three.
    QList<quint32> colours;
    void add(const QString &t, quint32 colour)
    {
        for (const QChar c : t) {
            // A CR LF counts as one line break, as in the html reading: "3\r\n" adds two
            // characters and one colour.
            if (c == u'\r')
                continue;
            text += c;
            if (c != u'\n')
                colours.append(colour);
        }
    }
};

// What a browser shows for the html file, read back by a real HTML reader, so markup in the game
// text would show here.
Shown htmlShown(const QString &path)
{
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(readAll(path)));
    Shown shown;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Each block boundary stands for one LF and takes no colour, so n blocks give n - 1 line
        // breaks and the counting agrees with Shown::add.
        if (b != doc.begin())
            shown.text += u'\n';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QColor c = f.charFormat().foreground().color();
            // Packed by the same RGB as the colours fed to the log, so both sides compare as plain
            // numbers.
            shown.add(f.text(), RGB(c.red(), c.green(), c.blue()));
        }
    }
    return shown;
}

#ifdef Q_OS_UNIX
// Makes a folder refuse new files, for the superuser too; undone when it goes.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        // Without the write bit no file can be made here; the execute bit stays so that the folder
        // can still be entered.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
#ifdef Q_OS_LINUX
        // The superuser writes into any folder the permissions refuse; not into an immutable one.
        if (geteuid() == 0) {
            // The inode flags are read and set through a descriptor, which stays open for the
            // destructor to undo the change.
            m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (m_fd >= 0 && ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                // Added to the flags just read, so the folder's other flags survive.
                flags |= FS_IMMUTABLE_FL;
                // Stays false where the file system or the process's rights don't allow the flag;
                // the destructor then has nothing to clear.
                m_immutable = ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
        }
#endif
    }
    ~ReadOnlyFolder()
    {
#ifdef Q_OS_LINUX
        // This goes before the permissions are restored, because an immutable folder refuses that
        // change too, and its temporary parent could not be deleted.
        if (m_immutable) {
            int flags = 0;
            ioctl(m_fd, FS_IOC_GETFLAGS, &flags);
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
#endif
        if (m_fd >= 0)
            ::close(m_fd);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Whether a new file is in fact refused here.
    bool refuses() const
    {
        // Tries it for real, since neither the permission bits nor the flag prove a refusal. A
        // probe that does open is removed, leaving the folder as it was.
        QFile probe(QDir(m_path).filePath(QStringLiteral("probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

private:
    QString m_path;
    // Stays -1 unless the process runs as the superuser on Linux and the folder could be opened.
    int m_fd = -1;
    bool m_immutable = false;
};
#endif
}

class SessionLogTest : public QObject {
    Q_OBJECT
private slots:
    // A coloured burst as the window shows it: the text file holds its characters with CR LF line
    // ends and no colours, within a second and without being asked; the html file its colours.
    void coloredBurst_data()
    {
        QTest::addColumn<bool>("withTable");
        QTest::newRow("colours written out") << false;
        // The table's colours are named once in the head; the others still written out.
        QTest::newRow("colour table") << true;
    }
    void coloredBurst()
    {
        QFETCH(bool, withTable);
        QTemporaryDir dir;
        QStringList reports;
        SessionLog log([&](const QString &m) { reports << m; });
        Colours::Table table = Colours::Defaults;
        table[LRed] = RGB(255, 0, 0);
        table[BGreen] = RGB(0, 255, 0);
        QVERIFY(log.Start(dir.path(), QStringLiteral("Tarnwyck"), kStarted, withTable ? &table : nullptr));
        QCOMPARE(log.TextPath(), dir.filePath(QStringLiteral("logs/Tarnwyck 2026-03-07 21-05-09.txt")));
        QCOMPARE(log.HtmlPath(), dir.filePath(QStringLiteral("logs/Tarnwyck 2026-03-07 21-05-09.html")));

        const quint32 palette[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255), RGB(192, 192, 0)};
        const QString pieces[] = {QStringLiteral("You see "), QStringLiteral("a <b>sword</b> & \"shield\"\n"),
                                  QStringLiteral("Caf\u00e9 \u20ac 5 > 3\r\n"), QStringLiteral("<script>alert('x')</script>"),
                                  QStringLiteral("\n"), QStringLiteral("&amp; &lt;"), QStringLiteral("line\n\n")};
        QRandomGenerator random(22);
        QList<Run> fed;
        QString shown;
        for (int i = 0; i < 3000; ++i) {
            const Run r{pieces[random.bounded(int(std::size(pieces)))], palette[random.bounded(int(std::size(palette)))]};
            log.Append(r.text, r.colour);
            fed.append(r);
            shown += r.text;
        }
        // The last line unfinished, as a prompt is (a reader may drop a line break just before the end).
        log.Append(u"> ", RGB(255, 255, 255));
        fed.append({QStringLiteral("> "), RGB(255, 255, 255)});
        shown += QStringLiteral("> ");
        shown.remove(u'\r');
        QByteArray expected = shown.toUtf8();
        expected.replace("\n", "\r\n");
        // Written by the log's own timer: nobody flushes here.
        QTRY_COMPARE(readAll(log.TextPath()), expected);

        const QString html = log.HtmlPath();
        log.Close();
        QCOMPARE(readAll(log.TextPath()), expected);
        Shown want;
        for (const Run &r : fed)
            want.add(r.text, r.colour);
        const Shown got = htmlShown(html);
        QCOMPARE(got.text, want.text);
        QCOMPARE(got.colours, want.colours);
        QVERIFY(readAll(html).endsWith("</html>"));
        QVERIFY(reports.isEmpty());
    }

    // A long coloured flood of every kind of run writes both files byte for byte as they have always
    // been written: the same encoding, spans, classes and tags, whatever the buffering does. Each
    // file is checked whole by its digest, and a short head of each by its bytes.
    void floodWrittenByteForByte_data()
    {
        QTest::addColumn<int>("together");  // runs handed over at once, as the game window hands them
        QTest::newRow("one run at a time") << 1;
        QTest::newRow("runs together") << 7;
    }
    void floodWrittenByteForByte()
    {
        QFETCH(int, together);
        QTemporaryDir dir;
        QStringList reports;
        SessionLog log([&](const QString &m) { reports << m; });
        Colours::Table table = Colours::Defaults;
        table[LRed] = RGB(255, 0, 0);
        QVERIFY(log.Start(dir.path(), QStringLiteral("Tarn<wyck>"), kStarted, &table));
        const QString pieces[] = {QStringLiteral("The goblin"), QStringLiteral(" swings at you and "),
                                  QStringLiteral("misses.\r\n"), QStringLiteral("<b>&amp;</b> \"q\" 'a'\n"),
                                  QStringLiteral("Caf\u00e9 \u20ac \U0001F409\n"), QStringLiteral("bell\x07 del\x7f c1\u0085\t|\n"),
                                  QStringLiteral("\n"), QStringLiteral("eight ch"), QString(40, u'x')};
        QRandomGenerator random(27);
        struct Held {
            QString text;
            quint32 colour;
            OutputStyle style;
        };
        QList<Held> held;
        auto release = [&] {
            QString all;
            for (const Held &h : held)
                all += h.text;
            log.BeginRuns(all);
            for (const Held &h : held)
                log.AddRun(h.text.size(), h.colour, h.style);
            log.EndRuns();
            held.clear();
        };
        auto append = [&](const QString &text, quint32 colour, const OutputStyle &style) {
            if (together == 1)
                return log.Append(text, colour, style);
            held.append({text, colour, style});
            if (held.size() == together)
                release();
        };
        for (int i = 0; i < 60000; ++i) {
            const int kind = random.bounded(8);
            quint32 colour = table[size_t(random.bounded(int(ColourCount)))];
            if (kind == 1)
                colour = random.bounded(0x1000000);  // true colour: more than the tags kept at once
            OutputStyle style;
            if (kind == 2) {
                style.Attributes = quint8(random.bounded(256)) & (OutputStyle::Bold | OutputStyle::Italic | OutputStyle::Underline
                                                                  | OutputStyle::Strike | OutputStyle::HasBackground);
                style.Background = random.bounded(0x1000000);
            }
            if (kind == 3)
                style.Link = QStringLiteral("http://example.org/");
            append(pieces[random.bounded(int(std::size(pieces)))], colour, style);
            if (i % 9973 == 0)
                log.Flush();
        }
        release();
        // A run longer than a slice, with a pair of surrogates across the slice's end.
        QString longRun(64 * 1024 - 1, u'y');
        longRun += QStringLiteral("\U0001F409 and more\n");
        longRun += QString(70000, u'z');
        log.Append(longRun, RGB(1, 2, 3));
        log.Append(u"> ", table[White]);
        log.Close();
        QVERIFY(reports.isEmpty());
        const QByteArray text = readAll(log.TextPath()), html = readAll(log.HtmlPath());
        QCOMPARE(text.left(16), QByteArray("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x89\r\n"));
        QCOMPARE(html.left(158), QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Tarn&lt;wyck&gt; "
                                            "2026-03-07 21:05:09</title>\n<style>body { background: #000000; color: #ffffff; } "));
        QCOMPARE(text.size(), qsizetype(1102636));
        QCOMPARE(html.size(), qsizetype(3144221));
        QCOMPARE(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex(), QByteArray("ce2d33786e4186fc9c6e53c222107e110408bbfe37d451c3bb4492832bcdc412"));
        QCOMPARE(QCryptographicHash::hash(html, QCryptographicHash::Sha256).toHex(), QByteArray("1f0bbb93e8bcdbebf22b4a049310c2329e96f70101daa2205f782926ac997be7"));
    }

    // What is appended is on its way to the files within a second, with nobody asking.
    void writtenWithinASecond()
    {
        QTemporaryDir dir;
        SessionLog log({});
        QVERIFY(log.Start(dir.path(), QStringLiteral("Tarnwyck"), kStarted));
        log.Append(u"You see a hall.\n", RGB(255, 255, 255));
        const QList<QTimer *> timers = log.findChildren<QTimer *>();
        QCOMPARE(timers.size(), 1);
        QVERIFY(timers[0]->isActive());
        QVERIFY(timers[0]->remainingTime() <= 1000);
        QTRY_COMPARE(readAll(log.TextPath()), QByteArray("You see a hall.\r\n"));
    }

    // Every span of the html file is closed, and none lies inside another, whatever the colours and
    // styles did and wherever the log ended.
    void everySpanClosed_data()
    {
        QTest::addColumn<QList<int>>("changes");  // per run: 0 the same as before, 1 another colour, 2 another style
        QTest::newRow("one colour") << QList<int>{0, 0, 0};
        QTest::newRow("colours") << QList<int>{1, 1, 0, 1};
        QTest::newRow("styles") << QList<int>{2, 2, 0, 1, 2};
        QTest::newRow("ends on a new colour") << QList<int>{0, 1};
    }
    void everySpanClosed()
    {
        QFETCH(QList<int>, changes);
        QTemporaryDir dir;
        SessionLog log({});
        QVERIFY(log.Start(dir.path(), QStringLiteral("Tarnwyck"), kStarted));
        quint32 colour = RGB(0, 255, 0);  // not the text's own white, which needs no span
        OutputStyle style;
        for (int change : changes) {
            if (change == 1)
                colour ^= RGB(255, 0, 0);
            if (change == 2)
                style.Attributes ^= OutputStyle::Bold;
            log.Append(u"some <text>\n", colour, style);
        }
        const QString html = log.HtmlPath();
        log.Close();
        const QByteArray written = readAll(html);
        int depth = 0;
        int opened = 0;
        for (qsizetype i = 0; i < written.size(); ++i) {
            if (written.mid(i, 6) == "<span ") {
                ++depth;
                ++opened;
                QVERIFY2(depth == 1, "a span inside another");
            } else if (written.mid(i, 7) == "</span>") {
                --depth;
                QVERIFY2(depth == 0, "a span closed twice");
            }
        }
        QVERIFY(opened >= 1);
        QCOMPARE(depth, 0);
        QVERIFY(written.endsWith("</span></pre></body></html>"));
    }

    // A flood is written as it comes, not held in memory until it ends.
    void floodWrittenAsItComes()
    {
        QTemporaryDir dir;
        SessionLog log({});
        QVERIFY(log.Start(dir.path(), QStringLiteral("Tarnwyck"), kStarted));
        const QString line = QStringLiteral("The rain falls on the cobbles of the market square.\n");
        qint64 total = 0;
        for (int i = 0; i < 80000; ++i) {
            log.Append(line, i % 2 ? RGB(255, 0, 0) : RGB(0, 255, 0));
            total += line.size() + 1;  // CR LF in the file
        }
        // No event has run since the flood began: what is on disk was written during it.
        const qint64 onDisk = QFileInfo(log.TextPath()).size();
        QVERIFY2(onDisk >= total - 512 * 1024, qPrintable(QStringLiteral("%1 of %2").arg(onDisk).arg(total)));
        log.Close();
        QCOMPARE(QFileInfo(log.TextPath()).size(), total);
    }

    void escapeHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << QStringLiteral("You say hello.") << QStringLiteral("You say hello.");
        QTest::newRow("tag") << QStringLiteral("<script>alert(1)</script>")
                             << QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;");
        // The ampersand itself is escaped, so an entity sent by the game is shown as typed and not
        // decoded.
        QTest::newRow("entity stays text") << QStringLiteral("&amp; &#60;") << QStringLiteral("&amp;amp; &amp;#60;");
        QTest::newRow("quotes") << QStringLiteral("say \"hi\" 'there'") << QStringLiteral("say &quot;hi&quot; &#39;there&#39;");
        QTest::newRow("comment") << QStringLiteral("<!-- x -->") << QStringLiteral("&lt;!-- x --&gt;");
        QTest::newRow("end of the block") << QStringLiteral("</pre></body>") << QStringLiteral("&lt;/pre&gt;&lt;/body&gt;");
        // ESC, BEL, DEL and U+0085 each become U+FFFD while tab and LF stay; the "[1m" after the
        // ESC is ordinary text.
        QTest::newRow("control characters") << QStringLiteral("a\x1b[1mb\x07\x7f\x85\tc\n")
                                            << QStringLiteral("a\ufffd[1mb\ufffd\ufffd\ufffd\tc\n");
        QTest::newRow("accents") << QStringLiteral("Caf\u00e9 \u20ac") << QStringLiteral("Caf\u00e9 \u20ac");
    }
    void escapeHtml()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(SessionLog::EscapeHtml(text), escaped);
        // And a real HTML reader reads the text back (control characters as the replacement mark).
        QTextDocument doc;
        // Inside a pre block the reader keeps tabs, spaces and line breaks, which the comparison
        // needs.
        doc.setHtml(QStringLiteral("<html><body><pre>") + escaped + QStringLiteral("</pre></body></html>"));
        QString back = text;
        for (QChar &c : back)
            if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                c = QChar(0xFFFD);
        // The reader drops a line break just before the end tag, so "c\n" comes back as "c" and
        // one LF is taken off the expected text.
        QCOMPARE(doc.toPlainText(), back.endsWith(u'\n') ? back.chopped(1) : back);
    }

    // A MUD's name decides the file's name only: never its folder, never a hidden file.
    void safeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << QStringLiteral("Tarnwyck") << QStringLiteral("Tarnwyck");
        QTest::newRow("spaces inside") << QStringLiteral("The Old Keep") << QStringLiteral("The Old Keep");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a_b");
        // The leading dots go, each slash becomes an underscore, and the inner dots stay, harmless
        // without a separator.
        QTest::newRow("parent folders") << QStringLiteral("../../etc/passwd") << QStringLiteral("_.._etc_passwd");
        QTest::newRow("backslash parent") << QStringLiteral("..\\x") << QStringLiteral("_x");
        // Nothing is left once the dots are gone, so a single underscore stands in, as for the
        // empty name.
        QTest::newRow("dots only") << QStringLiteral("..") << QStringLiteral("_");
        QTest::newRow("absolute") << QStringLiteral("/tmp/x") << QStringLiteral("_tmp_x");
        QTest::newRow("drive") << QStringLiteral("C:\\Games") << QStringLiteral("C__Games");
        QTest::newRow("hidden") << QStringLiteral(".hidden") << QStringLiteral("hidden");
        QTest::newRow("trailing dot and space") << QStringLiteral("name. ") << QStringLiteral("name");
        QTest::newRow("refused characters") << QStringLiteral("a<b>c|d?e*f\"g") << QStringLiteral("a_b_c_d_e_f_g");
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc") << QStringLiteral("a_b_c");
        QTest::newRow("empty") << QString() << QStringLiteral("_");
        // Names are cut to 80 characters, which leaves room for the date and the extension.
        QTest::newRow("long") << QString(300, u'x') << QString(80, u'x');
    }
    void safeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(SessionLog::SafeName(name), safe);

        QTemporaryDir dir;
        // One level below the temporary folder, so a name that climbed out with ".." would leave
        // its file where the checks below look.
        const QString mud = dir.filePath(QStringLiteral("mud"));
        QVERIFY(QDir().mkpath(mud));
        SessionLog log([](const QString &m) { QFAIL(qPrintable(m)); });
        QVERIFY(log.Start(mud, name, kStarted));
        const QString logs = QDir(mud).filePath(QStringLiteral("logs"));
        // Listed by name, so html comes before txt; Hidden is asked for so that a file with a
        // leading dot would show up.
        QCOMPARE(QDir(logs).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{safe + QStringLiteral(" 2026-03-07 21-05-09.html"), safe + QStringLiteral(" 2026-03-07 21-05-09.txt")}));
        QCOMPARE(QFileInfo(log.TextPath()).absolutePath(), QFileInfo(logs).absoluteFilePath());
        // Nothing was made outside the logs folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"mud"});
        QCOMPARE(QDir(mud).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"logs"});
    }

    // A second connection within the same second does not overwrite the first one's log.
    void sameSecondKeepsBoth()
    {
        QTemporaryDir dir;
        SessionLog first(nullptr), second(nullptr);
        QVERIFY(first.Start(dir.path(), QStringLiteral("M"), kStarted));
        first.Append(u"first\n", RGB(255, 255, 255));
        first.Close();
        // The first log is closed by now, so its finished files must be respected, not just open
        // ones.
        QVERIFY(second.Start(dir.path(), QStringLiteral("M"), kStarted));
        QCOMPARE(QFileInfo(second.TextPath()).fileName(), QStringLiteral("M 2026-03-07 21-05-09 (2).txt"));
        QCOMPARE(readAll(first.TextPath()), QByteArray("first\r\n"));
    }

#ifdef Q_OS_UNIX
    // A logs folder that takes no files: told once, no log, and appending goes on harmlessly.
    void readOnlyFolderToldOnce()
    {
        QTemporaryDir dir;
        const QString logs = dir.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logs));
        QStringList reports;
        {
            // The inner scope gives the folder its rights back before the checks below and before
            // the temporary folder is deleted, also when the test is skipped.
            ReadOnlyFolder readOnly(logs);
            if (!readOnly.refuses())
                QSKIP("this machine cannot make a folder refuse new files");
            SessionLog log([&](const QString &m) { reports << m; });
            QVERIFY(!log.Start(dir.path(), QStringLiteral("Tarnwyck"), kStarted));
            QVERIFY(!log.IsOpen());
            // Start has failed, so these calls have no file to write to; the count of one below
            // shows that they add no report.
            for (int i = 0; i < 10; ++i)
                log.Append(u"more text\n", RGB(255, 0, 0));
            log.Flush();
            log.Close();
        }
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].startsWith(QStringLiteral("Session log not started: ") + QDir::toNativeSeparators(logs)),
                 qPrintable(reports[0]));
        QVERIFY(QDir(logs).entryList(QDir::Files).isEmpty());
    }

    // The disk fills during a session: the log stops, tells it once, keeps what it wrote.
    void diskFullToldOnce_data()
    {
        QTest::addColumn<bool>("flushed");
        QTest::newRow("flushed") << true;
        // Nobody flushes: the failing write is found by the log's own timer and still told.
        QTest::newRow("by the timer") << false;
    }
    void diskFullToldOnce()
    {
        QFETCH(bool, flushed);
        QTemporaryDir dir;
        QStringList reports;
        SessionLog log([&](const QString &m) { reports << m; });
        QVERIFY(log.Start(dir.path(), QStringLiteral("Tarnwyck"), kStarted));
        log.Append(u"before\n", RGB(255, 255, 255));
        log.Flush();
        QCOMPARE(readAll(log.TextPath()), QByteArray("before\r\n"));

        struct sigaction ignore {}, old {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        const QString line(100, u'x');
        for (int i = 0; i < 200; ++i)
            log.Append(line + u'\n', RGB(0, 255, 0));
        if (flushed)
            log.Flush();
        else
            QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), 20000);
        const bool openAfter = log.IsOpen();
        for (int i = 0; i < 200; ++i)
            log.Append(line + u'\n', RGB(0, 255, 0));
        log.Flush();
        log.Close();
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &old, nullptr);

        QVERIFY(!openAfter);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].startsWith(QStringLiteral("Session log stopped: ")), qPrintable(reports[0]));
        QVERIFY(readAll(log.TextPath()).startsWith("before\r\n"));
    }
#endif
};

TW_REGISTER_TEST(SessionLogTest)
#include "SessionLogTest.moc"
