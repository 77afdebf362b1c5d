/*
 * Locates three colour profile files below a folder, reads a file whole, and fills in those of the
 * three that do not exist yet with bytes from ColorManager.
 */
#include "platform/imaging/profilefiles.h"

#include "platform/imaging/colormanager.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

// An index outside 0 to 2 gives back the folder itself.
QString ProfileFiles::path(const QString &folder, int index)
{
    static const char *names[3] = {"sRGB Color Space Profile.icm", "ProPhotoRGB.icm", "Adobe.icm"};
    if (index < 0 || index > 2)
        return folder;
    return folder + QStringLiteral("/supportfiles/Profiles/") + QLatin1String(names[index]);
}

QByteArray ProfileFiles::readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size <= 0 || size > (qint64(1) << 30))
        return {};
    QByteArray bytes = file.readAll();
    // A short read counts as a failure, so callers get the whole file or nothing.
    return bytes.size() == size ? bytes : QByteArray();
}

void ProfileFiles::install(const QString &folder)
{
    // Same order as the names in path, since one index picks from both.
    static const ColorManager::Space spaces[3] = {ColorManager::Space::Srgb, ColorManager::Space::ProPhoto,
                                                  ColorManager::Space::AdobeRgb};
    for (int i = 0; i < 3; ++i) {
        const QString target = path(folder, i);
        if (QFile::exists(target))
            continue;
        const QByteArray bytes = ColorManager::profileBytes(spaces[i]);
        if (bytes.isEmpty() || !QDir().mkpath(QFileInfo(target).absolutePath()))
            continue;
        // QSaveFile puts the target in place only on commit, so a failed write leaves no partial
        // profile that later runs would take as present.
        QSaveFile out(target);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
            out.commit();
    }
}
