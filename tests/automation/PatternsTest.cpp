/*
 * Tries pattern matching at three levels: one compiled expression with its captures and errors,
 * whole trigger and alias lists, and the prefilter that picks which expressions are worth trying
 * on a line. For the lists, short row strings pass through entry() into set 0, and the test runs a
 * line against them; triggers are judged by the bytes a loopback server received, aliases by the
 * returned text. The set and the separator are made afresh before a test, and a test that sends
 * must connect the server first.
 */
#include "Fixtures.h"
#include "Loopback.h"
#include "TestRunner.h"
#include "net/Session.h"

#include "app/ApplicationState.h"
#include "automation/Aliases.h"
#include "automation/Patterns.h"
#include "automation/Prefilter.h"
#include "automation/Triggers.h"

#include <QTest>
#include <memory>

namespace {
// "flags:pattern=action". Flags: T text, W wildcard, R regular expression (lower case: ignoring case),
// 1 once, ! stop here, - disabled. No "flags:" is a plain text entry.
TriggerEntry entry(QString row, QString *pattern = nullptr, QString *action = nullptr)
{
    // For "1W:* arrives=wave %1" the colon is at 2 and the equals sign at 12, so the flags are 1W,
    // the pattern is "* arrives" and the action "wave %1".
    TriggerEntry e;
    const qsizetype colon = row.indexOf(u':');
    // The equals sign is looked for after the colon. In "a=b:c" none follows, so the row counts as
    // having no flags; a text pattern with a colon of its own needs flags in front, as in
    // "T:a:b=c".
    const qsizetype eq = row.indexOf(u'=', colon + 1);
    const QString flags = colon > 0 && colon < eq ? row.left(colon) : QString();
    const QString body = flags.isEmpty() ? row : row.mid(colon + 1);
    e.Trigger = body.section(u'=', 0, 0);
    e.React = body.section(u'=', 1);
    for (QChar f : flags) {
        if (f.toUpper() == u'W')
            e.Options.Kind = PatternKind::Wildcard;
        else if (f.toUpper() == u'R')
            e.Options.Kind = PatternKind::Regex;
        if (f == u'w' || f == u'r')
            e.Options.MatchCase = false;
        // Or-ed in because one letter is handled per turn: in "1W" the W would otherwise clear the
        // Once that the 1 had set.
        e.Options.Once |= f == u'1';
        e.Options.StopHere |= f == u'!';
        if (f == u'-')
            e.Options.Enabled = false;
    }
    if (pattern)
        *pattern = e.Trigger;
    if (action)
        *action = e.React;
    return e;
}

QList<TriggerEntry> triggers(const QStringList &rows)
{
    QList<TriggerEntry> out;
    for (const QString &r : rows)
        out << entry(r);
    return out;
}

QList<AliasEntry> aliases(const QStringList &rows)
{
    QList<AliasEntry> out;
    for (const QString &r : rows) {
        // The row is read as a trigger and its parts renamed. Enabled sits in the alias itself,
        // not in its options, and the flags 1 and ! have no place in an alias and are dropped.
        const TriggerEntry e = entry(r);
        out << AliasEntry{e.Trigger, e.React, e.Options.Enabled, AliasOptions{e.Options.Kind, e.Options.MatchCase, {}}};
    }
    return out;
}
}

// Wildcard and regular-expression triggers and aliases, with their captures in what they send.
class PatternsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempApp> app;
    std::unique_ptr<Loopback> server;

private slots:
    void init()
    {
        app = std::make_unique<TempApp>();
        App().MacroSets = {MacroSet{}};
        App().EscChar = QStringLiteral(";");
    }
    void cleanup()
    {
        server.reset();
        app.reset();
    }

    void wildcardExpression_data()
    {
        QTest::addColumn<QString>("wildcard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("captures");  // empty: no match
        QTest::newRow("tells") << "* tells you '*'" << "Bob tells you 'hi there'" << QStringList{"Bob tells you 'hi there'", "Bob", "hi there"};
        QTest::newRow("whole line only") << "* arrives" << "Bob arrives from the north" << QStringList{};
        // A question mark takes exactly one character and gives no capture, unlike a star, which
        // may also take nothing.
        QTest::newRow("question mark one character") << "a?c" << "abc" << QStringList{"abc"};
        QTest::newRow("question mark not zero") << "a?c" << "ac" << QStringList{};
        // Everything but the star stands for itself, so the star takes " = 2" between (1+1) and
        // [x].
        QTest::newRow("regex characters literal") << "(1+1)*[x]" << "(1+1) = 2[x]" << QStringList{"(1+1) = 2[x]", " = 2"};
        QTest::newRow("empty star") << "*go" << "go" << QStringList{"go", ""};
        QTest::newRow("plain text must be all") << "north" << "go north" << QStringList{};
    }
    void wildcardExpression()
    {
        QFETCH(QString, wildcard);
        QFETCH(QString, text);
        QFETCH(QStringList, captures);
        const Patterns::Pattern re = Patterns::Compiled(PatternKind::Wildcard, wildcard, true);
        QVERIFY2(re.IsValid(), qPrintable(re.ErrorMessage()));
        Patterns::Captures m;
        QStringList got;
        // Spans holds a start and an end for each group, group 0 being the whole match, so group i
        // is there while 2 * i is below the size: two stars give six values. Without a match the
        // list stays empty, as the row expects.
        if (re.Match(text, &m) == Patterns::Result::Match)
            for (int i = 0; size_t(2 * i) < m.Spans.size(); ++i)
                got << m.Captured(i);
        QCOMPARE(got, captures);
    }

    void expandCaptures_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("result");
        // Against "(?<who>\w+) gives you (\d+) coins(!)?" on "Ann gives you 30 coins".
        QTest::newRow("numbered") << "thank %1 for %2" << "thank Ann for 30";
        QTest::newRow("whole match") << "echo %0" << "echo Ann gives you 30 coins";
        QTest::newRow("named") << "thank %<who>" << "thank Ann";
        QTest::newRow("percent") << "say 100%% sure, %%1" << "say 100% sure, %1";
        // The subject has no exclamation mark, so group 3 matched nothing, and there is no group
        // 7; both leave an empty text, while an unknown name below is kept as written.
        QTest::newRow("group that took no part") << "[%3]" << "[]";
        QTest::newRow("group that does not exist") << "[%7]" << "[]";
        QTest::newRow("unknown name stands") << "%<nobody> %<who" << "%<nobody> %<who";
        QTest::newRow("lone percent stands") << "50% of %" << "50% of %";
        QTest::newRow("%10 is %1 then 0") << "%10" << "Ann0";
    }
    void expandCaptures()
    {
        QFETCH(QString, action);
        QFETCH(QString, result);
        const Patterns::Pattern re = Patterns::Compiled(PatternKind::Regex, QStringLiteral("(?<who>\\w+) gives you (\\d+) coins(!)?"), true);
        const QString subject = QStringLiteral("Ann gives you 30 coins");
        Patterns::Captures m;
        QCOMPARE(re.Match(subject, &m), Patterns::Result::Match);
        QCOMPARE(Patterns::ExpandCaptures(action, m), result);
    }

    // PCRE2's own words and the position it points at, for the editor and the load report.
    void invalidExpression_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("offset");
        // Offsets count characters from 0: 10 is just past the end of "(\w+ tells", 2 is the
        // second star and 3 the first letter of the group name.
        QTest::newRow("unclosed group") << "(\\w+ tells" << "missing closing parenthesis" << 10;
        QTest::newRow("nothing to repeat") << "a**+" << "quantifier does not follow a repeatable item" << 2;
        QTest::newRow("unknown group name") << "\\k<who>x" << "reference to non-existent subpattern" << 3;
    }
    void invalidExpression()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, message);
        QFETCH(int, offset);
        const Patterns::Pattern re = Patterns::Compiled(PatternKind::Regex, pattern, true);
        QVERIFY(!re.IsValid());
        QCOMPARE(re.ErrorMessage(), message);
        QCOMPARE(re.ErrorOffset(), qsizetype(offset));
        // An invalid pattern can still be asked to match and answers NoMatch; Failed is the answer
        // of a valid one that ran out of its budget.
        QCOMPARE(re.Match(QStringLiteral("Bob tells")), Patterns::Result::NoMatch);
    }

    // A pattern that would try a long line in countless ways stops at its budget, quickly, and says so;
    // the trigger after it still fires, and the failure is told once however many lines fail.
    void runawayPatternIsBounded()
    {
        server = std::make_unique<Loopback>();
        QVERIFY(server->connectClient());
        // A run of 65536 letters followed by ! can never satisfy (a+)+$, and the nested repeats
        // can divide the run in a huge number of ways before giving up.
        const QString line = QString(64 * 1024, u'a') + QStringLiteral("!\n");
        const Patterns::Pattern re = Patterns::Compiled(PatternKind::Regex, QStringLiteral("(a+)+$"), true);
        QCOMPARE(re.Match(Patterns::LineText(line)), Patterns::Result::Failed);
        // The second row has no colon, so its ! is the text to find and not the stop flag; it
        // matches the end of the line.
        App().MacroSets[0].Triggers = triggers({"R:(a+)+$=never", "!=after"});
        Macros::CheckTriggers(Sessions::Current(), line);
        Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), QByteArray("after\rafter\r"));
        QCOMPARE(app->messages.size(), 1);
        QVERIFY2(app->messages[0].contains(QStringLiteral("(a+)+$")), qPrintable(app->messages[0]));
    }

    void triggersSend_data()
    {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("wildcard captures") << QStringList{"W:* tells you '*'=reply %1 got %2"}
                                           << "Bob tells you 'hello'\n" << QByteArray("reply Bob got hello\r");
        // The line ends with a carriage return and line feed here, and $ still matches right after
        // the quote, since the line end is not part of the text tried.
        QTest::newRow("regex captures") << QStringList{"R:^(\\w+) tells you '(.*)'$=reply %1 got it"}
                                        << "Bob tells you 'hello'\r\n" << QByteArray("reply Bob got it\r");
        QTest::newRow("regex anywhere") << QStringList{"R:(\\d+) gold=count %1"} << "You find 12 gold coins.\n"
                                        << QByteArray("count 12\r");
        QTest::newRow("wildcard needs the whole line") << QStringList{"W:* arrives=wave %1"}
                                                       << "Bob arrives here.\n" << QByteArray();
        QTest::newRow("case matters") << QStringList{"W:* arrives=wave"} << "Bob ARRIVES\n" << QByteArray();
        QTest::newRow("ignoring case") << QStringList{"w:* arrives=wave %1", "r:^BOB=hi"} << "Bob ARRIVES\n"
                                       << QByteArray("wave Bob\rhi\r");
        QTest::newRow("text actions keep their percent signs")
            << QStringList{"hungry=say 100%% %1", "W:*hungry*=eat %%"} << "You are hungry.\n"
            << QByteArray("say 100%% %1\reat %\r");
        QTest::newRow("text and patterns in index order")
            << QStringList{"R:hun(g)ry=1 %1", "hungry=2", "W:You*=3", "thirsty=4"} << "You are hungry and thirsty\n"
            << QByteArray("1 g\r2\r3\r4\r");
        QTest::newRow("stop here") << QStringList{"hungry=1", "!W:You*=2", "thirsty=3", "R:.=4"}
                                   << "You are hungry and thirsty\n" << QByteArray("1\r2\r");
        QTest::newRow("a stop that does not match stops nothing") << QStringList{"!W:Nobody*=x", "hungry=1"}
                                                                  << "You are hungry\n" << QByteArray("1\r");
        QTest::newRow("disabled") << QStringList{"-hungry=1", "-W:*=2", "R:hungry=3"} << "You are hungry\n"
                                  << QByteArray("3\r");
        // The line holds the broken expression word for word, so it would fire if it were tried as
        // plain text instead.
        QTest::newRow("invalid expression never fires") << QStringList{"R:(unclosed=x", "hungry=1"}
                                                        << "You are hungry (unclosed\n" << QByteArray("1\r");
        QTest::newRow("separator in a captured action") << QStringList{"W:* is here=look %1;bow"}
                                                        << "Bob is here\n" << QByteArray("look Bob\rbow\r");
        QTest::newRow("pattern entry 0 counts") << QStringList{"W:*=all %1"} << "x\n" << QByteArray("all x\r");
    }
    void triggersSend()
    {
        QFETCH(QStringList, set);
        QFETCH(QString, line);
        QFETCH(QByteArray, sent);
        // Connected before the check so that there is a session to send through; a command arrives
        // ended by a carriage return, and an empty expectation means nothing was sent.
        server = std::make_unique<Loopback>();
        QVERIFY(server->connectClient());
        App().MacroSets[0].Triggers = triggers(set);
        Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), sent);
    }

    // A "once" trigger fires on its first line and is then disabled; one edit brings it back.
    void onceFiresOnce()
    {
        server = std::make_unique<Loopback>();
        QVERIFY(server->connectClient());
        App().MacroSets[0].Triggers = triggers({"1W:* arrives=wave %1", "arrives=nod"});
        Macros::CheckTriggers(Sessions::Current(), QStringLiteral("Bob arrives\n"));
        Macros::CheckTriggers(Sessions::Current(), QStringLiteral("Ann arrives\n"));
        // Bob's line fires both triggers, Ann's finds the first one disabled and gets a nod alone.
        QCOMPARE(server->received(), QByteArray("wave Bob\rnod\rnod\r"));
        QVERIFY(!App().MacroSets[0].Triggers[0].Options.Enabled);
        App().MacroSets[0].Triggers[0].Options.Enabled = true;
        Macros::CheckTriggers(Sessions::Current(), QStringLiteral("Cid arrives\n"));
        // received() hands over what has come in since its last call, so the earlier answers are
        // not in this text.
        QCOMPARE(server->received(), QByteArray("wave Cid\rnod\r"));
    }

    // What the triggers that fired ask of the line on screen, and a trigger that only changes the line
    // sends nothing (a plain one still sends its empty action).
    void lineChanges()
    {
        server = std::make_unique<Loopback>();
        QVERIFY(server->connectClient());
        // The first three have empty actions and get an option that changes the line below; the
        // fourth stays plain to show that its empty action is still sent.
        QList<TriggerEntry> list = triggers({"hungry=", "R:(\\d+) gold=", "W:You *=", "thirsty="});
        list[0].Options.Gag = true;
        list[1].Options.Substitute = true;
        list[1].Options.SubstituteText = QStringLiteral("[%1]");
        list[2].Options.HighlightFore = QStringLiteral("#00ff00");
        list[2].Options.HighlightLine = true;
        App().MacroSets[0].Triggers = list;
        QVERIFY(Macros::ChangesLines());
        Macros::LineChange change;
        Macros::CheckTriggers(Sessions::Current(), QStringLiteral("You are hungry and have 12 gold, thirsty\n"), &change);
        QVERIFY(change.Gag);
        QCOMPARE(change.Replaces.size(), size_t(1));
        // "12 gold" starts at character 24 and is 7 long; To is one past the end, hence 31. The
        // capture 12 fills the %1 of the replacement.
        QCOMPARE(change.Replaces[0].From, qsizetype(24));
        QCOMPARE(change.Replaces[0].To, qsizetype(31));
        QCOMPARE(change.Replaces[0].Text, QStringLiteral("[12]"));
        QCOMPARE(change.Paints.size(), size_t(1));
        QCOMPARE(change.Paints[0].From, qsizetype(0));
        QCOMPARE(change.Paints[0].To, qsizetype(40));  // the whole line, without its line end
        QCOMPARE(server->received(), QByteArray("\r"));  // only the plain "thirsty"

        // The thirsty trigger stays on but asks nothing of the line, so with these three off there
        // is nothing left that changes lines.
        App().MacroSets[0].Triggers[0].Options.Enabled = false;
        App().MacroSets[0].Triggers[1].Options.Enabled = false;
        App().MacroSets[0].Triggers[2].Options.Enabled = false;
        QVERIFY(!Macros::ChangesLines());
    }

    // With many patterns the one-pass scanner picks the ones to try; what fires is what trying every
    // pattern on every line fires, for the expressions it cannot take too.
    void scannerAgreesWithEveryPattern()
    {
        server = std::make_unique<Loopback>();
        QVERIFY(server->connectClient());
        const QStringList words{"orc", "rat", "troll", "Bob", "Ann", "gold", "sword", "north"};
        QStringList rows;
        for (int i = 0; i < 60; ++i) {
            // The second word is picked so that it differs from the first: i and 3i + 1 would have
            // to agree modulo 8, which needs 2i + 1 divisible by 8, and it is odd. For i = 0 they
            // are orc and rat.
            const QString w = words[i % words.size()], v = words[(i * 3 + 1) % words.size()];
            switch (i % 6) {
            case 0: rows << QStringLiteral("R:^%1 (\\w+) %2=%3 %1").arg(w, v).arg(i); break;
            case 1: rows << QStringLiteral("W:* %1 *=%2 %1").arg(w).arg(i); break;
            case 2: rows << QStringLiteral("r:%1.*%2=%3 %0").arg(w, v).arg(i); break;
            case 3: rows << QStringLiteral("R:(%1) and \\1=%2 %1").arg(w).arg(i); break;  // a back-reference
            case 4: rows << QStringLiteral("R:(?<=%1 )%2=%3 look").arg(w, v).arg(i); break;  // look-behind
            case 5: rows << QStringLiteral("R:x*=%1 empty").arg(i); break;  // matches every line
            }
            if (i % 10 == 9)  // what the scanner cannot take: tried on every line
                rows << QStringLiteral("R:%1\\K (\\w+)=%2 kept %1").arg(w).arg(i);
        }
        // The accented letter and the emoji have different lengths in UTF-16 and UTF-8, so
        // positions in the two encodings drift apart there, and the last line is empty but for its
        // end.
        const QStringList lines{"orc rat troll\n", "Bob and Bob\n", "the ORC has GOLD\n", "nothing at all\n",
                                "rat troll\n", "Ann Ann sword north\n", QStringView(u"caf\u00e9 orc \U0001F600 rat\n").toString(),
                                "\n"};
        App().MacroSets[0].Triggers = triggers(rows);
        // The reference result: the lines in order, the triggers in index order, a carriage return
        // after each command. No row is flagged once, stop or disabled, so a plain loop gives the
        // full answer.
        QByteArray expected;
        for (const QString &line : lines) {
            for (const TriggerEntry &t : App().MacroSets[0].Triggers) {
                Patterns::Captures m;
                const Patterns::Pattern p = Patterns::Compiled(t.Options.Kind, t.Trigger, t.Options.MatchCase);
                if (p.Match(Patterns::LineText(line), &m) == Patterns::Result::Match)
                    expected += Patterns::ExpandCaptures(t.React, m).toUtf8() + '\r';
            }
        }
        // Waiting makes sure the scanner does the choosing when the lines are checked; without it
        // the comparison could pass without the scanner taking part.
        QTRY_VERIFY_WITH_TIMEOUT(Macros::PatternScannerReady(), 30000);
        for (const QString &line : lines)
            Macros::CheckTriggers(Sessions::Current(), line);
        QCOMPARE(server->received(), expected);
    }

    // The scanner names only what may match, and always what it cannot take.
    void scannerNarrowsTheCandidates()
    {
        // Indexes 0 to 99 are the numbered words, 100 an expression the scanner cannot take, 101
        // one that ignores case.
        std::vector<Patterns::Prefilter::Source> sources;
        for (int i = 0; i < 100; ++i)
            sources.push_back({QStringLiteral("^word%1 (\\w+)$").arg(i), true});
        sources.push_back({QStringLiteral("(a)\\K\\1"), true});
        sources.push_back({QStringLiteral("WORD7 x"), false});
        const std::shared_ptr<Patterns::Prefilter> p = Patterns::Prefilter::Build(sources);
        const std::vector<int> &c = p->Candidates(u"word7 x");
        // For "word7 x" the right answers are 7 and 101, plus 100, which has to be tried
        // regardless; the limit of 4 leaves room for one needless candidate.
        QVERIFY2(c.size() <= 4 && std::find(c.begin(), c.end(), 7) != c.end() && std::find(c.begin(), c.end(), 101) != c.end(),
                 qPrintable(QString::number(c.size())));
        const std::vector<int> &none = p->Candidates(u"nothing here");
        QCOMPARE(p->Always(), size_t(1));
        QCOMPARE(p->Literals(), size_t(101));  // all but the one it cannot take
        QCOMPARE(none, std::vector<int>{100});
    }

    // The plain text the scanner looks for in place of a whole expression: one that every match holds.
    void requiredText_data()
    {
        // The columns are the expression, whether it matches case, and the text expected; an empty
        // text means none is offered, because no text is certain or the syntax is left alone.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "goblin attacks" << true << "goblin attacks";
        // The longest run that is certain wins. The u may be missing, so the run stops at colo,
        // and the r after it is shorter.
        QTest::newRow("optional letter") << "colou?r" << true << "colo";
        QTest::newRow("counted letter") << "ab{2}cdef" << true << "cdef";
        // The z is there at least once and ends the run, because more of them may stand before the
        // w.
        QTest::newRow("one or more keeps one") << "xyz+w" << true << "xyz";
        QTest::newRow("alternation") << "hello|world" << true << "";
        QTest::newRow("alternation in a group") << "abc(de|fg)hijk" << true << "hijk";
        QTest::newRow("optional group") << "abc(?:defgh)?ij" << true << "abc";
        QTest::newRow("group that must match") << "x(?:hello)y" << true << "hello";
        QTest::newRow("named group") << "(?<who>\\w+) waves at you" << true << " waves at you";
        QTest::newRow("wildcard") << Patterns::WildcardExpression(QStringLiteral("* tells you '*'")) << true << " tells you '";
        QTest::newRow("options inside") << "(?i)hello" << true << "";
        QTest::newRow("extended") << "(?x)h e l l o" << true << "";
        QTest::newRow("quoted") << "\\Qa.b\\E" << true << "";
        QTest::newRow("escaped punctuation") << "\\[info\\] \\d+ gold" << true << "[info] ";
        QTest::newRow("class with a bracket") << "[]a]bcd" << true << "bcd";
        // Ignoring case, k also matches the Kelvin sign and s the long s, which are other
        // characters outside ASCII, so both letters break the run and " the " is the longest left.
        QTest::newRow("ignoring case, no k or s") << "kiss the snake" << false << " the ";
        QTest::newRow("looking ahead is not taken") << "(?=abcdef)ab" << true << "ab";
        QTest::newRow("number after a backslash") << "(a)\\12345xyz" << true << "xyz";
        // Without braces the property name is one letter, so abc and xyz both remain; of two
        // equally long runs the first is taken.
        QTest::newRow("one-letter property") << "\\PNabc\\pLxyz" << true << "abc";
        // \x takes two hex digits, so the B after 41 is already a literal although it could be a
        // digit.
        QTest::newRow("hex escape") << "\\x41BCD\\x{42}EF" << true << "BCD";
        QTest::newRow("beyond ASCII") << "caf\u00e9 au lait" << true << " au lait";
        QTest::newRow("a comment ends at its first parenthesis") << "(?#say (hi)abcd" << true << "abcd";
    }
    void requiredText()
    {
        QFETCH(QString, expression);
        QFETCH(bool, matchCase);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(Patterns::Prefilter::RequiredText(expression, matchCase)), text);
    }

    // Lines those expressions match are never left out by the scanner, whichever way it reads them.
    void scannerKeepsWhatMatches_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("line");
        QTest::newRow("optional letter") << "colou?r" << true << "the color red";
        QTest::newRow("counted to none") << "ab{0}cdef" << true << "acdef";
        QTest::newRow("alternation") << "hello|world" << true << "a world";
        QTest::newRow("alternation in a group") << "abc(de|fg)hijk" << true << "abcfghijk";
        QTest::newRow("Kelvin sign") << "kelvin" << false << "\u212Aelvin";
        QTest::newRow("long s") << "mass" << false << "MA\u017F\u017F";
        QTest::newRow("ignoring case") << "goblin" << false << "A GOBLIN";
        QTest::newRow("options inside") << "(?i)hello" << true << "HELLO";
        QTest::newRow("extended") << "(?x)h e l l o" << true << "hello";
        QTest::newRow("quoted") << "\\Qa.b\\E" << true << "xa.b";
        QTest::newRow("wildcard") << Patterns::WildcardExpression(QStringLiteral("* tells you '*'")) << true
                                  << "Bob tells you 'hi'";
        QTest::newRow("octal escape") << "\\101bcd" << true << "Abcd";
        QTest::newRow("beyond ASCII") << "caf\u00e9 au lait" << true << "caf\u00e9 au lait";
        // Vectorscan's block mode loses this one: a repeat in an alternation, matched at the very end.
        QTest::newRow("repeats in an alternation") << "ow+|ar+gh" << true << "The dragon bites you: ow";
    }
    void scannerKeepsWhatMatches()
    {
        QFETCH(QString, expression);
        QFETCH(bool, matchCase);
        QFETCH(QString, line);
        // Confirms that the expression really matches the line, since the scanner would be free to
        // leave it out otherwise.
        QCOMPARE(Patterns::Compiled(PatternKind::Regex, expression, matchCase).Match(line), Patterns::Result::Match);
        const std::shared_ptr<Patterns::Prefilter> p = Patterns::Prefilter::Build({{expression, matchCase}});
        // Index 0 has to be named whether the scanner found the text or could not take the
        // expression.
        QCOMPARE(p->Candidates(line), std::vector<int>{0});
    }

    void aliasesExpand_data()
    {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("wildcard") << QStringList{"W:k *=kill %1"} << "k orc" << "kill orc";
        QTest::newRow("wildcard is the whole command") << QStringList{"W:k *=kill %1"} << "kk orc" << "kk orc";
        // The result stays one text with its semicolon; a capture may be used more than once.
        QTest::newRow("two stars") << QStringList{"W:give * to *=give %1 to %2;smile %2"} << "give pie to Ann"
                                   << "give pie to Ann;smile Ann";
        QTest::newRow("regex") << QStringList{"R:^t (\\w+) (.*)$=tell %1 %2"} << "t ann hi there" << "tell ann hi there";
        QTest::newRow("regex with a name") << QStringList{"R:^c (?<spell>\\w+)=cast '%<spell>'"} << "c heal" << "cast 'heal'";
        QTest::newRow("case matters") << QStringList{"W:k *=kill %1"} << "K orc" << "K orc";
        QTest::newRow("ignoring case") << QStringList{"w:k *=kill %1"} << "K orc" << "kill orc";
        // A text alias replaces the first word and keeps the rest of the command, hence look orc.
        QTest::newRow("disabled is passed over") << QStringList{"-W:k *=kill %1", "k=look"} << "k orc" << "look orc";
        // kx is not the word typed, so the second entry wins before the third is looked at; its
        // star takes " orc" with the space, which gives two spaces in the result.
        QTest::newRow("first that matches wins") << QStringList{"kx=1", "W:k*=2 %1", "k=3"} << "k orc" << "2  orc";
        QTest::newRow("text keeps its rules and percent signs") << QStringList{"gt=tell %1 group"} << "gt hi"
                                                                << "tell %1 group hi";
        // The broken expression equals the typed command, yet it is skipped and the text alias k
        // answers.
        QTest::newRow("invalid expression passed over") << QStringList{"R:k (=x", "k=look"} << "k (" << "look (";
    }
    void aliasesExpand()
    {
        QFETCH(QStringList, set);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        App().MacroSets[0].Aliases = aliases(set);
        QCOMPARE(Macros::ExpandAlias(typed), result);
    }
};
TW_REGISTER_TEST(PatternsTest)
#include "PatternsTest.moc"
