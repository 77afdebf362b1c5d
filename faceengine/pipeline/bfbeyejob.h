#pragma once
// Measuring one eye for the retouching steps: an upright grey crop of the eye
// box, the brow line and darkest row, the sclera columns and eye corners, the
// iris circle fitted to its traced edges, and the rows where the lids cross it.
// The per-face preparation runs the two eyes of a face at once on two workers.

#include <cstdint>

#include "faceengine/core/bfbface.h"
#include "faceengine/sfbengine.h"

// What the eye job and the iris fit share about one eye; pixels of the crop E
// unless said otherwise.
struct BFBEyeWork {
    int32_t x, y, width, height; // eye region in image coordinates
    int32_t found;
    int32_t darkRow;
    int32_t leftSclera, rightSclera;
    int32_t leftCorner, rightCorner;
    int32_t centreX, centreY, radius;
    int32_t *leftCols;  // per row of E: column of the iris's left edge, -1 where none
    int32_t *rightCols; // the same for the right edge
    int32_t leftTop, leftBottom;
    int32_t rightTop, rightBottom;
};

// An image seen through a window; zero origin and size mean the whole image.
struct BFBImageView {
    SFBImage image;
    int32_t originX, originY;
    int32_t width, height;
};

struct BFBEyeJob {
    SFBResult result; // 96 until the job has run
    int32_t eyeIndex; // 0 left, 1 right
    SFBAllocator *allocator;
    const BFBImageView *view;
    int32_t quadrant; // 0, 90, -90 or 180
    int32_t rollAngle;
    const BFBRect *eyeBox;
    BFBEyeRecord *eye;
    BFBEyeWork *work;
};

// Edge response with box k at columns a .. b - 1 of a row into table[0 .. b - a - 1].
// 0; 97 (nothing written) for a missing row or table or a row ending before b.
SFBResult BFB_RowEdgeResponse(const uint8_t *row, const uint8_t *rowEnd, int32_t *table, int32_t a, int32_t b,
                              int32_t k);
// Traces the iris's two edges in the upright grey crop E between the work
// record's sclera columns and fits a circle to them. 0 with or without a circle
// (radius left 0 without); 97 no edge; -3; -4 missing work record or E.
SFBResult BFB_IrisFit(SFBAllocator *allocator, BFBEyeWork *work, const SFBImage *E);
// Algebraic least-squares circle through n points (x, y pairs), in integers;
// false for fewer than three points or points all on one line.
bool BFB_FitCircle(const int32_t *points, int64_t n, int32_t *centreX, int32_t *centreY, int32_t *radius);
// One eye: fills the eye record and the work record; the result goes into the job.
void BFB_FaceWorkerJob(BFBEyeJob *job);
// The two sclera columns from the crop's local-contrast profile D (w columns):
// the strongest peak and its partner a third to a half of the crop away. 0; 97
// without two peaks (both -1) or when they lie closer than w / 4 (both set).
SFBResult BFB_ScleraColumns(const int64_t *D, int32_t w, int32_t *left, int32_t *right);
// Where the partner of a main peak is sought: [r0, r1) left and [r2, r3) right.
void BFB_PartnerSearch(int32_t main, int32_t w, int32_t ranges[4]);
// The pair test: both radii measured, alike within about 30 %, and the centres
// 7 to 13 mean radii apart.
bool BFB_EyePairPasses(const BFBEyeRecord *left, const BFBEyeRecord *right);
// The quarter turn a roll angle falls in: 0, 90, -90 or 180.
int32_t BFB_RollQuadrant(int32_t angle);
