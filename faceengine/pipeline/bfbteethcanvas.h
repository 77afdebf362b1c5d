#pragma once
// The canvas teeth whitening marks the teeth on (a rectangle of the photo
// reduced by a factor, one weight a cell) and the curves it puts into the
// photo through it.

#include <algorithm>
#include <cstdint>

#include "faceengine/sfbengine.h"

// The teeth mask over a rectangle of the source reduced by b.
struct BFBTeethCanvas {
    SFBImage image;
    int32_t ox, oy; // top-left in reduced source pixels
    int32_t b, log2b;
    // The weight at full-resolution offset (dx, dy) from the canvas's corner:
    // the canvas value itself at b = 1, else the bilinear blend of the four
    // canvas values around the cell (the last column constant across, the last
    // row of cells blending the last two rows again), as the plane kernels do.
    int32_t weight(int32_t dx, int32_t dy) const
    {
        const uint8_t *g = image.planes[0].data;
        const int32_t cw = image.width, ch = image.height;
        if (b == 1)
            return g[int64_t(dy) * cw + dx];
        const int32_t j = dx >> log2b, top = std::min(dy >> log2b, ch - 2);
        const int32_t u = dx & (b - 1), v = dy - top * b;
        const int32_t tl = g[int64_t(top) * cw + j], bl = g[int64_t(top + 1) * cw + j];
        const int32_t tr = j + 1 < cw ? g[int64_t(top) * cw + j + 1] : tl;
        const int32_t br = j + 1 < cw ? g[int64_t(top + 1) * cw + j + 1] : bl;
        const int32_t across0 = (b - u) * tl + u * tr, across1 = (b - u) * bl + u * br;
        return std::clamp(((b - v) * across0 + v * across1) >> (2 * log2b), 0, 255);
    }
};

// The three level tables a mouth is taken toward.
struct BFBTeethTables {
    uint8_t y[256], cb[256], cr[256];
    // The white the teeth are taken toward: its Cb and Cr differences from
    // grey (0, 0 in a neutral light).
    double whiteBlue = 0, whiteRed = 0;
};

// Marks canvas pixel (X, Y) as teeth: 255 in the canvas, 2 in `held` and at
// least 1 round it there (the rim round the teeth).
void BFB_MarkTeethCell(BFBTeethCanvas &canvas, SFBImage &held, int32_t X, int32_t Y);

// The bit of `held` that carries the teeth on past the mark: such a cell
// takes `weight` from the canvas but is no part of the mark, its rim or the
// light and contrast the lift is judged from.
constexpr uint8_t kTeethCarried = 4;

// Carries the teeth on into canvas pixel (X, Y) at `weight` (of 255), where
// it is not marked: the weight in the canvas, kTeethCarried set in `held`.
void BFB_CarryTeethCell(BFBTeethCanvas &canvas, SFBImage &held, int32_t X, int32_t Y, uint8_t weight);

// Puts the three curves into the image through the canvas: the luma through
// the plane kernels where they take it, the chroma pairs along their hue.
SFBResult BFB_ApplyTeethCanvas(SFBImage *image, const BFBTeethCanvas &canvas, const BFBTeethTables &t);
