#include "platform/imaging/savedmetadata.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <limits>
#include <mutex>

struct SavedMetadata::Data {
    bool hasSource = false;
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    QByteArray icc;
    int dpi = 0;
};

namespace
{

void setUpExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// Where the start-of-scan segment of a JPEG stream begins (after the
// segments before it), or 0 when the stream is not laid out as our encoder
// writes it.
size_t jpegScanSegment(const QByteArray &jpeg)
{
    const auto *b = reinterpret_cast<const uint8_t *>(jpeg.constData());
    const size_t size = size_t(jpeg.size());
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return 0;
    size_t at = 2;
    while (at + 4 <= size && b[at] == 0xFF) {
        const uint8_t marker = b[at + 1];
        if (marker == 0xDA)
            return at;
        if (marker == 0xD9 || marker == 0xFF || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8))
            return 0;
        at += 2 + (size_t(b[at + 2]) << 8 | b[at + 3]);
    }
    return 0;
}

// `bytes` tagged by exiv2 into `tagged`. With `headOnly`, `bytes` are the
// segments of a JPEG stream before its start of scan: exiv2 is given them with
// an empty start-of-scan segment and the end marker standing for the scan, and
// `tagged` gets the tagged segments without them (false when exiv2 did not
// keep their place, last). Throws exiv2's errors.
bool writeTags(const char *bytes, size_t size, bool headOnly, const Exiv2::ExifData &exif,
               const Exiv2::IptcData &iptc, const Exiv2::XmpData &xmp, const QByteArray &profile,
               QByteArray *tagged)
{
    static const char stand[6] = {'\xFF', '\xDA', 0, 2, '\xFF', '\xD9'};
    QByteArray head;
    if (headOnly) {
        head.reserve(int(size) + 6);
        head.append(bytes, int(size));
        head.append(stand, 6);
    }
    Exiv2::Image::AutoPtr image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(headOnly ? head.constData() : bytes),
                                  long(headOnly ? size_t(head.size()) : size));
    if (!image.get())
        throw Exiv2::Error(Exiv2::kerFileOpenFailed);
    image->readMetadata();
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->setXmpData(xmp);
    if (profile.isEmpty()) {
        image->clearIccProfile();
    } else {
        Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte *>(profile.constData()), long(profile.size()));
        image->setIccProfile(icc, false);
    }
    image->writeMetadata();
    Exiv2::BasicIo &io = image->io();
    const long written = io.size();
    const long kept = headOnly ? 6 : 0;
    if (written <= kept || written - kept > long(std::numeric_limits<int>::max()))
        throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    Exiv2::byte end[6];
    if (headOnly && (io.seek(written - kept, Exiv2::BasicIo::beg) != 0 || io.read(end, 6) != 6 ||
                     std::memcmp(end, stand, 6) != 0))
        return false;
    QByteArray out(int(written - kept), Qt::Uninitialized);
    io.seek(0, Exiv2::BasicIo::beg);
    if (io.read(reinterpret_cast<Exiv2::byte *>(out.data()), written - kept) != written - kept)
        throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    *tagged = std::move(out);
    return true;
}

// The X density of a JFIF header at the start of a JPEG file, or 0.
int jfifDensity(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(18);
    if (head.size() < 18 || uint8_t(head[0]) != 0xFF || uint8_t(head[1]) != 0xD8 ||
        uint8_t(head[2]) != 0xFF || uint8_t(head[3]) != 0xE0 || head.mid(6, 5) != QByteArray("JFIF\0", 5))
        return 0;
    return (uint8_t(head[14]) << 8) | uint8_t(head[15]);
}

int exifDpi(const Exiv2::ExifData &exif)
{
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
    if (it == exif.end() || it->typeId() != Exiv2::unsignedRational || it->count() < 1)
        return 0;
    const Exiv2::Rational r = it->toRational(0);
    if (r.second == 0 || r.first <= 0 || r.second < 0)
        return 0;
    return r.first / r.second;
}

// Tags that describe the source file's own layout, or blocks that are written
// from their own data: none of them may travel into another file.
bool describesSourceFile(const Exiv2::Exifdatum &d)
{
    const std::string group = d.groupName();
    if (group == "Thumbnail" || group.compare(0, 8, "SubImage") == 0 || group == "MakerNote" ||
        Exiv2::ExifTags::isMakerGroup(group))
        return true;
    if (group == "Photo")
        return d.tag() == 0x927c; // the maker note itself
    if (group != "Image")
        return false;
    switch (d.tag()) {
    case 254:
    case 255:
    case 256:
    case 257:
    case 258:
    case 259:
    case 262:
    case 266:
    case 273:
    case 277:
    case 278:
    case 279:
    case 284:
    case 317:
    case 322:
    case 323:
    case 324:
    case 325:
    case 330:
    case 338:
    case 339:
    case 513:
    case 514:
    case 530:
    case 532: // image structure
    case 700: // XMP packet
    case 33421:
    case 33422:
    case 33423:
    case 33434: // CFA layout
    case 33723: // IPTC block
    case 34377: // Photoshop resources (carry a stale thumbnail)
    case 34675: // embedded profile
        return true;
    default:
        // The DNG tags describe raw sensor data, not a developed photo.
        return d.tag() >= 50706 && d.tag() <= 52000;
    }
}

} // namespace

SavedMetadata::SavedMetadata() : d(new Data) {}
SavedMetadata::~SavedMetadata() = default;
SavedMetadata::SavedMetadata(SavedMetadata &&) noexcept = default;
SavedMetadata &SavedMetadata::operator=(SavedMetadata &&) noexcept = default;

SavedMetadata SavedMetadata::read(const QString &sourcePath)
{
    SavedMetadata meta;
    if (sourcePath.isEmpty())
        return meta;
    setUpExiv2();
    // exiv2 reports every problem by throwing; an unreadable source simply has
    // nothing to carry over.
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(sourcePath).toStdString());
        if (image.get()) {
            image->readMetadata();
            meta.d->exif = image->exifData();
            meta.d->iptc = image->iptcData();
            meta.d->xmp = image->xmpData();
            if (image->iccProfileDefined()) {
                const Exiv2::DataBuf *icc = image->iccProfile();
                meta.d->icc = QByteArray(reinterpret_cast<const char *>(icc->pData_), int(icc->size_));
            }
            meta.d->hasSource = true;
        }
    } catch (const std::exception &) {
        meta.d.reset(new Data);
    }
    meta.d->dpi = exifDpi(meta.d->exif);
    if (meta.d->dpi <= 0)
        meta.d->dpi = jfifDensity(sourcePath);
    return meta;
}

bool SavedMetadata::hasSource() const
{
    return d->hasSource;
}
QByteArray SavedMetadata::iccProfile() const
{
    return d->icc;
}
int SavedMetadata::dpi() const
{
    return d->dpi;
}

bool SavedMetadata::applyTo(const QByteArray &encoded, const Written &written, QByteArray *tagged,
                            QString *error) const
{
    ByteChunks whole, result;
    whole.append(encoded);
    if (!applyTo(whole, written, &result, error))
        return false;
    if (result.size() > size_t(std::numeric_limits<int>::max())) {
        if (error)
            *error = QStringLiteral("The photo's metadata could not be written: the file is too large.");
        return false;
    }
    try {
        *tagged = result.joined();
    } catch (const std::exception &) {
        if (error)
            *error = QStringLiteral("Not enough memory to write the photo's metadata.");
        return false;
    }
    return true;
}

bool SavedMetadata::applyTo(const ByteChunks &encoded, const Written &written, ByteChunks *tagged,
                            QString *error) const
{
    tagged->chunks.clear();
    setUpExiv2();
    Exiv2::ExifData exif;
    for (const Exiv2::Exifdatum &datum : d->exif)
        if (!describesSourceFile(datum))
            exif.add(datum);
    Exiv2::XmpData xmp = d->xmp;
    try {
        // The written pixels are upright, new in size and made by us.
        exif["Exif.Image.Orientation"] = uint16_t(1);
        if (!written.software.isEmpty())
            exif["Exif.Image.Software"] = written.software.toStdString();
        if (written.type != OutputType::Tiff) { // a TIFF file states its own size
            exif["Exif.Image.ImageWidth"] = uint32_t(written.width);
            exif["Exif.Image.ImageLength"] = uint32_t(written.height);
        }
        // The tag describes the pixels written, not the source's: a reader
        // that trusts it over the profile must not take Adobe RGB for sRGB.
        exif["Exif.Photo.ColorSpace"] = uint16_t(written.srgb ? 1 : 0xFFFF);
        exif["Exif.Photo.PixelXDimension"] = uint32_t(written.width);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(written.height);
        if (written.dpi > 0) {
            const Exiv2::URational resolution(uint32_t(written.dpi), 1);
            exif["Exif.Image.XResolution"] = resolution;
            exif["Exif.Image.YResolution"] = resolution;
            if (exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit")) == exif.end())
                exif["Exif.Image.ResolutionUnit"] = uint16_t(2);
        }
        if (!written.jpegThumbnail.isEmpty()) {
            Exiv2::ExifThumb thumb(exif);
            thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(written.jpegThumbnail.constData()),
                                   long(written.jpegThumbnail.size()));
        }
        auto painted = xmp.findKey(Exiv2::XmpKey("Xmp.crs.PaintBasedCorrections"));
        if (painted != xmp.end())
            xmp.erase(painted);
        auto xmpOrientation = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
        if (xmpOrientation != xmp.end())
            xmpOrientation->setValue("1");

        // Exiv2 copies everything from a JPEG's start of scan on unchanged, several
        // times over in memory: it is handed the segments before the scan only,
        // and the scan is put back after them. Should it fail on the head or not
        // hand it back as given, it tags the whole stream.
        // The head is in the first chunk (as our encoder hands it over); the
        // scan's chunks follow the tagged head as they are.
        const ByteChunks::Chunk *first = encoded.chunks.empty() ? nullptr : &encoded.chunks.front();
        const size_t scan = written.type == OutputType::Jpeg && first
                                ? jpegScanSegment(QByteArray::fromRawData(first->data(), int(first->length)))
                                : 0;
        QByteArray head;
        bool headTagged = false;
        try {
            headTagged =
                scan > 0 && writeTags(first->data(), scan, true, exif, d->iptc, xmp, written.icc, &head);
        } catch (const std::exception &) {
            headTagged = false; // the whole stream says what fails, if anything does
        }
        if (headTagged) {
            tagged->append(head);
            tagged->append(first->block, first->offset + scan, first->length - scan);
            tagged->chunks.insert(tagged->chunks.end(), encoded.chunks.begin() + 1, encoded.chunks.end());
        } else {
            const QByteArray whole = encoded.joined();
            writeTags(whole.constData(), size_t(whole.size()), false, exif, d->iptc, xmp, written.icc, &head);
            tagged->append(head);
        }
    } catch (const std::exception &e) {
        tagged->chunks.clear();
        if (error)
            *error = QStringLiteral("The photo's metadata could not be written: %1")
                         .arg(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}
