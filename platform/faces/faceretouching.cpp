#include "platform/faces/faceretouching.h"

#include "base/facesearchcopy.h"
#include "base/rowbands.h"
#include "faceengine/core/sfbdetect.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/allskinfinish.h"
#include "platform/faces/faceconfiguration.h"
#include "platform/faces/facegeometry.h"
#include "platform/faces/facepasses.h"
#include "platform/faces/skingate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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
    if (s.create != &SFB_Create || !lumetta::px::faceSearchCopySize(image.width, image.height, &tw, &th))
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

// A face moved by (-dx, -dy); a point (0, 0) stays "not set".
void moveFace(VEK_FACE &f, int dx, int dy)
{
    f.x -= dx;
    f.y -= dy;
    for (VEK_POINT *p : {&f.leftEye, &f.rightEye, &f.mouth})
        if (p->x != 0 || p->y != 0)
            *p = {p->x - dx, p->y - dy};
    for (uint32_t k = 0; f.landmarks && k < f.landmarkCount; ++k)
        f.landmarks[k] = {f.landmarks[k].x - dx, f.landmarks[k].y - dy};
}

// The engine reads a face's landmarks from its analysis block, of which the
// caller's editable copy holds only the eyes and the mouth: the jaw, brows and
// nose stay where the face was analysed. A face retouched at another size or
// on a region of the image needs the whole block there too: each set point
// scaled from the analysed image's side to `side` (as the face's box) and
// moved by (-dx, -dy), the class entry after the points and the eyes' spread
// (a share of the eye's width) kept.
std::vector<BFBPoint> analysisIn(const SFBFaceRecord &r, int side, int analysisSide, int dx, int dy)
{
    std::vector<BFBPoint> out;
    if (!r.analysis || r.landmarkCount == 0 || r.landmarkCount >= uint32_t(SFB_ANALYSIS_ENTRY_COUNT))
        return out;
    out.assign(r.analysis, r.analysis + r.landmarkCount + 1);
    for (uint32_t k = 0; k < r.landmarkCount; ++k) {
        BFBPoint &p = out[k];
        if ((p.x != 0 || p.y != 0) && k != uint32_t(SFB_EYE_SPREAD_ENTRY))
            p = {int32_t(int64_t(p.x) * side / analysisSide) - dx,
                 int32_t(int64_t(p.y) * side / analysisSide) - dy};
    }
    return out;
}

// The landmark slots of a face in the pixels it is retouched in.
const VEK_POINT *pointsOf(const SFBFaceRecord &r)
{
    return reinterpret_cast<const VEK_POINT *>(r.analysis);
}

// A face's record with its landmarks and analysis moved by (-dx, -dy), the
// moved points kept in `store`.
struct MovedFace {
    std::vector<VEK_POINT> landmarks;
    std::vector<BFBPoint> analysis;
    SFBFaceRecord record;

    MovedFace(const SFBFaceRecord &r, int dx, int dy)
    {
        VEK_FACE f = toVek(r);
        if (f.landmarks)
            landmarks.assign(f.landmarks, f.landmarks + f.landmarkCount);
        f.landmarks = landmarks.empty() ? nullptr : landmarks.data();
        moveFace(f, dx, dy);
        record = toEngine(f);
        analysis = analysisIn(r, 1, 1, dx, dy);
        record.analysis = analysis.empty() ? nullptr : analysis.data();
    }
    MovedFace(const MovedFace &) = delete;
    MovedFace &operator=(const MovedFace &) = delete;
};

// One face's configuration, pass by pass, each pass's change held to where it
// belongs on the face; false when the engine fails or memory runs out.
// `start`, when given, holds what `work` holds now: the first pass compares
// with it instead of a copy of its own.
bool runPasses(SFBEngine *e, FaceImage &work, SFBFaceRecord *record, const SFBConfiguration &config,
               const FaceImage *start = nullptr)
{
    FaceImage passBefore;
    bool first = true;
    for (const FacePasses::Pass &pass : FacePasses::split(config)) {
        // A pass whose change is kept as made needs no copy to compare with.
        const bool confined = FacePasses::confines(pass, pointsOf(*record), record->landmarkCount);
        const FaceImage *was = first && start ? start : &passBefore;
        if (confined && was == &passBefore && !passBefore.copyOf(work))
            return false;
        first = false;
        if (e->ops->applyConfigurations(e, work.descriptor(), record, 1, &pass.config) < 0)
            return false;
        if (confined)
            FacePasses::confine(pass, *was, work, pointsOf(*record), record->landmarkCount);
    }
    return true;
}

// Where one face's retouching may reach: as its own region, its box widened
// by its side all round, inside the image, starting on an even pixel.
QRect reachOf(const SFBFaceRecord &f, int width, int height)
{
    const int margin = std::max(f.width, f.height);
    QRect area(f.x - margin, f.y - margin, f.width + 2 * margin, f.height + 2 * margin);
    area = area.intersected(QRect(0, 0, width, height));
    area.setLeft(area.left() & ~1);
    area.setTop(area.top() & ~1);
    return area;
}

// What of one face's own retouching replaces the skin-wide result: the face
// from its jaw to its forehead, or without landmarks the ellipse in its box.
FaceZoneMask faceMaskOf(const SFBFaceRecord &f, int width, int height)
{
    FaceZoneMask m = FaceZoneMask::of(FaceZoneMask::Zone::Face, pointsOf(f), f.landmarkCount, width, height);
    if (!m.isNull())
        return m;
    m = FaceZoneMask::blank(QRect(f.x, f.y, f.width, f.height).intersected(QRect(0, 0, width, height)));
    const QRect &b = m.bounds();
    for (int y = b.top(); y <= b.bottom(); ++y)
        for (int x = b.left(); x <= b.right(); ++x) {
            const double u = (x + 0.5 - f.x) / f.width * 2 - 1, v = (y + 0.5 - f.y) / f.height * 2 - 1;
            m.row(y)[x - b.left()] = u * u + v * v <= 0.8 ? 255 : 0;
        }
    m.feather(std::max(1, f.width / 20));
    return m;
}

// A face's points as every pass of an apply sees them (its edited points in
// its analysis block), moved by (-dx, -dy), in a copy of their own: read
// beside the engine's passes, which write into the records they are given.
std::unique_ptr<MovedFace> pointsForMasks(const SFBFaceRecord &r, int dx, int dy)
{
    std::unique_ptr<MovedFace> moved(new (std::nothrow) MovedFace(r, dx, dy));
    if (moved)
        SFB_CopyEditedPoints(&moved->record);
    return moved;
}

// All-skin smoothing and toning: the skin of the whole image at the first
// face's levels, held to the faces' skin colour; then each face with its own
// levels and features, face only, laid over it from the jaw to the forehead;
// what changed is written into `destination` (converted as `before`, `work`
// a copy of it), rows above `firstRow` left alone. The faces' passes start
// from the photo as it was, so all of it ends in one pass over the photo.
// The skin gate and the faces' masks need only the photo as it was and the
// points: they are made beside the engine's passes.
bool retouchAllSkin(SFBEngine *e, const FaceImage &before, FaceImage &work,
                    std::vector<SFBFaceRecord> &records, const std::vector<SFBConfiguration> &configs,
                    const PlatformImage &destination, bool bgr, int firstRow)
{
    const int count = int(records.size());
    SFBConfiguration body{};
    body.skinSmoothingMode = body.skinToningMode = 2;
    body.skinSmoothingType = configs[0].skinSmoothingType;
    body.skinToningType = configs[0].skinToningType;
    body.skinToningColor = configs[0].skinToningColor;
    if (configs[0].skinSmoothingMode == 2)
        body.skinSmoothingLevel = configs[0].skinSmoothingLevel;
    if (configs[0].skinToningMode == 2)
        body.skinToningLevel = configs[0].skinToningLevel;
    const bool allSkin = (body.skinSmoothingLevel & 0xFF) || (body.skinToningLevel & 0xFF);
    // The faces whose own retouching is laid over, where it reaches, and the
    // points their masks and the skin gate are drawn from.
    struct Own {
        int face;
        QRect area;
        std::unique_ptr<MovedFace> points;
    };
    std::vector<Own> owns;
    std::vector<std::unique_ptr<MovedFace>> skinPoints;
    for (int i = 0; i < count; ++i) {
        if (allSkin) {
            skinPoints.push_back(pointsForMasks(records[size_t(i)], 0, 0));
            if (!skinPoints.back())
                return false;
        }
        const QRect area = reachOf(records[size_t(i)], work.width(), work.height());
        if (area.width() < FaceRetouching::kMinRegion || area.height() < FaceRetouching::kMinRegion)
            continue;
        owns.push_back({i, area, pointsForMasks(records[size_t(i)], area.x(), area.y())});
        if (!owns.back().points)
            return false;
    }
    PixelBlock skinWeights;
    bool skinLearnt = false;
    std::vector<std::unique_ptr<FaceZoneMask>> masks(owns.size());
    auto makeMasks = [&] {
        std::vector<SkinGate::Face> skin;
        for (const std::unique_ptr<MovedFace> &p : skinPoints)
            skin.push_back({pointsOf(p->record), p->record.landmarkCount});
        SkinGate gate;
        if (!skin.empty() && gate.learn(before, skin)) {
            skinLearnt = true;
            skinWeights = gate.weights(before, std::max(2, std::min(work.width(), work.height()) / 400));
        }
        for (size_t k = 0; k < owns.size(); ++k)
            masks[k].reset(new (std::nothrow) FaceZoneMask(
                faceMaskOf(owns[k].points->record, owns[k].area.width(), owns[k].area.height())));
    };
    // Every object the job uses is made before it and outlives it.
    lumetta::px::Beside beside;
    beside.start(makeMasks);
    AllSkinFinish finish;
    if (allSkin) {
        if (e->ops->applyConfigurations(e, work.descriptor(), records.data(), count, &body) < 0)
            return false;
        if (body.skinSmoothingLevel & 0xFF)
            finish.keepTexture(FacePasses::textureRule(body, before, work));
    }
    // Each face's retouching lives until the last pass lays it over.
    std::vector<std::unique_ptr<FaceImage>> parts;
    for (const Own &o : owns) {
        SFBConfiguration own = configs[size_t(o.face)];
        own.skinSmoothingMode = own.skinToningMode = 1;
        FaceImage faceStart;
        std::unique_ptr<FaceImage> faceWork(new (std::nothrow) FaceImage);
        // The face's passes start from the photo as it was, read in place.
        if (!faceWork || !faceStart.viewOf(before, o.area) || !faceWork->copyOf(before, o.area))
            return false;
        MovedFace moved(records[size_t(o.face)], o.area.x(), o.area.y());
        if (!runPasses(e, *faceWork, &moved.record, own, &faceStart))
            return false;
        parts.push_back(std::move(faceWork));
    }
    beside.wait();
    if (skinLearnt) {
        if (!skinWeights)
            return false;
        finish.holdToSkin(skinWeights.get());
    }
    for (size_t k = 0; k < owns.size(); ++k) {
        if (!masks[k])
            return false;
        finish.overlay(*parts[k], owns[k].area.topLeft(), *masks[k]);
    }
    finish.write(before, work, destination, bgr, firstRow);
    return true;
}
} // namespace

bool FaceRetouching::runFaceAnalysis(const PlatformImage &image, bool bgr, FaceEngineState &state,
                                     const VEK_FACE *given, int givenCount, bool searchedFaceless)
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
    // Pixels already searched without a face take the search's answer, which
    // is the same, without making the reduced copy again.
    int tw = 0, th = 0;
    const bool reducedSearched =
        searchedFaceless && state.create == &SFB_Create && lumetta::px::faceSearchCopySize(w, h, &tw, &th);
    if (!reducedSearched && !detectOnReducedCopy(state, image, bgr, &found)) {
        if (!ensureFaceImage(state, image, bgr))
            return false;
        return prepareFaces(state, nullptr, 0);
    }
    state.analysisSide = std::max(w, h);
    if (found != SFB_OK && found != SFB_NOTHING_TO_DO)
        return false;
    fillEngineEyes(state);
    if (!state.faces || state.faceCount <= 0) {
        state.searchedFaceless = true;
        return true; // no face: no face image
    }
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
    state.searchedFaceless = false;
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
    const int side = std::max(copy.width(), copy.height());
    FaceGeometry::Scaled scaled(faces.data(), int(faces.size()), side, state.analysisSide);
    bool failed = false;
    if (!faces.empty() && scaled.count() == int(faces.size())) {
        for (int i = 0; i < scaled.count(); ++i) {
            const SFBConfiguration &start = state.recommendations ? state.recommendations[size_t(i)] : base;
            const SFBConfiguration config = FaceConfiguration::forFace(params, start);
            SFBFaceRecord one = toEngine(scaled.faces()[i]);
            std::vector<BFBPoint> analysis = analysisIn(state.faces[i], side, state.analysisSide, 0, 0);
            one.analysis = analysis.empty() ? nullptr : analysis.data();
            failed |= !runPasses(e, copy, &one, config);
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
    if (!before.fromRgb(region, bgr, FaceImage::Chroma::Averaged, &work))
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
    // Into the region's coordinates, the analysis block with them.
    const int side = std::max(where.imageSize.width(), where.imageSize.height());
    std::vector<SFBFaceRecord> records;
    std::vector<std::vector<BFBPoint>> analyses;
    for (int i = 0; i < count; ++i) {
        VEK_FACE &moved = scaled.faces()[i];
        moveFace(moved, where.area.x(), where.area.y());
        records.push_back(toEngine(moved));
        analyses.push_back(
            analysisIn(state.faces[first + i], side, state.analysisSide, where.area.x(), where.area.y()));
    }
    for (int i = 0; i < count; ++i)
        records[size_t(i)].analysis = analyses[size_t(i)].empty() ? nullptr : analyses[size_t(i)].data();
    std::vector<SFBConfiguration> configs;
    for (int i = first; i < first + count; ++i)
        configs.push_back(FaceConfiguration::forFace(params, state.recommendations
                                                                 ? state.recommendations[size_t(i)]
                                                                 : FaceConfiguration::base(params)));
    SFBEngine *e = state.engine;
    const int firstRow = kUntouchedRows - where.area.y();
    if (allFaces)
        return retouchAllSkin(e, before, work, records, configs, region, bgr, firstRow);
    if (!runPasses(e, work, records.data(), configs[0], &before))
        return false; // a failed retouch writes nothing back
    work.addChanges(before, region, bgr, firstRow);
    return true;
}
