#pragma once
// Small geometric and table helpers of the lip, mouth and face-region steps:
// the box of listed landmarks, the lipstick's chroma blend table, the lip
// context record, inner-lip point fitting, dark-line tracing, a face's rescaled
// slimming box, the shine step's highlight box and a vertical column filter.

#include <cstdint>

#include "faceengine/image/bfbimage.h"
#include "faceengine/sfbengine.h"

struct BFBCore;
struct BFBFace;

// Bounding box of the listed points (the first alone for count 0 or 1); the far
// edge is limited by W and H, not W - 1 and H - 1.
void BFB_IndexedPointsBox(const int32_t *width, const int32_t *height, const uint8_t *list, uint8_t count,
                          const BFBPoint *points, BFBRect *out);
// table[k] = k blended toward b by a / 4096 (low byte kept).
void BFB_ChromaBlendTable(int64_t a, uint8_t table[256], int32_t b);
// A lip context: 250 zeroed points and the outer-lip ring 32..43. 0 or -3.
SFBResult BFB_InitLipRecord(SFBAllocator **allocatorRef, BFBMakeupTemplate *context);
SFBResult BFB_FreeLipRecord(SFBAllocator **allocatorRef, BFBMakeupTemplate *context);
// Inner-lip points between landmarks i and j from two traced point lists.
void BFB_FitFaceContour(const BFBPoint *landmarks, uint32_t i, uint32_t j, int32_t n, const BFBPoint *listA,
                        const BFBPoint *listB, BFBPoint *outA, BFBPoint *outB);
// The darkest path through a grey image, one row per column, from (c0, r0).
void BFB_TraceContour(const SFBImage *image, int32_t c0, int32_t r0, int32_t last, int32_t *rows);
// Box of the face's slimming geometry rescaled to the face, limited to the
// width x height image; all zero without one.
void BFB_FindFaceData(const BFBCore *core, const BFBFace *face, int32_t width, int32_t height, BFBRect *out);
// The face box grown along the face's vertical axis for shine reduction, even.
void BFB_HighlightBox(const BFBFace *face, BFBRect *out, int32_t width, int32_t height);
// out[i] = sum of (sample - 128) x kernel over c taps centred on sample i, for
// i in c/2 .. n - c/2 - 1; other entries untouched.
void BFB_AccumulateColumns(const uint8_t *src, int32_t step, int32_t n, int32_t start, const int32_t *kernel,
                           int32_t c, int32_t *out);
