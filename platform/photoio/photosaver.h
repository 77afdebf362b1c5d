#pragma once

#include "model/params/vekcropparams.h"
#include "platform/imaging/saveimageoptions.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class ImageBuffer;
class QLibrary;
struct VEKRAWParams;

// Saves one photo into a file: reads the source's metadata, loads the photo
// at full size (16 bits kept for a TIFF destination), applies the correction,
// turns and crops it, sizes it by the options and writes it. Used by the
// platform's process-file operation, each save on its own platform object.
class PhotoSaver
{
  public:
    struct Job {
        QString source;
        QString destination;
        SaveImageOptions options;
        VEKCropParams crop;
        QByteArray software; // UTF-8
        QLibrary *rawLibrary = nullptr;
        VEKRAWParams *raw = nullptr;
        QByteArray proPhotoProfile; // the plug-in folder's profiles; empty: generated ones
        QByteArray adobeProfile;
        // The upright 8-bit B, G, R pixels of this very source as an open
        // loaded them (unchanged on disk since): taken by the save and
        // corrected instead of loading the file again. Null: the source is loaded.
        std::shared_ptr<ImageBuffer> opened;
    };

    // Applies the correction to the full-size upright pixels (8-bit B, G, R or
    // 16-bit R, G, B) in place; false with a message when it could not.
    using Apply = std::function<bool(ImageBuffer &pixels, QString *error)>;

    // True when the file was written. A photo whose correction failed is not
    // written: an uncorrected file must never pass for a corrected one.
    static bool save(const Job &job, const Apply &apply, QString *error);
};
