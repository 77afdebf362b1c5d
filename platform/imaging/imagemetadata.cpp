#include "platform/imaging/imagemetadata.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace
{

void quietExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

const Exiv2::Exifdatum *find(const Exiv2::ExifData &exif, const char *key)
{
    auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? nullptr : &*it;
}

bool singleShort(const Exiv2::Exifdatum *d, long *value)
{
    if (!d || d->typeId() != Exiv2::unsignedShort || d->count() != 1)
        return false;
    *value = d->toLong(0);
    return true;
}

QByteArray asciiText(const Exiv2::Exifdatum *d)
{
    if (!d || d->typeId() != Exiv2::asciiString)
        return {};
    std::string text = d->toString();
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return QByteArray::fromStdString(text);
}

} // namespace

ImageMetadata ImageMetadata::read(const QString &path)
{
    ImageMetadata meta;
    quietExiv2();
    // exiv2 reports every problem by throwing; a photo with broken metadata
    // still opens, so the exception ends here and the defaults stand.
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        if (!image.get())
            return meta;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        long value = 0;
        // A value outside 1..8 (0 and 9 are met in the wild) names no turn: upright.
        if (singleShort(find(exif, "Exif.Image.Orientation"), &value) && value >= 1 && value <= 8)
            meta.orientation = int(value);
        if (singleShort(find(exif, "Exif.Photo.ISOSpeedRatings"), &value))
            meta.isoSpeed = int(std::min<long>(value, kMaxIso));
        if (singleShort(find(exif, "Exif.Photo.Flash"), &value))
            meta.noFlash = (value & 1) == 0;
        // The make is always followed by one space, so a make alone keeps it.
        const Exiv2::Exifdatum *make = find(exif, "Exif.Image.Make");
        if (make && make->typeId() == Exiv2::asciiString)
            meta.cameraText = asciiText(make) + ' ';
        meta.cameraText += asciiText(find(exif, "Exif.Image.Model"));
        if (singleShort(find(exif, "Exif.Photo.ColorSpace"), &value))
            meta.uncalibratedColorSpace = value == 0xFFFF;
        meta.interopIndex = asciiText(find(exif, "Exif.Iop.InteroperabilityIndex"));
    } catch (const std::exception &) {
        return meta;
    }
    return meta;
}
