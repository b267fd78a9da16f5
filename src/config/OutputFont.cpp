#include "config/OutputFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {
QString systemFixedFamily()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFontInfo info(f);
    if (info.fixedPitch())
        return info.family();
    f.setFamilies({});
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return QFontInfo(f).family();
}
}

namespace OutputFont {

QString Family(const QString &fontName)
{
    // The view asks once per run of text; the font database is asked only when the name changes.
    static QString lastName;
    static QString lastFamily;
    if (!lastFamily.isEmpty() && fontName == lastName)
        return lastFamily;
    lastName = fontName;
    lastFamily = QFontDatabase::hasFamily(fontName) ? fontName : systemFixedFamily();
    return lastFamily;
}

}
