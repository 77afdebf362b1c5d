// Face analysis: the face kit's landmark module and classifier run on grey
// copies of the photo, their answers stored in each face record's blocks,
// then the core's own analysis.

#include <algorithm>
#include <cstring>

#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/sfbdetect.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/kit/fkkit.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// Block sizes in bytes. The analysis block has its own entry count because it also takes values
// that are not landmarks, such as the classifier's answer.
constexpr uint32_t kAnalysisBytes = SFB_ANALYSIS_ENTRY_COUNT * sizeof(BFBPoint);
constexpr uint32_t kLandmarkBytes = SFB_LANDMARK_COUNT * sizeof(BFBPoint);

// The point groups the application may edit: eyes, mouth, derived inner lip.
constexpr int kEditableGroups[3][2] = {{12, 23}, {32, 43}, {62, 67}};

// Two eyes at the same point count as no eyes, which covers a record with all four coordinates 0.
// Coordinates run from 0 to width - 1 and height - 1.
bool validEyes(const SFBFaceRecord &f, const SFBImage &image)
{
    auto inside = [&](int32_t x, int32_t y) {
        return x >= 0 && x < image.width && y >= 0 && y < image.height;
    };
    return (f.leftEyeX != f.rightEyeX || f.leftEyeY != f.rightEyeY) && inside(f.leftEyeX, f.leftEyeY) &&
           inside(f.rightEyeX, f.rightEyeY);
}

bool hasUsablePlane(const SFBImage &image)
{
    for (const SFBPlane &p : image.planes)
        if (p.data && p.stride != 0)
            return true;
    return false;
}

bool describedEnough(const SFBImage &image)
{
    return image.height != 0 && image.format != 0 && hasUsablePlane(image);
}

// Clears the pointers and the count after freeing, since later steps test them to decide whether a
// face takes part. Blocks the record already had before the call go as well.
void releaseBlocks(SFBAllocator *a, SFBFaceRecord &f)
{
    a->ops->free(a, f.analysis);
    a->ops->free(a, f.landmarks);
    f.analysis = nullptr;
    f.landmarks = nullptr;
    f.landmarkCount = 0;
}

// Group bounds are inclusive, hence the + 1: 12..23 is 12 points. A firstGroup of 0 copies all
// three groups, 2 only the inner lip. Points keep their index, so both blocks must reach entry 67.
void copyGroups(const BFBPoint *from, BFBPoint *to, int firstGroup)
{
    for (int g = firstGroup; g < 3; ++g)
        std::memcpy(to + kEditableGroups[g][0], from + kEditableGroups[g][0],
                    size_t(kEditableGroups[g][1] - kEditableGroups[g][0] + 1) * sizeof(BFBPoint));
}

// r is fixed point with 1024 for 1.0: with r = 327 a coordinate of 1024 becomes 327.
int32_t scaled(int32_t v, int32_t r)
{
    return BFB_RoundShift(v * r, 10);
}

// A grey copy of the image's luma whose longer side is at most limit; r is the
// factor from image pixels to the copy's.
struct GreyCopy {
    SFBAllocator *allocator;
    SFBImage grey{};
    int32_t r = 1024;

    explicit GreyCopy(SFBAllocator *a) : allocator(a) {}
    // Frees the grey pixels on every way out of a step, early returns included. Copying is
    // disabled because two owners would free the same pixels.
    ~GreyCopy() { BFB_FreeImage(allocator, &grey); }
    GreyCopy(const GreyCopy &) = delete;
    GreyCopy &operator=(const GreyCopy &) = delete;

    SFBResult make(const SFBImage &image, uint32_t limit)
    {
        SFBImage copy{};
        // The scaled copy is only a stopover: its luma goes into grey, and it is freed below
        // whether or not the grey allocation worked.
        SFBResult result = BFB_ScaleImageMax(allocator, &image, limit, &copy);
        if (result != SFB_OK)
            return result;
        result = BFB_AllocGrayImage(allocator, &grey, copy.width, copy.height);
        if (result == SFB_OK)
            BFB_ExtractRegionPlanes(&copy, 0, nullptr, &grey);
        // Taken from the size the copy really got, not from limit, and before the copy is freed. A
        // 4000 wide photo with a 1280 wide copy gives 1280 * 1024 / 4000 = 327, rounded down.
        r = int32_t(int64_t(std::max(copy.width, copy.height)) * 1024 / std::max(image.width, image.height));
        BFB_FreeImage(allocator, &copy);
        return result;
    }

    const FKImage *asKitImage() const { return reinterpret_cast<const FKImage *>(&grey); }
};
// Checks only the total size and the place of the planes; the other fields of the two structs have
// to be kept in step by hand.
static_assert(sizeof(FKImage) == sizeof(SFBImage) && offsetof(FKImage, planes) == offsetof(SFBImage, planes),
              "the kit reads the engine's image descriptor");

// Where the landmark module is told the mouth lies. A record without a mouth
// (both coordinates 0, as the application hands over a face it placed by its
// eyes) gets the estimate detection makes when its detector gives none: from
// the eyes and the roll. Passed on as 0, 0 the module would take the image's
// corner for the mouth and cut the face out turned toward it.
void mouthOf(const SFBFaceRecord &f, int32_t out[2])
{
    out[0] = f.mouthX;
    out[1] = f.mouthY;
    if (f.mouthX != 0 || f.mouthY != 0)
        return;
    // Brings the angle into -179..180. The remainder keeps the sign of its operand, so 360 is
    // added and the remainder taken again: -30 becomes 330 and then -30, while 270 becomes -90.
    const int64_t turned = (int64_t(f.angle) % 360 + 360) % 360;
    const int32_t roll = int32_t(turned > 180 ? turned - 360 : turned);
    const BFBRect face{f.x, f.y, f.width, f.height};
    // The helper takes boxes, so each eye point is passed as a box of 1 by 1. If it finds no
    // estimate, the mouth stays 0, 0.
    const BFBRect first{f.leftEyeX, f.leftEyeY, 1, 1}, second{f.rightEyeX, f.rightEyeY, 1, 1};
    int32_t centre[2], size[2];
    if (BFB_MouthBoxFromEyes(&face, &first, &second, roll, centre, size)) {
        out[0] = centre[0];
        out[1] = centre[1];
    }
}

// Step 2: blocks for every face with valid eyes.
SFBResult allocateBlocks(SFBAllocator *a, const SFBImage &image, SFBFaceRecord *faces, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        SFBFaceRecord &f = faces[i];
        if (!validEyes(f, image))
            continue;
        bool failed = false;
        // A block the record already has is kept and not zeroed; only new blocks are cleared, and
        // only a new analysis block sets the landmark count.
        if (!f.analysis) {
            f.analysis = static_cast<BFBPoint *>(a->ops->allocate(a, kAnalysisBytes));
            if (f.analysis) {
                std::memset(f.analysis, 0, kAnalysisBytes);
                f.landmarkCount = SFB_LANDMARK_COUNT;
            } else {
                failed = true;
            }
        }
        if (!failed && !f.landmarks) {
            f.landmarks = static_cast<BFBPoint *>(a->ops->allocate(a, kLandmarkBytes));
            if (f.landmarks)
                std::memset(f.landmarks, 0, kLandmarkBytes);
            else
                failed = true;
        }
        if (failed) {
            for (int32_t k = 0; k < i; ++k)
                releaseBlocks(a, faces[k]);
            return SFB_OUT_OF_MEMORY;
        }
    }
    return SFB_OK;
}

// How unsure the landmark module is of face i's eyes, for the analysis block's
// entry; 0, 0 (not known) from a module that does not tell, or for a face
// given fewer points than the entry's index.
BFBPoint eyeSpreadOf(FKLandmarks &instance, int32_t i, int32_t points)
{
    int32_t spread[2] = {0, 0};
    if (points > SFB_EYE_SPREAD_ENTRY || !instance.ops->eyeSpread ||
        instance.ops->eyeSpread(&instance, i, spread) != 0)
        return {0, 0};
    // Negative answers are stored as 0, the same value as "not known".
    return {std::max(spread[0], 0), std::max(spread[1], 0)};
}

// Step 4: the landmark module; its code before mapping.
int landmarkStep(SFBAllocator *a, const FKKit &kit, const SFBImage &image, SFBFaceRecord *faces,
                 int32_t count)
{
    // Declared before the module's instance and alive until the step returns, because the instance
    // reads these pixels while it runs.
    GreyCopy work(a);
    const SFBResult made = work.make(image, 1280);
    if (made != SFB_OK)
        return made;
    const FKLandmarksModule *module = kit.landmarksEntry ? kit.landmarksEntry() : nullptr;
    if (!module || !module->create)
        return SFB_ERROR;
    const int32_t config[3] = {12, 0, 0};
    FKLandmarks *instance = nullptr;
    int code = module->create(a, config, &instance);
    // A create that reports success without an instance counts as an error. From here on failures
    // are carried in code instead of returned, so that the destroy at the end is reached.
    if (code != 0 || !instance)
        return code != 0 ? code : SFB_ERROR;

    const int32_t r = work.r;
    // Faces without valid eyes are added too. The results are fetched by index below, and leaving
    // a face out would shift the answers of those after it.
    for (int32_t i = 0; i < count && code == 0; ++i) {
        const SFBFaceRecord &f = faces[i];
        int32_t mouth[2];
        mouthOf(f, mouth);
        const FKLandmarkFace record = {int32_t(sizeof(FKLandmarkFace)),
                                       scaled(f.x, r),
                                       scaled(f.y, r),
                                       scaled(f.width, r),
                                       scaled(f.height, r),
                                       0,
                                       scaled(f.leftEyeX, r),
                                       scaled(f.leftEyeY, r),
                                       scaled(f.rightEyeX, r),
                                       scaled(f.rightEyeY, r),
                                       f.id,
                                       scaled(mouth[0], r),
                                       scaled(mouth[1], r),
                                       f.score,
                                       0};
        code = instance->ops->addFace(instance, &record);
    }
    if (code == 0)
        code = instance->ops->run(instance, work.asKitImage());
    if (code == 0) {
        instance->ops->count(instance);
        // The factor back to image pixels is worked out from the two sizes, as inverting the
        // rounded-down r would add its error. For 4000 and 1280 it is 3200, so a point at 320 in
        // the copy lands at 1000.
        const int32_t back = int32_t(int64_t(std::max(image.width, image.height)) * 1024 /
                                     std::max(work.grey.width, work.grey.height));
        for (int32_t i = 0; i < count && code == 0; ++i) {
            SFBFaceRecord &f = faces[i];
            if (!validEyes(f, image))
                continue;
            const FKPoint *points = nullptr;
            int32_t n = 0;
            const int answer = instance->ops->fetch(instance, i, &points, &n);
            // "Nothing to do" for one face does not stop the others; any other failure ends the
            // step.
            if (answer != 0 && answer != SFB_NOTHING_TO_DO) {
                code = answer;
                break;
            }
            // More points than the block holds are not taken.
            n = std::clamp(n, 0, SFB_LANDMARK_COUNT);
            if (!f.analysis)
                continue;
            // Copied as raw bytes, so FKPoint and BFBPoint must keep the same layout.
            if (answer == 0 && n > 0 && points)
                std::memcpy(f.analysis, points, size_t(n) * sizeof(BFBPoint));
            for (int32_t k = 0; k < n; ++k) {
                f.analysis[k].x = scaled(f.analysis[k].x, back);
                f.analysis[k].y = scaled(f.analysis[k].y, back);
            }
            // Written after the loop above, so the spread itself is not scaled to image pixels.
            f.analysis[SFB_EYE_SPREAD_ENTRY] = eyeSpreadOf(*instance, i, n);
        }
    }
    instance->ops->destroy(instance);
    return code;
}

// Step 5: the classifier; 0, 97 or its failure code.
int classifierStep(SFBAllocator *a, const FKKit &kit, const SFBImage &image, SFBFaceRecord *faces,
                   int32_t count)
{
    GreyCopy work(a);
    const SFBResult made = work.make(image, 640);
    if (made != SFB_OK)
        return made;
    // Computed in 64 bits because allocate takes a 32-bit size; a larger product is treated as out
    // of memory instead of being cut short.
    const uint64_t bytes = uint64_t(count) * sizeof(FKClassifierFace);
    auto *records = bytes <= 0xFFFFFFFFu
                        ? static_cast<FKClassifierFace *>(a->ops->allocate(a, uint32_t(bytes)))
                        : nullptr;
    if (!records)
        return SFB_OUT_OF_MEMORY;
    const int32_t r = work.r;
    // One record per face, in face order, so that index i in the fetch below means the same face.
    for (int32_t i = 0; i < count; ++i) {
        const SFBFaceRecord &f = faces[i];
        records[i] = {int32_t(sizeof(FKClassifierFace)),
                      scaled(f.x, r),
                      scaled(f.y, r),
                      scaled(f.width, r),
                      scaled(f.height, r),
                      scaled(f.leftEyeX, r),
                      scaled(f.leftEyeY, r),
                      scaled(f.rightEyeX, r),
                      scaled(f.rightEyeY, r),
                      f.id,
                      0};
    }
    const FKClassifier *classifier = kit.classifierEntry ? kit.classifierEntry() : nullptr;
    FKClassifierInstance *instance = nullptr;
    int code = classifier && classifier->create ? classifier->create(a, &instance) : SFB_ERROR;
    if (code == 0 && !instance)
        code = SFB_ERROR;
    if (code == 0) {
        const int32_t config[3] = {12, 100, 1};
        code = instance->ops->configure(instance, config);
        if (code == 0)
            code = instance->ops->classify(instance, 1, records, count, work.asKitImage());
        for (int32_t i = 0; i < count && code == 0; ++i) {
            int32_t value = 0, second = 0;
            instance->ops->fetch(instance, i, &value, &second);
            SFBFaceRecord &f = faces[i];
            // The answer goes into the entry just behind the landmarks, with x 0 and y the value,
            // provided the block has that entry. A face without an analysis block gets no value.
            if (f.analysis && f.landmarkCount < uint32_t(SFB_ANALYSIS_ENTRY_COUNT))
                f.analysis[f.landmarkCount] = {0, value};
        }
    }
    // Tests the instance and not the code, so one left behind by a failed create is destroyed too.
    if (instance)
        instance->ops->destroy(instance);
    a->ops->free(a, records);
    return code;
}

} // namespace

// Runs the classifier step alone. It allocates no blocks for the faces, so only those that already
// have an analysis block receive a value. Image and faces must not be null.
int SFB_ClassifyFaces(SFBAllocator *allocator, const SFBImage *image, SFBFaceRecord *faces, int32_t count)
{
    return classifierStep(allocator, FK_Kit(), *image, faces, count);
}

SFBResult SFB_AnalyseFaces(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces, int32_t count)
{
    if (!engine || !image || !faces || count <= 0 || image->width < SFB_MIN_IMAGE_SIDE ||
        image->height < SFB_MIN_IMAGE_SIDE || !engine->core)
        return SFB_INVALID_ARGUMENT;
    // Recorded only once the arguments have passed, so a refused call leaves no mark.
    engine->usageBits |= SFB_USAGE_ANALYSE;
    SFBAllocator *a = engine->allocator;
    BFBCore *core = engine->core;

    // Runs before the image description is checked, which is why the failure below has to release
    // the blocks again.
    SFBResult result = allocateBlocks(a, *image, faces, count);
    if (result != SFB_OK)
        return result;
    if (!describedEnough(*image)) {
        for (int32_t i = 0; i < count; ++i)
            releaseBlocks(a, faces[i]);
        return SFB_INVALID_ARGUMENT;
    }

    const FKKit kit = FK_Kit();
    int landmarks = landmarkStep(a, kit, *image, faces, count);
    // Maps the module's own codes to the engine's: -101 is an error, -102 means nothing to do, 101
    // and 102 count as success. Other codes pass through unchanged.
    if (landmarks == -101)
        landmarks = SFB_ERROR;
    else if (landmarks == -102)
        landmarks = SFB_NOTHING_TO_DO;
    else if (landmarks == 101 || landmarks == 102)
        landmarks = SFB_OK;
    // Without landmarks the blocks hold nothing to use and are released for all faces. After
    // "nothing to do" the analysis still goes on to the classifier and the core; after a failure
    // it ends here.
    if (landmarks != SFB_OK) {
        for (int32_t i = 0; i < count; ++i)
            releaseBlocks(a, faces[i]);
        if (landmarks != SFB_NOTHING_TO_DO)
            return landmarks;
    } else {
        // Starts the editable points off as a copy of what the module found, for all three groups.
        for (int32_t i = 0; i < count; ++i)
            if (faces[i].analysis && faces[i].landmarks)
                copyGroups(faces[i].analysis, faces[i].landmarks, 0);
    }
    result = landmarks;

    if (!describedEnough(*image))
        return SFB_INVALID_ARGUMENT;
    const int classified = classifierStep(a, kit, *image, faces, count);
    if (classified != SFB_OK && classified != SFB_NOTHING_TO_DO)
        return classified;
    // The classifier's code counts only when the landmark step had nothing to do; a landmark
    // success stands even if the classifier had nothing to do.
    if (landmarks == SFB_NOTHING_TO_DO)
        result = classified;

    const uint64_t bytes = uint64_t(count) * sizeof(BFBFace);
    auto *coreFaces =
        bytes <= 0xFFFFFFFFu ? static_cast<BFBFace *>(a->ops->allocate(a, uint32_t(bytes))) : nullptr;
    if (!coreFaces) {
        // No return here, so the loop over the feature masks at the end still runs.
        result = SFB_OUT_OF_MEMORY;
    } else {
        for (int32_t i = 0; i < count; ++i)
            BFB_FaceFromRecord(&faces[i], image->width, image->height, &coreFaces[i]);
        const SFBResult analysed = core->ops->analyse(core, image, coreFaces, count, nullptr);
        if (analysed == SFB_OK || analysed == SFB_NOTHING_TO_DO) {
            // The core's code replaces the result only when neither earlier step succeeded, so one
            // success among the three is enough for OK.
            if (result != SFB_OK)
                result = analysed;
            // Only the inner lip, points 62 to 67, is copied again after the core's analysis; the
            // eyes and mouth keep the points copied earlier.
            for (int32_t i = 0; i < count; ++i)
                if (faces[i].analysis && faces[i].landmarks)
                    copyGroups(faces[i].analysis, faces[i].landmarks, 2);
        } else {
            result = analysed;
        }
        a->ops->free(a, coreFaces);
    }
    // Runs after a failed core analysis as well. The value is looked up by face id, not by index,
    // and starts at 0, so a face for which the core writes nothing ends with an empty mask.
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        core->ops->getFaceValue(core, faces[i].id, &value);
        faces[i].featureMask = uint32_t(value);
    }
    return result;
}
