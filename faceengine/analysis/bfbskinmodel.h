#pragma once
// A face's skin colour learnt from the middle of the face and painted as a skin
// likelihood map: colour statistics over a rectangle (leaving out blue and grey
// pixels), the model of one face (or the default model without a face), and the
// map builder that writes into the core's work image (scratch image 0).

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// Map value by likelihood index 0..255 (255 from index 246 on).
extern const uint8_t BFB_SkinCurve[256];

// The model used without a face.
constexpr int32_t BFB_DEFAULT_SKIN_MEAN[3] = {130, 114, 147};
constexpr int32_t BFB_DEFAULT_SKIN_AXES[9] = {-96, 0, 127, 64, 6, 0, 3, 127, 0};
constexpr int64_t BFB_DEFAULT_LUMA_TERM = 532480;    // 130 x 4096
constexpr int64_t BFB_DEFAULT_CHROMA_TERM = 2281472; // 557 x 4096

// Which fixed skin-chroma region (Cb, Cr) lies in: 2 the core region, 1 the
// outer one, 0 neither; `strong` picks the regions of strongly coloured faces.
int BFB_SkinChromaClass(int cb, int cr, bool strong);
// The variant a chroma term selects: strong from 2000 x 4096 on, once rounded.
bool BFB_StrongChroma(int64_t chromaTerm);

// Mean (sample units) and covariance (squared sample units, row-major) of
// (Y, Cb, Cr) over the rectangle, each pixel with its covering chroma; blue and
// nearly grey pixels are left out. 0; 97 nothing counted (outputs zero); -6.
SFBResult BFB_RegionColorStats(const SFBImage *image, const BFBRect *rect, int32_t mean[3], int32_t cov[9]);

// A colour model: mean, axis matrix (Q7, columns 0 and 1 used) and chroma term.
struct BFBSkinModel {
    int32_t mean[3] = {130, 114, 147};
    int32_t axes[9] = {-96, 0, 127, 64, 6, 0, 3, 127, 0};
    int64_t chromaTerm = 2281472;
};

// The model of the face (box in analysis coordinates; null for the default
// model) measured on the core's small image, then the map built from it; the
// model itself goes to `model` when given. Non-zero statistics results are
// returned with nothing written.
SFBResult BFB_FaceSkinModel(BFBCore *core, const BFBFace *face, int64_t *lumaTerm, int64_t *chromaTerm,
                            BFBSkinModel *model = nullptr);

// Writes the likelihood map (the work image's width x height, rows packed at
// its width) sampled from the image. 0; 97 every pixel at the mean along both
// axes (map untouched); -6 format; -4 no map.
SFBResult BFB_SkinProbabilityMap(BFBCore *core, const SFBImage *image, const int32_t mean[3],
                                 const int32_t axes[9], int64_t chromaTerm);

// The map's rule for every chroma pair at the model's mean luma (256 x 256
// bytes, Cb x 256 + Cr), its distances scaled by the largest one over the
// image: how skin-like a pixel's own colour is. 0; 97 (uniform image); -6.
SFBResult BFB_SkinChromaGate(const SFBImage *image, const BFBSkinModel *model, uint8_t *gate);
