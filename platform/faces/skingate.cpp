#include "platform/faces/skingate.h"

#include "base/rowbands.h"
#include "platform/faces/faceimage.h"
#include "platform/faces/facezonemask.h"
#include "platform/faces/sampleblend.h"

#include <algorithm>
#include <cmath>

namespace
{

// Within this Mahalanobis distance of the cheeks' chroma a pixel is skin; past
// the outer one it is not.
constexpr double kSkin = 2.5, kNotSkin = 4.0;
// The least spread of the cheeks' chroma: a face of one flat colour still
// lets its own shading through.
constexpr double kLeastVariance = 9.0;
// Darker than this nothing counts as skin.
constexpr int kDarkest = 24;
// Skin holds colour: of the cheeks' own saturation (chroma's distance from
// grey) a pixel with less than the first share is not skin, one with more
// than the second may be. Beige walls and grey-brown wood lie within the
// cheeks' spread of chroma, but nearer grey than any skin.
constexpr double kLeastSaturation = 0.3, kSkinSaturation = 0.5;

} // namespace

bool SkinGate::learn(const FaceImage &image, const std::vector<Face> &faces)
{
    double n = 0, sb = 0, sr = 0, sbb = 0, sbr = 0, srr = 0;
    for (const Face &f : faces) {
        const FaceZoneMask cheeks =
            FaceZoneMask::of(FaceZoneMask::Zone::Cheeks, f.points, f.count, image.width(), image.height());
        if (cheeks.isNull())
            continue;
        const QRect &b = cheeks.bounds();
        for (int y = b.top() & ~1; y <= b.bottom(); y += 2) {
            const uint8_t *cb = image.plane(1) + size_t(y / 2) * size_t(image.stride(1));
            const uint8_t *cr = image.plane(2) + size_t(y / 2) * size_t(image.stride(2));
            for (int x = b.left() & ~1; x <= b.right(); x += 2) {
                if (cheeks.at(x, y) < 230)
                    continue;
                const double u = cb[x / 2], v = cr[x / 2];
                n += 1;
                sb += u;
                sr += v;
                sbb += u * u;
                sbr += u * v;
                srr += v * v;
            }
        }
    }
    if (n < 16)
        return false;
    m_cb = sb / n;
    m_cr = sr / n;
    const double vbb = sbb / n - m_cb * m_cb + kLeastVariance, vrr = srr / n - m_cr * m_cr + kLeastVariance;
    const double vbr = sbr / n - m_cb * m_cr;
    const double det = vbb * vrr - vbr * vbr;
    if (!(det > 0))
        return false;
    m_inverse[0] = vrr / det;
    m_inverse[1] = -vbr / det;
    m_inverse[2] = vbb / det;
    return true;
}

int SkinGate::weight(int luma, int cb, int cr) const
{
    if (luma < kDarkest)
        return 0;
    const double u = cb - m_cb, v = cr - m_cr;
    const double d =
        std::sqrt(std::max(0.0, u * u * m_inverse[0] + 2 * u * v * m_inverse[1] + v * v * m_inverse[2]));
    const double t = std::clamp((kNotSkin - d) / (kNotSkin - kSkin), 0.0, 1.0);
    const double cheeks = std::hypot(m_cb - 128, m_cr - 128);
    const double share = cheeks > 0 ? std::hypot(cb - 128.0, cr - 128.0) / cheeks : 1.0;
    const double s = std::clamp((share - kLeastSaturation) / (kSkinSaturation - kLeastSaturation), 0.0, 1.0);
    return int(std::lround(255.0 * t * t * (3 - 2 * t) * s * s * (3 - 2 * s)));
}

PixelBlock SkinGate::weights(const FaceImage &before, int feather) const
{
    const int cw = (before.width() + 1) / 2, ch = (before.height() + 1) / 2;
    // The weight of every chroma pair once, looked up per block.
    std::vector<uint8_t> byChroma(256 * 256);
    lumetta::px::forEachRowBand(
        256,
        [&](size_t first, size_t end) {
            for (size_t cb = first; cb < end; ++cb)
                for (int cr = 0; cr < 256; ++cr)
                    byChroma[cb * 256 + size_t(cr)] = uint8_t(weight(255, int(cb), cr));
        },
        32);
    // Every weight is written below.
    PixelBlock weights(size_t(cw) * size_t(ch));
    if (!weights)
        return weights;
    // Each row feathered along itself while it is still in the cache.
    lumetta::px::forEachRowBand(size_t(ch), [&](size_t first, size_t end) {
        std::vector<int> scratch;
        for (size_t y = first; y < end; ++y) {
            const uint8_t *Y = before.plane(0) + 2 * y * size_t(before.stride(0));
            const uint8_t *cb = before.plane(1) + y * size_t(before.stride(1));
            const uint8_t *cr = before.plane(2) + y * size_t(before.stride(2));
            uint8_t *out = weights.get() + y * size_t(cw);
            for (int x = 0; x < cw; ++x)
                out[x] = Y[2 * x] < kDarkest ? 0 : byChroma[size_t(cb[x]) * 256 + cr[x]];
            if (feather > 0)
                FaceZoneMask::blurLine(out, cw, 1, feather, 2, scratch);
        }
    });
    if (feather > 0)
        FaceZoneMask::blurColumns(weights.get(), cw, ch, cw, feather, 2);
    return weights;
}

bool SkinGate::hold(const FaceImage &before, FaceImage &after, int feather) const
{
    const int w = after.width(), h = after.height(), cw = (w + 1) / 2;
    const PixelBlock weights = this->weights(before, feather);
    if (!weights)
        return false;
    lumetta::px::forEachRowBand(size_t(h), [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            const uint8_t *wr = weights.get() + (y / 2) * size_t(cw);
            const uint8_t *b = before.plane(0) + y * size_t(before.stride(0));
            uint8_t *a = after.plane(0) + y * size_t(after.stride(0));
            for (int x = 0; x < w; ++x)
                if (a[x] != b[x])
                    a[x] = SampleBlend::toward(b[x], a[x], wr[x / 2]);
            if (y & 1)
                continue;
            for (int p = 1; p <= 2; ++p) {
                const uint8_t *bp = before.plane(p) + (y / 2) * size_t(before.stride(p));
                uint8_t *ap = after.plane(p) + (y / 2) * size_t(after.stride(p));
                for (int x = 0; x < cw; ++x)
                    if (ap[x] != bp[x])
                        ap[x] = SampleBlend::toward(bp[x], ap[x], wr[x]);
            }
        }
    });
    return true;
}
