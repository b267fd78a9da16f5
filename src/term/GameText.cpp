#include "term/GameText.h"

#include "app/ApplicationState.h"
#include "automation/Triggers.h"
#include "term/Announcer.h"
#include "term/DisplayText.h"
#include "term/Speech.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"
#include "net/Session.h"

#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {
constexpr qsizetype kKeptBufferMax = 64 * 1024;
constexpr qsizetype kBlockStorageMax = 1024 * 1024;

// The input line after new output (select all after a send when sent text is kept, else the caret at
// the end). It is only touched when something could have changed it since the last time: the user
// edited it, or the kept/just-sent state differs.
void selectInputLine(const ApplicationState &s)
{
    static QPointer<QLineEdit> watched;
    static bool dirty = true;
    static bool lastSelectAll = false;
    frmInput *in = frmInput::Existing();
    if (!in)
        return;
    QLineEdit *edit = in->cboInput->lineEdit();
    if (edit != watched) {
        watched = edit;
        dirty = true;
        if (edit) {
            auto mark = [] { dirty = true; };
            QObject::connect(edit, &QLineEdit::textChanged, edit, mark);
            QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, mark);
            QObject::connect(edit, &QLineEdit::selectionChanged, edit, mark);
        }
    }
    const bool selectAll = s.KeepSentText && s.JustSent;
    if (!dirty && selectAll == lastSelectAll)
        return;
    in->SelectAfterOutput();
    dirty = false;
    lastSelectAll = selectAll;
}
}

namespace {
void speak(const QString &line)
{
    Announcer::Announce(line);
    Speech::SayLine(line);
}
}


namespace {
// Text with its runs and their styles, as a Block holds it; styles[0] is the plain one.
struct Styled {
    QString text;
    std::vector<Output::Run> runs;
    std::vector<OutputStyle> styles;

    void add(QStringView t, quint32 colour, const OutputStyle &style)
    {
        if (t.isEmpty())
            return;
        text += t;
        int index = 0;
        if (!style.IsPlain() || (style.Attributes & OutputStyle::HasBackground)) {
            if (styles.empty())
                styles.emplace_back();
            if (styles.size() < 2 || !(styles.back() == style))
                styles.push_back(style);
            index = int(styles.size() - 1);
        }
        if (!runs.empty() && runs.back().Colour == colour && runs.back().Style == index)
            runs.back().End = text.size();
        else
            runs.push_back({text.size(), colour, index});
    }
    const OutputStyle &styleOf(int index) const
    {
        static const OutputStyle plain;
        return size_t(index) < styles.size() ? styles[size_t(index)] : plain;
    }
    // Every run of [from, to) in order, cut to the range.
    template <class F>
    void forEach(qsizetype from, qsizetype to, F &&f) const
    {
        qsizetype start = 0;
        for (const Output::Run &r : runs) {
            const qsizetype b = std::max(start, from), e = std::min(r.End, to);
            if (e > b)
                f(QStringView(text).sliced(b, e - b), r.Colour, styleOf(r.Style));
            start = r.End;
            if (start >= to)
                break;
        }
    }
    void clear()
    {
        text.clear();
        runs.clear();
        styles.clear();
    }
};

// A "#rrggbb" colour in the view's layout (red in the low byte).
std::optional<quint32> viewColour(const QString &name)
{
    const QColor c = QColor::fromString(name);
    if (name.isEmpty() || !c.isValid())
        return std::nullopt;
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

// One changed line [from, to) of `in` written to `out`: painted, then its substitutions put in (from the
// last, so earlier positions hold; one that overlaps a later one already made is left out). A put-in
// text takes the look of the first character it replaces.
void changedLine(const Styled &in, qsizetype from, qsizetype to, qsizetype lineStart, const Macros::LineChange &change,
                 Styled &out, quint32 penColour)
{
    struct Look {
        quint32 colour;
        OutputStyle style;
    };
    QString text = in.text.mid(from, to - from);
    std::vector<Look> looks;
    looks.reserve(size_t(text.size()));
    in.forEach(from, to, [&](QStringView t, quint32 colour, const OutputStyle &style) {
        for (qsizetype i = 0; i < t.size(); ++i)
            looks.push_back({colour, style});
    });
    // Positions of the change count from the line's start, which may lie before `from`.
    auto clip = [&](qsizetype p) { return std::clamp<qsizetype>(p - (from - lineStart), 0, text.size()); };
    for (const Macros::LineChange::Paint &p : change.Paints) {
        const auto fore = viewColour(p.Fore);
        const auto back = viewColour(p.Back);
        for (qsizetype i = clip(p.From); i < clip(p.To); ++i) {
            if (fore)
                looks[size_t(i)].colour = *fore;
            if (back) {
                looks[size_t(i)].style.Background = *back;
                looks[size_t(i)].style.Attributes |= OutputStyle::HasBackground;
            }
        }
    }
    std::vector<Macros::LineChange::Replace> replaces = change.Replaces;
    std::stable_sort(replaces.begin(), replaces.end(), [](const auto &a, const auto &b) { return a.From < b.From; });
    qsizetype limit = text.size();
    // The line end stays where it is.
    if (limit > 0 && text.back() == u'\n')
        --limit;
    for (auto r = replaces.rbegin(); r != replaces.rend(); ++r) {
        const qsizetype b = clip(r->From), e = std::min(clip(r->To), limit);
        if (r->From - (from - lineStart) < 0 || b > e || e > limit)
            continue;  // it starts in what was shown already, or overlaps one put in after it
        const Look look = b < qsizetype(looks.size()) ? looks[size_t(b)]
                          : looks.empty()             ? Look{penColour, OutputStyle()}
                                                      : looks[size_t(b - 1)];
        text.replace(b, e - b, r->Text);
        looks.erase(looks.begin() + b, looks.begin() + e);
        looks.insert(looks.begin() + b, size_t(r->Text.size()), look);
        limit = b;
    }
    for (qsizetype i = 0; i < text.size();) {
        qsizetype j = i + 1;
        while (j < text.size() && looks[size_t(j)].colour == looks[size_t(i)].colour && looks[size_t(j)].style == looks[size_t(i)].style)
            ++j;
        out.add(QStringView(text).sliced(i, j - i), looks[size_t(i)].colour, looks[size_t(i)].style);
        i = j;
    }
}

// What the session's text keeps on its way to the view and the reader.
struct Feed {
    QString openLine;    // the heard line that has not ended yet
    QString lastPrompt;  // the last prompt spoken, so that a prompt is spoken again only when it changed
    // The unfinished line held back while triggers change lines, so that a line is changed before any
    // of it is shown; released as it is after PromptWaitMs without more text.
    Styled held;
    std::unique_ptr<QTimer> promptTimer, heldTimer;
};

Feed &feed(Session &session)
{
    return session.Part<Feed>();
}

QTimer &singleShot(std::unique_ptr<QTimer> &timer, std::function<void()> tick)
{
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setInterval(GameText::PromptWaitMs);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(tick));
    }
    return *timer;
}

QTimer &promptTimer(Session &session)
{
    Feed &f = feed(session);
    return singleShot(f.promptTimer, [&f] {
        // Spoken now, unless it is the prompt spoken last; the rest of the line, when it comes, is
        // spoken as a line of its own.
        const QString prompt = std::exchange(f.openLine, QString());
        if (prompt.isEmpty() || prompt.trimmed() == f.lastPrompt)
            return;
        f.lastPrompt = prompt.trimmed();
        speak(prompt);
    });
}

QTimer &heldTimer(Session &session)
{
    return singleShot(feed(session).heldTimer, [&session] { GameText::ReleaseHeld(session); });
}

// `in` as it is to be shown: lines gagged, painted and substituted as `changes` say. A change's Line
// is where its line starts in `in`, below 0 when the line began in text shown before; such a line's
// shown part stays as it was, and it is not gagged. `heard` gets what of `out` may be read out: all
// but the quiet lines.
void applyChanges(Session &session, const Styled &in, const Macros::LineChanges &changes, Styled &out, QString &heard)
{
    const quint32 penColour = Output::PenOf(session).Colour;
    qsizetype at = 0;
    qsizetype heardFrom = 0;  // out's text from here on is not in `heard` yet
    auto copy = [&](qsizetype to) {
        in.forEach(at, to, [&](QStringView t, quint32 colour, const OutputStyle &style) { out.add(t, colour, style); });
        at = std::max(at, to);
    };
    for (const Macros::LineChange &c : changes) {
        const qsizetype start = std::max<qsizetype>(c.Line, 0);
        if (start < at || start > in.text.size())
            continue;
        qsizetype end = in.text.indexOf(u'\n', start);
        end = end < 0 ? in.text.size() : end + 1;
        copy(start);
        if (c.Gag && c.Line >= 0 && !Macros::ShowGaggedLines()) {
            at = end;
            continue;
        }
        if (c.Quiet) {
            heard += QStringView(out.text).sliced(heardFrom);
            if (c.Line < 0) {
                // Its start waits to be read out with the rest of it: it is not read out either.
                feed(session).openLine.clear();
                promptTimer(session).stop();
            }
        }
        changedLine(in, start, end, c.Line, c, out, penColour);
        at = end;
        if (c.Quiet)
            heardFrom = out.text.size();
    }
    copy(in.text.size());
    heard += QStringView(out.text).sliced(heardFrom);
}

void show(Session &session, const Styled &shown, QStringView heard)
{
    if (shown.text.isEmpty())
        return;
    GameText::Hear(session, heard);
    if (Output::AppendRuns(shown.text, shown.runs, shown.styles))
        selectInputLine(App());
}

// The block's text on the road of changed lines: put behind what was held, its lines changed as the
// triggers say, its unfinished line held back (while triggers still change lines).
void showChanged(Session &session, const QString &text, const std::vector<Output::Run> &runs,
                 const std::vector<OutputStyle> &styles)
{
    Styled &heldBack = feed(session).held;
    Styled in;
    in.styles = heldBack.styles;
    in.text = heldBack.text;
    in.runs = heldBack.runs;
    const qsizetype heldSize = heldBack.text.size();
    heldBack.clear();
    {
        qsizetype from = 0;
        static const OutputStyle plain;
        for (const Output::Run &r : runs) {
            in.add(QStringView(text).sliced(from, r.End - from), r.Colour,
                   size_t(r.Style) < styles.size() ? styles[size_t(r.Style)] : plain);
            from = r.End;
        }
    }
    Macros::LineChanges changes;
    if (!text.isEmpty())
        Macros::FeedTriggers(session, text, text.indexOf(u'\n'), text.lastIndexOf(u'\n'), &changes);
    // Positions in the fed text: the held part comes before it. A first line that began before the
    // held part was partly shown already.
    for (Macros::LineChange &c : changes)
        c.Line += heldSize;
    Styled out;
    QString heard;
    applyChanges(session, in, changes, out, heard);
    const qsizetype lastLF = out.text.lastIndexOf(u'\n');
    if (Macros::ChangesLines() && lastLF + 1 < out.text.size()) {
        out.forEach(lastLF + 1, out.text.size(),
                    [&](QStringView t, quint32 colour, const OutputStyle &style) { heldBack.add(t, colour, style); });
        Styled shown;
        out.forEach(0, lastLF + 1, [&](QStringView t, quint32 colour, const OutputStyle &style) { shown.add(t, colour, style); });
        // The held rest is no line a trigger changed yet: it ends what may be read out too.
        heard.chop(out.text.size() - lastLF - 1);
        show(session, shown, heard);
        heldTimer(session).start();
    } else {
        show(session, out, heard);
    }
}
}

namespace GameText {

void Hear(Session &session, QStringView text)
{
    Feed &f = feed(session);
    QString &openLine = f.openLine;
    if (!Announcer::Enabled() && !Speech::Enabled()) {
        openLine.clear();
        f.lastPrompt.clear();
        return;
    }
    qsizetype from = 0;
    for (qsizetype lf; (lf = text.indexOf(u'\n', from)) >= 0; from = lf + 1) {
        QStringView piece = text.sliced(from, lf - from);
        if (openLine.isEmpty()) {
            speak(piece.toString());
        } else {
            openLine += piece;
            speak(std::exchange(openLine, QString()));
        }
    }
    openLine += text.sliced(from);
    if (openLine.size() >= OpenLineMax)
        speak(std::exchange(openLine, QString()));
    openLine.remove(u'\r');
    if (openLine.isEmpty())
        promptTimer(session).stop();
    else
        promptTimer(session).start();
}

void HearLine(const QString &line)
{
    if (!Announcer::Enabled() && !Speech::Enabled())
        return;
    // Heard as the commands that go out: the separator ends one, as sending makes it a line end.
    const QString &separator = App().EscChar;
    if (separator.isEmpty() || !line.contains(separator)) {
        speak(line);
        return;
    }
    for (const QString &command : line.split(separator))
        speak(command);
}

qsizetype OpenLineLength(Session &session)
{
    return feed(session).openLine.size();
}

void ReleaseHeld(Session &session)
{
    heldTimer(session).stop();
    Styled held;
    std::swap(held, feed(session).held);
    show(session, held, held.text);
}

void Show(Session &session, const QString &text)
{
    ReleaseHeld(session);  // what waited comes first
    if (text.isEmpty())
        return;  // nothing to show, no line to complete
    // One buffer kept from call to call; a call made by a trigger's echo inside this one has its own.
    static QString kept;
    static int depth = 0;
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } inCall;
    Hear(session, text);
    QString local;
    const Output::Prepared prepared = Output::WithoutCR(text, depth == 1 ? kept : local);
    Macros::FeedTriggers(session, prepared.text, prepared.firstLF, prepared.lastLF);
    if (Output::AppendText(Output::PenOf(session), prepared.text))
        selectInputLine(App());
    if (depth == 1 && kept.capacity() > kKeptBufferMax)
        kept = QString();  // a burst's buffer is not held for the rest of the session
}

void LineBreakAfterSend(Session &session)
{
    const frmOutput *out = frmOutput::Existing();
    if (session.ModernServer && out && out->AtLineStart())
        return;
    Show(session, QStringLiteral("\r\n"));
}

void PromptEnd(Session &session)
{
    Styled &heldBack = feed(session).held;
    if (session.LineBuffer.isEmpty()) {
        ReleaseHeld(session);
        return;
    }
    if (heldBack.text.isEmpty()) {
        Macros::FeedTriggers(session, QStringLiteral("\n"), 0, 0);
        return;
    }
    // The held prompt is complete: changed as its triggers say, without the line end it never had.
    heldTimer(session).stop();
    Styled held;
    std::swap(held, heldBack);
    Macros::LineChanges changes;
    const qsizetype shownBefore = session.LineBuffer.size() - held.text.size();
    Macros::FeedTriggers(session, QStringLiteral("\n"), 0, 0, &changes);
    for (Macros::LineChange &c : changes)
        c.Line = -shownBefore;
    Styled out;
    QString heard;
    applyChanges(session, held, changes, out, heard);
    show(session, out, heard);
}

void Block::Add(QStringView text, quint32 colour, const OutputStyle &style)
{
    if (text.isEmpty())
        return;
    // Runs are short: one loop that copies and drops CRs costs less than searching for them.
    const qsizetype at = m_text.size();
    m_text.resize(at + text.size());
    QChar *out = m_text.data() + at;
    for (const QChar c : text) {
        *out = c;
        out += c != u'\r';
    }
    m_text.resize(out - m_text.constData());
    int styleIndex = 0;
    if (!style.IsPlain()) {
        // A modern server's styles: runs mostly share one of the last few, and an index that comes back
        // lets the view find the run's format again at once.
        if (m_styles.empty())
            m_styles.emplace_back();
        constexpr size_t kLooked = 8;
        size_t i = m_styles.size() - 1;
        const size_t stop = m_styles.size() > kLooked ? m_styles.size() - kLooked : 1;
        while (i >= stop && !(m_styles[i] == style))
            --i;
        if (i < stop) {
            m_styles.push_back(style);
            i = m_styles.size() - 1;
        }
        styleIndex = int(i);
    }
    if (!m_runs.empty() && m_runs.back().Colour == colour && m_runs.back().Style == styleIndex)
        m_runs.back().End = m_text.size();
    else
        m_runs.push_back({m_text.size(), colour, styleIndex});
}

void Block::Show(Session &session)
{
    if (m_runs.empty())
        return;
    // Taken out first: a trigger's reply may bring text of its own.
    QString text;
    std::vector<Output::Run> runs;
    std::vector<OutputStyle> styles;
    text.swap(m_text);
    runs.swap(m_runs);
    styles.swap(m_styles);
    if (Macros::ChangesLines() || !feed(session).held.text.isEmpty()) {
        showChanged(session, text, runs, styles);
    } else {
        Hear(session, text);
        Macros::FeedTriggers(session, text, text.indexOf(u'\n'), text.lastIndexOf(u'\n'));
        if (Output::AppendRuns(text, runs, styles))
            selectInputLine(App());
    }
    // The storage goes back for the next block, unless a burst made it large.
    if (m_runs.empty() && m_text.isEmpty() && text.capacity() <= kBlockStorageMax) {
        text.resize(0);
        runs.clear();
        m_text.swap(text);
        m_runs.swap(runs);
    }
}

}
