#pragma once
// The row jobs of the whole-image tone and colour pass: every pixel of rows
// [first, end) is toned through the blend of the whole-image and face tone
// tables that the face mask gives it, its channels take the colour gains at
// its mean level, and it is scaled back to its toned luminance. Pixels sharing
// a chroma sample keep only their toned luminance; the one owning the sample
// writes the chroma.

#include <cstdint>

#include "faceengine/sfbengine.h"

struct BFBPassJob {
    SFBResult result; // written by the job
    int32_t first;    // rows [first, end)
    int32_t end;
    const SFBImage *image;
    const int32_t *difference; // D[k] = face table - whole table
    const int32_t *base;       // A[k] = whole table x 256
    const SFBImage *mask;      // grey, the image reduced by a power of two (or full size)
    const int32_t *gainR;      // 768 entries each: the gain (x1024) at index R + G + B
    const int32_t *gainG;
    const int32_t *gainB;
    uint8_t tone;   // 0..255
    uint8_t colour; // 0..255
};

// YUYV and UYVY; any other format: result -4, nothing written.
void BFB_ToneColorJobPacked(BFBPassJob *job);
// Planar 4:4:4, 4:2:2, 4:2:0 and NV12; any other format: result -6, nothing written.
void BFB_ToneColorJobPlanar(BFBPassJob *job);
