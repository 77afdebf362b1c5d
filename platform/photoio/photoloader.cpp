#include "platform/photoio/photoloader.h"

#include "base/rowbands.h"
#include "platform/facade/platformtext.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/imagemetadata.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/resampler.h"
#include "platform/imaging/rowwindowqueue.h"
#include "platform/photoio/vekrawengine.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

// How decoded pixels reach sRGB: nothing to do, a transform to run, or a
// message when the conversion cannot be made.
struct SrgbPlan {
    std::shared_ptr<void> transform;
    QString error;
};

SrgbPlan planSrgb(const PhotoLoader::Request &request, const ImageMetadata &meta, const DecodedImage &decoded)
{
    SrgbPlan plan;
    if (request.skipColourManagement)
        return plan;
    const int bits = decoded.pixels.bitsPerChannel();
    bool needed = false;
    if (!decoded.iccProfile.isEmpty()) {
        needed = ColorManager::isRgbProfile(decoded.iccProfile) &&
                 !ColorManager::isSrgbProfile(decoded.iccProfile);
        if (needed)
            plan.transform = ColorManager::toSrgb(decoded.iccProfile, bits, &plan.error);
    } else if (meta.isDcfAdobeRgb()) {
        // An Adobe RGB photo by the camera's convention, without a profile.
        needed = true;
        plan.transform = ColorManager::toSrgb(ColorManager::Space::AdobeRgb, bits, &plan.error);
    }
    if (needed && !plan.transform && plan.error.isEmpty())
        plan.error = QStringLiteral("The colour conversion to sRGB could not be set up.");
    return plan;
}

// While a JPEG decodes, converts its finished rows to sRGB on worker threads,
// and shows them to the request's row observer when the photo is upright as
// stored: the conversion and the caller's work then take (nearly) no time of
// their own after the decode. Other formats report no rows; everything then
// happens after the decode, as it does for rows reported here that could not
// be worked on.
class WindowedRows : public DecodeObserver
{
  public:
    WindowedRows(const PhotoLoader::Request &request, const ImageMetadata &meta)
        : m_request(request), m_meta(meta)
    {
    }

    void rowsDecoded(DecodedImage &image, size_t, size_t end) override
    {
        if (!m_planned)
            plan(image);
        if (!m_queue)
            return;
        m_decoded = end;
        const size_t windowRows = std::max<size_t>(16, (size_t(1) << 17) / std::max<size_t>(1, m_width));
        if (m_decoded - m_posted >= windowRows || m_decoded >= m_height) {
            m_queue->post(m_posted, m_decoded);
            m_posted = m_decoded;
        }
    }

    void settle() override
    {
        if (!m_queue)
            return;
        try {
            m_queue->finish();
        } catch (...) {
            m_failed = true;
        }
    }

    bool planned() const { return m_planned; }
    const SrgbPlan &srgbPlan() const { return m_plan; }
    bool failed() const { return m_failed; }
    // Rows [0, doneRows()) were converted (when there is a transform) and shown
    // (when shownEarly()).
    size_t doneRows() const { return m_posted; }
    bool shownEarly() const { return m_show; }

  private:
    void plan(DecodedImage &image)
    {
        m_planned = true;
        m_plan = planSrgb(m_request, m_meta, image);
        m_width = image.pixels.width();
        m_height = image.pixels.height();
        m_show = m_request.finishedRows && m_request.keepFull && m_meta.orientation == 1 &&
                 image.pixels.bitsPerChannel() == 8;
        if (!m_plan.error.isEmpty() || (!m_plan.transform && !m_show)) {
            m_show = false;
            return;
        }
        if (m_show)
            m_request.finishedRows->begin(m_width, m_height);
        ImageBuffer *pixels = &image.pixels;
        std::shared_ptr<void> transform = m_plan.transform;
        PhotoLoader::RowsObserver *observer = m_show ? m_request.finishedRows : nullptr;
        // The decoder keeps one core busy; the others take the windows.
        const int workers = std::max(1, lumetta::px::defaultThreadCount() - 1);
        m_queue = std::make_unique<RowWindowQueue>(
            [pixels, transform, observer](size_t first, size_t end) {
                if (transform)
                    ColorManager::convertRows(transform, *pixels, first, end);
                if (observer)
                    observer->rows(*pixels, first, end);
            },
            workers);
    }

    const PhotoLoader::Request &m_request;
    const ImageMetadata &m_meta;
    bool m_planned = false;
    bool m_show = false;
    bool m_failed = false;
    SrgbPlan m_plan;
    size_t m_width = 0, m_height = 0;
    size_t m_decoded = 0, m_posted = 0;
    std::unique_ptr<RowWindowQueue> m_queue;
};

// Decodes, converts to sRGB and narrows to 8 bits; *begun tells whether the
// request's row observer has begun, and *shown how many rows of the full
// result it has been shown already.
bool decodeFile(const PhotoLoader::Request &request, PhotoLoader::Result &result, ImageBuffer &eightBit,
                ImageBuffer &sixteenBit, bool *begun, size_t *shown)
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
    WindowedRows windows(request, meta);
    if (!ImageDecoder::decode(request.path, decoded, &error, request.decodeCover, &windows))
        return fail(result, error);
    const SrgbPlan plan = windows.planned() ? windows.srgbPlan() : planSrgb(request, meta, decoded);
    if (!plan.error.isEmpty())
        return fail(result, plan.error);
    if (windows.failed())
        return fail(result, QStringLiteral("The photo's rows could not be worked on."));
    const size_t done = windows.doneRows();
    ImageBuffer &pixels = decoded.pixels;
    if (plan.transform && done < pixels.height()) {
        lumetta::px::forEachRowBand(pixels.height() - done, [&](size_t first, size_t end) {
            ColorManager::convertRows(plan.transform, pixels, done + first, done + end);
        });
    }
    *begun = windows.shownEarly();
    *shown = *begun ? done : 0;
    if (pixels.bitsPerChannel() == 16) {
        result.sixteenBit = true;
        if (!toEightBit(pixels, eightBit, &error))
            return fail(result, error);
        if (request.keepSixteenBit)
            sixteenBit = std::move(pixels);
    } else {
        eightBit = std::move(pixels);
    }
    return true;
}

} // namespace

bool PhotoLoader::load(const Request &request, Result &result)
{
    result = Result();
    ImageBuffer eightBit, sixteenBit;
    bool decoded = false;
    bool begun = false;
    size_t shown = 0;
    if (request.rawEngine && PlatformText::isRawCandidate(request.path))
        decoded = developRaw(request, result, eightBit, sixteenBit);
    if (!decoded && !decodeFile(request, result, eightBit, sixteenBit, &begun, &shown))
        return false;

    QString error;
    if (!Orientation::apply(eightBit, result.orientation, &error))
        return fail(result, error);
    if (!sixteenBit.isNull() && request.keepSixteenBit &&
        !Orientation::apply(sixteenBit, result.orientation, &error))
        return fail(result, error);
    result.fullWidth = eightBit.width();
    result.fullHeight = eightBit.height();
    if (request.finishedRows && request.keepFull && shown < eightBit.height()) {
        if (!begun)
            request.finishedRows->begin(eightBit.width(), eightBit.height());
        lumetta::px::forEachRowBand(eightBit.height() - shown, [&](size_t first, size_t end) {
            request.finishedRows->rows(eightBit, shown + first, shown + end);
        });
    }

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
