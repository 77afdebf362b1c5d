#pragma once

#include <cstdint>

// lcms2 transforms between 8-bit RGB matrix-shaper profiles (sRGB, Adobe RGB,
// ProPhoto, most embedded camera profiles) run their rows in one tight loop
// here instead of lcms2's per-pixel unpack, evaluate and pack calls, about
// three times faster. The arithmetic and its tables are lcms2's own for that
// case, built from the same optimised pipeline, so every value is the one
// lcms2 gives; any other transform is left to lcms2 as it is.
class MatrixShaperRows
{
  public:
    // As cmsCreateTransform (same arguments, the result freed with
    // cmsDeleteTransform), in a context whose transforms of 8-bit three-channel
    // RGB pixels take the loop above when lcms2 makes them a matrix-shaper.
    static void *createTransform(void *inProfile, uint32_t inFormat, void *outProfile, uint32_t outFormat,
                                 uint32_t intent, uint32_t flags);
    // Whether a transform runs its rows here (for tests).
    static bool runsHere(void *transform);
    // Test seam: false runs the plain loop even where AVX2 is there.
    static void useVectorUnits(bool use);
};
