/*
 * Installs the shipped looks and then reads five folder trees into lists of groups. Installing
 * comes first, so freshly installed input and output looks are found in the same run.
 */
#include "ui/presets/looklibraries.h"

#include "platform/looks/lutlibrary.h"
#include "ui/presets/lookslibrary.h"
#include "ui/presets/shippedlooks.h"

namespace
{
QList<LookGroup *> readLibrary(const QString &root, const QString &prefix, const QString &manifest)
{
    LooksLibrary library(root);
    library.load(prefix);
    if (!manifest.isEmpty())
        library.applyManifest(manifest);
    // The library ends here, but its destructor deletes only its records, so the returned groups
    // stay valid.
    return library.allGroups();
}
} // namespace

LookLibraries readLookLibraries(const QString &looksFolder, const QString &pluginPath)
{
    const QString lut = pluginPath + QStringLiteral("/lut");
    installShippedLooks(lut, looksFolder);
    const QString manifest = lut + QLatin1Char('/') + QLatin1String(LutLibrary::kManifestName);
    LookLibraries libraries;
    libraries.input = readLibrary(looksFolder + QStringLiteral("/Input"), QString(), QString());
    libraries.output = readLibrary(looksFolder + QStringLiteral("/Output"), QString(), QString());
    libraries.sky = readLibrary(lut + QStringLiteral("/sky"), QString(), manifest);
    // The prefix has to match the one in the manifest's names, or the tables would not get their
    // fixed identifiers.
    libraries.greenFoliage =
        readLibrary(lut + QStringLiteral("/foliage/green"), QStringLiteral("foliage/"), manifest);
    libraries.brownFoliage =
        readLibrary(lut + QStringLiteral("/foliage/brown"), QStringLiteral("foliage/"), manifest);
    return libraries;
}
