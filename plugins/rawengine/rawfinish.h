#pragma once

#include <cstddef>
#include <cstdint>

// The develop steps LibRaw does not have, applied to the developed 16-bit
// R, G, B image (gamma-encoded output values), each over a row range so the
// caller decides the threading.
namespace RawFinish
{

// Lifts the shadows: pixels whose luminance is below `range` (0..1) gain up to
// `amount` (0..100) percent of the distance to `range`, fading out smoothly;
// hue is kept by scaling the three channels together.
void fillLight(uint16_t *pixels, size_t width, size_t stride, size_t firstRow, size_t endRow, double amount,
               double range);

// A tone curve per contrast setting (-100..100): an S-curve around mid-grey
// for positive values, a flattening curve for negative ones. 65536 entries.
void contrastCurve(int contrast, uint16_t *table);
void applyCurve(uint16_t *pixels, size_t width, size_t stride, size_t firstRow, size_t endRow,
                const uint16_t *table);

// Unsharp mask with a 3 x 3 binomial blur; amount 0..100 (tenths), changes
// below a small threshold are left alone so flat noise is not sharpened.
// Reads `source` (the unsharpened image), writes `target`.
void sharpen(const uint16_t *source, uint16_t *target, size_t width, size_t height, size_t stride,
             size_t firstRow, size_t endRow, int amount);

} // namespace RawFinish
