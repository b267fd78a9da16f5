// The scanner that names the pattern triggers a line may fire never leaves out one that PCRE2 matches:
// neither the plain text it looks for in place of an expression, nor the databases it builds. The
// input is a byte whose low bit says whether case matters, an expression, a NUL, and a line.
#include "FuzzSupport.h"

#include "automation/Patterns.h"
#include "automation/Prefilter.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const bool matchCase = data[0] & 1;
    const QByteArray rest = FuzzSupport::Bytes(data + 1, size - 1);
    const qsizetype nul = rest.indexOf('\0');
    if (nul < 0 || nul > 64)  // long expressions only make the compiler slow
        return 0;
    const QString expression = QString::fromUtf8(rest.left(nul));
    const QString line = QString::fromUtf8(rest.mid(nul + 1));
    const Patterns::Pattern pattern = Patterns::Compiled(PatternKind::Regex, expression, matchCase);
    if (!pattern.IsValid() || pattern.Match(line) != Patterns::Result::Match)
        return 0;
    const std::string text = Patterns::Prefilter::RequiredText(expression, matchCase);
    const QByteArray utf8 = line.toUtf8();
    const QByteArray required = QByteArray::fromStdString(text);
    if (!text.empty() && !(matchCase ? utf8.contains(required) : utf8.toLower().contains(required.toLower())))
        FuzzSupport::Fail(QStringLiteral("the line matches, but lacks the text the scanner looks for: ") + QString::fromStdString(text));
    const std::shared_ptr<Patterns::Prefilter> scanner = Patterns::Prefilter::Build({{expression, matchCase}});
    if (scanner->Candidates(line) != std::vector<int>{0})
        FuzzSupport::Fail(QStringLiteral("the scanner left out an expression that matches"));
    return 0;
}
