#pragma once
#include <QString>
#include <deque>

// One stretch of output in one colour and font.
struct OutputRun {
    QString Text;  // LF ends a line; no CR
    quint32 Colour = 0;  // COLORREF layout
    QString FontName;
    double FontSize = 10;
};

// What the output view shows: its runs in order. Positions are absolute (they keep counting across
// trims), so the widget can be brought up to date by deleting what the model dropped at the front and
// appending what it gained at the end.
class OutputModel {
public:
    qsizetype Length() const { return m_length; }
    qint64 Start() const { return m_start; }
    qint64 End() const { return m_start + m_length; }
    const std::deque<OutputRun> &Runs() const { return m_runs; }

    // Adjacent text of the same format joins the last run.
    void Append(const QString &text, quint32 colour, const QString &fontName, double fontSize);
    // Drops everything but the last `keep` characters.
    void KeepLast(qsizetype keep);
    void Clear();

    // The plain text from an absolute position to the end.
    QString TextFrom(qint64 from) const;
    QString Text() const { return TextFrom(m_start); }

    // The start of the line holding the absolute position: just after the LF before it, searching back
    // no further than `floor` (returned when no LF lies between).
    qint64 LineStartBefore(qint64 pos, qint64 floor) const;

    // Calls f(run, offsetInRun) for every run that holds text at or after the absolute position.
    template <class F>
    void ForEachFrom(qint64 from, F &&f) const
    {
        qint64 pos = m_start;
        for (const OutputRun &r : m_runs) {
            const qint64 end = pos + r.Text.size();
            if (end > from)
                f(r, from > pos ? qsizetype(from - pos) : 0);
            pos = end;
        }
    }

private:
    std::deque<OutputRun> m_runs;
    qint64 m_start = 0;
    qsizetype m_length = 0;
};
