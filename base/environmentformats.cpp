/*
 * Expands the configured extension list into the spellings used for opening files, and checks
 * suffixes against that list or the fixed RAW list, ignoring case.
 */
#include "base/environment.h"

QStringList Environment::fileDialogExtensions()
{
    QStringList result;
    for (const QString &entry : supportedExtensions()) {
        // The lower-case copy serves for matching; an entry that matches no branch keeps its own
        // case. For example, JPEG, TIF, nef gives jpg, jpeg, tif, tiff, nef. Listing both JPG and
        // JPEG would yield the pair twice.
        const QString lower = entry.toLower();
        if (lower == QLatin1String("jpeg") || lower == QLatin1String("jpg"))
            result << QStringLiteral("jpg") << QStringLiteral("jpeg");
        else if (lower == QLatin1String("tiff") || lower == QLatin1String("tif"))
            result << QStringLiteral("tif") << QStringLiteral("tiff");
        else if (lower == QLatin1String("bmp"))
            result << QStringLiteral("bmp");
        else if (lower == QLatin1String("png"))
            result << QStringLiteral("png");
        else
            result << entry;
    }
    return result;
}

bool Environment::isOpenableExtension(const QString &suffix)
{
    const QStringList openable = fileDialogExtensions();
    // The suffix comes without its dot, as ".jpg" would match nothing. While no extensions are
    // set, every suffix passes.
    return openable.isEmpty() || openable.contains(suffix, Qt::CaseInsensitive);
}

QStringList Environment::rawExtensions()
{
    return {QStringLiteral("nef"), QStringLiteral("orf"), QStringLiteral("cr2"), QStringLiteral("raw"),
            QStringLiteral("pef"), QStringLiteral("arw"), QStringLiteral("nrw"), QStringLiteral("srw"),
            QStringLiteral("rw2"), QStringLiteral("dng"), QStringLiteral("rwl"), QStringLiteral("raf"),
            QStringLiteral("crw"), QStringLiteral("mrw"), QStringLiteral("dcr")};
}

bool Environment::isRawExtension(const QString &suffix)
{
    return rawExtensions().contains(suffix, Qt::CaseInsensitive);
}
