#include "plugins/redeye/pupilcorrector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/exportguard.h"
#include "plugins/redeye/pupilfinder.h"

namespace lumetta::redeye
{

namespace
{

template <typename Sample> void correctT(const px::PixelView &v, float cx, float cy, float radius)
{
    const float scale = sizeof(Sample) == 1 ? 1.0f : 257.0f;
    const float outer = 1.5f * radius + 1.0f;
    // The disc's box is clipped to the image before it becomes pixel
    // numbers: a region far off the image or larger than it (from another
    // reference size, or the caller's own) has bounds beyond any int.
    auto first = [](float edge, int size) {
        return static_cast<int>(std::clamp(std::floor(edge), 0.0f, static_cast<float>(size)));
    };
    auto last = [](float edge, int size) {
        return static_cast<int>(std::clamp(std::ceil(edge), -1.0f, static_cast<float>(size - 1)));
    };
    const int x0 = first(cx - outer, v.width), x1 = last(cx + outer, v.width);
    const int y0 = first(cy - outer, v.height), y1 = last(cy + outer, v.height);
    const int ri = v.redIndex(), bi = v.blueIndex();
    for (int y = y0; y <= y1; ++y) {
        Sample *row = reinterpret_cast<Sample *>(v.row(y));
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            if (d >= outer)
                continue;
            const float edge = d <= radius + 0.5f ? 1.0f : (outer - d) / (outer - radius - 0.5f);
            Sample *p = row + static_cast<size_t>(x) * static_cast<size_t>(v.channels);
            const float r = p[ri] / scale, g = p[1] / scale, b = p[bi] / scale;
            // Only what is pupil red changes: the skin, the whites and an iris
            // of any other colour inside the disc keep theirs.
            const float w = edge * pupilRedness(r, g, b);
            if (w <= 0.0f)
                continue;
            // A pupil is dark and without colour: every channel moves toward
            // one grey, never red toward the other two (which turns a pupil
            // with any yellow in it olive).
            const float target = 0.8f * std::min(g, b);
            const float top = sizeof(Sample) == 1 ? 255.0f : 65535.0f;
            auto toward = [&](float c) {
                return static_cast<Sample>(std::clamp((c + w * (target - c)) * scale + 0.5f, 0.0f, top));
            };
            p[ri] = toward(r);
            p[1] = toward(g);
            p[bi] = toward(b);
        }
    }
}

} // namespace

void correctPupil(const px::PixelView &view, float centreX, float centreY, float radius)
{
    px::kernelFaultPoint();
    if (!(radius > 0.0f) || !std::isfinite(centreX) || !std::isfinite(centreY))
        return;
    if (view.sixteenBit)
        correctT<std::uint16_t>(view, centreX, centreY, radius);
    else
        correctT<std::uint8_t>(view, centreX, centreY, radius);
}

} // namespace lumetta::redeye
