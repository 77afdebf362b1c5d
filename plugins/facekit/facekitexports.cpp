// The kit's C façade: argument checks, record conversion, and every exception
// turned into the operation's failure code.

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/exportguard.h"
#include "base/facekitapi.h"
#include "plugins/facekit/ageclassifier.h"
#include "plugins/facekit/facefinder.h"
#include "plugins/facekit/faceshape.h"
#include "plugins/facekit/pyramidsearch.h"

using lumetta::px::guardExport;

namespace
{

// ---- Detector ----------------------------------------------------------------

struct Detector : FKDetector {
    // Filled once by FKDetectorCreate through anglesOf, so it holds at least one angle; each
    // detect searches with the same list.
    std::vector<int> angles;
    // The storage behind the pointers detectorNext hands out, best face first. The next detect
    // clears it, so a caller must copy what it wants to keep before then.
    std::vector<FKDetectedFace> faces;
};

// Bounding box of the points first..last, both included, as x, y, width, height. The far edge is a
// pixel of the box, hence the + 1: x from 10 to 14 gives a width of 5, and a single point gives 1
// by 1.
void boxOf(const std::array<FKPoint, 68> &p, int first, int last, int32_t out[4])
{
    int32_t x0 = p[first].x, y0 = p[first].y, x1 = x0, y1 = y0;
    for (int i = first + 1; i <= last; ++i) {
        x0 = std::min(x0, p[i].x);
        y0 = std::min(y0, p[i].y);
        x1 = std::max(x1, p[i].x);
        y1 = std::max(y1, p[i].y);
    }
    out[0] = x0;
    out[1] = y0;
    out[2] = x1 - x0 + 1;
    out[3] = y1 - y0 + 1;
}

FKDetectedFace recordOf(const facekit::FoundFace &f)
{
    FKDetectedFace r{};
    const double half = f.side / 2;
    // The detector's window is given by its centre, the record by its top left corner: centreX 100
    // and side 81 give half 40.5, x = lround(59.5) = 60 and width 81.
    r.x = int32_t(std::lround(f.centreX - half));
    r.y = int32_t(std::lround(f.centreY - half));
    r.width = r.height = int32_t(std::lround(f.side));
    r.roll = int32_t(std::lround(f.roll));
    // The first eye is the subject's right one (on the image's left while the
    // face stands upright) at every turn: the engine levels a face by the line
    // from its first eye to its second and reads landmark slots 12..17 as that
    // eye. An order read off the turned image would level a face turned more
    // than a quarter upside down.
    boxOf(f.points, 36, 41, r.firstEye);
    boxOf(f.points, 42, 47, r.secondEye);
    boxOf(f.points, 48, 59, r.mouth);
    // The score is the confidence in hundredths, held to 0..10000: 87.256 becomes 8726, and a
    // negative confidence becomes 0.
    r.score = int32_t(std::lround(std::clamp(f.confidence, 0.0, 100.0) * 100));
    return r;
}

// The cast back to Detector makes delete run the destructors of the two vectors. A null pointer is
// allowed and does nothing.
void detectorDestroy(FKDetector *d)
{
    delete static_cast<Detector *>(d);
}

int detectorDetect(FKDetector *d, const FKDetectorImage *image, void *, void *)
{
    return guardExport(int(FK_ERROR), [&]() -> int {
        if (!d || !image || image->size != sizeof(FKDetectorImage))
            return FK_INVALID_ARGUMENT;
        auto *self = static_cast<Detector *>(d);
        // Cleared before the image is converted, so a photo in an unsupported format leaves an
        // empty list and not the faces of the photo before. A call refused by the argument check
        // above keeps the old list.
        self->faces.clear();
        facekit::GreyImage grey;
        if (!facekit::greyFromDetectorImage(*image, grey))
            return FK_UNSUPPORTED_FORMAT;
        try {
            for (const facekit::FoundFace &f : facekit::findFaces(grey, self->angles))
                self->faces.push_back(recordOf(f));
        } catch (const std::runtime_error &) {
            return FK_ERROR; // the model is missing; logged where it was read
        }
        return FK_OK;
    });
}

// Steps through the faces of the last detect: null gives the first, a pointer from an earlier call
// gives the one after it, and null comes back after the last. With two faces the calls return face
// 0, face 1, null; passing null again starts over.
const FKDetectedFace *detectorNext(FKDetector *d, const FKDetectedFace *previous)
{
    if (!d)
        return nullptr;
    auto &faces = static_cast<Detector *>(d)->faces;
    if (faces.empty())
        return nullptr;
    if (!previous)
        return faces.data();
    const FKDetectedFace *next = previous + 1;
    return previous >= faces.data() && next < faces.data() + faces.size() ? next : nullptr;
}

// Filled by position, so the order must follow the members of FKDetectorOps.
const FKDetectorOps detectorOps = {detectorDestroy, detectorDetect, detectorNext};

// ---- Landmark module -----------------------------------------------------------

struct Landmarks : FKLandmarks {
    // The faces to run on, in the order they were added; that order is the index the fetch calls
    // take. A run does not empty the list, so a later run handles all of them again.
    std::vector<FKLandmarkFace> faces;
    std::vector<facekit::SlotPoints> points;
    std::vector<std::array<int32_t, 2>> eyeSpreads;
    // Runs parallel to points and eyeSpreads, all three sized by landmarksRun. Its size is the
    // bound the fetch calls check, so before the first run every index is refused, and so is a
    // face added since the last run.
    std::vector<bool> found;
};

void landmarksDestroy(FKLandmarks *l)
{
    delete static_cast<Landmarks *>(l);
}

int landmarksAdd(FKLandmarks *l, const FKLandmarkFace *face)
{
    return guardExport(int(FK_ERROR), [&]() -> int {
        // The size field must match this build's record, which catches a caller compiled with
        // another layout before the record is copied.
        if (!l || !face || face->size != int32_t(sizeof(FKLandmarkFace)))
            return FK_INVALID_ARGUMENT;
        static_cast<Landmarks *>(l)->faces.push_back(*face);
        return FK_OK;
    });
}

int landmarksCount(FKLandmarks *l)
{
    return l ? int(static_cast<Landmarks *>(l)->faces.size()) : 0;
}

int landmarksRun(FKLandmarks *l, const FKImage *grey)
{
    return guardExport(int(FK_RUN_FAILED), [&]() -> int {
        if (!l || !grey)
            return FK_INVALID_ARGUMENT;
        auto *self = static_cast<Landmarks *>(l);
        facekit::GreyImage image;
        if (!facekit::greyFromKitImage(*grey, image))
            return FK_UNSUPPORTED_FORMAT;
        // All three results are reset to one entry per face before the loop, which writes into
        // them by index. If the model is missing, every face therefore stays marked as not found
        // and no result of an earlier run shows through.
        self->points.assign(self->faces.size(), facekit::SlotPoints{});
        self->eyeSpreads.assign(self->faces.size(), {});
        self->found.assign(self->faces.size(), false);
        try {
            for (size_t i = 0; i < self->faces.size(); ++i)
                self->found[i] =
                    facekit::faceShape(image, self->faces[i], self->points[i], &self->eyeSpreads[i]);
        } catch (const std::runtime_error &) {
            // Reached only when a face was added: with an empty list faceShape is never called,
            // and the run returns FK_OK even without the model.
            return FK_RUN_FAILED; // the model is missing; logged where it was read
        }
        return FK_OK;
    });
}

// Lends a pointer into the module's own points, without a copy. The next run or the destroy call
// ends its life.
int landmarksFetch(FKLandmarks *l, int32_t index, const FKPoint **points, int32_t *count)
{
    if (!l || !points || !count)
        return FK_INVALID_ARGUMENT;
    auto *self = static_cast<Landmarks *>(l);
    if (index < 0 || size_t(index) >= self->found.size())
        return FK_INVALID_ARGUMENT;
    // faceShape returned false, as it does for a box without width or height or one wholly outside
    // the photo.
    if (!self->found[size_t(index)]) {
        *points = nullptr;
        *count = 0;
        return FK_NOTHING_FOUND;
    }
    *points = self->points[size_t(index)].data();
    *count = FK_LANDMARK_POINTS;
    return FK_OK;
}

// Gives the spreads that faceShape measured, first for model points 36..41, then for 42..47, in
// 1/1024 of the eye's width: 512 means half an eye's width.
int landmarksEyeSpread(FKLandmarks *l, int32_t index, int32_t spread[2])
{
    if (!l || !spread)
        return FK_INVALID_ARGUMENT;
    auto *self = static_cast<Landmarks *>(l);
    if (index < 0 || size_t(index) >= self->found.size())
        return FK_INVALID_ARGUMENT;
    if (!self->found[size_t(index)]) {
        // Zero would otherwise read as placings in full agreement, so a caller has to look at the
        // return code before the values.
        spread[0] = spread[1] = 0;
        return FK_NOTHING_FOUND;
    }
    spread[0] = self->eyeSpreads[size_t(index)][0];
    spread[1] = self->eyeSpreads[size_t(index)][1];
    return FK_OK;
}

// Filled by position; the null keeps the place of an operation this module does not provide.
const FKLandmarksInstanceOps landmarksOps = {landmarksDestroy,   landmarksAdd, landmarksCount,
                                             landmarksEyeSpread, nullptr,      landmarksRun,
                                             landmarksFetch};

const char *kitVersion()
{
    return "Lumetta face kit 1.1 (dlib HOG detector, 68-point landmarks, age and gender network)";
}

int landmarksCreate(void *, const int32_t *config, FKLandmarks **out)
{
    return guardExport(int(FK_ERROR), [&]() -> int {
        if (!out || !config || config[0] != 12)
            return FK_INVALID_ARGUMENT;
        auto *l = new Landmarks;
        // The caller reaches every operation through this table, so it is set before the object is
        // handed out. The caller then owns the object and ends it with the table's destroy
        // function.
        l->ops = &landmarksOps;
        *out = l;
        return FK_OK;
    });
}

const FKLandmarksModule landmarksModule = {kitVersion, nullptr, landmarksCreate};

// ---- Classifier ----------------------------------------------------------------
// One class code per face (ageclassifier.h); without the network every face
// answers 0, "no class", which the engine's defaults treat as unclassified.

struct Classifier : FKClassifierInstance {
    // One code per face of the last successful classify, in the order the faces were passed.
    std::vector<int32_t> classes;
};

void classifierDestroy(FKClassifierInstance *c)
{
    delete static_cast<Classifier *>(c);
}

int classifierConfigure(FKClassifierInstance *c, const int32_t *config)
{
    return c && config && config[0] == 12 ? FK_OK : FK_INVALID_ARGUMENT;
}

// An empty request is valid: with count 0 the faces pointer may be null, and the result is an
// empty list.
int classifierClassify(FKClassifierInstance *c, int32_t, const FKClassifierFace *faces, int32_t count,
                       const FKImage *grey)
{
    return guardExport(int(FK_ERROR), [&]() -> int {
        if (!c || (count > 0 && !faces) || count < 0 || !grey)
            return FK_INVALID_ARGUMENT;
        auto *self = static_cast<Classifier *>(c);
        // Emptied first and filled only at the end from a local list, so after a failure past this
        // point classifierFetch refuses every index and never shows part of a result.
        self->classes.clear();
        for (int32_t i = 0; i < count; ++i)
            if (faces[i].size != int32_t(sizeof(FKClassifierFace)))
                return FK_INVALID_ARGUMENT;
        facekit::GreyImage image;
        if (!facekit::greyFromKitImage(*grey, image))
            return FK_UNSUPPORTED_FORMAT;
        const facekit::AgeGenderNet *network = facekit::classifierNetwork();
        std::vector<int32_t> classes(size_t(count), facekit::kNoClass);
        for (int32_t i = 0; i < count; ++i)
            classes[size_t(i)] = facekit::faceClass(network, image, faces[i]);
        self->classes = std::move(classes);
        return FK_OK;
    });
}

// The second value is optional and always 0, as this classifier yields one code per face.
int classifierFetch(FKClassifierInstance *c, int32_t index, int32_t *value, int32_t *second)
{
    if (!c || !value || index < 0 || size_t(index) >= static_cast<Classifier *>(c)->classes.size())
        return FK_INVALID_ARGUMENT;
    *value = static_cast<Classifier *>(c)->classes[size_t(index)];
    if (second)
        *second = 0;
    return FK_OK;
}

const FKClassifierInstanceOps classifierOps = {classifierDestroy, classifierConfigure, classifierClassify,
                                               nullptr, classifierFetch};

int classifierCreate(void *, FKClassifierInstance **out)
{
    return guardExport(int(FK_ERROR), [&]() -> int {
        if (!out)
            return FK_INVALID_ARGUMENT;
        auto *c = new Classifier;
        c->ops = &classifierOps;
        *out = c;
        return FK_OK;
    });
}

const FKClassifier classifier = {kitVersion, classifierCreate};

// Copies the caller's list up to FK_ANGLE_END, keeping at most 64 angles. A null list, or one that
// ends at once, becomes {0}, a search for the upright photo alone.
std::vector<int> anglesOf(const FKDetectorSettings &s)
{
    std::vector<int> angles;
    if (s.angles)
        for (const int16_t *a = s.angles; *a != FK_ANGLE_END && angles.size() < 64; ++a)
            angles.push_back(*a);
    if (angles.empty())
        angles.push_back(0);
    return angles;
}

} // namespace

FK_API int FKDetectorCreate(void *, const FKDetectorSettings *settings, FKDetector **out)
{
    return guardExport(int(FK_ERROR), [&]() -> int {
        if (!out)
            return FK_INVALID_ARGUMENT;
        *out = nullptr;
        // Checked after *out is set to null, so a caller with bad settings gets a null detector
        // along with the error code.
        if (!settings || settings->size != sizeof(FKDetectorSettings))
            return FK_INVALID_ARGUMENT;
        auto *d = new Detector;
        d->ops = &detectorOps;
        d->angles = anglesOf(*settings);
        *out = d;
        return FK_OK;
    });
}

FK_API int FKPrepare(void)
{
    // The casts give the lambda the return type int, the same as the failure code passed to
    // guardExport.
    return guardExport(int(FK_ERROR), [] { return facekit::prepareSearch() ? int(FK_OK) : int(FK_ERROR); });
}

FK_API const FKLandmarksModule *FKLandmarksEntry(void)
{
    // A constant table that lives as long as the library is loaded; the caller must not free it.
    return &landmarksModule;
}

FK_API const FKClassifier *FKClassifierEntry(void)
{
    return &classifier;
}

// Each export has the type the application calls it through.
LUMETTA_EXPORT_CALLED_AS_DECLARED(FKDetectorCreate);
LUMETTA_EXPORT_CALLED_AS_DECLARED(FKLandmarksEntry);
LUMETTA_EXPORT_CALLED_AS_DECLARED(FKClassifierEntry);
LUMETTA_EXPORT_CALLED_AS_DECLARED(FKPrepare);
