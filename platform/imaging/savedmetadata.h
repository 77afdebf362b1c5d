#pragma once

#include "platform/imaging/bytechunks.h"
#include "platform/imaging/outputtype.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The metadata of a source photo, read whole into memory before anything is
// written (so a photo saved over itself loses nothing), and written into the
// freshly encoded file. Reading never fails: a source exiv2 cannot read simply
// has no metadata to carry over.
class SavedMetadata
{
  public:
    // What the written file is, for the tags that describe it.
    struct Written {
        OutputType type = OutputType::Jpeg;
        size_t width = 0, height = 0;
        int dpi = 0;
        QByteArray software;      // UTF-8
        QByteArray icc;           // the profile of the written pixels; empty: none
        bool srgb = true;         // the written pixels are sRGB (EXIF ColorSpace 1, else uncalibrated)
        QByteArray jpegThumbnail; // for JPEG output; empty: none
    };

    SavedMetadata();
    ~SavedMetadata();
    SavedMetadata(SavedMetadata &&) noexcept;
    SavedMetadata &operator=(SavedMetadata &&) noexcept;

    static SavedMetadata read(const QString &sourcePath);

    bool hasSource() const;        // exiv2 could read the source
    QByteArray iccProfile() const; // the source's embedded profile, or empty
    // The source's resolution: XResolution when it is a positive rational, else
    // the JFIF density; 0 when neither is known.
    int dpi() const;

    // The freshly encoded file `encoded` with, in `tagged`: the source's EXIF
    // without maker note, old thumbnail, embedded profile or image-structure
    // tags, its IPTC and XMP; orientation 1, the software text, the new size,
    // the resolution, the thumbnail, the colour space of the written pixels and
    // exactly `written.icc` as the profile.
    // All in memory: the caller writes the result through a checked file.
    bool applyTo(const QByteArray &encoded, const Written &written, QByteArray *tagged, QString *error) const;
    // The same for a file in chunks, whose first chunk holds (for a JPEG) every
    // segment before the start of scan: the tagged segments become the first
    // chunk and the encoded chunks follow them as they are, uncopied.
    bool applyTo(const ByteChunks &encoded, const Written &written, ByteChunks *tagged, QString *error) const;

  private:
    struct Data;
    std::unique_ptr<Data> d;
};
