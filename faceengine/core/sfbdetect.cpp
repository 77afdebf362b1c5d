/*
 * Finds faces by running the kit's detector on a reduced copy of the image and returns them as
 * records in full-size pixels, largest area first. SFB_DetectFaces makes the copy, creates a
 * detector for this one call, describes the pixels to it and walks its results twice, once to
 * count and once to convert. recordOf scales each result and insertByArea keeps the list sorted
 * while it fills. When the detector gives no mouth box, BFB_MouthBoxFromEyes estimates one. Once
 * the copy exists, success and failure both run to the common release at the end.
 */
#include "faceengine/core/sfbdetect.h"

#include <algorithm>
#include <cstring>

#include "faceengine/core/sfbengineops.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/kit/fkkit.h"
#include "faceengine/util/bfbmath.h"

// The detector settings carry a pointer to this list and no length, so FK_ANGLE_END has to stay
// the last entry.
const int16_t BFB_DetectionAngles[13] = {0, 90, -90, 30, -30, 60, -60, 45, -45, 135, -135, 180, FK_ANGLE_END};

uint32_t BFB_DetectorFormat(SFBPixelFormat format)
{
    switch (format) {
    case SFB_FORMAT_GREY:
        return 1;
    case SFB_FORMAT_YUYV:
        return 2;
    case SFB_FORMAT_UYVY:
        return 4;
    case SFB_FORMAT_RGBX32:
        return 5;
    case SFB_FORMAT_RGB24:
        return 6;
    case SFB_FORMAT_YCBCR422_PLANAR:
        return 8;
    case SFB_FORMAT_YCBCR420_PLANAR:
        return 9;
    case SFB_FORMAT_NV12:
        return 15;
    case SFB_FORMAT_NV21:
        return 17;
    default:
        return 0;
    }
}

int32_t BFB_ScaleToImage(int32_t v, int32_t s)
{
    const int64_t p = int64_t(v) * s;
    // Shifting by 9 leaves one half bit for rounding. For v 3 and s 1536 the product 4608 gives 9,
    // then 10, then 5, which is 4.5 rounded up. The -1 mirrors this for negative products: -4608
    // becomes -10, -9 and then -5, where it would otherwise end at -4.
    return int32_t((((p + (p < 0 ? -1 : 0)) >> 9) + 1) >> 1);
}

bool BFB_MouthBoxFromEyes(const BFBRect *face, const BFBRect *a, const BFBRect *b, int32_t angle,
                          int32_t centre[2], int32_t size[2])
{
    if (!face || !a || !b || !centre || !size || face->width == 0 || face->height == 0 || a->width == 0 ||
        a->height == 0 || b->width == 0 || b->height == 0)
        return false;
    // Eye centres; the -1 puts the centre of an odd-sized box on its middle pixel, so x 10 and
    // width 5 give 12.
    const int32_t lx = a->x + (a->width - 1) / 2, ly = a->y + (a->height - 1) / 2;
    const int32_t rx = b->x + (b->width - 1) / 2, ry = b->y + (b->height - 1) / 2;
    const int64_t dx = int64_t(rx) - lx, dy = int64_t(ry) - ly;
    const int64_t d2 = dx * dx + dy * dy;
    // Eyes with the same centre skip the root and give distance 0, so the size is 0 by 0 and the
    // mouth centre falls on the eyes.
    const int64_t d = d2 > 0 ? BFB_ISqrt64(d2) : 0;
    size[0] = int32_t(11 * d / 10);
    size[1] = int32_t(70 * d / 100);
    // Multiplies the magnitude by 1142/1024 and rounds. The sign is dropped on purpose of the
    // branches below: the roll decides the direction, so swapping the two eyes does not flip the
    // mouth to the other side.
    auto k = [](int64_t v) { return int32_t(((v < 0 ? -v : v) * 1142 + 512) >> 10); };
    // The offset is perpendicular to the eye line, so dy moves x and dx moves y. Upright eyes
    // centred at (100,100) and (160,100) give d 60, size 66 by 42, k(60) = 67 and centre
    // (130,167). At roll 90, centres (100,100) and (100,160) give (33,130).
    if (angle >= 0 && angle <= 89) {
        centre[0] = (lx + rx + 1) / 2 - k(dy);
        centre[1] = (ly + ry) / 2 + k(dx);
    } else if (angle >= 90 && angle <= 180) {
        centre[0] = (lx + rx + 1) / 2 - k(dy);
        centre[1] = (ly + ry + 1) / 2 - k(dx);
    } else if (angle >= -90 && angle <= -1) {
        centre[0] = (lx + rx) / 2 + k(dy);
        centre[1] = (ly + ry) / 2 + k(dx);
    } else if (angle >= -180 && angle <= -91) {
        centre[0] = (lx + rx) / 2 + k(dy);
        centre[1] = (ly + ry + 1) / 2 - k(dx);
    } else {
        centre[0] = 0;
        centre[1] = 0;
    }
    return true;
}

namespace
{

// Codes -6 to -1 pass through as results; other codes become SFB_ERROR. Callers handle 0
// themselves before coming here.
int32_t mapDetectorCode(int code)
{
    if (code >= -6 && code <= -1)
        return code;
    return SFB_ERROR;
}

// One plane with data and a non-zero stride is enough, because packed formats use a single plane.
bool hasUsablePlane(const SFBImage *image)
{
    for (const SFBPlane &p : image->planes)
        if (p.data && p.stride != 0)
            return true;
    return false;
}

BFBRect boxOf(const int32_t box[4])
{
    return {box[0], box[1], box[2], box[3]};
}

// The face record of one detector face; s scales reduced pixels to the image's.
SFBFaceRecord recordOf(const FKDetectedFace &f, int32_t index, int32_t s)
{
    SFBFaceRecord r{};
    // Ids follow the detector's order, not the sorted one, so the largest face need not have id 1.
    r.id = index + 1;
    r.x = BFB_ScaleToImage(f.x, s);
    r.y = BFB_ScaleToImage(f.y, s);
    r.width = BFB_ScaleToImage(f.width, s);
    r.height = BFB_ScaleToImage(f.height, s);
    r.angle = f.roll;
    r.score = f.score;
    // The centre is found in reduced pixels and scaled afterwards, so the scaling rounds just
    // once.
    r.leftEyeX = BFB_ScaleToImage(f.firstEye[0] + f.firstEye[2] / 2, s);
    r.leftEyeY = BFB_ScaleToImage(f.firstEye[1] + f.firstEye[3] / 2, s);
    r.rightEyeX = BFB_ScaleToImage(f.secondEye[0] + f.secondEye[2] / 2, s);
    r.rightEyeY = BFB_ScaleToImage(f.secondEye[1] + f.secondEye[3] / 2, s);
    r.mouthX = BFB_ScaleToImage(f.mouth[0] + f.mouth[2] / 2, s);
    r.mouthY = BFB_ScaleToImage(f.mouth[1] + f.mouth[3] / 2, s);
    // A mouth counts as not found when both its width and height are 0. If the eyes cannot give an
    // estimate either, the detector's unsized mouth position is scaled as it stands.
    if (f.mouth[2] == 0 && f.mouth[3] == 0) {
        const BFBRect face{f.x, f.y, f.width, f.height};
        const BFBRect first = boxOf(f.firstEye), second = boxOf(f.secondEye);
        int32_t centre[2], size[2];
        if (BFB_MouthBoxFromEyes(&face, &first, &second, f.roll, centre, size)) {
            r.mouthX = BFB_ScaleToImage(centre[0], s);
            r.mouthY = BFB_ScaleToImage(centre[1], s);
        } else {
            r.mouthX = BFB_ScaleToImage(f.mouth[0], s);
            r.mouthY = BFB_ScaleToImage(f.mouth[1], s);
        }
    }
    return r;
}

// Inserts before the first record of strictly smaller area.
void insertByArea(SFBFaceRecord *faces, int32_t filled, const SFBFaceRecord &r)
{
    // The area is taken in 64 bits because the product of two 32-bit sides may not fit in 32.
    // Equal areas keep their arrival order: adding 400 to 900, 400 puts it last, adding 500 puts
    // it second.
    const int64_t area = int64_t(r.width) * r.height;
    int32_t at = filled;
    for (int32_t i = 0; i < filled; ++i)
        if (int64_t(faces[i].width) * faces[i].height < area) {
            at = i;
            break;
        }
    // Source and destination overlap, hence memmove. The list must have room for filled + 1
    // records.
    std::memmove(faces + at + 1, faces + at, size_t(filled - at) * sizeof(SFBFaceRecord));
    faces[at] = r;
}

} // namespace

// The outputs are written when at least one face is found. With no face the result is SFB_OK and
// both stay untouched, so the caller must set them beforehand. The list comes from the engine's
// allocator and is released with SFB_FreeFaces.
SFBResult SFB_DetectFaces(SFBEngine *engine, const SFBImage *image, SFBFaceRecord **faces, int32_t *count)
{
    if (!engine || !image || image->width == 0 || image->height == 0 || image->format == 0 ||
        !hasUsablePlane(image) || !faces || !count || uint32_t(image->width) <= 63 ||
        uint32_t(image->height) <= 63)
        return SFB_INVALID_ARGUMENT;
    engine->usageBits |= SFB_USAGE_DETECT;
    SFBAllocator *a = engine->allocator;

    SFBImage reduced{};
    SFBResult result = BFB_FaceSearchCopy(a, image, &reduced);
    if (result != SFB_OK)
        return result;

    FKDetectorSettings settings{};
    settings.size = sizeof settings;
    settings.flags = 0x822;
    settings.valueA = 100;
    settings.valueB = 100;
    settings.angles = BFB_DetectionAngles;

    const FKKit kit = FK_Kit();
    FKDetector *detector = nullptr;
    const int created = kit.detectorCreate ? kit.detectorCreate(a, &settings, &detector) : SFB_ERROR;
    // A creation that reports success but yields no detector also counts as SFB_ERROR.
    if (created != 0 || !detector) {
        result = created != 0 ? mapDetectorCode(created) : SFB_ERROR;
    } else {
        // The plane table belongs to this call: two engines may detect at once.
        void *planeTable[3] = {};
        const int planes = SFB_FormatPlaneCount(reduced.format);
        FKDetectorImage described{};
        described.size = sizeof described;
        described.width = reduced.width;
        described.height = reduced.height;
        described.stride = reduced.planes[0].stride;
        described.format = BFB_DetectorFormat(reduced.format);
        described.angle = engine->angle;
        for (int i = 0; i < planes && i < 3; ++i) {
            planeTable[i] = reduced.planes[i].data;
            described.planes[i].stride = reduced.planes[i].stride;
            described.planes[i].data = reduced.planes[i].data;
        }
        // One-plane formats pass the pixels themselves, the others a table of plane pointers. That
        // table must stay alive until detect returns.
        described.pixels = planes == 1 ? static_cast<void *>(reduced.planes[0].data) : planeTable;

        const int detected = detector->ops->detect(detector, &described, nullptr, nullptr);
        if (detected != 0) {
            result = mapDetectorCode(detected);
        } else {
            int32_t found = 0;
            for (const FKDetectedFace *f = detector->ops->next(detector, nullptr); f;
                 f = detector->ops->next(detector, f))
                ++found;
            if (found > 0) {
                const uint64_t bytes = uint64_t(found) * sizeof(SFBFaceRecord);
                // The allocator takes a 32-bit size; a list too large for it is reported as out of
                // memory.
                auto *list = bytes <= 0xFFFFFFFFu
                                 ? static_cast<SFBFaceRecord *>(a->ops->allocate(a, uint32_t(bytes)))
                                 : nullptr;
                if (!list) {
                    result = SFB_OUT_OF_MEMORY;
                } else {
                    std::memset(list, 0, size_t(bytes));
                    // Ratio of the long sides in 1/1024 units: 4000 against 1000 gives 4096, so a
                    // reduced x of 10 becomes 40. The product is formed in 64 bits to avoid
                    // overflow.
                    const int32_t s = int32_t(int64_t(std::max(image->width, image->height)) * 1024 /
                                              std::max(reduced.width, reduced.height));
                    int32_t i = 0;
                    // Passing null restarts the walk. The i < found test keeps the second walk
                    // within the space counted by the first.
                    for (const FKDetectedFace *f = detector->ops->next(detector, nullptr); f && i < found;
                         f = detector->ops->next(detector, f), ++i)
                        insertByArea(list, i, recordOf(*f, i, s));
                    *faces = list;
                    *count = found;
                }
            }
        }
    }
    // Tested by pointer rather than by result, so a detector delivered along with an error code is
    // destroyed too.
    if (detector)
        detector->ops->destroy(detector);
    BFB_FreeImage(a, &reduced);
    return result;
}
