#pragma once

#include "model/params/vekcropparams.h"
#include "model/params/veklayermask.h"

#include <cstdint>
#include <vector>

// One byte per pixel, rows packed. Mask rasters hold 255 where a radial mask does
// not act and every other mask acts fully (the blend reads radial masks reversed).
struct GreyRaster {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    GreyRaster() = default;
    GreyRaster(int w, int h, uint8_t fill) : width(w), height(h), bytes(size_t(w) * h, fill) {}
    uint8_t at(int x, int y) const { return bytes[size_t(y) * width + x]; }
    uint8_t &at(int x, int y) { return bytes[size_t(y) * width + x]; }
};

// Turns a layer mask into pixels: a square raster in the mask's own geometry, the
// shape placed on a raster of the photo's aspect at the mask's centre, scale and
// angle and in the photo's stored orientation, and the photo-sized mask.
namespace LayerMasks
{

// 255 at and beyond the outer radius, 0 at and inside the inner one, a linear ramp between.
int maskRamp(double distance, double outer, double inner);
// The angle wrapped into 0..360, in whole quarter turns.
int maskQuarterTurns(float angle);
bool isOddQuarterTurn(float angle);

// The n x n raster of the mask for the photo aspect r; `scale` receives the
// factor the shape was shrunk by (1 when it was not).
GreyRaster rasterizeLayerMask(const VEKLayerMask &mask, double r, double *scale, int n);

// The square raster drawn at the mask's centre, angle and scale on a raster of the
// aspect r, then turned and flipped like the crop. Resampling: 0 nearest, 1 and
// above smooth.
GreyRaster placeMask(const VEKLayerMask &mask, const GreyRaster &square, double r, double scale,
                     const VEKCropParams *crop, int n, int resampling);

// The placed raster stretched over the crop rectangle of a width x height photo
// (the whole photo without a crop); 0 outside it.
GreyRaster fitMaskToImage(int width, int height, const VEKCropParams *crop, const GreyRaster &placed);

// Resamples a grey buffer to n x n.
GreyRaster stretchGrayToSquare(const GreyRaster &grey, int n);

// The whole road from a layer mask to the photo-sized mask, as the apply uses it.
GreyRaster renderLayerMask(const VEKLayerMask &mask, const VEKCropParams &crop, int width, int height);

} // namespace LayerMasks
