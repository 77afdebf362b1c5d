#include "platform/faces/faceretouching.h"

#include "faceengine/core/sfbdetect.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/faceconfiguration.h"
#include "platform/faces/facegeometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// Faces cross between the application and the face engine by plain copies, so
// the two records must be one layout.
static_assert(sizeof(VEK_FACE) == sizeof(SFBFaceRecord), "the two face records are one layout");
static_assert(offsetof(VEK_FACE, id) == offsetof(SFBFaceRecord, id) &&
                  offsetof(VEK_FACE, x) == offsetof(SFBFaceRecord, x) &&
                  offsetof(VEK_FACE, y) == offsetof(SFBFaceRecord, y) &&
                  offsetof(VEK_FACE, width) == offsetof(SFBFaceRecord, width) &&
                  offsetof(VEK_FACE, height) == offsetof(SFBFaceRecord, height) &&
                  offsetof(VEK_FACE, angle) == offsetof(SFBFaceRecord, angle) &&
                  offsetof(VEK_FACE, score) == offsetof(SFBFaceRecord, score) &&
                  offsetof(VEK_FACE, leftEye) == offsetof(SFBFaceRecord, leftEyeX) &&
                  offsetof(VEK_FACE, rightEye) == offsetof(SFBFaceRecord, rightEyeX) &&
                  offsetof(VEK_FACE, mouth) == offsetof(SFBFaceRecord, mouthX) &&
                  offsetof(VEK_FACE, reserved) == offsetof(SFBFaceRecord, reserved) &&
                  offsetof(VEK_FACE, landmarks) == offsetof(SFBFaceRecord, landmarks) &&
                  offsetof(VEK_FACE, landmarkCount) == offsetof(SFBFaceRecord, landmarkCount) &&
                  offsetof(VEK_FACE, engineValue) == offsetof(SFBFaceRecord, featureMask) &&
                  offsetof(VEK_FACE, analysis) == offsetof(SFBFaceRecord, analysis),
              "the two face records are one layout");
static_assert(sizeof(VEK_POINT) == sizeof(BFBPoint), "a landmark point is two int32");

namespace
{

VEK_FACE toVek(const SFBFaceRecord &r)
{
    VEK_FACE f;
    std::memcpy(&f, &r, sizeof f);
    return f;
}

SFBFaceRecord toEngine(const VEK_FACE &f)
{
    SFBFaceRecord r;
    std::memcpy(&r, &f, sizeof r);
    return r;
}

// A cleared record holding only the id and the eyes, its box derived from them.
SFBFaceRecord eyeFace(const VEK_FACE &from)
{
    VEK_FACE f;
    std::memset(&f, 0, sizeof f);
    f.id = from.id;
    f.leftEye = from.leftEye;
    f.rightEye = from.rightEye;
    FaceGeometry::fromEyes(f);
    return toEngine(f);
}

// Runs the eye estimate over the engine's own list in place.
void fillEngineEyes(FaceEngineState &s)
{
    for (int i = 0; s.faces && i < s.faceCount; ++i) {
        VEK_FACE f = toVek(s.faces[i]);
        FaceGeometry::fillEyePositions(&f, 1);
        s.faces[i] = toEngine(f);
    }
}

bool ensureEngine(FaceEngineState &s)
{
    if (s.engine)
        return true;
    if (!s.create)
        return false;
    SFBEngine *engine = nullptr;
    if (s.create(&engine) != SFB_OK || !engine)
        return false;
    s.engine = engine;
    return true;
}

void destroyEngine(FaceEngineState &s)
{
    if (s.engine)
        s.engine->ops->destroy(s.engine);
    s.engine = nullptr;
}

bool ensureFaceImage(FaceEngineState &s, const PlatformImage &image, bool bgr)
{
    if (s.faceImage)
        return true;
    std::unique_ptr<FaceImage> made(new (std::nothrow) FaceImage);
    if (!made || !made->fromRgb(image, bgr))
        return false;
    s.analysisSide = std::max(made->width(), made->height());
    s.faceImage = std::move(made);
    return true;
}

// The built-in engine looks for faces on its own copy of the image, no longer
// than this a side, taken pixel by pixel.
constexpr uint32_t kDetectionSide = 320;

// The size of that copy, as the engine reduces a 4:2:0 image (even sides);
// false when the image is no larger, or when the copy would be too small to
// search (the engine would refuse it but not the image).
bool detectionSize(int width, int height, int *tw, int *th)
{
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    if (kDetectionSide >= std::max(w, h))
        return false;
    uint32_t rw = w > h ? kDetectionSide : uint32_t(uint64_t(w) * kDetectionSide / h);
    uint32_t rh = w > h ? uint32_t(uint64_t(h) * kDetectionSide / w) : kDetectionSide;
    rw += rw & 1;
    rh += rh & 1;
    if (rw <= 63 || rh <= 63)
        return false;
    *tw = int(rw);
    *th = int(rh);
    return true;
}

// A record found on the reduced copy, at the image's size: every position
// scaled as the engine scales what its detector reports.
void scaleToImage(SFBFaceRecord &f, int32_t s)
{
    for (int32_t *v : {&f.x, &f.y, &f.width, &f.height, &f.leftEyeX, &f.leftEyeY, &f.rightEyeX, &f.rightEyeY,
                       &f.mouthX, &f.mouthY})
        *v = BFB_ScaleToImage(*v, s);
}

// Detects faces the way the built-in engine does on the whole image, but from
// the reduced copy its detector would see, made from those pixels only: a photo
// without faces never gets the full face image. Faces come back at the image's
// size, largest first and equal areas in the order found, as detection on the
// whole image gives them. False when this shortcut does not apply (another
// engine, a small or narrow image): the caller then detects on the whole image.
bool detectOnReducedCopy(FaceEngineState &s, const PlatformImage &image, bool bgr, SFBResult *found)
{
    int tw = 0, th = 0;
    if (s.create != &SFB_Create || !detectionSize(image.width, image.height, &tw, &th))
        return false;
    FaceImage reduced;
    if (!reduced.reducedFromRgb(image, bgr, tw, th))
        return false;
    SFBEngine *e = s.engine;
    *found = e->ops->detectFaces(e, reduced.descriptor(), &s.faces, &s.faceCount);
    if (*found != SFB_OK || !s.faces || s.faceCount <= 0)
        return true;
    const int32_t scale = int32_t(int64_t(std::max(image.width, image.height)) * 1024 / std::max(tw, th));
    SFBFaceRecord *first = s.faces, *last = s.faces + s.faceCount;
    for (SFBFaceRecord *f = first; f != last; ++f)
        scaleToImage(*f, scale);
    // The engine numbers faces in the order found; faces equal in area only
    // at the image's size keep that order.
    std::sort(first, last, [](const SFBFaceRecord &a, const SFBFaceRecord &b) { return a.id < b.id; });
    std::stable_sort(first, last, [](const SFBFaceRecord &a, const SFBFaceRecord &b) {
        return int64_t(a.width) * a.height > int64_t(b.width) * b.height;
    });
    return true;
}

// Analyses the faces found on the face image and keeps the engine's
// recommendations; faces the engine cannot analyse are dropped.
void analyseFound(FaceEngineState &state)
{
    if (state.engine->ops->analyseFaces(state.engine, state.faceImage->descriptor(), state.faces,
                                        state.faceCount) != SFB_OK) {
        FaceRetouching::freeFaceList(state);
        return;
    }
    std::unique_ptr<SFBConfiguration[]> rec(new (std::nothrow) SFBConfiguration[size_t(state.faceCount)]());
    if (rec &&
        state.engine->ops->getRecommendedConfigurations(state.engine, state.faceImage->descriptor(),
                                                        state.faces, state.faceCount, rec.get()) == SFB_OK)
        state.recommendations = std::move(rec);
}

// Analyse and recommend on the whole list; the recommendations are kept only
// when the engine gives them.
bool analyseAndRecommend(FaceEngineState &s)
{
    SFBEngine *e = s.engine;
    if (e->ops->analyseFaces(e, s.faceImage->descriptor(), s.faces, s.faceCount) != SFB_OK)
        return false;
    s.recommendations.reset();
    std::unique_ptr<SFBConfiguration[]> rec(new (std::nothrow) SFBConfiguration[size_t(s.faceCount)]());
    if (!rec)
        return false;
    if (e->ops->getRecommendedConfigurations(e, s.faceImage->descriptor(), s.faces, s.faceCount, rec.get()) !=
        SFB_OK)
        return false;
    s.recommendations = std::move(rec);
    return true;
}

} // namespace

bool FaceRetouching::runFaceAnalysis(const PlatformImage &image, bool bgr, FaceEngineState &state,
                                     const VEK_FACE *given, int givenCount)
{
    if (!state.faceRetouchingEnabled)
        return false;
    std::lock_guard<std::mutex> lock(state.mutex);
    resetFaceEngine(state);
    if (given && givenCount > 0) {
        if (!ensureFaceImage(state, image, bgr))
            return false;
        return prepareFaces(state, given, givenCount);
    }
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || !ensureEngine(state) || w / h > kMaxAspect || h / w > kMaxAspect) {
        // As before: without an engine or for such a photo no faces, but the image is kept.
        if (!ensureFaceImage(state, image, bgr))
            return false;
        return prepareFaces(state, nullptr, 0);
    }
    SFBResult found = SFB_OK;
    if (!detectOnReducedCopy(state, image, bgr, &found)) {
        if (!ensureFaceImage(state, image, bgr))
            return false;
        return prepareFaces(state, nullptr, 0);
    }
    state.analysisSide = std::max(w, h);
    if (found != SFB_OK && found != SFB_NOTHING_TO_DO)
        return false;
    fillEngineEyes(state);
    if (!state.faces || state.faceCount <= 0)
        return true; // no face: no face image
    if (!ensureFaceImage(state, image, bgr)) {
        freeFaceList(state);
        return false;
    }
    analyseFound(state);
    return true;
}

bool FaceRetouching::prepareFaces(FaceEngineState &state, const VEK_FACE *given, int givenCount)
{
    const bool haveEngine = ensureEngine(state);
    if (!state.faceImage)
        return false;
    const int w = state.faceImage->width(), h = state.faceImage->height();
    if (!haveEngine || w / h > kMaxAspect || h / w > kMaxAspect)
        return false; // such photos get no faces
    if (given && givenCount > 0) {
        addEyeFaces(state, given, givenCount);
    } else {
        SFBEngine *e = state.engine;
        const SFBResult found =
            e->ops->detectFaces(e, state.faceImage->descriptor(), &state.faces, &state.faceCount);
        if (found != SFB_OK && found != SFB_NOTHING_TO_DO)
            return false;
        fillEngineEyes(state);
    }
    if (state.faces && state.faceCount > 0)
        analyseFound(state);
    return true;
}

bool FaceRetouching::getFaceList(FaceEngineState &state, FaceList *out)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.engine)
        return false;
    fillEngineEyes(state);
    if (out)
        *out = FaceList(state.faces, state.faceCount);
    return true;
}

bool FaceRetouching::addEyeFaces(FaceEngineState &state, const VEK_FACE *faces, int count)
{
    if (!state.engine || !faces || count <= 0)
        return false;
    std::vector<SFBFaceRecord> records;
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        records.push_back(eyeFace(faces[i]));
    SFBEngine *e = state.engine;
    return e->ops->addFaces(e, records.data(), count, &state.faces, &state.faceCount) == SFB_OK;
}

bool FaceRetouching::replaceFace(FaceEngineState &state, const VEK_FACE &face)
{
    if (!state.engine || !state.faces || state.faceCount <= 0)
        return false;
    fillEngineEyes(state);
    std::vector<VEK_FACE> rebuilt;
    rebuilt.reserve(size_t(state.faceCount));
    for (int i = 0; i < state.faceCount; ++i) {
        const VEK_FACE old = toVek(state.faces[i]);
        rebuilt.push_back(old.id == face.id ? face : old);
    }
    // A new engine numbers the faces 1 to n and derives every box from its eyes.
    freeFaceList(state);
    state.recommendations.reset();
    destroyEngine(state);
    if (!ensureEngine(state))
        return false;
    return addEyeFaces(state, rebuilt.data(), int(rebuilt.size()));
}

bool FaceRetouching::detectFaces(FaceEngineState &state, const PlatformImage &image, bool bgr)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.engine || !ensureFaceImage(state, image, bgr))
        return false;
    freeFaceList(state);
    SFBEngine *e = state.engine;
    const SFBResult found =
        e->ops->detectFaces(e, state.faceImage->descriptor(), &state.faces, &state.faceCount);
    return found == SFB_OK || found == SFB_NOTHING_TO_DO;
}

bool FaceRetouching::analyseFaces(FaceEngineState &state, const PlatformImage &image, bool bgr)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.engine || !ensureFaceImage(state, image, bgr) || !state.faces || state.faceCount <= 0)
        return false;
    return analyseAndRecommend(state);
}

void FaceRetouching::freeFaceList(FaceEngineState &state)
{
    if (state.engine && state.faces)
        state.engine->ops->freeFaces(state.engine, state.faces, state.faceCount);
    state.faces = nullptr;
    state.faceCount = 0;
}

void FaceRetouching::resetFaceEngine(FaceEngineState &state)
{
    state.recommendations.reset();
    freeFaceList(state);
    destroyEngine(state);
    state.faceImage.reset();
    state.analysisSide = 0;
}

bool FaceRetouching::applyFaceRetouching(const VEKParams &params, const PlatformImage &image, bool bgr,
                                         FaceEngineState &state)
{
    if (image.depth != 0 && image.depth != 1)
        return false;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.faceRetouchingEnabled || !state.engine || !FaceConfiguration::anyFeatureOn(params))
        return true;
    FaceImage copy;
    if (!copy.fromRgb(image, bgr))
        return false; // nothing was touched
    SFBEngine *e = state.engine;
    const SFBConfiguration base = FaceConfiguration::base(params);
    std::vector<VEK_FACE> faces;
    for (int i = 0; state.faces && i < state.faceCount; ++i)
        faces.push_back(toVek(state.faces[i]));
    FaceGeometry::Scaled scaled(faces.data(), int(faces.size()), std::max(copy.width(), copy.height()),
                                state.analysisSide);
    bool failed = false;
    if (!faces.empty() && scaled.count() == int(faces.size())) {
        for (int i = 0; i < scaled.count(); ++i) {
            const SFBConfiguration &start = state.recommendations ? state.recommendations[size_t(i)] : base;
            const SFBConfiguration config = FaceConfiguration::forFace(params, start);
            SFBFaceRecord one = toEngine(scaled.faces()[i]);
            failed |= e->ops->applyConfigurations(e, copy.descriptor(), &one, 1, &config) < 0;
        }
    } else {
        failed = e->ops->applyConfigurations(e, copy.descriptor(), nullptr, 0, &base) < 0;
    }
    if (failed)
        return false; // a failed retouch writes nothing back
    copy.toRgb(image, bgr);
    return true;
}

bool FaceRetouching::renewEngine(FaceEngineState &state)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    state.recommendations.reset();
    freeFaceList(state);
    destroyEngine(state);
    return ensureEngine(state);
}

std::vector<FaceRegion> FaceRetouching::faceRegions(FaceEngineState &state, int width, int height,
                                                    bool wholePhoto)
{
    std::vector<FaceRegion> regions;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.faceRetouchingEnabled || !state.engine || !state.faces || state.faceCount <= 0 || width <= 0 ||
        height <= 0 || state.analysisSide <= 0)
        return regions;
    if (wholePhoto) {
        regions.push_back({FaceRegion::kAllFaces, QRect(0, 0, width, height), QSize(width, height)});
        return regions;
    }
    const int64_t side = std::max(width, height);
    auto scaled = [&](int32_t v) { return int(int64_t(v) * side / state.analysisSide); };
    const QRect bounds(0, 0, width, height);
    for (int i = 0; i < state.faceCount; ++i) {
        const SFBFaceRecord &f = state.faces[i];
        const int w = scaled(f.width), h = scaled(f.height);
        if (w <= 0 || h <= 0)
            continue;
        // Room for what reaches past the box (brows to chin, cheek to cheek):
        // the forehead, hair line and neck that skin toning and smoothing reach,
        // make-up, slimming, the blend edges.
        const int margin = std::max(w, h);
        QRect area(scaled(f.x) - margin, scaled(f.y) - margin, w + 2 * margin, h + 2 * margin);
        const int wider = std::max(0, kMinRegion - area.width()),
                  taller = std::max(0, kMinRegion - area.height());
        area.adjust(-wider / 2, -taller / 2, wider - wider / 2, taller - taller / 2);
        area = area.intersected(bounds);
        if (!area.isEmpty())
            regions.push_back({i, area, QSize(width, height)});
    }
    return regions;
}

bool FaceRetouching::retouchFaceRegion(const VEKParams &params, const PlatformImage &region,
                                       const FaceRegion &where, bool bgr, FaceEngineState &state)
{
    if (region.depth != 0 && region.depth != 1)
        return false;
    std::lock_guard<std::mutex> lock(state.mutex);
    const bool allFaces = where.face == FaceRegion::kAllFaces;
    if (!state.faceRetouchingEnabled || !state.engine || !state.faces || where.face >= state.faceCount ||
        (where.face < 0 && !allFaces) || state.analysisSide <= 0 || !FaceConfiguration::anyFeatureOn(params))
        return true;
    FaceImage before, work;
    if (!before.fromRgb(region, bgr, FaceImage::Chroma::Averaged) || !work.copyOf(before))
        return false; // nothing was touched
    const int first = allFaces ? 0 : where.face;
    const int count = allFaces ? state.faceCount : 1;
    std::vector<VEK_FACE> faces;
    for (int i = first; i < first + count; ++i)
        faces.push_back(toVek(state.faces[i]));
    FaceGeometry::Scaled scaled(
        faces.data(), count, std::max(where.imageSize.width(), where.imageSize.height()), state.analysisSide);
    if (scaled.count() != count)
        return true;
    // Into the region's coordinates; a point (0, 0) stays "not set".
    const int dx = where.area.x(), dy = where.area.y();
    std::vector<SFBFaceRecord> records;
    for (int i = 0; i < count; ++i) {
        VEK_FACE &moved = scaled.faces()[i];
        moved.x -= dx;
        moved.y -= dy;
        for (VEK_POINT *p : {&moved.leftEye, &moved.rightEye, &moved.mouth})
            if (p->x != 0 || p->y != 0)
                *p = {p->x - dx, p->y - dy};
        for (uint32_t k = 0; moved.landmarks && k < moved.landmarkCount; ++k)
            moved.landmarks[k] = {moved.landmarks[k].x - dx, moved.landmarks[k].y - dy};
        records.push_back(toEngine(moved));
    }
    // One call holds one configuration for all its faces: the whole photo takes
    // the first face's, so skin outside the faces is smoothed once.
    const SFBConfiguration start =
        state.recommendations ? state.recommendations[size_t(first)] : FaceConfiguration::base(params);
    const SFBConfiguration config = FaceConfiguration::forFace(params, start);
    SFBEngine *e = state.engine;
    const SFBResult result =
        e->ops->applyConfigurations(e, work.descriptor(), records.data(), count, &config);
    if (result < 0)
        return false; // a failed retouch writes nothing back
    work.addChanges(before, region, bgr, kUntouchedRows - dy);
    return true;
}
