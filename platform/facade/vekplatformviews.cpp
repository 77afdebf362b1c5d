// The views a platform object hands out besides its display copies: the
// histogram, file thumbnails and their release.

#include "base/widepath.h"
#include "model/params/platformparams.h"
#include "model/params/veklayermask.h"
#include "platform/facade/histogram.h"
#include "platform/facade/platformimage.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/looks/layermask.h"
#include "platform/photoio/photoloader.h"
#include "platform/photoio/vekrawengine.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstring>

namespace
{

// Copies 8-bit B, G, R pixels into a block handed out to the caller.
bool handOutCopy(HandedOutImages &list, const ImageBuffer &pixels, PlatformImage *out)
{
    // The block belongs to the list of handed-out images, so the caller gives it back through
    // releaseImage and doesn't free it.
    uint8_t *block = list.allocate(pixels.byteCount());
    // Until the block exists, nothing has been written to `out`, so a failed allocation leaves the
    // caller's record as it was.
    if (!block)
        return false;
    std::memcpy(block, pixels.data(), pixels.byteCount());
    *out = PlatformImage();
    out->depth = 0;
    out->width = int32_t(pixels.width());
    out->height = int32_t(pixels.height());
    out->stride = int32_t(pixels.stride());
    out->bytesPerPixel = int32_t(pixels.bytesPerPixel());
    out->hasAlpha = pixels.channels() == 4;
    out->bgr = 1;
    // The three pointers start one byte apart on the first pixel. With bgr set, channel 0 is blue,
    // 1 is green and 2 is red.
    for (int c = 0; c < 3; ++c)
        out->channels[c] = block + c;
    return true;
}

// The RAW engine's own small development of a RAW file, in R, G, B order.
bool rawThumbnail(const QString &path, int longestSide, QLibrary *library, HandedOutImages &list,
                  PlatformImage *out, int *orientation)
{
    // Without a RAW library this is a plain failure, and loadThumbnail goes on to the photo
    // loader.
    if (!library)
        return false;
    VEKRawEngine raw(library);
    if (!raw.initWithFile(lumetta::wideFromPath(path)))
        return false;
    int iso = -1, turned = 1;
    bool flash = false;
    // The orientation is written before the develop has succeeded. If a later step fails,
    // loadThumbnail's fallback overwrites it with 1 once the loader delivers an upright picture.
    if (raw.isoAndOrientation(&iso, &flash, &turned) && orientation)
        *orientation = turned;
    VEKRAWParams params = defaultRawSettings();
    params.outputDepth = 0;
    PlatformImage image;
    std::vector<uint8_t> storage;
    // Only an image of depth 0 with a first channel and a real size passes, because the byte count
    // and the copy below depend on all of these.
    if (!raw.develop(VEKRawEngine::Thumbnail, longestSide, image, storage, params) || image.depth != 0 ||
        !image.channels[0] || image.width <= 0 || image.height <= 0)
        return false;
    // Whole rows are copied, padding included, so the stride in the record stays true for the
    // copy. The copy starts at channel 0, which therefore has to be the lowest address of the
    // pixels.
    const size_t bytes = size_t(image.stride) * size_t(image.height);
    uint8_t *block = list.allocate(bytes);
    if (!block)
        return false;
    std::memcpy(block, image.channels[0], bytes);
    *out = image;
    // The record copied from `image` still points at the develop's pixels. Each channel is moved
    // to the same distance from the new block: a channel 2 bytes after channel 0 becomes block +
    // 2.
    for (int c = 0; c < 3; ++c)
        out->channels[c] = block + (image.channels[c] - image.channels[0]);
    return true;
}

// One overlay view: v from the placed raster, reversed for a radial mask that
// is not inverted (and for any other mask that is), halved; the colour bytes
// put v at `slot` (0 or 2) with alpha v.
bool overlayView(HandedOutImages &list, const GreyRaster &raster, const VEKLayerMask &mask, int slot,
                 PlatformImage *out)
{
    const int w = raster.width, h = raster.height;
    uint8_t *block = list.allocate(size_t(w) * size_t(h) * 4);
    if (!block)
        return false;
    // The two conditions act as an exclusive or. A radial mask that is not inverted gives true !=
    // false, so it is reversed; a radial one that is inverted gives true != true and stays as it
    // is.
    const bool reverse = (mask.type == MASK_RADIAL) != mask.invert;
    for (int y = 0; y < h; ++y) {
        uint8_t *p = block + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x, p += 4) {
            int v = raster.at(x, y);
            if (reverse)
                v = 255 - v;
            // Halving caps the overlay at 127, so the photo still shows through where the mask is
            // full. A reversed raster value of 55 becomes 200 and then 100.
            v >>= 1;
            p[slot] = uint8_t(v);
            p[3] = uint8_t(v);
        }
    }
    *out = PlatformImage();
    out->width = w;
    out->height = h;
    out->stride = w * 4;
    out->bytesPerPixel = 4;
    out->hasAlpha = 1;
    // In R, G, B order slot 0 is red and slot 2 is blue, so maskOverlays gets a blue first view
    // and a red second one.
    out->bgr = 0;
    for (int c = 0; c < 3; ++c)
        out->channels[c] = block + c;
    return true;
}

} // namespace

// Draws two different layers' masks as separate overlays of the same frame. It hands out both
// views or neither, and each one delivered has to be released by the caller.
int32_t VEKPlatformWin::maskOverlays(PlatformImage *first, PlatformImage *second,
                                     const PlatformParams *params, int firstLayer, int secondLayer,
                                     float aspect, int size, int mode)
{
    if (!first || !second || !params || !params->masks || firstLayer < 0 || secondLayer < 0 ||
        firstLayer > params->layerCount - 1 || secondLayer > params->layerCount - 1 ||
        firstLayer == secondLayer)
        return -1;
    size = std::clamp(size, 64, 1024);
    // `r` becomes the width-to-height ratio of the picture after cropping and turning. With aspect
    // 1.5 and a crop of width 0.5 and height 1.0 it is 0.75, and an odd quarter turn makes that
    // 1.333.
    double r = aspect;
    if (const VEKCropParams *crop = params->crop) {
        if (crop->height > 0.0f)
            r *= double(crop->width) / double(crop->height);
        if (LayerMasks::isOddQuarterTurn(crop->angle) && r > 0.0)
            r = 1.0 / r;
    }
    // Written as a negation so that a NaN ratio is refused along with zero and negative ones.
    if (!(r > 0.0))
        return -1;
    const int m = std::min(firstLayer, secondLayer);
    if (m + 1 > params->layerCount - 1)
        return -1;
    GreyRaster placed[2];
    for (int i = 0; i < 2; ++i) {
        const VEKLayerMask &mask = params->masks[m + i];
        double scale = 1.0;
        // Rasterizing also fills in `scale`, which placeMask needs, so the two calls can't change
        // places.
        const GreyRaster square = LayerMasks::rasterizeLayerMask(mask, r, &scale, size);
        placed[i] = LayerMasks::placeMask(mask, square, r, scale, params->crop, size, mode);
    }
    // The rasters are in layer order, not argument order. With firstLayer 3 and secondLayer 2, m
    // is 2 and a is 1, so `first` gets the raster of layer 3.
    const int a = firstLayer < secondLayer ? 0 : 1;
    if (!overlayView(m_handedOut, placed[a], params->masks[m + a], 2, first))
        return -1;
    // When the second view fails, the first is taken back, as a caller that sees -1 has no reason
    // to release anything.
    if (!overlayView(m_handedOut, placed[1 - a], params->masks[m + 1 - a], 0, second)) {
        m_handedOut.release(*first);
        return -1;
    }
    return 0;
}

int32_t VEKPlatformWin::histogram(uint8_t *out1024, const PlatformRect *rect, bool before, int smoothing)
{
    if (!out1024)
        return -1;
    PlatformImage view;
    // Held while counting, so no apply replaces the pixels under the count.
    std::lock_guard<std::mutex> guard(m_imageMutex);
    // The count runs on the preview's display copies, even when full-size pixels are loaded.
    const ImageBuffer &pixels = m_buffers[before ? PreviewBefore : PreviewAfter].pixels;
    if (pixels.isNull())
        return -1;
    view.width = int32_t(pixels.width());
    view.height = int32_t(pixels.height());
    view.stride = int32_t(pixels.stride());
    // The pixel size is read off the row length: at width 1200 a stride of 4800 means 4 bytes per
    // pixel, and 3600 means 3.
    view.bytesPerPixel = int32_t(pixels.stride() >= pixels.width() * 4 ? 4 : 3);
    view.hasAlpha = view.bytesPerPixel == 4;
    view.bgr = 1;
    // The view borrows the buffer's pixels without copying them, so it must not be used after the
    // lock is gone.
    for (int c = 0; c < 3; ++c)
        view.channels[c] = const_cast<uint8_t *>(pixels.data()) + c;
    Histogram::compute(view, rect, smoothing, out1024);
    return 0;
}

// Tries up to two sources. A JPEG goes to the photo loader alone; any other file goes to the RAW
// engine first and to the loader if that fails.
int32_t VEKPlatformWin::loadThumbnail(const char *path, int longestSide, PlatformImage *out, int *orientation,
                                      QLibrary *rawLibrary)
{
    if (!path || !out)
        return -1;
    const QString file = QFile::decodeName(path);
    const QString suffix = QFileInfo(file).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    auto fromLoader = [&]() {
        PhotoLoader::Request request;
        request.path = file;
        // Only the thumbnail's pixels are needed: a JPEG decodes at the smallest
        // scale that still covers it, and the loader's filter fits it.
        request.previewSize = std::max(1, longestSide);
        // A longest side of zero or less is raised to 1, so the loader is never asked for an empty
        // picture.
        request.decodeCover = std::max(1, longestSide);
        request.keepFull = false;
        PhotoLoader::Result result;
        if (!PhotoLoader::load(request, result) || !handOutCopy(m_handedOut, result.preview, out))
            return false;
        if (orientation)
            *orientation = 1; // the loader has turned it upright
        return true;
    };
    if (jpeg && fromLoader())
        return 0;
    if (!jpeg && rawThumbnail(file, longestSide, rawLibrary, m_handedOut, out, orientation))
        return 0;
    // The test for JPEG keeps the loader from running a second time on a file it has just failed
    // to deliver.
    return !jpeg && fromLoader() ? 0 : -1;
}

int32_t VEKPlatformWin::releaseImage(PlatformImage *image)
{
    // A null image is accepted and still reports success.
    if (image)
        m_handedOut.release(*image);
    return 0;
}
