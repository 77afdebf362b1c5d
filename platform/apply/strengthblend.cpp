/*
 * Mixes two images by a percentage or a mask, and shifts the colour channels of one image by fixed
 * amounts. blend cuts the image into row bands and runs blendRows on them; a band writes no rows
 * but its own, so their order does not matter. Both operations write in place and leave a fourth
 * channel untouched.
 */
#include "platform/apply/strengthblend.h"

#include "base/rowbands.h"

#include <algorithm>

using lumetta::px::PixelView;

namespace StrengthBlend
{

std::vector<RowBand> bands(int height)
{
    std::vector<RowBand> out;
    if (height <= 0)
        return out;
    // The band height is at least 1, so the loop ends. For 1000 rows, 1000 / 256 = 3 and 1000 / 3
    // = 333, which gives bands of 333, 333, 333 and 1.
    const int bandHeight = height >= 2048 ? height / 8 : height / std::max(1, height / 256);
    for (int first = 0; first < height; first += bandHeight)
        out.push_back({first, std::min(bandHeight, height - first)});
    return out;
}

namespace
{

template <typename Sample>
void blendRows(const PixelView &s, const PixelView &d, int opacity, const uint8_t *mask, bool invert,
               RowBand band)
{
    const int step = d.channels;
    const int fixedWeight = 255 - opacity * 255 / 100;
    for (int y = band.first; y < band.first + band.rows; ++y) {
        const Sample *sp = reinterpret_cast<const Sample *>(s.row(y));
        Sample *dp = reinterpret_cast<Sample *>(d.row(y));
        const uint8_t *m = mask ? mask + size_t(y) * d.width : nullptr;
        for (int x = 0; x < d.width; ++x, sp += step, dp += step) {
            const int w = m ? (invert ? 255 - m[x] : m[x]) : fixedWeight;
            // The source's share in whole percent, rounded down. Opacity 30 gives w = 255 - 76 =
            // 179 and p = 70, so source 200 over destination 100 yields 170. A weight below 3
            // gives 0 and keeps the destination.
            const int p = w * 100 / 255;
            for (int c = 0; c < 3; ++c)
                dp[c] = Sample((p * int(sp[c]) + (100 - p) * int(dp[c])) / 100);
        }
    }
}

} // namespace

void blend(const PixelView &source, const PixelView &destination, int opacity, const uint8_t *mask,
           bool invert)
{
    // With a mask the opacity has no effect on the result, so 100 ends the call early only without
    // one.
    if ((opacity >= 100 && !mask) || destination.isNull() || source.isNull())
        return;
    opacity = std::max(0, std::min(100, opacity));
    const std::vector<RowBand> rowBands = bands(destination.height);
    lumetta::px::runBands(int(rowBands.size()), [&](int b) {
        const RowBand band = rowBands[size_t(b)];
        if (destination.sixteenBit)
            blendRows<uint16_t>(source, destination, opacity, mask, invert, band);
        else
            blendRows<uint8_t>(source, destination, opacity, mask, invert, band);
    });
}

namespace
{

template <typename Sample> void addDeltas(const PixelView &image, const int deltas[3], int maxValue)
{
    const int step = image.channels;
    for (int y = 0; y < image.height; ++y) {
        Sample *p = reinterpret_cast<Sample *>(image.row(y));
        for (int x = 0; x < image.width; ++x, p += step)
            for (int c = 0; c < 3; ++c)
                p[c] = Sample(std::max(0, std::min(maxValue, int(p[c]) + deltas[c])));
    }
}

} // namespace

void addChannelDeltas(const PixelView &image, int red, int green, int blue)
{
    if ((red == 0 && green == 0 && blue == 0) || image.isNull())
        return;
    // Samples in memory order: with B, G, R the blue delta goes first.
    int deltas[3] = {red, green, blue};
    if (!image.rgbOrder)
        std::swap(deltas[0], deltas[2]);
    if (image.sixteenBit) {
        // A delta of 10 becomes 2560; addDeltas then clamps 65000 + 2560 to 65535.
        for (int &d : deltas)
            d *= 256;
        addDeltas<uint16_t>(image, deltas, 65535);
    } else {
        addDeltas<uint8_t>(image, deltas, 255);
    }
}

} // namespace StrengthBlend
