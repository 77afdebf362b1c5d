#include "platform/imaging/resampler.h"

#include "base/rowbands.h"
#include "platform/imaging/imagebuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Keys' cubic convolution kernel with a = -0.5.
float cubic(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return (1.5f * x - 2.5f) * x * x + 1.0f;
    if (x < 2.0f)
        return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
    return 0.0f;
}

// For each destination index: the first source index and `taps` weights that
// sum to one (edge taps are clamped into the image and their weight folded in).
struct Contributions {
    size_t taps = 0;
    std::vector<size_t> first;
    std::vector<float> weights;
};

Contributions contributions(size_t srcSize, size_t dstSize)
{
    Contributions c;
    const double scale = double(srcSize) / double(dstSize);
    const double stretch = std::max(1.0, scale);
    const double support = 2.0 * stretch;
    c.taps = size_t(std::ceil(support)) * 2 + 1;
    c.first.resize(dstSize);
    c.weights.assign(dstSize * c.taps, 0.0f);
    std::vector<double> w(c.taps);
    for (size_t i = 0; i < dstSize; ++i) {
        const double centre = (double(i) + 0.5) * scale - 0.5;
        const long lo = long(std::floor(centre - support)) + 1;
        long start = std::max(0L, lo);
        start = std::min(start, long(srcSize > c.taps ? srcSize - c.taps : 0));
        c.first[i] = size_t(start);
        std::fill(w.begin(), w.end(), 0.0);
        double sum = 0.0;
        for (size_t t = 0; t < c.taps; ++t) {
            const long src = lo + long(t);
            const double k = cubic(float((double(src) - centre) / stretch));
            if (k == 0.0)
                continue;
            const long clamped = std::clamp(src, 0L, long(srcSize) - 1);
            const long slot = clamped - start;
            if (slot >= 0 && slot < long(c.taps)) {
                w[size_t(slot)] += k;
                sum += k;
            }
        }
        for (size_t t = 0; t < c.taps; ++t)
            c.weights[i * c.taps + t] = float(sum != 0.0 ? w[t] / sum : (t == 0 ? 1.0 : 0.0));
    }
    return c;
}

template <typename Sample> inline Sample toSample(float v)
{
    constexpr float top = float(std::numeric_limits<Sample>::max());
    return Sample(std::clamp(v + 0.5f, 0.0f, top));
}

// One vertical tap: c[i] += w * s[i] over a whole source row, the bulk of a
// shrink's work. Where the processor has AVX2 it runs eight samples at once;
// each sample still gets one multiplication and one addition in single
// precision (no fused multiply-add), so the result is the same to the bit.
// Chosen at run time by a plain test, not an indirect function: those are
// resolved before a sanitizer's runtime is up.
template <typename Sample>
inline __attribute__((always_inline)) void accumulate(float *c, const Sample *s, size_t n, float w)
{
    for (size_t i = 0; i < n; ++i)
        c[i] += w * float(s[i]);
}

#if defined(__GNUC__) && defined(__x86_64__)
template <typename Sample>
__attribute__((target("avx2"))) void accumulateAvx2(float *c, const Sample *s, size_t n, float w)
{
    accumulate(c, s, n, w);
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

template <typename Sample> void addWeighted(float *c, const Sample *s, size_t n, float w)
{
#if defined(__GNUC__) && defined(__x86_64__)
    if (hasAvx2()) {
        accumulateAvx2(c, s, n, w);
        return;
    }
#endif
    accumulate(c, s, n, w);
}

// Per destination row: the vertical taps over whole source rows into one
// float row, then the horizontal taps from it. Each caller keeps one small
// row of its own, so no image-sized intermediate is ever touched.
template <typename Sample>
void resizeRows(const ImageBuffer &src, ImageBuffer &dst, const Contributions &cx, const Contributions &cy,
                size_t first, size_t end, std::vector<float> &column)
{
    const size_t srcW = src.width(), srcH = src.height();
    const size_t width = dst.width();
    const size_t tapsX = std::min(cx.taps, srcW), tapsY = std::min(cy.taps, srcH);
    column.resize(srcW * 3);
    for (size_t y = first; y < end; ++y) {
        std::fill(column.begin(), column.end(), 0.0f);
        const float *wy = cy.weights.data() + y * cy.taps;
        for (size_t t = 0; t < tapsY; ++t) {
            const float wt = wy[t];
            if (wt == 0.0f)
                continue;
            addWeighted(column.data(), reinterpret_cast<const Sample *>(src.row(cy.first[y] + t)), srcW * 3,
                        wt);
        }
        Sample *out = reinterpret_cast<Sample *>(dst.row(y));
        for (size_t x = 0; x < width; ++x, out += 3) {
            const float *c = column.data() + cx.first[x] * 3;
            const float *wx = cx.weights.data() + x * cx.taps;
            float b = 0, g = 0, r = 0;
            for (size_t t = 0; t < tapsX; ++t, c += 3) {
                b += wx[t] * c[0];
                g += wx[t] * c[1];
                r += wx[t] * c[2];
            }
            out[0] = toSample<Sample>(b);
            out[1] = toSample<Sample>(g);
            out[2] = toSample<Sample>(r);
        }
    }
}

} // namespace

struct Resampler::Rows::Plan {
    Contributions cx, cy;
    size_t srcHeight = 0;
};

Resampler::Rows::Rows(size_t srcWidth, size_t srcHeight, size_t width, size_t height)
    : m_plan(std::make_unique<Plan>())
{
    m_plan->cx = contributions(srcWidth, width);
    m_plan->cy = contributions(srcHeight, height);
    m_plan->srcHeight = srcHeight;
}

Resampler::Rows::~Rows() = default;

size_t Resampler::Rows::rowsReady(size_t sourceRows) const
{
    // Each row's first source row never decreases down the image.
    const Contributions &cy = m_plan->cy;
    const size_t taps = std::min(cy.taps, m_plan->srcHeight);
    const auto past = std::upper_bound(cy.first.begin(), cy.first.end(), sourceRows,
                                       [taps](size_t rows, size_t first) { return first + taps > rows; });
    return size_t(past - cy.first.begin());
}

void Resampler::Rows::make(const ImageBuffer &src, ImageBuffer &dst, size_t first, size_t end,
                           std::vector<float> &scratch) const
{
    end = std::min(end, dst.height());
    if (src.bitsPerChannel() == 16)
        resizeRows<uint16_t>(src, dst, m_plan->cx, m_plan->cy, first, end, scratch);
    else
        resizeRows<uint8_t>(src, dst, m_plan->cx, m_plan->cy, first, end, scratch);
}

bool Resampler::resize(const ImageBuffer &src, size_t width, size_t height, ImageBuffer &dst, QString *error)
{
    if (src.isNull()) {
        if (error)
            *error = QStringLiteral("There is no image to resample.");
        return false;
    }
    if (!dst.allocateForWriting(width, height, src.bitsPerChannel(), error))
        return false;
    const Rows rows(src.width(), src.height(), width, height);
    lumetta::px::forEachRowBand(
        height,
        [&](size_t first, size_t end) {
            std::vector<float> column;
            rows.make(src, dst, first, end, column);
        },
        16);
    return true;
}

void Resampler::fitPreview(size_t width, size_t height, size_t side, size_t *outWidth, size_t *outHeight)
{
    if (width <= side && height <= side) {
        *outWidth = width;
        *outHeight = height;
        return;
    }
    if (width > height) {
        *outWidth = side;
        *outHeight = std::max<size_t>(1, size_t(double(side) / double(width) * double(height)));
    } else if (height > width) {
        *outWidth = std::max<size_t>(1, size_t(double(side) / double(height) * double(width)));
        *outHeight = side;
    } else {
        *outWidth = side;
        *outHeight = side;
    }
}
