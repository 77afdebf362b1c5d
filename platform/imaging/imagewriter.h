#pragma once

#include "platform/imaging/outputpixels.h"
#include "platform/imaging/saveimageoptions.h"
#include "platform/imaging/saveplan.h"

#include <QByteArray>
#include <QString>

class ImageBuffer;
class SavedMetadata;
struct EncodeSettings;
struct OutputProfile;

// Writes a corrected photo: JPEG, TIFF (8 or 16 bits), PNG or BMP by the
// destination's extension, converted from sRGB into the chosen colour space
// with that space's profile embedded, the source's metadata carried over.
// The destination is replaced only by a complete file; the source is never
// touched (its metadata is read into memory first).
struct WriteRequest {
    QString source;
    QString destination;
    const ImageBuffer *pixels = nullptr; // the upright full-size photo: 8-bit B, G, R or 16-bit R, G, B
    CropRect crop;                       // the rectangle of pixels to write
    SavePlan plan;                       // written size and JPEG quality
    SaveImageOptions options;            // the colour-space code
    QByteArray software;                 // UTF-8
    QByteArray proPhotoProfile;          // the plug-in folder's profiles; empty: generated ones
    QByteArray adobeProfile;
    const SavedMetadata *metadata = nullptr; // read before the source was loaded; null: read here
};

class ImageWriter
{
  public:
    static bool write(const WriteRequest &request, QString *error);

  private:
    static bool writeJpeg(const WriteRequest &request, const SavedMetadata &metadata,
                          const OutputProfile &profile, const EncodeSettings &settings, QString *error);
};
