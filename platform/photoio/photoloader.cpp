#include "platform/photoio/photoloader.h"

#include "base/rowbands.h"
#include "platform/facade/platformtext.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/imagemetadata.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/resampler.h"
#include "platform/photoio/vekrawengine.h"

#include <algorithm>
#include <cstring>

namespace
{

bool fail(PhotoLoader::Result &result, const QString &message)
{
    result.error = message;
    result.full.reset();
    result.preview.reset();
    result.full16.reset();
    return false;
}

// 16-bit R, G, B to 8-bit B, G, R (rounded).
bool toEightBit(const ImageBuffer &deep, ImageBuffer &out, QString *error)
{
    if (!out.allocateForWriting(deep.width(), deep.height(), 8, error))
        return false;
    const size_t width = deep.width();
    lumetta::px::forEachRowBand(deep.height(), [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            const auto *s = reinterpret_cast<const uint16_t *>(deep.row(y));
            uint8_t *d = out.row(y);
            for (size_t x = 0; x < width; ++x, s += 3, d += 3) {
                d[0] = uint8_t((uint32_t(s[2]) * 255 + 32767) / 65535);
                d[1] = uint8_t((uint32_t(s[1]) * 255 + 32767) / 65535);
                d[2] = uint8_t((uint32_t(s[0]) * 255 + 32767) / 65535);
            }
        }
    });
    return true;
}

// Copies a RAW develop result (R, G, B, unpadded) into our padded layout; 8-bit
// results get their red and blue exchanged so they are B, G, R like every photo.
bool fromDevelop(const PlatformImage &image, ImageBuffer &out, QString *error)
{
    const bool deep = image.depth == 1;
    if (image.width <= 0 || image.height <= 0 ||
        !out.allocateForWriting(size_t(image.width), size_t(image.height), deep ? 16 : 8, error))
        return false;
    const size_t rowBytes = size_t(image.width) * (deep ? 6 : 3);
    for (size_t y = 0; y < out.height(); ++y) {
        const uint8_t *s = image.channels[0] + y * size_t(image.stride);
        uint8_t *d = out.row(y);
        if (deep) {
            std::memcpy(d, s, rowBytes);
            continue;
        }
        for (size_t x = 0; x < size_t(image.width); ++x, s += 3, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    return true;
}

// The RAW engine's try. True with `eightBit` (and `sixteenBit` when asked) filled;
// false when the engine cannot open or develop the file, so the imaging layer
// gets its turn.
bool developRaw(const PhotoLoader::Request &request, PhotoLoader::Result &result, ImageBuffer &eightBit,
                ImageBuffer &sixteenBit)
{
    VEKRawEngine &engine = *request.rawEngine;
    if (!engine.initWithFile(request.path.toStdWString()))
        return false;
    result.cameraName.clear();
    engine.lensText(result.cameraName);
    if (engine.finalWidth() == 0 || engine.finalHeight() == 0)
        return false;
    int iso = -1, orientation = 1;
    bool flash = false;
    engine.isoAndOrientation(&iso, &flash, &orientation);
    result.isoSpeed = iso < 0 ? -1 : std::min(iso, ImageMetadata::kMaxIso);
    result.orientation = orientation;
    VEKRAWParams settings = request.raw ? *request.raw : defaultRawSettings();
    const int kind = request.previewDevelop ? VEKRawEngine::Preview : VEKRawEngine::Final;
    // A preview develop is for the screen: no larger than the preview it makes.
    engine.setPreviewLongSide(request.previewDevelop || settings.previewDevelop ? request.previewSize : 0);
    PlatformImage image;
    std::vector<uint8_t> storage;
    QString error;
    if (settings.outputDepth == 1) {
        if (!engine.develop(kind, 0, image, storage, settings) || !fromDevelop(image, sixteenBit, &error))
            return false;
        settings.outputDepth = 0;
    }
    if (!engine.develop(kind, 0, image, storage, settings) || !fromDevelop(image, eightBit, &error))
        return false;
    if (request.raw) {
        request.raw->tint = settings.tint;
        request.raw->temperature = settings.temperature;
    }
    result.sixteenBit = !sixteenBit.isNull();
    return true;
}

bool decodeFile(const PhotoLoader::Request &request, PhotoLoader::Result &result, ImageBuffer &eightBit,
                ImageBuffer &sixteenBit)
{
    sixteenBit.reset();
    result.sixteenBit = false;
    const ImageMetadata meta = ImageMetadata::read(request.path);
    result.orientation = meta.orientation;
    result.isoSpeed = meta.isoSpeed;
    result.noFlash = meta.noFlash;
    result.cameraName = meta.cameraText;

    DecodedImage decoded;
    QString error;
    if (!ImageDecoder::decode(request.path, decoded, &error, request.decodeCover))
        return fail(result, error);
    if (!request.skipColourManagement) {
        bool converted = true;
        if (!decoded.iccProfile.isEmpty()) {
            if (ColorManager::isRgbProfile(decoded.iccProfile) &&
                !ColorManager::isSrgbProfile(decoded.iccProfile))
                converted = ColorManager::convertToSrgb(decoded.pixels, decoded.iccProfile, &error);
        } else if (meta.isDcfAdobeRgb()) {
            // An Adobe RGB photo by the camera's convention, without a profile.
            converted = ColorManager::convertToSrgb(decoded.pixels, ColorManager::Space::AdobeRgb, &error);
        }
        if (!converted)
            return fail(result, error);
    }
    if (decoded.pixels.bitsPerChannel() == 16) {
        result.sixteenBit = true;
        if (!toEightBit(decoded.pixels, eightBit, &error))
            return fail(result, error);
        if (request.keepSixteenBit)
            sixteenBit = std::move(decoded.pixels);
    } else {
        eightBit = std::move(decoded.pixels);
    }
    return true;
}

} // namespace

bool PhotoLoader::load(const Request &request, Result &result)
{
    result = Result();
    ImageBuffer eightBit, sixteenBit;
    bool decoded = false;
    if (request.rawEngine && PlatformText::isRawCandidate(request.path))
        decoded = developRaw(request, result, eightBit, sixteenBit);
    if (!decoded && !decodeFile(request, result, eightBit, sixteenBit))
        return false;

    QString error;
    if (!Orientation::apply(eightBit, result.orientation, &error))
        return fail(result, error);
    if (!sixteenBit.isNull() && request.keepSixteenBit &&
        !Orientation::apply(sixteenBit, result.orientation, &error))
        return fail(result, error);
    result.fullWidth = eightBit.width();
    result.fullHeight = eightBit.height();

    if (request.makePreview) {
        size_t previewWidth = 0, previewHeight = 0;
        Resampler::fitPreview(eightBit.width(), eightBit.height(), size_t(std::max(1, request.previewSize)),
                              &previewWidth, &previewHeight);
        if (previewWidth == eightBit.width() && previewHeight == eightBit.height())
            result.preview = eightBit.clone(&error);
        else
            Resampler::resize(eightBit, previewWidth, previewHeight, result.preview, &error);
        if (result.preview.isNull())
            return fail(result, error.isEmpty() ? QStringLiteral("The preview could not be made.") : error);
    }
    if (request.keepFull)
        result.full = std::move(eightBit);
    if (request.keepSixteenBit)
        result.full16 = std::move(sixteenBit);
    return true;
}
