#pragma once
// Recommended settings per face (core operation 5): a fixed base, levels by the
// face's class, stronger slimming when the face-shape forest votes for it, eye
// enlargement by how open the eyes are, smoothing by the skin's fine texture,
// and the features the analysis found not applicable switched off. The
// measurements are exposed for the tests.

#include "faceengine/core/bfbcore.h"

// One record per face. 0; -4 missing core or faces, a count of 0 or below, the
// last face's box outside the image or an image without a usable plane; the
// last face's texture failure otherwise (97 only when its eye test failed too).
SFBResult BFB_DefaultParams(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                            BFBParams *params);

// Zeroes the rectangle of a grey image (other formats are left alone).
void BFB_ClearRect(SFBImage *image, const BFBRect *rect);

// Eye openness J of levelled landmarks: per eye the two lid distances over the
// eye's width, in 1/1024, averaged over both eyes, clamped to 0..1024.
int32_t BFB_EyeOpenness(const BFBPoint *levelled);

// The twenty trees' votes summed for levelled landmarks whose eye centres lie
// eyeDistance pixels apart; -1 when the eyes are under 8 pixels apart.
int32_t BFB_FaceShapeSum(const BFBPoint *levelled, int32_t eyeDistance);

// Smoothing level 50..150 from the texture sum S over n pixels (each pixel's
// fine-texture byte less 3, kept between 0 and 14).
int32_t BFB_TextureSmoothingLevel(int64_t sum, int64_t n);

// The texture measure of one face's centre: its smoothing level (50..150).
// 0; -4 a box outside the image or an image without a usable plane; a call's failure.
SFBResult BFB_SkinTextureLevel(BFBCore *core, const SFBImage *image, const BFBFace *face, int32_t *level);
