#pragma once
// The masked blend row kernels of skin smoothing: one cell row of the coarse
// weight and target grids carried to full-resolution luma. Two weight rules
// (plain, adaptive), two luma layouts (planar, packed 4:2:2), a flat member and
// interpolating members per pair. Chroma is never touched.

#include <cstdint>

// floor(1024 / (k + 1)) for spans k = 0..19.
extern const int32_t BFB_SpanReciprocal[20];
// The reciprocal of a span of any length: the table, or 1024 / (n + 1) from 20 on.
inline int32_t BFB_SpanStep(int32_t n)
{
    return n >= 0 && n < 20 ? BFB_SpanReciprocal[n] : 1024 / (n + 1);
}

// The adaptive rule's bounds, indexed by a target value: at or below `low` a
// pixel is a dark feature; below `mid` a darkened pixel is deep. Each smoothing
// pass owns its pair.
struct BFBBlendBounds {
    uint8_t low[256];
    uint8_t mid[256];
};

// weights/targets: grid nodes of the first cell; destination: first luma byte of
// the first cell's top row; column: unread; cells >= 1; height >= 1 pixel rows;
// widths: one per cell; imageStride and gridStride in bytes; brightLimit and
// bounds read by the adaptive members only.
using BFBBlendRowsFn = void (*)(const uint8_t *weights, const uint8_t *targets, uint8_t *destination,
                                int32_t column, int32_t cells, int32_t height, const int32_t *widths,
                                int32_t imageStride, int32_t gridStride, int32_t brightLimit,
                                const BFBBlendBounds *bounds);

#define BFB_BLEND_MEMBER(name)                                                                               \
    void name(const uint8_t *weights, const uint8_t *targets, uint8_t *destination, int32_t column,          \
              int32_t cells, int32_t height, const int32_t *widths, int32_t imageStride, int32_t gridStride, \
              int32_t brightLimit, const BFBBlendBounds *bounds);
BFB_BLEND_MEMBER(BFB_BlendRowsFlat)
BFB_BLEND_MEMBER(BFB_BlendRows64)
BFB_BLEND_MEMBER(BFB_BlendRows45)
BFB_BLEND_MEMBER(BFB_BlendRows3)
BFB_BLEND_MEMBER(BFB_BlendRowsBFlat)
BFB_BLEND_MEMBER(BFB_BlendRowsB64)
BFB_BLEND_MEMBER(BFB_BlendRowsB45)
BFB_BLEND_MEMBER(BFB_BlendRowsB3)
BFB_BLEND_MEMBER(BFB_BlendRowsCFlat)
BFB_BLEND_MEMBER(BFB_BlendRowsC64)
BFB_BLEND_MEMBER(BFB_BlendRowsC45)
BFB_BLEND_MEMBER(BFB_BlendRowsC3)
BFB_BLEND_MEMBER(BFB_BlendRowsDFlat)
BFB_BLEND_MEMBER(BFB_BlendRowsD64)
BFB_BLEND_MEMBER(BFB_BlendRowsD45)
BFB_BLEND_MEMBER(BFB_BlendRowsD3)
#undef BFB_BLEND_MEMBER

// The plain flat blend of one pixel run toward v with weight k, one pixel at a
// time; the kernels use a vector path of identical results on wide runs.
void BFB_BlendRunScalar(uint8_t *p, int32_t count, int32_t step, int32_t k, int32_t v);
void BFB_BlendRun(uint8_t *p, int32_t count, int32_t step, int32_t k, int32_t v);
