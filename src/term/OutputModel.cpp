#include "term/OutputModel.h"

void OutputModel::Append(const QString &text, quint32 colour, const QString &fontName, double fontSize)
{
    if (text.isEmpty())
        return;
    if (!m_runs.empty()) {
        OutputRun &last = m_runs.back();
        if (last.Colour == colour && last.FontSize == fontSize && last.FontName == fontName) {
            last.Text += text;
            m_length += text.size();
            return;
        }
    }
    m_runs.push_back(OutputRun{text, colour, fontName, fontSize});
    m_length += text.size();
}

void OutputModel::KeepLast(qsizetype keep)
{
    qsizetype drop = m_length - keep;
    if (drop <= 0)
        return;
    m_start += drop;
    m_length -= drop;
    while (drop > 0 && !m_runs.empty()) {
        OutputRun &first = m_runs.front();
        if (first.Text.size() <= drop) {
            drop -= first.Text.size();
            m_runs.pop_front();
        } else {
            first.Text.remove(0, drop);
            drop = 0;
        }
    }
}

void OutputModel::Clear()
{
    m_start += m_length;
    m_length = 0;
    m_runs.clear();
}

QString OutputModel::TextFrom(qint64 from) const
{
    QString out;
    out.reserve(qsizetype(qMax<qint64>(0, End() - from)));
    ForEachFrom(from, [&out](const OutputRun &r, qsizetype offset) { out += QStringView(r.Text).mid(offset); });
    return out;
}

qint64 OutputModel::LineStartBefore(qint64 pos, qint64 floor) const
{
    floor = qMax(floor, m_start);
    pos = qMin(pos, End());
    if (pos <= floor)
        return floor;
    qint64 runEnd = End();
    for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it) {
        const qint64 runStart = runEnd - it->Text.size();
        if (runStart < pos) {
            // Look at the characters before pos within this run, down to the floor.
            const qsizetype from = qsizetype(qMin(pos, runEnd) - runStart) - 1;
            const qsizetype lf = from >= 0 ? it->Text.lastIndexOf(u'\n', from) : -1;
            if (lf >= 0 && runStart + lf + 1 > floor)
                return runStart + lf + 1;
            if (runStart <= floor)
                return floor;
        }
        runEnd = runStart;
    }
    return floor;
}
