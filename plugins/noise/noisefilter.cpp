#include "plugins/noise/noisefilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "plugins/noise/noiseplanes.h"

namespace lumetta::noise {

namespace {

constexpr int kLumaRadius = 3;
constexpr int kLutSteps = 4;          // LUT entries per 8-bit unit of difference
constexpr int kLutSize = 256 * kLutSteps;
constexpr int kChunk = 32;

int chromaStep(int mode)
{
    return mode == NOISE_MODE_COARSE ? 3 : 2;
}

// exp(-d^2 / (2 h^2)) sampled at d = i / kLutSteps.
void rangeTable(float h, float* table)
{
    const float inv = h > 0.0f ? 1.0f / (2.0f * h * h) : 0.0f;
    for (int i = 0; i < kLutSize; ++i) {
        const float d = static_cast<float>(i) / kLutSteps;
        table[i] = h > 0.0f ? std::exp(-d * d * inv) : (i == 0 ? 1.0f : 0.0f);
    }
}

inline int lutIndex(float d)
{
    const int i = static_cast<int>(std::fabs(d) * kLutSteps);
    return i < kLutSize ? i : kLutSize - 1;
}

struct Planes {
    int width = 0;
    int rows = 0;
    std::vector<float> y, cb, cr;
    size_t at(int row, int x) const { return static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x); }
};

void convertRow(const px::PixelView& v, int sourceRow, Planes& p, int planeRow)
{
    const std::uint8_t* row = v.row(sourceRow);
    for (int x = 0; x < v.width; ++x) {
        const Ycc c = readYcc(v, row, x);
        const size_t i = p.at(planeRow, x);
        p.y[i] = c.y;
        p.cb[i] = c.cb;
        p.cr[i] = c.cr;
    }
}

template <typename Sample>
void writePixel(const px::PixelView& v, int row, int x, const Ycc& c)
{
    float r, g, b;
    fromYcc(c, r, g, b);
    const float scale = sizeof(Sample) == 1 ? 1.0f : 257.0f;
    const float top = sizeof(Sample) == 1 ? 255.0f : 65535.0f;
    Sample* p = reinterpret_cast<Sample*>(v.row(row)) + static_cast<size_t>(x) * static_cast<size_t>(v.channels);
    p[v.redIndex()] = static_cast<Sample>(std::clamp(r * scale + 0.5f, 0.0f, top));
    p[1] = static_cast<Sample>(std::clamp(g * scale + 0.5f, 0.0f, top));
    p[v.blueIndex()] = static_cast<Sample>(std::clamp(b * scale + 0.5f, 0.0f, top));
}

} // namespace

int filterReach(int mode)
{
    return std::max(kLumaRadius, 2 * chromaStep(mode));
}

bool filterNoise(const px::PixelView& view, const FilterSettings& s, const NoiseProfile& profile)
{
    if (s.strength <= 0)
        return true;
    const int reach = filterReach(s.mode);
    const int step = chromaStep(s.mode);
    const float k = 0.8f + 2.4f * static_cast<float>(std::min(s.strength, 100)) / 100.0f;
    const float keepDetail = 0.012f * static_cast<float>(std::clamp(s.detail, 0, 10));
    // Coarse noise is measured at half scale, where averaging has already
    // halved white grain: the pixel-scale luma tolerance is wider.
    const float lumaScale = s.mode == NOISE_MODE_COARSE ? 1.6f : 1.0f;

    // Range tables: luma per brightness bin, chroma, and the luma edge guard.
    std::vector<float> lumaTables(static_cast<size_t>(NOISE_PROFILE_BINS) * kLutSize);
    for (int bin = 0; bin < NOISE_PROFILE_BINS; ++bin) {
        const float sigma = profile.binSigma[0][bin] > 0.0f ? profile.binSigma[0][bin] : profile.sigma[0];
        rangeTable(lumaScale * k * std::max(0.3f, sigma), lumaTables.data() + static_cast<size_t>(bin) * kLutSize);
    }
    std::vector<float> chromaTable(kLutSize), guardTable(kLutSize);
    const float chromaSigma = std::max(0.3f, 0.5f * (profile.sigma[1] + profile.sigma[2]));
    rangeTable(1.5f * k * chromaSigma, chromaTable.data());
    rangeTable(2.5f * k * std::max(0.5f, profile.sigma[0]) + 4.0f, guardTable.data());

    float spatial[2 * kLumaRadius + 1][2 * kLumaRadius + 1];
    for (int dy = -kLumaRadius; dy <= kLumaRadius; ++dy)
        for (int dx = -kLumaRadius; dx <= kLumaRadius; ++dx)
            spatial[dy + kLumaRadius][dx + kLumaRadius] = std::exp(-static_cast<float>(dx * dx + dy * dy) / (2.0f * 2.0f * 2.0f));

    Planes p;
    p.width = view.width;
    p.rows = kChunk + 2 * reach;
    const size_t n = static_cast<size_t>(p.rows) * static_cast<size_t>(p.width);
    p.y.resize(n);
    p.cb.resize(n);
    p.cr.resize(n);
    auto clampX = [w = view.width](int x) { return x < 0 ? 0 : (x >= w ? w - 1 : x); };
    auto clampRow = [h = view.height](int y) { return y < 0 ? 0 : (y >= h ? h - 1 : y); };

    for (int a = 0; a < view.height; a += kChunk) {
        const int b = std::min(view.height, a + kChunk);
        // Plane row i holds image row a - reach + i. The rows above a were
        // already written: their input was kept from the previous chunk.
        if (a == 0) {
            for (int i = 0; i < reach; ++i)
                convertRow(view, clampRow(i - reach), p, i);
        }
        for (int i = reach; i < (b - a) + 2 * reach; ++i)
            convertRow(view, clampRow(a - reach + i), p, i);

        for (int y = a; y < b; ++y) {
            const int py = y - a + reach;
            for (int x = 0; x < view.width; ++x) {
                const size_t ci = p.at(py, x);
                const float cy = p.y[ci], ccb = p.cb[ci], ccr = p.cr[ci];
                // Luma.
                const int bin = std::clamp(static_cast<int>(cy / 16.0f), 0, NOISE_PROFILE_BINS - 1);
                const float* lut = lumaTables.data() + static_cast<size_t>(bin) * kLutSize;
                float sw = 0, sy = 0;
                for (int dy = -kLumaRadius; dy <= kLumaRadius; ++dy) {
                    for (int dx = -kLumaRadius; dx <= kLumaRadius; ++dx) {
                        const float v = p.y[p.at(py + dy, clampX(x + dx))];
                        const float w = spatial[dy + kLumaRadius][dx + kLumaRadius] * lut[lutIndex(v - cy)];
                        sw += w;
                        sy += w * v;
                    }
                }
                const float fy = sy / sw;
                // Chroma.
                float cw = 0, scb = 0, scr = 0;
                for (int dy = -2 * step; dy <= 2 * step; dy += step) {
                    for (int dx = -2 * step; dx <= 2 * step; dx += step) {
                        const size_t j = p.at(py + dy, clampX(x + dx));
                        const float db = p.cb[j] - ccb, dr = p.cr[j] - ccr;
                        const float w = chromaTable[lutIndex(std::sqrt(db * db + dr * dr))] * guardTable[lutIndex(p.y[j] - cy)];
                        cw += w;
                        scb += w * p.cb[j];
                        scr += w * p.cr[j];
                    }
                }
                const Ycc out{fy + keepDetail * (cy - fy), scb / cw, scr / cw};
                if (view.sixteenBit)
                    writePixel<std::uint16_t>(view, y, x, out);
                else
                    writePixel<std::uint8_t>(view, y, x, out);
            }
        }
        // Keep the input of the rows just above the next chunk.
        if (b < view.height) {
            for (int i = 0; i < reach; ++i) {
                const int from = (b - a) + i; // image row b - reach + i
                std::copy_n(p.y.begin() + static_cast<std::ptrdiff_t>(p.at(from, 0)), p.width, p.y.begin() + static_cast<std::ptrdiff_t>(p.at(i, 0)));
                std::copy_n(p.cb.begin() + static_cast<std::ptrdiff_t>(p.at(from, 0)), p.width, p.cb.begin() + static_cast<std::ptrdiff_t>(p.at(i, 0)));
                std::copy_n(p.cr.begin() + static_cast<std::ptrdiff_t>(p.at(from, 0)), p.width, p.cr.begin() + static_cast<std::ptrdiff_t>(p.at(i, 0)));
            }
        }
    }
    return true;
}

} // namespace lumetta::noise
