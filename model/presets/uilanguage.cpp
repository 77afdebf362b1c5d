#include "model/presets/uilanguage.h"

#include <QLocale>

namespace
{
// Written on the main thread during start-up, only read afterwards.
QString &chosenLanguage()
{
    static QString language;
    return language;
}
} // namespace

QString presetUiLanguage()
{
    if (!chosenLanguage().isEmpty())
        return chosenLanguage();
    const QString language = QLocale().bcp47Name().section(QLatin1Char('-'), 0, 0);
    return language.isEmpty() ? QStringLiteral("en") : language;
}

void setPresetUiLanguage(const QString &language)
{
    chosenLanguage() = language;
}
