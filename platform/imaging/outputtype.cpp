/*
 * Maps a destination path to the file type to write and that type to its MIME string, with JPEG as
 * the fallback in both steps.
 */
#include "platform/imaging/outputtype.h"

#include <QFileInfo>

OutputType OutputTypes::fromPath(const QString &path)
{
    // The folder part is dropped first, so a dot in a folder name does not count: "/a.png/photo"
    // has no extension and becomes JPEG.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return OutputType::Tiff;
    if (ext == QLatin1String("png"))
        return OutputType::Png;
    if (ext == QLatin1String("psd"))
        return OutputType::Photoshop;
    if (ext == QLatin1String("bmp"))
        return OutputType::Bmp;
    return OutputType::Jpeg;
}

const char *OutputTypes::mimeType(OutputType type)
{
    switch (type) {
    case OutputType::Tiff:
        return "image/tiff";
    case OutputType::Png:
        return "image/png";
    case OutputType::Photoshop:
        return "image/photoshop";
    case OutputType::Bmp:
        return "image/bmp";
    case OutputType::Jpeg:
        break;
    }
    return "image/jpeg";
}
