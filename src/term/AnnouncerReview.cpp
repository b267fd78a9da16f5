#include "term/Announcer.h"

#include "term/Speech.h"
#include "term/frmOutput.h"

namespace {
int s_lastDigit = 0;
int s_back = 0;          // lines further back than the digit, by pressing it again
qint64 s_anchor = -1;    // the view's end at the first press of the digit

// The view's non-blank line that is `number` lines back from `end` (1 the last), or the earliest
// when there are fewer.
QString lineBack(const OutputModel &model, qint64 end, int number)
{
    const QString text = model.Text();
    const QStringView all(text);
    qsizetype to = qBound<qsizetype>(0, qsizetype(end - model.Start()), all.size());
    QString found;
    int count = 0;
    while (to > 0 && count < number) {
        const qsizetype from = all.lastIndexOf(u'\n', to - 1) + 1;
        QStringView line = all.sliced(from, to - from);
        if (line.endsWith(u'\n'))
            line.chop(1);
        if (!line.trimmed().isEmpty()) {
            found = line.toString();
            ++count;
        }
        to = from > 0 ? from - 1 : 0;
        if (from == 0)
            break;
    }
    return found;
}
}

namespace Announcer {

bool ReviewLine(int digit)
{
    if (digit < 1 || digit > 9)
        return false;
    frmOutput *out = frmOutput::Existing();
    if (!out)
        return true;
    const OutputModel &model = out->Model();
    if (digit == s_lastDigit && s_anchor >= model.Start()) {
        ++s_back;
    } else {
        s_lastDigit = digit;
        s_back = 0;
        s_anchor = model.End();
    }
    const QString line = lineBack(model, s_anchor, digit + s_back);
    if (line.isEmpty())
        return true;
    Say(line);
    Speech::SayLine(line);
    return true;
}

void ForgetReview()
{
    s_lastDigit = 0;
    s_back = 0;
    s_anchor = -1;
}

}
