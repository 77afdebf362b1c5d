#pragma once
// How soft a patch of a photo is: the width in pixels over which its edges
// change. A face enlarged from a small photo or out of focus spreads the rim
// of an eye over several pixels, and the landmarks round it are found no
// closer than that; a sharp photo's edges change within a pixel or two.

#include <cstdint>

// The width of the edges of the w x h patch of luma (rows `stride` bytes
// apart): the spread of its lumas (from the darkest tenth to the lightest)
// over the steepest step between neighbouring pixels (of all but the steepest
// fiftieth of the steps that change). 1 for a sharp edge; 0 for a patch
// without contrast or smaller than 3 x 3.
double BFB_EdgeWidth(const uint8_t *luma, int32_t stride, int32_t w, int32_t h);
