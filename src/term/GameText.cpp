#include "term/GameText.h"

#include "app/ApplicationState.h"
#include "automation/Triggers.h"
#include "term/Announcer.h"
#include "term/DisplayText.h"
#include "term/Speech.h"
#include "term/frmInput.h"
#include "term/frmOutput.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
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
QString s_openLine;  // the heard line that has not ended yet
QString s_lastPrompt;  // the last prompt spoken, so that a prompt is spoken again only when it changed

void speak(const QString &line)
{
    Announcer::Announce(line);
    Speech::SayLine(line);
}

QTimer &promptTimer()
{
    static QTimer *timer = [] {
        auto *t = new QTimer(qApp);
        t->setSingleShot(true);
        t->setInterval(GameText::PromptWaitMs);
        QObject::connect(t, &QTimer::timeout, t, [] {
            // Spoken now, unless it is the prompt spoken last; the rest of the line, when it comes, is
            // spoken as a line of its own.
            const QString prompt = std::exchange(s_openLine, QString());
            if (prompt.isEmpty() || prompt.trimmed() == s_lastPrompt)
                return;
            s_lastPrompt = prompt.trimmed();
            speak(prompt);
        });
        return t;
    }();
    return *timer;
}
}

namespace GameText {

void Hear(QStringView text)
{
    if (!Announcer::Enabled() && !Speech::Enabled()) {
        s_openLine.clear();
        s_lastPrompt.clear();
        return;
    }
    qsizetype from = 0;
    for (qsizetype lf; (lf = text.indexOf(u'\n', from)) >= 0; from = lf + 1) {
        QStringView piece = text.sliced(from, lf - from);
        if (s_openLine.isEmpty()) {
            speak(piece.toString());
        } else {
            s_openLine += piece;
            speak(std::exchange(s_openLine, QString()));
        }
    }
    s_openLine += text.sliced(from);
    if (s_openLine.size() >= OpenLineMax)
        speak(std::exchange(s_openLine, QString()));
    s_openLine.remove(u'\r');
    if (s_openLine.isEmpty())
        promptTimer().stop();
    else
        promptTimer().start();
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

qsizetype OpenLineLength()
{
    return s_openLine.size();
}

void Show(const QString &text)
{
    if (Output::HasDestination()) {
        Output::DisplayText(text);  // the text as it came, for whoever watches it instead of the view
        return;
    }
    if (text.isEmpty())
        return;  // nothing to show, no line to complete
    // One buffer kept from call to call; a call made by a trigger's echo inside this one has its own.
    static QString kept;
    static int depth = 0;
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } inCall;
    Hear(text);
    QString local;
    const Output::Prepared prepared = Output::WithoutCR(text, depth == 1 ? kept : local);
    Macros::FeedTriggers(prepared.text, prepared.firstLF, prepared.lastLF);
    if (Output::AppendText(prepared.text))
        selectInputLine(App());
    if (depth == 1 && kept.capacity() > kKeptBufferMax)
        kept = QString();  // a burst's buffer is not held for the rest of the session
}

void LineBreakAfterSend()
{
    const frmOutput *out = frmOutput::Existing();
    if (App().ModernServer && out && out->AtLineStart())
        return;
    Show(QStringLiteral("\r\n"));
}

void PromptEnd()
{
    if (Output::HasDestination() || App().LineBuffer.isEmpty())
        return;
    Macros::FeedTriggers(QStringLiteral("\n"), 0, 0);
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

void Block::Show()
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
    Hear(text);
    Macros::FeedTriggers(text, text.indexOf(u'\n'), text.lastIndexOf(u'\n'));
    if (Output::AppendRuns(text, runs, styles))
        selectInputLine(App());
    // The storage goes back for the next block, unless a burst made it large.
    if (m_runs.empty() && m_text.isEmpty() && text.capacity() <= kBlockStorageMax) {
        text.resize(0);
        runs.clear();
        m_text.swap(text);
        m_runs.swap(runs);
    }
}

}
