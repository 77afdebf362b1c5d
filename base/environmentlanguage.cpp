/*
 * Works out the language of the user interface and loads translators for it. The locale comes from
 * a stored setting, or from the system when none is stored. Both translator getters take their
 * locale from the caller and share one loader, so either may return null.
 */
#include "base/environment.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#include <memory>

namespace
{
// The maker's application manager keeps the user's language choice.
const char kLanguageSettingsOrganisation[] = "Korvane";
const char kLanguageSettingsApplication[] = "Application Manager";
} // namespace

QLocale Environment::selectedLocale()
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             QLatin1String(kLanguageSettingsOrganisation),
                             QLatin1String(kLanguageSettingsApplication));
    const QVariant value = settings.value(QStringLiteral("SelectedLocale"));
    if (!value.isValid())
        return QLocale::system();
    // A stored name that QLocale cannot parse gives the C locale, not the system's.
    return QLocale(value.toString());
}

QString Environment::uiLanguage()
{
    // Keeps only the part before the first hyphen: "en-GB" gives "en".
    const QString language = selectedLocale().bcp47Name().section(QLatin1Char('-'), 0, 0);
    return language.isEmpty() ? QStringLiteral("en") : language;
}

QTranslator *Environment::loadTranslator(const QLocale &locale, const QString &fileName,
                                         const QString &folder)
{
    auto translator = std::make_unique<QTranslator>();
    // For de_AT and "language" this tries language_de_AT.qm before language_de.qm; on failure the
    // unique_ptr frees the translator.
    if (!translator->load(locale, fileName, QStringLiteral("_"), folder, QStringLiteral(".qm")))
        return nullptr;
    // The translator has no parent, so the caller owns it.
    return translator.release();
}

QTranslator *Environment::qtTranslator(const QLocale &locale)
{
    // Beside the executable first, as an installed copy would carry them; on
    // Linux Qt's own translations normally live in the system's Qt folder.
    if (QTranslator *own =
            loadTranslator(locale, QStringLiteral("translations/qt"), QCoreApplication::applicationDirPath()))
        return own;
    return loadTranslator(locale, QStringLiteral("qt"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}

QTranslator *Environment::appTranslator(const QLocale &locale)
{
    // The ":/" prefix reads from Qt resources, not from disk.
    return loadTranslator(locale, QStringLiteral("language"), QStringLiteral(":/translations"));
}
