#pragma once
// The eye steps of the pipeline that walk the faces themselves: catchlight,
// eye circles and eye enlargement (eye enhancement runs per eye box from the
// driver's loop, bfbeyeenhance.h).

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// A highlight painted into both irises of every face whose catchlight check
// passed. 0 every face handled (also when none passed); 97 no level, no face
// entry, or no face passed the check; -4 mode outside 1..5 (before any change)
// or a face outside the image; -3.
SFBResult BFB_Catchlight(BFBCore *core);
// Dark circles under both eyes of the caller's faces lifted through the
// eye-circle template. 0 (also when no face had two eye boxes); the template's
// failure; else the first failure of an eye (the other eyes are still treated).
SFBResult BFB_EyeCirclesStep(BFBCore *core);
// Both eyes of every face with found irises magnified by the lens. 0 an eye
// enlarged; 97 none (no iris found, or every disc leaves the image); -4 a face
// outside the image; -6 a format without a lens kernel; a kernel's failure.
SFBResult BFB_EyeEnlargementStep(BFBCore *core);

// Catchlight helpers: an eye record scaled by sx in x and sy in y (1/1024,
// rounded); the luma below which all but the brightest 4 % of a rectangle lie
// (-4 rectangle outside, -6 format, -3); a grey image resampled by nearest
// neighbour into the destination's size.
void BFB_ScaleEyeRecord(const BFBEyeRecord *source, BFBEyeRecord *destination, int32_t sx, int32_t sy);
SFBResult BFB_BrightLevel(SFBAllocator *allocator, const SFBImage *image, const BFBRect *rect,
                          int32_t *level);
void BFB_ResizeGrayNearest(const SFBImage *source, SFBImage *destination);
