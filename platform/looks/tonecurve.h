#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// 256-entry tone curves for the finishing adjustments and the preprocessing
// exposure: one curve per adjustment, composed into one and applied to the three
// colour channels of a buffer.
using ToneCurve = std::array<uint8_t, 256>;

enum class ToneCurveKind { Power = 1, Contrast = 2, Blacks = 3, Shadows = 4, Highlights = 5, Whites = 6 };

// The finishing values of a layer block, each with its switch, and the switch of
// the finishing tool group.
struct FinishingTone {
    enum Adjustment { Exposure, Contrast, Shadows, Blacks, Whites, Highlights, Count };
    bool group = false;
    bool on[Count] = {};
    int value[Count] = {};
};

// Pixels the curves apply to: 3 samples (4 with alpha, the fourth untouched) of 8 or 16 bits.
struct ToneImage {
    uint8_t *pixels = nullptr;
    size_t stride = 0;
    int width = 0;
    int height = 0;
    bool sixteenBit = false;
    bool alpha = false;
};

namespace ToneCurves
{

ToneCurve identity();

// One curve of a kind with the slider amount and the shape parameter p (0..100).
ToneCurve build(ToneCurveKind kind, int amount, int p);

// The identity unless the group is on; then exposure, contrast, shadows, blacks,
// whites and highlights, each whose switch is on, composed in that order.
ToneCurve compose(const FinishingTone &tone, int highlightShape);

// Does nothing when all six values are 0; otherwise applies each non-zero value.
bool applyFinishingCurve(const ToneImage &image, int exposure, int contrast, int shadows, int blacks,
                         int whites, int highlights);

// Preprocessing exposure: e = 20 and e = -20 leave the image as it is.
bool applyExposureCurve(const ToneImage &image, int e);

void apply(const ToneImage &image, const ToneCurve &curve);

// The 16-bit table of a curve (65536 entries).
std::vector<uint16_t> expand16(const ToneCurve &curve);

// Draws the line from the origin to s, the cubic Bezier s-c1-c2-e and the line from e to
// (1, 1) with a 1-pixel pen on a 256 x 256 raster and reads the curve back (points 0..1).
void rasterize(ToneCurve &curve, const float s[2], const float c1[2], const float c2[2], const float e[2]);

} // namespace ToneCurves
