#include "platform/apply/enginecontext.h"

#include "platform/apply/redeyeeyes.h"

#include "base/rowbands.h"

#include "platform/apply/enginelibraries.h"
#include "platform/apply/libraryformats.h"
#include "platform/facade/imagesignature.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/faces/faceretouching.h"

#include <algorithm>
#include <cmath>

namespace
{

// A region measured in one image size carried to another: its box by its
// pixel edges, its centre (and its eye opening's) by pixel middles, its
// radius by the mean scale.
ReRegion inMeasure(const ReRegion &r, int width, int height)
{
    const double sx = r.referenceWidth > 0 ? double(width) / r.referenceWidth : 1.0;
    const double sy = r.referenceHeight > 0 ? double(height) / r.referenceHeight : 1.0;
    ReRegion out = r;
    out.x = int32_t(std::floor(r.x * sx));
    out.y = int32_t(std::floor(r.y * sy));
    out.width = std::max(1, int32_t(std::ceil((double(r.x) + r.width) * sx)) - out.x);
    out.height = std::max(1, int32_t(std::ceil((double(r.y) + r.height) * sy)) - out.y);
    out.centreX = int32_t(std::lround((r.centreX + 0.5) * sx - 0.5));
    out.centreY = int32_t(std::lround((r.centreY + 0.5) * sy - 0.5));
    out.radius = std::max(1, int32_t(std::lround(r.radius * 0.5 * (sx + sy))));
    // The eye's opening a pupil found in its eye carries is the bound of its
    // correction, so it is carried with it.
    if (r.opening.size == int32_t(sizeof(ReEyeOpening))) {
        out.opening.centreX = float((r.opening.centreX + 0.5) * sx - 0.5);
        out.opening.centreY = float((r.opening.centreY + 0.5) * sy - 0.5);
        out.opening.halfWidth = float(r.opening.halfWidth * sx);
        out.opening.halfHeight = float(r.opening.halfHeight * sy);
        out.opening.slack = float(r.opening.slack * 0.5 * (sx + sy));
    }
    out.referenceWidth = width;
    out.referenceHeight = height;
    return out;
}

// The red-eye library's record of the full photo, in its own pixels.
RedEyeImageDesc redEyeRecord(const PlatformImage &full, bool bgr)
{
    RedEyeImageDesc record = {};
    record.size = sizeof record;
    record.width = full.width;
    record.height = full.height;
    record.format = LibraryFormats::redEyeFormatCode(full, bgr);
    record.stride = full.stride;
    record.pixels = full.channels[0];
    return record;
}

template <typename Fn> Fn bound(const VEKPlatformWin *platform, EngineLibraries::Export e)
{
    return platform ? reinterpret_cast<Fn>(platform->libraries().function(e)) : nullptr;
}

} // namespace

EngineContext::EngineContext(const VEKPlatformWin *platform) : m_platform(platform)
{
    m_face.create = platform ? platform->faceEngineCreator() : &SFB_Create;
}

void EngineContext::setFaceEngineCreator(FaceEngineCreator create)
{
    std::lock_guard<std::mutex> lock(m_face.mutex);
    m_face.create = create;
}

void EngineContext::resetFaces(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_face.mutex);
    FaceRetouching::resetFaceEngine(m_face);
    m_face.faceRetouchingEnabled = enabled;
}

void EngineContext::clear()
{
    m_complete = false;
    reset();
    resetFaces(false);
    m_faceRetouchingEnabled = false;
    m_analysedWidth = m_analysedHeight = m_analysisWidth = 0;
    m_signature = QByteArray("00000000000000000000000000000000");
}

EngineContext::~EngineContext()
{
    releaseProfile();
    emptyRedEyeLists();
}

void EngineContext::releaseProfile()
{
    m_profile.reset();
}

void EngineContext::emptyRedEyeLists()
{
    if (!m_redEyeListsValid)
        return;
    if (auto empty = bound<ReListEmptyFn>(m_platform, EngineLibraries::ReListEmpty)) {
        empty(&m_redEyeRegionsFull);
        empty(&m_redEyeRegionsPreview);
    }
    m_redEyeListsValid = false;
}

void EngineContext::computeSignature(const PlatformImage &image)
{
    m_signature = ImageSignature::text(image);
}

bool EngineContext::signaturesMatch(const QByteArray &other) const
{
    return ImageSignature::matches(m_signature, other);
}

void EngineContext::reset()
{
    // A context analysed twice gives back what it held before.
    releaseProfile();
    emptyRedEyeLists();
    m_analysisWidth = m_analysedWidth;
    m_noiseResult0 = m_noiseResult5 = false;
    m_redEyeDetected = false;
    m_engineFaces.clear();
    m_searchedFaceless = false;
}

bool EngineContext::runAnalysis(const PlatformImage &full, const PlatformImage &preview, int isoSpeed,
                                const QByteArray &cameraName, bool noFlash, void *hostRecord,
                                const Steps &steps, bool bgr, const VEK_FACE *faces, int faceCount,
                                const QByteArray &previousSignature)
{
    begin(full, steps, isoSpeed, cameraName, noFlash, hostRecord);
    computeSignature(full);
    const bool sameImage = hostRecord ? signaturesMatch(previousSignature) : true;
    reset();
    resetFaces(steps.face);

    auto stopped = [this] { return m_stop && m_stop->load(); };
    // The steps that read only the photo's pixels run at once: the engine's
    // analysis, the noise step's two measurements (one core's work each), the
    // face step, whose search for faces is most of a faceless photo's analysis
    // and would otherwise be added to it, and red-eye's search of the whole
    // photo, which a photo without faces needs and which would otherwise wait
    // for the engine's faces, known only when the face search ends. When the
    // engine finds faces, that search's findings are dropped and the faces'
    // eyes are searched instead. A 16-bit four-channel photo in B, G, R order
    // is turned in place for the red-eye library, so its search follows the
    // others. The known faces belong to this photo only when it is the image
    // they were found on.
    const bool redEye = steps.redEye && !noFlash;
    const bool wholeBeside = redEye && !readsTurnedForRedEye(full, bgr);
    int32_t wholeResult = RE_OK;
    bool wholeSearched = false;
    enum Band { EngineBand, FaceBand, RedEyeBand, FineNoiseBand, CoarseNoiseBand };
    lumetta::px::runBands(steps.noise ? 5 : 3, [&](int band) {
        if (band == EngineBand && steps.engine)
            runEngine(full, bgr);
        else if (band == FaceBand)
            runFaceStep(full, bgr, sameImage ? faces : nullptr, sameImage ? faceCount : 0);
        else if (band == RedEyeBand && wholeBeside && !stopped())
            wholeSearched = searchWholePhoto(full, preview, bgr, &wholeResult);
        else if (band >= FineNoiseBand)
            runNoise(full, bgr, band == FineNoiseBand ? NOISE_MODE_FINE : NOISE_MODE_COARSE);
    });
    if ((steps.engine && !m_profile) || stopped()) {
        resetFaces(steps.face); // a failed analysis keeps no faces
        emptyRedEyeLists();     // nor red eyes
        return false;
    }
    if (redEye)
        runRedEye(full, preview, bgr, wholeSearched ? &wholeResult : nullptr);
    if (stopped())
        return false;
    m_complete = true;
    return true;
}

void EngineContext::begin(const PlatformImage &full, const Steps &steps, int isoSpeed,
                          const QByteArray &cameraName, bool noFlash, void *hostRecord)
{
    m_redEyeEnabled = steps.redEye;
    m_noiseEnabled = steps.noise;
    m_faceRetouchingEnabled = steps.face;
    m_isoSpeed = isoSpeed;
    m_cameraName = cameraName;
    m_noFlash = noFlash;
    m_hostRecord = hostRecord;
    m_analysedWidth = full.width;
    m_analysedHeight = full.height;
    m_steps = steps;
    m_complete = false;
}

void EngineContext::runFaceStep(const PlatformImage &full, bool bgr, const VEK_FACE *faces, int faceCount)
{
    const bool searched = m_searchedFaceless;
    m_searchedFaceless = false;
    if (!m_faceRetouchingEnabled)
        return;
    FaceRetouching::runFaceAnalysis(full, bgr, m_face, faces, faceCount, searched);
    m_searchedFaceless = m_face.searchedFaceless;
}

bool EngineContext::adoptFindings(const EngineContext &done, const PlatformImage &full, const Steps &steps)
{
    const Steps &was = done.m_steps;
    if (!done.m_complete || done.m_hostRecord || done.m_analysedWidth != full.width ||
        done.m_analysedHeight != full.height || was.engine != steps.engine || was.noise != steps.noise ||
        was.redEye != steps.redEye || was.face != steps.face)
        return false;
    begin(full, steps, done.m_isoSpeed, done.m_cameraName, done.m_noFlash, nullptr);
    m_signature = done.m_signature;
    reset();
    resetFaces(steps.face);
    // What the engine, noise and red-eye steps found.
    m_profile = done.m_profile;
    m_engineFaces = done.m_engineFaces;
    m_noiseResult0 = done.m_noiseResult0;
    m_noiseResult5 = done.m_noiseResult5;
    m_noiseProfile0 = done.m_noiseProfile0;
    m_noiseProfile5 = done.m_noiseProfile5;
    m_redEyeDetected = done.m_redEyeDetected;
    m_searchedFaceless = done.m_searchedFaceless;
    if (done.m_redEyeListsValid) {
        auto next = bound<ReListNextFn>(m_platform, EngineLibraries::ReListNext);
        auto insert = bound<ReListInsertFn>(m_platform, EngineLibraries::ReListInsert);
        bool copied = next && insert && bound<ReListEmptyFn>(m_platform, EngineLibraries::ReListEmpty);
        // ReListInsert keeps a copy of each region.
        auto copy = [&](const ReListHead &from, ReListHead *to) {
            for (const ReRegion *r = next(&from, nullptr); r && copied; r = next(&from, r))
                copied = insert(to, r) == RE_OK;
        };
        if (copied) {
            ReListInit(&m_redEyeRegionsFull);
            ReListInit(&m_redEyeRegionsPreview);
            m_redEyeListsValid = true;
            m_redEyePreviewWidth = done.m_redEyePreviewWidth;
            copy(done.m_redEyeRegionsFull, &m_redEyeRegionsFull);
            copy(done.m_redEyeRegionsPreview, &m_redEyeRegionsPreview);
        }
        if (!copied) {
            reset();
            return false;
        }
    }
    m_complete = true;
    return true;
}

void EngineContext::runEngine(const PlatformImage &full, bool bgr)
{
    auto calc = bound<VEK_CalcFn>(m_platform, EngineLibraries::Calc);
    void *engine = m_platform ? m_platform->libraries().engineHandle() : nullptr;
    if (!calc)
        return;
    const EngineImageDesc desc{full.width, full.height, full.stride,
                               LibraryFormats::engineFormatCode(full, bgr), full.channels[0]};
    ++s_enginePasses;
    VEKProfile *made =
        calc(&desc, nullptr, static_cast<VEKEngineHandle>(engine), 65, -1, nullptr, nullptr, nullptr, 0);
    if (!made)
        return;
    // The library stays loaded for the process, so its release function
    // outlives every holder of the profile.
    auto release = bound<VEK_ReleaseProfileFn>(m_platform, EngineLibraries::ReleaseProfile);
    m_profile = std::shared_ptr<VEKProfile>(made, [release](VEKProfile *p) {
        if (release)
            release(p);
    });
    if (VEKProfileStatus(made) & 1) {
        releaseProfile();
        return;
    }
    auto count = bound<VEK_FAEFaceCountFn>(m_platform, EngineLibraries::FaeFaceCount);
    auto next = bound<VEK_EnumFAEFaceRectFn>(m_platform, EngineLibraries::EnumFaeFaceRect);
    const int n = count ? count(made) : 0;
    if (n < 1 || !next)
        return;
    m_engineFaces.reserve(size_t(n));
    for (const VEKFaeFace *f = next(made, nullptr); f && int(m_engineFaces.size()) < n; f = next(made, f)) {
        // Rectangles come in the engine's own measuring width.
        const double scale = f->measuredWidth > 0 ? double(full.width) / f->measuredWidth : 1.0;
        FAEFaceRect r = {};
        for (int i = 0; i < 4; ++i) {
            r.face[i] = int32_t(std::trunc(f->face[i] * scale));
            r.eye1[i] = int32_t(std::trunc(f->eye1[i] * scale));
            r.eye2[i] = int32_t(std::trunc(f->eye2[i] * scale));
        }
        r.eyeFlag = f->eyeScore > 50;
        r.faceFlag = f->faceScore > 50;
        m_engineFaces.push_back(r);
    }
}

void EngineContext::runNoise(const PlatformImage &full, bool bgr, int32_t mode)
{
    auto prefill = bound<PrefillParamsFn>(m_platform, EngineLibraries::PrefillParams);
    auto detect = bound<NoiseDetectFn>(m_platform, EngineLibraries::NoiseDetect);
    if (!prefill || !detect)
        return;
    const QByteArray camera = m_cameraName; // a zero-terminated copy for the call
    NoiseParams params = {m_isoSpeed, 0, 0, 0, camera.isEmpty() ? nullptr : camera.constData()};
    prefill(&params, 0);
    const int32_t flags = LibraryFormats::noiseFormatFlags(full, bgr);
    params.mode = mode;
    const bool coarse = mode == NOISE_MODE_COARSE;
    (coarse ? m_noiseResult5 : m_noiseResult0) =
        detect(&params, full.channels[0], flags, full.width, full.height, full.stride, nullptr, m_hostRecord,
               coarse ? &m_noiseProfile5 : &m_noiseProfile0) == NOISE_OK;
}

bool EngineContext::readsTurnedForRedEye(const PlatformImage &full, bool bgr)
{
    return bgr && LibraryFormats::isSixteenBit(full) && LibraryFormats::hasFourChannels(full);
}

void EngineContext::startRedEyeLists(int previewWidth)
{
    emptyRedEyeLists();
    ReListInit(&m_redEyeRegionsFull);
    ReListInit(&m_redEyeRegionsPreview);
    m_redEyeListsValid = true;
    m_redEyePreviewWidth = previewWidth;
}

bool EngineContext::searchWholePhoto(const PlatformImage &full, const PlatformImage &preview, bool bgr,
                                     int32_t *result)
{
    auto detect = bound<ReDetectAutoExFn>(m_platform, EngineLibraries::ReDetectAutoEx);
    auto next = bound<ReListNextFn>(m_platform, EngineLibraries::ReListNext);
    auto insert = bound<ReListInsertFn>(m_platform, EngineLibraries::ReListInsert);
    if (!detect || !next || !insert || !bound<ReListEmptyFn>(m_platform, EngineLibraries::ReListEmpty))
        return false;
    startRedEyeLists(preview.width);
    RedEyeImageDesc searched = redEyeRecord(full, bgr);
    const RedEyeImageDesc fullRecord = searched;
    const RedEyeSettings settings = {16, 0, &fullRecord};
    // The library reads 16-bit four-channel pixels in R, G, B order.
    const bool swapFull = readsTurnedForRedEye(full, bgr) && LibraryFormats::swapRedBlue16(full);
    // Only pupils with their other eye beside them and an eye's white and
    // skin around are reported. The library reads the full photo once; the
    // preview's list gets the same regions carried to the preview's measure.
    searched.referenceWidth = full.width;
    searched.referenceHeight = full.height;
    *result = detect(&searched, &settings, nullptr, nullptr, nullptr, 0x7000000, &m_redEyeRegionsFull);
    for (const ReRegion *r = next(&m_redEyeRegionsFull, nullptr); r && *result == RE_OK;
         r = next(&m_redEyeRegionsFull, r)) {
        const ReRegion small = inMeasure(*r, preview.width, preview.height);
        *result = insert(&m_redEyeRegionsPreview, &small);
    }
    if (swapFull)
        LibraryFormats::swapRedBlue16(full);
    return true;
}

void EngineContext::runRedEye(const PlatformImage &full, const PlatformImage &preview, bool bgr,
                              const int32_t *wholeSearched)
{
    auto detect = bound<ReDetectAutoExFn>(m_platform, EngineLibraries::ReDetectAutoEx);
    auto next = bound<ReListNextFn>(m_platform, EngineLibraries::ReListNext);
    auto insert = bound<ReListInsertFn>(m_platform, EngineLibraries::ReListInsert);
    auto empty = bound<ReListEmptyFn>(m_platform, EngineLibraries::ReListEmpty);
    if (!detect || !next || !insert || !empty)
        return;
    const RedEyeEyes eyes(m_engineFaces, full.width, full.height);
    if (eyes.empty()) {
        // Without a face (a close-up of the eyes, a face the search missed)
        // the whole photo is searched, unless that was done beside the
        // other steps.
        int32_t result = RE_OK;
        if (wholeSearched)
            result = *wholeSearched;
        else if (!searchWholePhoto(full, preview, bgr, &result))
            return;
        m_redEyeDetected = result == RE_OK;
        return;
    }
    // A face's pupils are searched for in the openings of its eyes (whatever
    // the search of the whole photo found is dropped). Each opening is
    // searched in the full photo (only the eyes are read, so its size costs
    // nothing), once for each list's measure.
    startRedEyeLists(preview.width);
    RedEyeImageDesc searched = redEyeRecord(full, bgr);
    const RedEyeImageDesc fullRecord = searched;
    const RedEyeSettings settings = {16, 0, &fullRecord};
    const bool swapFull = readsTurnedForRedEye(full, bgr) && LibraryFormats::swapRedBlue16(full);
    auto detectInEyes = [&](int referenceWidth, int referenceHeight, ReListHead *kept) {
        searched.referenceWidth = referenceWidth;
        searched.referenceHeight = referenceHeight;
        int32_t result = RE_OK;
        for (const ReEyeOpening &opening : eyes.openings()) {
            ReListHead found;
            ReListInit(&found);
            result = detect(&searched, &settings, const_cast<ReEyeOpening *>(&opening), nullptr, nullptr,
                            0x7000000 | RE_DETECT_IN_EYE, &found);
            for (const ReRegion *r = next(&found, nullptr); r && result == RE_OK; r = next(&found, r))
                result = insert(kept, r);
            empty(&found);
            if (result != RE_OK)
                break;
        }
        return result;
    };
    detectInEyes(full.width, full.height, &m_redEyeRegionsFull);
    const int32_t second = detectInEyes(preview.width, preview.height, &m_redEyeRegionsPreview);
    if (swapFull)
        LibraryFormats::swapRedBlue16(full);
    m_redEyeDetected = second == RE_OK;
}

bool EngineContext::noiseDetectedForMode(int noisePreset) const
{
    auto prefill = bound<PrefillParamsFn>(m_platform, EngineLibraries::PrefillParams);
    if (!prefill)
        return false;
    NoiseParams params = {-1, 0, 0, 0, nullptr};
    prefill(&params, noisePreset);
    return params.mode == NOISE_MODE_COARSE ? m_noiseResult5 : m_noiseResult0;
}

bool EngineContext::abnormalTint(int tintMode) const
{
    auto tint = bound<VEK_AbnormalTintDetectedFn>(m_platform, EngineLibraries::AbnormalTintDetected);
    return m_profile && tint && tint(m_profile.get(), tintMode) != 0;
}

const ReListHead *EngineContext::redEyeRegions(int imageWidth) const
{
    return imageWidth == m_redEyePreviewWidth ? &m_redEyeRegionsPreview : &m_redEyeRegionsFull;
}
