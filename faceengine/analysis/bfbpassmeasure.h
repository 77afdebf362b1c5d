#pragma once
// The measuring steps of the whole-image passes, taken on small packed RGB
// samples (a face's central box and the whole photo, see bfbpasssamples.h):
// level statistics of a sample, the two brightening level maps chosen from
// them, the level stretch that turns a map into a tone table, and the three
// per-channel colour gain curves fitted to a sample's near-neutral pixels.

#include <cstdint>

#include "faceengine/sfbengine.h"

struct BFBCore;

// Levels of n bytes: low, the first level with at least 0.2 % of the bytes
// below it (at most 50); high, the smallest level with more than 99.8 % at or
// below it (at least 230); mid, the median held between them. Bins come from
// the allocator. 0; -4 null data or outputs, or n = 0; -3.
SFBResult BFB_Histogram(SFBAllocator *allocator, const uint8_t *bytes, uint32_t n, uint8_t *low,
                        uint8_t *high, uint8_t *mid);

// The level maps and levels both passes measure with, from the whole sample
// and the face sample (RGB24, every byte counted): the lift follows how dark
// the face's median is; the whole map lifts two thirds as far as the face map.
struct BFBPassLevels {
    uint8_t wholeMap[256];
    uint8_t faceMap[256];
    uint8_t low;      // whole map at the whole sample's low level
    uint8_t high;     // the larger of both maps at their samples' high levels
    uint8_t faceLow;  // face map at the face's low level, within 15 of low
    uint8_t faceHigh; // face map at the face's high level, at most 25 under high
    uint8_t gamma;    // 1 when the face's high level fell more than 25 under high
    uint8_t extra;    // always 0
};
// 0; -4 a sample missing, empty or not RGB24; -3.
SFBResult BFB_ImagePlanes(SFBAllocator *allocator, const SFBImage *wholeSample, const SFBImage *faceSample,
                          BFBPassLevels *out);

// A new 256-byte table (from the allocator, the caller frees it): the map's
// levels stretched linearly so that low goes to 0 and high to 255, the map,
// low and high first passed through the gamma table when the flag is set.
// 0; -3 (nothing left allocated); -4 a null map or output.
SFBResult BFB_ChannelTables(SFBAllocator *allocator, const uint8_t *map, uint8_t low, uint8_t high,
                            int32_t gamma, uint8_t **out);

// Three gain curves (R, G, B; x1024 by mean level) that take the sample's
// near-neutral pixels to neutral, fitted twice (the second time on the sample
// corrected by the first fit, which stays in it) and multiplied, then eased in
// below level 70 from 1024, ramped back to 1024 from level 191 and exactly 1024
// from level 230 up. factor gets the strength factor (always 1024).
// 0; 97 no near-neutral pixel (curves 1024); -4 null arguments; -6 not RGB24.
SFBResult BFB_ChannelCurves(BFBCore *core, SFBImage *sample, int32_t curves[3][256], int32_t *factor);
