/*
 * Cuts the default locale's tag at its first hyphen: pt-BR gives pt.
 */
#include "model/uilanguage.h"

#include <QLocale>

QString presetUiLanguage()
{
    const QString name = QLocale().bcp47Name();
    const QString language = name.section(QLatin1Char('-'), 0, 0);
    return language.isEmpty() ? QStringLiteral("en") : language;
}
