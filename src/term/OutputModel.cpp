#include "term/OutputModel.h"

int OutputModel::formatIndex(quint32 colour, const QString &fontName, double fontSize)
{
    auto same = [&](const OutputFormat &f) { return f.Colour == colour && f.FontSize == fontSize
            && ((f.FontName.size() == fontName.size() && f.FontName.constData() == fontName.constData())
                || f.FontName == fontName); };
    if (m_lastFormat >= 0 && same(m_formats[size_t(m_lastFormat)]))
        return m_lastFormat;
    // A session sees a few colours in a few fonts: the table stays small.
    for (size_t i = 0; i < m_formats.size(); ++i)
        if (same(m_formats[i]))
            return m_lastFormat = int(i);
    m_formats.push_back(OutputFormat{colour, fontName, fontSize});
    return m_lastFormat = int(m_formats.size() - 1);
}

void OutputModel::Append(QStringView text, quint32 colour, const QString &fontName, double fontSize)
{
    if (text.isEmpty())
        return;
    const int f = formatIndex(colour, fontName, fontSize);
    if (m_spans.empty() || m_spans.back().Format != f)
        m_spans.push_back(Span{End(), f});
    m_text.append(text);
    m_lineEnds += text.count(u'\n');
}

void OutputModel::KeepLast(qsizetype keep)
{
    const qsizetype drop = m_text.size() - qMax<qsizetype>(keep, 0);
    if (drop <= 0)
        return;
    m_lineEnds -= QStringView(m_text).first(drop).count(u'\n');
    m_text.remove(0, drop);
    m_start += drop;
    while (m_spans.size() >= 2 && m_spans[1].Start <= m_start)
        m_spans.pop_front();
}

void OutputModel::Clear()
{
    m_start += m_text.size();
    m_text.clear();
    m_spans.clear();
    m_lineEnds = 0;
}

qsizetype OutputModel::LengthOfLastLines(qsizetype lines) const
{
    if (lines >= m_lineEnds)
        return m_text.size();
    qsizetype at = m_text.size();
    for (qsizetype n = 0; n <= lines; ++n)
        at = m_text.lastIndexOf(u'\n', at - 1);
    return m_text.size() - (at + 1);
}

QString OutputModel::TextFrom(qint64 from) const
{
    from = qBound(m_start, from, End());
    return m_text.sliced(qsizetype(from - m_start));
}

qint64 OutputModel::LineStartBefore(qint64 pos, qint64 floor) const
{
    floor = qMax(floor, m_start);
    pos = qMin(pos, End());
    if (pos <= floor)
        return floor;
    const QStringView between = QStringView(m_text).sliced(qsizetype(floor - m_start), qsizetype(pos - floor));
    const qsizetype lf = between.lastIndexOf(u'\n');
    return lf < 0 ? floor : floor + lf + 1;
}
