#include "platform/faces/faceretouching.h"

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
    if (!ensureFaceImage(state, image, bgr))
        return false;
    return prepareFaces(state, given, givenCount);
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
    if (!state.faces || state.faceCount <= 0)
        return true;
    if (state.engine->ops->analyseFaces(state.engine, state.faceImage->descriptor(), state.faces,
                                        state.faceCount) != SFB_OK) {
        freeFaceList(state);
        return true;
    }
    std::unique_ptr<SFBConfiguration[]> rec(new (std::nothrow) SFBConfiguration[size_t(state.faceCount)]());
    if (rec &&
        state.engine->ops->getRecommendedConfigurations(state.engine, state.faceImage->descriptor(),
                                                        state.faces, state.faceCount, rec.get()) == SFB_OK)
        state.recommendations = std::move(rec);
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
        // Room for what reaches past the box: make-up, slimming, the blend edges.
        const int margin = std::max(w, h) / 2;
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
