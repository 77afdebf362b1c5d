#include "base/environment.h"

#include "base/sharedconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstring>
#include <memory>

namespace
{

// Process-wide values: written during start-up on the main thread, read-only after.
struct ProcessValues {
    QString pluginPath;
    QStringList supportedExtensions;
    QString tempFolder;
    std::unique_ptr<char[]> appNameUtf8;
    void *rawEngine = nullptr;
};

ProcessValues &values()
{
    static ProcessValues v;
    return v;
}

QString sharedPath(const QString &subPath)
{
    // The organisation's folder, whether or not the folders exist yet.
    const QString organisationFolder = QFileInfo(Environment::appDataPath()).absolutePath();
    return organisationFolder + QStringLiteral("/Lumetta Shared/") + subPath;
}

// The folder-watching products and the settings each keeps its install path in.
struct Companion {
    const char *productName;
    const char *settingsName;
};
const Companion kCompanions[] = {
    {"Skeldir Processor", "Skeldir Processor"},
};

const char kMakerOrganisation[] = "Korvane";

// This edition has pages of its own; the product family's general pages serve
// any other application name.
QString editionPage(const QString &tessaro, const QString &family)
{
    return QCoreApplication::applicationName().contains(QLatin1String("Tessaro")) ? tessaro : family;
}

} // namespace

namespace Environment
{

QString appDataPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString genericCachePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString appTrackFolder()
{
    return genericCachePath() + QLatin1Char('/') + QCoreApplication::organizationName() +
           QStringLiteral("/apptrack/");
}

QString logFilePath()
{
    return sharedPath(QLatin1String(SharedConstants::kLogBaseName) + QStringLiteral(".log"));
}

QString presetsFolder()
{
    return sharedPath(QStringLiteral("presets-v3/"));
}
QString looksFolder()
{
    return sharedPath(QStringLiteral("Looks/"));
}
QString uploadsFolder()
{
    return sharedPath(QStringLiteral("PendingUploads/"));
}
QString rawEngineFolder()
{
    return sharedPath(QStringLiteral("rawengine"));
}

QString lastUsedPresetPath()
{
    return appDataPath() + QStringLiteral("/lastused.preset");
}

QString tempFolder()
{
    QString &folder = values().tempFolder;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        // Qt reports a TMPDIR that does not exist yet as no location at all;
        // the user asked for that folder, so make it.
        if (folder.isEmpty())
            folder = QDir::cleanPath(qEnvironmentVariable("TMPDIR"));
        if (folder.isEmpty())
            folder = QDir::rootPath() + QStringLiteral("tmp");
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
    }
    return folder;
}

bool createDataFolders()
{
    const QString folders[] = {
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
        appDataPath(),
        genericCachePath(),
        appTrackFolder(),
        presetsFolder(),
        looksFolder(),
        rawEngineFolder(),
        uploadsFolder(),
    };
    bool ok = true;
    for (const QString &folder : folders)
        ok = QDir().mkpath(folder) && ok;
    return ok;
}

void setIdentity(const QString &organisation, const QString &applicationName, const QString &version)
{
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(applicationName);
    QCoreApplication::setApplicationVersion(version);
}

QString displayName()
{
    return QCoreApplication::applicationName();
}

void setAppNameUtf8(const char *name)
{
    std::unique_ptr<char[]> copy;
    if (name) {
        const std::size_t size = std::strlen(name) + 1;
        copy.reset(new char[size]);
        std::memcpy(copy.get(), name, size);
    }
    values().appNameUtf8 = std::move(copy);
}

const char *appNameUtf8()
{
    return values().appNameUtf8.get();
}

QString appNameString()
{
    const char *name = appNameUtf8();
    return name ? QString::fromUtf8(name) : QStringLiteral("unsupported");
}

void setPluginPath(const QString &path)
{
    values().pluginPath = path;
}
QString pluginPath()
{
    return values().pluginPath;
}

void setRawEnginePath(void *handle)
{
    values().rawEngine = handle;
}
void *rawEnginePath()
{
    return values().rawEngine;
}

void setSupportedExtensions(const QStringList &extensions)
{
    values().supportedExtensions = extensions;
}
QStringList supportedExtensions()
{
    return values().supportedExtensions;
}

QString lastSaveFolder()
{
    return QSettings().value(QStringLiteral("sLastSaveFolder")).toString();
}

void setLastSaveFolder(const QString &folder)
{
    QSettings().setValue(QStringLiteral("sLastSaveFolder"), folder);
}

QString companionExecutablePath(const QString &productName)
{
    for (const Companion &companion : kCompanions) {
        if (productName == QLatin1String(companion.productName)) {
            const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                                     QLatin1String(kMakerOrganisation),
                                     QLatin1String(companion.settingsName));
            return settings.value(QStringLiteral("exePath")).toString();
        }
    }
    return QString();
}

QString learnMoreUrl()
{
    return editionPage(QStringLiteral("https://www.korvane.example/lumetta-tessaro"),
                       QStringLiteral("https://www.korvane.example/lumetta"));
}

QString supportUrl()
{
    return editionPage(QStringLiteral("https://support.korvane.example/business"),
                       QStringLiteral("https://support.korvane.example/"));
}

QString manualUrl()
{
    return editionPage(QStringLiteral("https://manuals.korvane.example/lumetta-tessaro-v3/"),
                       QStringLiteral("https://manuals.korvane.example/lumetta/"));
}

QString panelHelpUrl(const QString &page)
{
    return QStringLiteral("https://help.korvane.example/assets/redirect/") + page;
}

} // namespace Environment
