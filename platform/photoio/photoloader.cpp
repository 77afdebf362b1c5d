#include "platform/photoio/photoloader.h"

#include "base/rowbands.h"
#include "base/widepath.h"
#include "platform/facade/platformtext.h"
#include "platform/imaging/colormanager.h"
#include "platform/imaging/filekind.h"
#include "platform/imaging/imagedecoder.h"
#include "platform/imaging/imagemetadata.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/resampler.h"
#include "platform/imaging/rowwindowqueue.h"
#include "platform/photoio/vekrawengine.h"

#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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
    if (!engine.initWithFile(lumetta::wideFromPath(request.path)))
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
        if (ColorManager::isRgbProfile(decoded.iccProfile) &&
            !ColorManager::isSrgbProfile(decoded.iccProfile)) {
            // A profile whose header reads but whose tables do not (tags
            // outside it) tells nothing about the pixels: they are taken as
            // sRGB, as they are when no part of the profile reads.
            QString why;
            plan.transform = ColorManager::toSrgb(decoded.iccProfile, bits, &why);
            if (!plan.transform)
                qWarning().noquote()
                    << QStringLiteral("%1: %2 The photo is taken as sRGB.").arg(request.path, why);
        }
    } else if (meta.isDcfAdobeRgb()) {
        // An Adobe RGB photo by the camera's convention, without a profile.
        needed = true;
        plan.transform = ColorManager::toSrgb(ColorManager::Space::AdobeRgb, bits, &plan.error);
    }
    if (needed && !plan.transform && plan.error.isEmpty())
        plan.error = QStringLiteral("The colour conversion to sRGB could not be set up.");
    return plan;
}

// What was done to the full-size rows while they were decoded: whether the
// row observer has begun and how many rows it was shown, and the preview with
// how many of its rows are made (null when it is made afterwards).
struct EarlyWork {
    bool begun = false;
    size_t shown = 0;
    ImageBuffer preview;
    size_t previewRows = 0;
    std::unique_ptr<Resampler::Rows> previewResize;
};

// While a JPEG decodes, converts its finished rows to sRGB on worker threads;
// when the photo is upright as stored, also shows them to the request's row
// observer and makes the preview rows whose source rows are all final. The
// conversion, the caller's work and the preview then take (nearly) no time of
// their own after the decode. Other formats report no rows; everything then
// happens after the decode.
class WindowedRows : public DecodeObserver
{
  public:
    WindowedRows(const PhotoLoader::Request &request, const ImageMetadata &meta, EarlyWork &early)
        : m_request(request), m_meta(meta), m_early(early)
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
    // (when the observer has begun).
    size_t doneRows() const { return m_posted; }

  private:
    void plan(DecodedImage &image)
    {
        m_planned = true;
        m_plan = planSrgb(m_request, m_meta, image);
        m_pixels = &image.pixels;
        m_width = image.pixels.width();
        m_height = image.pixels.height();
        const bool upright = m_meta.orientation == 1 && image.pixels.bitsPerChannel() == 8;
        if (!m_plan.error.isEmpty())
            return;
        const bool show = upright && m_request.finishedRows && m_request.keepFull;
        if (upright && m_request.makePreview)
            planPreview();
        if (!m_plan.transform && !show && !m_early.previewResize)
            return;
        if (show) {
            m_request.finishedRows->begin(m_width, m_height);
            m_early.begun = true;
        }
        // The decoder keeps one core busy; the others take the windows.
        const int workers = std::max(1, lumetta::px::defaultThreadCount() - 1);
        m_queue = std::make_unique<RowWindowQueue>(
            [this, show](size_t first, size_t end) {
                if (m_plan.transform)
                    ColorManager::convertRows(m_plan.transform, *m_pixels, first, end);
                if (show)
                    m_request.finishedRows->rows(*m_pixels, first, end);
                if (m_early.previewResize)
                    makePreviewRows(first, end);
            },
            workers);
    }

    void planPreview()
    {
        size_t width = 0, height = 0;
        Resampler::fitPreview(m_width, m_height, size_t(std::max(1, m_request.previewSize)), &width, &height);
        if (width == m_width && height == m_height)
            return; // a copy, made at the end
        if (!m_early.preview.allocateForWriting(width, height, 8, nullptr))
            return; // made (or its failure told) at the end
        m_early.previewResize = std::make_unique<Resampler::Rows>(m_width, m_height, width, height);
    }

    // Rows [first, end) are final: the preview rows that now have all their
    // source rows are made here.
    void makePreviewRows(size_t first, size_t end)
    {
        size_t from = 0, to = 0;
        {
            std::lock_guard<std::mutex> guard(m_previewMutex);
            m_finished[first] = end;
            for (auto it = m_finished.find(m_final); it != m_finished.end(); it = m_finished.find(m_final)) {
                m_final = it->second;
                m_finished.erase(it);
            }
            from = m_early.previewRows;
            to = std::max(from, m_early.previewResize->rowsReady(m_final));
            m_early.previewRows = to;
        }
        if (from < to) {
            std::vector<float> scratch;
            m_early.previewResize->make(*m_pixels, m_early.preview, from, to, scratch);
        }
    }

    const PhotoLoader::Request &m_request;
    const ImageMetadata &m_meta;
    EarlyWork &m_early;
    bool m_planned = false;
    bool m_failed = false;
    SrgbPlan m_plan;
    ImageBuffer *m_pixels = nullptr;
    size_t m_width = 0, m_height = 0;
    size_t m_decoded = 0, m_posted = 0;
    // Windows done out of order, by first row, until the rows above them are.
    std::mutex m_previewMutex;
    std::map<size_t, size_t> m_finished;
    size_t m_final = 0; // rows [0, m_final) are final
    std::unique_ptr<RowWindowQueue> m_queue;
};

// Decodes, converts to sRGB and narrows to 8 bits, telling in `early` what
// was done beside the decoder.
bool decodeFile(const PhotoLoader::Request &request, PhotoLoader::Result &result, ImageBuffer &eightBit,
                ImageBuffer &sixteenBit, EarlyWork &early)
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
    WindowedRows windows(request, meta, early);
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
    early.shown = early.begun ? done : 0;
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
    // Nothing, not even the metadata reader or the RAW engine's checker, is
    // handed a pipe, a device or a folder.
    const QString refusal = FileKind::refusal(request.path);
    if (!refusal.isEmpty())
        return fail(result, refusal);
    ImageBuffer eightBit, sixteenBit;
    bool decoded = false;
    EarlyWork early;
    if (request.rawEngine && PlatformText::isRawCandidate(request.path)) {
        decoded = developRaw(request, result, eightBit, sixteenBit);
        // A RAW file that stops the RAW engine is damaged: no other decoder
        // makes a photo of it.
        if (!decoded && !request.rawEngine->refusal().isEmpty())
            return fail(result, request.rawEngine->refusal());
    }
    if (!decoded && !decodeFile(request, result, eightBit, sixteenBit, early))
        return false;

    QString error;
    if (!Orientation::apply(eightBit, result.orientation, &error))
        return fail(result, error);
    if (!sixteenBit.isNull() && request.keepSixteenBit &&
        !Orientation::apply(sixteenBit, result.orientation, &error))
        return fail(result, error);
    result.fullWidth = eightBit.width();
    result.fullHeight = eightBit.height();
    if (request.finishedRows && request.keepFull && early.shown < eightBit.height()) {
        if (!early.begun)
            request.finishedRows->begin(eightBit.width(), eightBit.height());
        const size_t shown = early.shown;
        lumetta::px::forEachRowBand(eightBit.height() - shown, [&](size_t first, size_t end) {
            request.finishedRows->rows(eightBit, shown + first, shown + end);
        });
    }

    if (request.makePreview && early.previewResize) {
        // Made beside the decoder as far as its rows were final; the rest now.
        const size_t made = early.previewRows;
        lumetta::px::forEachRowBand(
            early.preview.height() - made,
            [&](size_t first, size_t end) {
                std::vector<float> scratch;
                early.previewResize->make(eightBit, early.preview, made + first, made + end, scratch);
            },
            16);
        result.preview = std::move(early.preview);
    } else if (request.makePreview) {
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
