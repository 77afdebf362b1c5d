#pragma once

#include "platform/imaging/imagebuffer.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

class VEKRawEngine;
struct VEKRAWParams;

// Turns a photo file into upright pixels: RAW files through the RAW engine
// first, everything else (and RAW files it cannot develop) through the imaging
// layer; embedded or implied colour spaces converted to sRGB; turned by the
// EXIF orientation; a preview fitted into a square. Any failure to decode or
// convert fails the load with a message: no photo ever opens black.
class PhotoLoader
{
  public:
    // Shown the full-size 8-bit result's rows as they become final (upright,
    // in sRGB), so a caller can work on them while the rest still decodes.
    class RowsObserver
    {
      public:
        virtual ~RowsObserver() = default;
        // Once, with the upright full size, before any rows.
        virtual void begin(size_t width, size_t height) = 0;
        // Rows [first, end) of `full`; from several threads at once, for
        // windows that do not overlap. A load that succeeds has shown every
        // row exactly once when it returns; one that fails may have shown some.
        virtual void rows(const ImageBuffer &full, size_t first, size_t end) = 0;
    };

    struct Request {
        QString path;
        int previewSize = 1200;
        bool makePreview = true;     // false: no preview (a save makes one only when it needs it)
        bool keepFull = true;        // false: only the preview is kept
        bool keepSixteenBit = false; // also deliver a 16-bit photo at 16 bits
        bool previewDevelop = false; // RAW files develop with the preview method
        bool skipColourManagement = false;
        int decodeCover = 0;         // > 0: a JPEG may decode at a reduced scale whose longer side reaches it
        VEKRAWParams *raw = nullptr; // null: the RAW engine's defaults; tint and temperature updated
        VEKRawEngine *rawEngine = nullptr;
        RowsObserver *finishedRows = nullptr; // with keepFull: shown the full-size rows
    };

    struct Result {
        ImageBuffer full;    // upright, 8-bit B, G, R
        ImageBuffer preview; // upright, 8-bit B, G, R
        ImageBuffer full16;  // upright, 16-bit R, G, B (keepSixteenBit and a 16-bit photo)
        bool sixteenBit = false;
        int orientation = 1; // as stored in the file
        int isoSpeed = -1;   // never above 3200
        bool noFlash = false;
        QByteArray cameraName;
        size_t fullWidth = 0; // upright size at full resolution
        size_t fullHeight = 0;
        QString error;
    };

    static bool load(const Request &request, Result &result);
};
