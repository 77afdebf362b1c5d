// Analyses every face once before the retouching steps and keeps the results
// in the core: the lip contour, the two irises with their lids (measured on two
// workers at once), the catchlight check, the cheeks and the make-up sections'
// ready flags. Sections already computed are not computed again.

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbeyejob.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"
#include "faceengine/util/bfbworker.h"

namespace
{

// Folds a section's result into the running one: nothing found never undoes a success.
void merge(SFBResult &R, SFBResult c)
{
    // Any code other than 97 replaces the running one, so a later success hides an earlier
    // failure, and 97 replaces a failure as well. Callers that must not lose a code have to track
    // it themselves, as BFB_PrepareFaces does for memory.
    if (c == SFB_NOTHING_TO_DO)
        R = R != SFB_OK ? SFB_NOTHING_TO_DO : SFB_OK;
    else
        R = c;
}

bool hasExtent(const BFBRect &r)
{
    return r.width != 0 && r.height != 0;
}

bool usableImage(const SFBImage *image)
{
    // One plane with data and a stride is enough; the others are not checked.
    if (!image || image->width == 0 || image->height == 0 || image->format == 0)
        return false;
    for (const SFBPlane &p : image->planes)
        if (p.data && p.stride != 0)
            return true;
    return false;
}

// The part of a box inside the image; empty when none is.
BFBRect visiblePart(const BFBRect &r, int32_t W, int32_t H)
{
    if (!hasExtent(r))
        return {0, 0, 0, 0};
    // Edges are added in 64 bits so that a far-off box cannot wrap. A box at x -10 with width 50
    // becomes x 0 with width 40; a negative size comes out empty.
    const int64_t x0 = std::max<int64_t>(r.x, 0), y0 = std::max<int64_t>(r.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(r.x) + r.width, W),
                  y1 = std::min<int64_t>(int64_t(r.y) + r.height, H);
    if (x1 <= x0 || y1 <= y0)
        return {0, 0, 0, 0};
    return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

void alignToFamily(BFBRect &r, SFBPixelFormat format)
{
    // The top four format bits select the rounding: families 2 and 3 need even columns, family 3
    // even rows too. Both values round down, so x 11 with width 21 becomes 10 and 20, and the box
    // never reaches past its old right edge.
    const uint32_t family = format >> 28;
    if (family == 2 || family == 3) {
        r.x &= ~1;
        r.width &= ~1;
    }
    if (family == 3) {
        r.y &= ~1;
        r.height &= ~1;
    }
}

void toFaceBox(BFBEyeRecord &e, const BFBRect &box)
{
    // The lid limits are left out here because they may be columns; eyeSection shifts them itself.
    // Radius and size do not depend on the origin.
    e.x -= box.x;
    e.centreX -= box.x;
    e.y -= box.y;
    e.spare -= box.y;
    e.centreY -= box.y;
}

// The face as this call sees it: eye boxes cut to the image.
struct FaceView {
    BFBRect box;      // as given: stored positions are relative to it
    BFBRect leftEye;  // visible part
    BFBRect rightEye; // visible part
    bool inside;      // some of the face box lies in the image
    bool eyes;        // both eye boxes have a visible part
};

// Without an image the size is taken as 0 x 0, so no box has a visible part and both flags come
// out false.
FaceView viewOf(const BFBFace &f, const SFBImage *image)
{
    const int32_t W = image ? image->width : 0, H = image ? image->height : 0;
    FaceView v;
    v.box = f.rect;
    v.leftEye = visiblePart(f.leftEyeBox, W, H);
    v.rightEye = visiblePart(f.rightEyeBox, W, H);
    v.inside = hasExtent(visiblePart(f.rect, W, H));
    v.eyes = hasExtent(v.leftEye) && hasExtent(v.rightEye);
    return v;
}

// Runs the two eye jobs at once on two single-job workers and waits for both.
SFBResult runEyeJobs(SFBAllocator *a, BFBEyeJob jobs[2])
{
    // Both workers are created before either job is posted, so a failed creation never leaves a
    // job running on the caller's data.
    BFBWorker *workers[2] = {nullptr, nullptr};
    SFBResult r = BFB_WorkerCreate(a, &workers[0]);
    if (r != SFB_OK)
        return r;
    r = BFB_WorkerCreate(a, &workers[1]);
    if (r != SFB_OK) {
        BFB_WorkerStop(workers[0]);
        return r;
    }
    auto routine = [](void *arg) { BFB_FaceWorkerJob(static_cast<BFBEyeJob *>(arg)); };
    for (int i = 0; i < 2; ++i)
        if (BFB_WorkerPost(workers[i], routine, &jobs[i]) != SFB_OK)
            BFB_FaceWorkerJob(&jobs[i]); // cannot happen on a fresh worker; run it here then
    // The jobs point at arrays on the caller's stack, so both must have finished before this
    // returns.
    BFB_WorkerWait(workers[0]);
    BFB_WorkerWait(workers[1]);
    BFB_WorkerStop(workers[0]);
    BFB_WorkerStop(workers[1]);
    return SFB_OK;
}

} // namespace

bool BFB_EyePairPasses(const BFBEyeRecord *lp, const BFBEyeRecord *rp)
{
    const BFBEyeRecord &l = *lp, &r = *rp;
    const uint32_t rl = uint32_t(l.radius), rr = uint32_t(r.radius);
    // A radius of 0 is an eye that was not measured; it would also leave nothing sensible to
    // divide by.
    if (rl == 0 || rr == 0)
        return false;
    // Five times the sum is ten times the mean radius, so 10 * d / s below is the eye distance
    // counted in mean radii.
    const uint32_t s = (5u * (rl + rr)) & 0x7FFFFFFFu;
    if (s == 0)
        return false;
    // The squared distance is capped at 32 bits, as a wrapped value would make far eyes look
    // close.
    const int64_t dx = int64_t(l.centreX) - r.centreX, dy = int64_t(l.centreY) - r.centreY;
    const uint32_t d = BFB_ISqrt(uint32_t(std::min<int64_t>(dx * dx + dy * dy, 0xFFFFFFFFll)));
    const uint32_t diff = rl > rr ? rl - rr : rr - rl;
    const uint64_t ratio = 10ull * d / s;
    // Radii may differ by just under 30% of their sum, and the distance must be 7 to 13 mean radii
    // after rounding down. Radii 20 and 24 at distance 220 give s 220, a difference of 18 and a
    // ratio of 10, which passes; radii 10 and 20 give 66 and fail.
    return 1000ull * diff / s <= 59 && ratio >= 7 && ratio <= 13;
}

namespace
{

SFBResult eyeSection(BFBCore *core, const SFBImage *image, const BFBFace &face, const FaceView &v,
                     BFBFaceData &d)
{
    // Stored even when no eyes are found, since catchlightSection copies it.
    d.eyeFaceWidth = face.rect.width;
    if (!v.eyes)
        return SFB_NOTHING_TO_DO;
    if (!usableImage(image))
        return SFB_INVALID_ARGUMENT;
    // The visible parts are measured, not the given boxes, so the jobs get no box reaching outside
    // the image.
    BFBRect boxes[2] = {v.leftEye, v.rightEye};
    for (BFBRect &b : boxes)
        alignToFamily(b, image->format);
    const int32_t quadrant = BFB_RollQuadrant(face.angle);
    // Cleared first so that an eye the job does not fill in keeps radius 0 and fails the pair
    // check.
    d.leftEye = {};
    d.rightEye = {};
    BFBEyeWork work[2] = {};
    BFBImageView view{*image, 0, 0, 0, 0};
    BFBEyeJob jobs[2];
    BFBEyeRecord *records[2] = {&d.leftEye, &d.rightEye};
    // Each job has its own box, record and work area, so the two can run at once without writing
    // to the same place.
    for (int i = 0; i < 2; ++i)
        jobs[i] = {SFB_NOT_REQUESTED, i,         core->allocator, &view,   quadrant,
                   face.angle,        &boxes[i], records[i],      &work[i]};
    const SFBResult started = runEyeJobs(core->allocator, jobs);
    // The column buffers belong to this function after the jobs and are released before any of the
    // returns below.
    for (BFBEyeWork &w : work) {
        core->allocator->ops->free(core->allocator, w.leftCols);
        core->allocator->ops->free(core->allocator, w.rightCols);
    }
    if (started != SFB_OK)
        return started;
    // An eye not measured for want of memory is not "no eyes": the caller hears
    // of it, and the next call measures the eyes again (eyesFound stays 0).
    if (jobs[0].result == SFB_OUT_OF_MEMORY || jobs[1].result == SFB_OUT_OF_MEMORY) {
        d.eyesFound = 0;
        return SFB_OUT_OF_MEMORY;
    }
    d.eyeQuadrant = quadrant;
    // The check needs both centres in one coordinate system, so it runs before the records are
    // moved to the face box. On refusal they stay in image pixels, and eyesFound tells readers not
    // to use them.
    if (!BFB_EyePairPasses(&d.leftEye, &d.rightEye)) {
        d.eyesFound = 0;
        return SFB_NOTHING_TO_DO;
    }
    d.eyesFound = 1;
    toFaceBox(d.leftEye, face.rect);
    toFaceBox(d.rightEye, face.rect);
    // Lid limits are rows, or columns for a face turned a quarter.
    const int32_t origin = quadrant == 90 || quadrant == -90 ? face.rect.x : face.rect.y;
    // With the face box at x 200 and a quarter turn, a limit at column 260 is stored as 60.
    for (BFBEyeRecord *e : records) {
        e->upperLimit -= origin;
        e->lowerLimit -= origin;
    }
    return SFB_OK;
}

// Whether the two eyes look alike once mirrored (no red-eye or a missing
// catchlight in one), moving the brighter eye's centre when a better match lies
// nearby. 0 accepted, 97 not.
SFBResult catchlightCheck(BFBCore *core, const SFBImage *image, BFBEyeRecord eyes[2])
{
    // The check rests on two comparison routines held by the core; without either one the pair is
    // not accepted.
    if (!core->mirrorSimilarity || !core->compareLuma)
        return SFB_NOTHING_TO_DO;
    const int32_t W = image->width, H = image->height;
    const int32_t rl = eyes[0].radius, rr = eyes[1].radius;
    // An odd side gives the square a middle pixel: radii 10 and 12 make a side of 23 with 11
    // pixels on either side of the centre.
    const int32_t side = (rl + rr) | 1, half = (rl + rr) / 2;
    const BFBRect L{eyes[0].centreX - half, eyes[0].centreY - half, side, side};
    const BFBRect Rr{eyes[1].centreX - half, eyes[1].centreY - half, side, side};
    auto inside = [&](const BFBRect &q) {
        return q.x >= 0 && q.y >= 0 && int64_t(q.x) + side <= W && int64_t(q.y) + side <= H;
    };
    // Both squares must lie fully in the image, as the comparisons take them whole.
    if (!inside(L) || !inside(Rr))
        return SFB_NOTHING_TO_DO;
    const int32_t s0 = core->mirrorSimilarity(core, image, &L, &Rr);
    const int32_t b = core->compareLuma(core, image, &L, &Rr);
    // An answer of 1 makes the second eye the one searched, anything else the first. The other
    // stays fixed as the reference.
    BFBEyeRecord &searched = b == 1 ? eyes[1] : eyes[0];
    const BFBEyeRecord &reference = b == 1 ? eyes[0] : eyes[1];
    const int32_t S = rl + rr + 1, h = (rl + rr) / 2;
    const BFBRect A{reference.centreX - h, reference.centreY - h, S, S};
    // Here x0 and y0 are top left corners, not centres. For radii 10 and 12 and a centre at 100
    // the eye's own corner is 89, and the search covers corners 78 to 100, about one half-size
    // each way.
    int32_t x0 = searched.centreX - (rl + rr), y0 = searched.centreY - (rl + rr);
    if (x0 > W - S - 1)
        x0 = W - S - 1;
    if (x0 < 0)
        x0 = 0;
    if (y0 > H - S - 1)
        y0 = H - S - 1;
    if (y0 < 0)
        y0 = 0;
    // Near the right or bottom edge the range is cut so that a square at any tried corner still
    // lies inside the image.
    const int32_t nx = std::min(S, W - S - x0), ny = std::min(S, H - S - y0);
    // With no position to try, the similarity at the measured centres decides alone.
    if (S <= 0 || nx <= 0 || ny <= 0 || !BFB_ImageIsValid(image))
        return s0 > 204 ? SFB_OK : SFB_NOTHING_TO_DO;
    // About ten positions per axis bound the cost whatever the eye size: S 23 gives a step of 2
    // and 12 positions.
    const int32_t step = std::max(1, S / 10);
    int32_t best = -1024, bx = x0, by = y0;
    for (int32_t y = y0; y < y0 + ny; y += step)
        for (int32_t x = x0; x < x0 + nx; x += step) {
            const BFBRect q{x, y, S, S};
            const int32_t score = core->mirrorSimilarity(core, image, &q, &A);
            // The strict comparison keeps the first of equal scores, in row order from the top
            // left.
            if (score > best) {
                best = score;
                bx = x;
                by = y;
            }
        }
    if (s0 >= best)
        return s0 > 204 ? SFB_OK : SFB_NOTHING_TO_DO;
    // A good match nearby does not rescue a poor pair: the measured position must pass its own
    // limit as well.
    if (s0 <= 204 || best <= 409)
        return SFB_NOTHING_TO_DO;
    // The pair is accepted, but the centre moves only for a clear gain: 500 against a best of 700
    // gains 200 and stays, 450 against 700 gains 250 and moves.
    if (best <= 676 || best - s0 <= 205)
        return SFB_OK;
    // Adding h turns the winning corner back into a centre. This changes the caller's working
    // copy, which catchlightSection then stores.
    searched.centreX = bx + h;
    searched.centreY = by + h;
    return SFB_OK;
}

SFBResult catchlightSection(BFBCore *core, const SFBImage *image, const BFBFace &face, const FaceView &v,
                            BFBFaceData &d)
{
    // Starts from the records eyeSection stored, which are relative to the face box; the fields
    // computed below overwrite part of them.
    d.catchLeftEye = d.leftEye;
    d.catchRightEye = d.rightEye;
    d.catchAnalysed = 0;
    d.catchReady = 0;
    d.catchFaceWidth = d.eyeFaceWidth;
    if (!v.inside)
        return SFB_INVALID_ARGUMENT;
    if (!v.eyes)
        return SFB_NOTHING_TO_DO;
    // Working copies in this image's pixels (the eyes were measured on this face).
    BFBEyeRecord eyes[2];
    // Brings the stored records back to image pixels, which the comparisons need.
    BFB_EyesForFace(&d, &face.rect, &eyes[0], &eyes[1]);
    for (BFBEyeRecord &e : eyes) {
        BFBRect r{e.x, e.y, e.width, e.height};
        alignToFamily(r, image->format);
        e.x = r.x, e.y = r.y, e.width = r.width, e.height = r.height;
    }
    const SFBResult c = catchlightCheck(core, image, eyes);
    BFBEyeRecord *stored[2] = {&d.catchLeftEye, &d.catchRightEye};
    // Stored even when the check refused the pair. The box is rebuilt from centre and radius and
    // cut at the face box: with face width 100, centre 95 and radius 10 it starts at 85 and is 15
    // wide instead of 21.
    for (int i = 0; i < 2; ++i) {
        const int32_t r = eyes[i].radius, cx = eyes[i].centreX - face.rect.x,
                      cy = eyes[i].centreY - face.rect.y;
        BFBEyeRecord &e = *stored[i];
        e.centreX = cx;
        e.centreY = cy;
        e.radius = r;
        e.x = std::max(0, cx - r);
        e.y = std::max(0, cy - r);
        e.width = std::min(face.rect.width - e.x, 2 * r + 1);
        e.height = std::min(face.rect.height - e.y, 2 * r + 1);
    }
    // This says the check has run, catchReady that it accepted the pair; a refused pair is
    // therefore not checked again.
    d.catchAnalysed = 1;
    if (c != SFB_OK)
        return c;
    d.catchReady = 1;
    // Highlights are looked for on a luma plane of its own (not in packed rows).
    if (((image->format >> 20) & 0xF) != 0) {
        BFBPoint hl, hr;
        const int32_t stride = image->planes[0].stride;
        // The second eye is searched only after the first succeeded; otherwise it takes over the
        // first one's code.
        const SFBResult fl = BFB_FindFaceRegions(core, &stride, image->planes[0].data, &eyes[0], &hl);
        const SFBResult fr =
            fl == SFB_OK ? BFB_FindFaceRegions(core, &stride, image->planes[0].data, &eyes[1], &hr) : fl;
        if (fl == SFB_OUT_OF_MEMORY || fr == SFB_OUT_OF_MEMORY) {
            d.catchAnalysed = 0; // looked for again by the next call
            return SFB_OUT_OF_MEMORY;
        }
        // Highlights are stored only as a pair. Finding none is not a failure, and the section
        // still answers 0.
        if (fl == SFB_OK && fr == SFB_OK) {
            d.leftHighlightX = hl.x - face.rect.x;
            d.leftHighlightY = hl.y - face.rect.y;
            d.rightHighlightX = hr.x - face.rect.x;
            d.rightHighlightY = hr.y - face.rect.y;
        }
    }
    return SFB_OK;
}

// Cheeks below and outside the eyes along the eye line, one eye box each,
// relative to the face box.
void cheekBoxes(const BFBFace &face, BFBFaceData &d)
{
    int32_t g = 0, dist = 0;
    BFB_EyeLineAngle(&face.leftEyeBox, &face.rightEyeBox, face.angle, &g, &dist);
    // Turns the angle round and adds 2 so that the division by 5 rounds to the nearest table
    // entry: 12 degrees gives 350 / 5 = 70, 13 gives 349 / 5 = 69. The second line keeps the index
    // within 0..71 even if t is negative.
    const int32_t t = (362 - g) % 360;
    const int i = ((t % 360) + 360) % 360 / 5;
    const int64_t sinA = BFB_SinTable5[i], cosA = BFB_CosTable5[i];
    // About 0.6 and 0.25 of the eye distance, in 1/1024: a distance of 100 gives 60 along the face
    // and 25 outwards.
    const int64_t p = BFB_RoundShift64(int64_t(dist) * 614, 10),
                  q = BFB_RoundShift64(int64_t(dist) * 256, 10);
    auto r16 = [](int64_t v) { return int32_t(BFB_RoundShift64(v, 16)); };
    const BFBRect &le = face.leftEyeBox, &re = face.rightEyeBox;
    // The table values carry 16 fraction bits, which r16 rounds away. On a level face with
    // distance 100, a left eye centred at (100, 100) puts its cheek at (75, 160); the right cheek
    // moves outwards the other way.
    const BFBPoint lc{le.x + le.width / 2 + r16(p * sinA) - r16(q * cosA),
                      le.y + le.height / 2 + r16(p * cosA) + r16(q * sinA)};
    const BFBPoint rc{re.x + re.width / 2 + r16(p * sinA) + r16(q * cosA),
                      re.y + re.height / 2 + r16(p * cosA) - r16(q * sinA)};
    // Centre back to corner, in face box coordinates. Nothing is cut here, so a cheek box may
    // reach past the face box.
    d.leftCheekBox = {lc.x - le.width / 2 - face.rect.x, lc.y - le.height / 2 - face.rect.y, le.width,
                      le.height};
    d.rightCheekBox = {rc.x - re.width / 2 - face.rect.x, rc.y - re.height / 2 - face.rect.y, re.width,
                       re.height};
}

} // namespace

SFBResult BFB_PrepareFaces(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                           int32_t analyseAll)
{
    if (!core)
        return SFB_INVALID_ARGUMENT;
    // With no faces only the slimming geometry is called, and only when everything is to be
    // analysed.
    if (count < 1)
        return analyseAll ? BFB_FaceRegions(core, image, faces, count, core->faceData) : SFB_NOTHING_TO_DO;
    if (!faces)
        return SFB_INVALID_ARGUMENT;
    auto wanted = [&](int32_t level) { return analyseAll || level != 0; };
    SFBResult R = SFB_NOTHING_TO_DO;
    // Running out of memory in any section is reported whatever later sections
    // give: a success would hide analysis the steps then miss.
    bool outOfMemory = false;
    auto fold = [&](SFBResult c) {
        // Kept apart from R because merge lets a later section replace the code.
        outOfMemory |= c == SFB_OUT_OF_MEMORY;
        merge(R, c);
    };
    // Numbering starts at 1 so that a claimed entry holds a non-zero id and no longer compares as
    // free.
    int32_t counter = 1;
    for (int32_t fi = 0; fi < count; ++fi) {
        const BFBFace &face = faces[fi];
        if (!core->faceData || core->faceDataCount <= 0)
            break;
        // Faces without ids cannot be looked up, so each claims a free entry.
        BFBFaceData *entry = core->facesWithoutIds ? nullptr : BFB_FindFaceEntry(core, face.id);
        if (!entry) {
            static const BFBFaceData zero{};
            for (int32_t i = 0; i < core->faceDataCount && !entry; ++i)
                if (std::memcmp(&core->faceData[i], &zero, sizeof zero) == 0)
                    entry = &core->faceData[i];
            // With no entry left the face is passed over and the result stays as it was.
            if (!entry)
                continue;
            entry->faceId = core->facesWithoutIds ? counter++ : face.id;
            // The key is taken when the entry is claimed, so that later edits to the landmarks can
            // be noticed.
            BFB_SetLandmarkKey(entry, &face);
        }
        BFBFaceData &d = *entry;
        const FaceView v = viewOf(face, image);
        uint32_t bits = 0;

        // Skin.
        if (analyseAll) {
            // The skin features need no measurement here, so being wanted is enough to mark them
            // prepared.
            bits |= BFB_FEATURE_SKIN_SMOOTHING | BFB_FEATURE_SKIN_TONING | BFB_FEATURE_BLEMISH_REMOVAL;
            R = SFB_OK;
        } else {
            const std::pair<int32_t, uint32_t> skin[] = {{core->smoothingLevel, BFB_FEATURE_SKIN_SMOOTHING},
                                                         {core->toningLevel, BFB_FEATURE_SKIN_TONING},
                                                         {core->blemishLevel, BFB_FEATURE_BLEMISH_REMOVAL}};
            for (const auto &s : skin)
                if (s.first != 0) {
                    bits |= s.second;
                    R = SFB_OK;
                }
        }

        // Lips.
        if (wanted(core->teethLevel) || wanted(core->lipstickLevel)) {
            // Only a valid contour is reused; an invalid one is traced again on each call. The
            // lipstick bit is not set here but with the make-up sections below.
            if (d.lipTrace.contourValid) {
                bits |= BFB_FEATURE_TEETH_WHITENING;
            } else {
                // BFB_AnalyseLips takes a face entry, so the face is wrapped in a temporary one.
                BFBFaceEntry fe{};
                fe.face = face;
                fe.active = 1;
                const SFBResult c = BFB_AnalyseLips(core, image, &fe, &d.lipTrace);
                if (c == SFB_OK)
                    bits |= BFB_FEATURE_TEETH_WHITENING;
                fold(c);
            }
        }

        // Eyes, then the catchlight check on the eyes found.
        if (wanted(core->enlargementLevel) || wanted(core->catchlightLevel)) {
            // Cleared when the face lies outside the image, as there is nothing to compare then.
            bool catchlight = true;
            if (d.eyesFound) {
                bits |= BFB_FEATURE_EYE_ENLARGEMENT;
            } else if (!v.inside) {
                R = SFB_INVALID_ARGUMENT;
                if (d.catchAnalysed)
                    bits |= BFB_FEATURE_CATCHLIGHT;
                catchlight = false;
            } else {
                const SFBResult c = eyeSection(core, image, face, v, d);
                if (c == SFB_INVALID_ARGUMENT)
                    R = c;
                else
                    fold(c);
                if (c == SFB_OK)
                    bits |= BFB_FEATURE_EYE_ENLARGEMENT;
            }
            if (catchlight) {
                if (d.catchAnalysed) {
                    bits |= BFB_FEATURE_CATCHLIGHT;
                } else if (d.eyesFound) {
                    // Reached in the same call when eyeSection has just set eyesFound, so the eyes
                    // have to be handled first.
                    const SFBResult c = catchlightSection(core, image, face, v, d);
                    if (c == SFB_INVALID_ARGUMENT)
                        R = c;
                    else
                        fold(c);
                    if (c == SFB_OK) {
                        bits |= BFB_FEATURE_CATCHLIGHT;
                        R = SFB_OK;
                    }
                }
            }
        }

        // Blush.
        if (wanted(core->blushLevel)) {
            if (d.blushReady) {
                bits |= BFB_FEATURE_BLUSH;
            } else if (!v.inside) {
                R = SFB_INVALID_ARGUMENT;
            } else if (!v.eyes) {
                // Cheeks are placed from the eye line, so both eyes must be visible.
                merge(R, SFB_NOTHING_TO_DO);
            } else {
                // Uses the face's full eye boxes rather than their visible parts, so an eye cut by
                // the image edge does not shift or shrink its cheek.
                cheekBoxes(face, d);
                d.blushFaceWidth = face.rect.width;
                d.blushReady = 1;
                bits |= BFB_FEATURE_BLUSH;
                R = SFB_OK;
            }
        }

        // Make-up sections: ready once the face has what they draw on.
        struct Section {
            // The pointers lead into the face's entry, so the loop below sets its ready flag and
            // width directly. With widthAlways the width is stored even if the section does not
            // become ready.
            int32_t level;
            int32_t *ready, *width;
            uint32_t bit;
            bool needsImage, needsLandmarks, widthAlways;
        };
        const Section sections[] = {
            {core->mascaraLevel, &d.mascaraReady, &d.mascaraFaceWidth, BFB_FEATURE_MASCARA, false, true,
             false},
            {core->eyeshadowLevel, &d.eyeshadowReady, &d.eyeshadowFaceWidth, BFB_FEATURE_EYESHADOW, true,
             false, false},
            {core->lipstickLevel, &d.lipstickReady, &d.lipstickFaceWidth, BFB_FEATURE_LIPSTICK, true, false,
             true},
        };
        for (const Section &s : sections) {
            if (!wanted(s.level))
                continue;
            // A section made ready earlier is taken as it is, without looking at the image or the
            // boxes again.
            if (*s.ready) {
                bits |= s.bit;
            } else if (!v.inside || (s.needsImage && !usableImage(image))) {
                R = SFB_INVALID_ARGUMENT;
            } else {
                if (s.widthAlways)
                    *s.width = face.rect.width;
                // Both eyes must be visible for every section, lipstick included; mascara also
                // needs landmarks.
                if (v.eyes && (!s.needsLandmarks || face.landmarkCount != 0)) {
                    *s.ready = 1;
                    *s.width = face.rect.width;
                    bits |= s.bit;
                    R = SFB_OK;
                } else {
                    merge(R, SFB_NOTHING_TO_DO);
                }
            }
        }

        // Features that only need the eye boxes.
        if (v.eyes) {
            // Nothing is measured for these features, so a face lacking a visible eye simply gets
            // none of their bits and R is left alone.
            if (analyseAll) {
                bits |= 0xF022;
                R = SFB_OK;
            } else {
                const std::pair<int32_t, uint32_t> boxOnly[] = {
                    {core->deflashLevel, BFB_FEATURE_DEFLASH},
                    {core->eyeEnhancementLevel, BFB_FEATURE_EYE_ENHANCEMENT},
                    {core->eyelinerLevel, BFB_FEATURE_EYELINER},
                    {core->liplinerLevel, BFB_FEATURE_LIPLINER},
                    {core->lipSharpeningLevel, BFB_FEATURE_LIP_SHARPENING},
                    {core->eyeCirclesLevel, BFB_FEATURE_EYE_CIRCLES}};
                for (const auto &s : boxOnly)
                    if (s.first != 0) {
                        bits |= s.second;
                        R = SFB_OK;
                    }
            }
        }
        // Replaces the bits of an earlier call instead of adding to them, so they describe this
        // request only.
        d.preparedFeatures = bits;
    }
    // Done once after the loop because geometries are checked against the other faces, and by now
    // the faces have claimed their entries.
    if (analyseAll || core->slimmingLevel != 0)
        fold(BFB_FaceRegions(core, image, faces, count, core->faceData));
    // A caller that sees this code must not take the stored analysis as complete, even though some
    // sections may have succeeded.
    return outOfMemory ? SFB_OUT_OF_MEMORY : R;
}
