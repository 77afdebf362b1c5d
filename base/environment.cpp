/*
 * Works out the program's folders, settings and help pages, and keeps the values set at start-up
 * in one ProcessValues record behind values(). The shared and application-data folders are
 * computed anew on each call from Qt's standard locations, which Qt derives from the organisation
 * and application names, so setIdentity has to run before createDataFolders or a path getter. The
 * temporary folder is different: it is worked out on first use, under a lock, and then kept. The
 * help pages all go through helpPage, which builds on helpAddress.
 */
#include "base/environment.h"

#include "base/sharedconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <cstring>
#include <memory>
#include <mutex>

namespace
{

// Process-wide values: written during start-up on the main thread, read-only after.
struct ProcessValues {
    QString pluginPath;
    QStringList supportedExtensions;
    QString tempFolder;
    // Owns the bytes appNameUtf8() points to; a later setAppNameUtf8 frees them, so a pointer
    // fetched earlier must not be kept across it.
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
    // absolutePath drops the last component: with application data in /data/Korvane/App, "Looks/"
    // becomes /data/Korvane/Lumetta Shared/Looks/.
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

// A page under the help site, or empty while no site is configured.
QString helpPage(const QString &path)
{
    const QString site = Environment::helpAddress();
    // The path must bring its own leading slash, since helpAddress has removed any at the end of
    // the site.
    return site.isEmpty() ? QString() : site + path;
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
    // Save tasks make their platforms, and so ask for this, on pool threads.
    static std::mutex mutex;
    // Held until the returned copy is made, so two threads asking first cannot both fill the
    // shared string.
    std::lock_guard<std::mutex> lock(mutex);
    QString &folder = values().tempFolder;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        // Qt reports a TMPDIR that does not exist yet as no location at all;
        // the user asked for that folder, so make it.
        if (folder.isEmpty())
            folder = QDir::cleanPath(qEnvironmentVariable("TMPDIR"));
        // Reached when TMPDIR is unset or empty as well; on Linux this gives /tmp.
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
    // mkpath stands before && so that one failure does not stop the remaining folders from being
    // tried. It also succeeds for a folder that already exists.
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
    // The copy is complete before the old name is released, so passing in the current
    // appNameUtf8() pointer works. Null clears the name.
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
    // Stores the pointer only; loading and unloading stay with the caller, which sets null again
    // after the unload.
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
    // A default QSettings finds its store by the names given to setIdentity; without a saved value
    // the result is empty.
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
            // Names the organisation outright, so this reads the other product's settings and not
            // this application's.
            const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                                     QLatin1String(kMakerOrganisation),
                                     QLatin1String(companion.settingsName));
            return settings.value(QStringLiteral("exePath")).toString();
        }
    }
    return QString();
}

bool isPlaceholderAddress(const QString &address)
{
    // Only the host is compared: "help.example" counts, while "myexample" and "example.org" do
    // not. Text without a scheme has no host and gives false.
    const QString host = QUrl(address).host().toLower();
    return host == QLatin1String("example") || host.endsWith(QLatin1String(".example"));
}

QString helpAddress()
{
    QString address = QSettings().value(QLatin1String(kHelpAddressKey)).toString().trimmed();
    const QUrl url(address);
    // An address typed without its scheme parses as a bare path with an empty host, so it is
    // turned down here too.
    if (address.isEmpty() || !url.isValid() || url.host().isEmpty() || isPlaceholderAddress(address))
        return QString();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

bool debugLinesEnabled()
{
    // Unset and empty both mean off; any text other than exactly "0" means on, even "false".
    const QByteArray value = qgetenv(kDebugVariable);
    return !value.isEmpty() && value != "0";
}

QString learnMoreUrl()
{
    return helpPage(QString());
}

QString supportUrl()
{
    return helpPage(QStringLiteral("/support/"));
}

QString manualUrl()
{
    return helpPage(QStringLiteral("/manual/"));
}

QString panelHelpUrl(const QString &page)
{
    return helpPage(QStringLiteral("/assets/redirect/") + page);
}

} // namespace Environment
