#pragma once
// A face's skin colour as a cloud in (Y, Cb, Cr) over a rectangle of the core's
// small image: mean and covariance (x 128), and how far the pixels reach along
// one principal direction.

#include <cstdint>

#include "faceengine/core/bfbcore.h"

// 0; -6 for a format without a path. The rectangle must lie inside the small
// image with even x, y, width and height.
SFBResult BFB_SmallImageColorStats(BFBCore *core, const BFBRect *rect, int32_t cov[9], int32_t mean[3]);
// The value below which the core's share of the absolute projections on column
// `column` of M lies. 0; -3; -6. NV12 is served by blocks of 2 x 2 (the twin).
SFBResult BFB_ProjectionLimit(BFBCore *core, const BFBRect *rect, int32_t *limit, const int32_t M[9],
                              const int32_t mean[3], uint8_t column);
SFBResult BFB_ProjectionLimitNV12(BFBCore *core, const BFBRect *rect, int32_t *limit, const int32_t M[9],
                                  const int32_t mean[3], uint8_t column);
