#pragma once
// The lip contour of one face, traced on the red-difference plane of its upright
// mouth (the lips are redder than the skin, the line where they meet less red
// than either): the mouth line, the ridges of both lips and the ends of the
// mouth line, kept in the face's analysis for the mouth-opening search.

#include <cstdint>

#include "faceengine/sfbengine.h"

struct BFBFace;

// Where the lip analysis cuts a face's mouth from an image of width x height:
// the patch centre and size at the analysis scale, the eye-line angle (level
// within 7 degrees) and the scale. False for a face or eye box without extent.
// A patch pixel (i, j) samples the image at scale x (centre + (i - w / 2, j - h / 2)
// turned by the angle).
struct BFBLipPatch {
    BFBPoint centre, size;
    int32_t angle, scale;
};
bool BFB_LipPatchGeometry(const BFBFace *face, int32_t width, int32_t height, BFBLipPatch *out);

// dst row i = the truncated mean of src rows i - 2 .. i + 2 for 2 <= i < height - 2;
// the two top and two bottom rows of dst are left as they are. Rows of `width`.
void BFB_VerticalMean5(const uint8_t *src, uint8_t *dst, int32_t width, int32_t height);
// The brightest path through a grey image, one row per column, from
// (startColumn, startRow) within one row of the previous column; columns past
// lastColumn repeat its row. Ties go to the row nearer the mouth line: the lowest
// candidate for the upper lip, the highest for the lower lip.
void BFB_TraceUpperLipRidge(const SFBImage *image, int32_t startColumn, int32_t startRow, int32_t lastColumn,
                            int32_t *rows);
void BFB_TraceLowerLipRidge(const SFBImage *image, int32_t startColumn, int32_t startRow, int32_t lastColumn,
                            int32_t *rows);
