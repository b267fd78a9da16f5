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
