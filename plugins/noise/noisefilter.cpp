#include "plugins/noise/noisefilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumetta::noise {

namespace {

constexpr int kLumaRadius = 3;
constexpr int kLutSteps = 4;          // LUT entries per 8-bit unit of difference
constexpr int kLutSize = 256 * kLutSteps;
constexpr int kChunk = 64;            // rows filtered per pass over the working planes

int chromaStep(int mode)
{
    return mode == NOISE_MODE_COARSE ? 3 : 2;
}

// exp(-d^2 / (2 h^2)) sampled at d = i / kLutSteps for i in (-kLutSize,
// kLutSize); the table holds 2 * kLutSize entries and d = 0 sits at its middle,
// so a signed difference indexes it without taking its magnitude.
void rangeTable(float h, float* table)
{
    const float inv = h > 0.0f ? 1.0f / (2.0f * h * h) : 0.0f;
    for (int i = 0; i < kLutSize; ++i) {
        const float d = static_cast<float>(i) / kLutSteps;
        const float v = h > 0.0f ? std::exp(-d * d * inv) : (i == 0 ? 1.0f : 0.0f);
        table[kLutSize + i] = v;
        table[kLutSize - i] = v;
    }
    table[0] = table[1];
}

// Weight of a signed difference of luma (8-bit units, so |d| <= 255 and the
// index stays inside the table; truncation towards zero keeps it symmetric).
inline float lumaWeight(const float* centred, float d)
{
    return centred[static_cast<int>(d * kLutSteps)];
}

// Weight of a chroma distance, which can exceed the table.
inline float distanceWeight(const float* centred, float d)
{
    return centred[static_cast<int>(std::min(d * kLutSteps, static_cast<float>(kLutSize - 1)))];
}

// Everything one call needs: the tables made from the settings and profile,
// and rolling working planes of luma and chroma in 8-bit units. Planes are
// padded left and right by the reach (edge pixels repeated), so the inner
// loops never clamp a column.
struct Work {
    int width = 0;
    int pad = 0;
    int pitch = 0;      // floats per plane row
    int rows = 0;       // plane rows: the chunk and the reach above and below
    int reach = 0;
    int step = 0;
    float keepDetail = 0;
    std::vector<float> lumaTables, chromaTable, guardTable;
    float spatial[kLumaRadius + 1];
    // Input planes, then each after the horizontal pass.
    std::vector<float> y, cb, cr, hy, hcb, hcr;

    float* at(std::vector<float>& plane, int row) { return plane.data() + static_cast<size_t>(row) * static_cast<size_t>(pitch) + pad; }
};

template <typename Sample, int Channels>
void convertRow(const px::PixelView& v, int sourceRow, Work& w, int planeRow)
{
    const Sample* s = reinterpret_cast<const Sample*>(v.row(sourceRow));
    const int ri = v.redIndex(), bi = v.blueIndex();
    float* py = w.at(w.y, planeRow);
    float* pb = w.at(w.cb, planeRow);
    float* pr = w.at(w.cr, planeRow);
    const float k = sizeof(Sample) == 1 ? 1.0f : 1.0f / 257.0f;
    for (int x = 0; x < v.width; ++x, s += Channels) {
        const float r = s[ri] * k, g = s[1] * k, b = s[bi] * k;
        const float yy = 0.25f * (r + 2.0f * g + b);
        py[x] = yy;
        pb[x] = b - yy;
        pr[x] = r - yy;
    }
    for (float* p : {py, pb, pr})
        for (int i = 1; i <= w.pad; ++i) {
            p[-i] = p[0];
            p[v.width - 1 + i] = p[v.width - 1];
        }
}

inline const float* binTable(const Work& w, float y)
{
    // y is within 0..255, so the bin needs no lower bound.
    const int bin = std::min(static_cast<int>(y * (1.0f / 16.0f)), NOISE_PROFILE_BINS - 1);
    return w.lumaTables.data() + static_cast<size_t>(bin) * 2 * kLutSize + kLutSize;
}

// The horizontal half of both range filters, for one plane row.
void horizontalRow(Work& w, int row)
{
    const float* y = w.at(w.y, row);
    const float* cb = w.at(w.cb, row);
    const float* cr = w.at(w.cr, row);
    float* hy = w.at(w.hy, row);
    float* hcb = w.at(w.hcb, row);
    float* hcr = w.at(w.hcr, row);
    const float* chroma = w.chromaTable.data() + kLutSize;
    const float* guard = w.guardTable.data() + kLutSize;
    const int offsets[4] = {-2 * w.step, -w.step, w.step, 2 * w.step};
    for (int x = 0; x < w.width; ++x) {
        const float cy = y[x];
        const float* lut = binTable(w, cy);
        float sw = w.spatial[0], sy = w.spatial[0] * cy;
        for (int d = 1; d <= kLumaRadius; ++d) {
            const float a = y[x - d], b = y[x + d];
            const float wa = w.spatial[d] * lumaWeight(lut, a - cy);
            const float wb = w.spatial[d] * lumaWeight(lut, b - cy);
            sw += wa + wb;
            sy += wa * a + wb * b;
        }
        hy[x] = sy / sw;

        const float ccb = cb[x], ccr = cr[x];
        float cw = 1.0f, scb = ccb, scr = ccr;
        for (int t = 0; t < 4; ++t) {
            const int j = x + offsets[t];
            const float db = cb[j] - ccb, dr = cr[j] - ccr;
            const float wt = distanceWeight(chroma, std::sqrt(db * db + dr * dr)) * lumaWeight(guard, y[j] - cy);
            cw += wt;
            scb += wt * cb[j];
            scr += wt * cr[j];
        }
        const float inv = 1.0f / cw;
        hcb[x] = scb * inv;
        hcr[x] = scr * inv;
    }
}

template <typename Sample, int Channels>
void writeRow(const px::PixelView& v, int row, const float* fy, const float* fcb, const float* fcr)
{
    Sample* s = reinterpret_cast<Sample*>(v.row(row));
    const int ri = v.redIndex(), bi = v.blueIndex();
    const float scale = sizeof(Sample) == 1 ? 1.0f : 257.0f;
    const float top = sizeof(Sample) == 1 ? 255.0f : 65535.0f;
    for (int x = 0; x < v.width; ++x, s += Channels) {
        const float b = fy[x] + fcb[x];
        const float r = fy[x] + fcr[x];
        const float g = fy[x] - 0.5f * (fcb[x] + fcr[x]);
        s[ri] = static_cast<Sample>(std::clamp(r * scale + 0.5f, 0.0f, top));
        s[1] = static_cast<Sample>(std::clamp(g * scale + 0.5f, 0.0f, top));
        s[bi] = static_cast<Sample>(std::clamp(b * scale + 0.5f, 0.0f, top));
    }
}

// The vertical half for one image row (plane row py), written to the view.
template <typename Sample, int Channels>
void verticalRow(Work& w, const px::PixelView& v, int imageRow, int py, float* outY, float* outCb, float* outCr)
{
    const float* y = w.at(w.y, py);
    const float* hy[2 * kLumaRadius + 1];
    for (int d = -kLumaRadius; d <= kLumaRadius; ++d)
        hy[d + kLumaRadius] = w.at(w.hy, py + d);
    // The four chroma taps above and below, the centre apart.
    const float* gy[4];
    const float* hcb[4];
    const float* hcr[4];
    const float* cbRow = w.at(w.hcb, py);
    const float* crRow = w.at(w.hcr, py);
    for (int i = 0; i < 4; ++i) {
        const int r = py + (i < 2 ? i - 2 : i - 1) * w.step;
        gy[i] = w.at(w.y, r);
        hcb[i] = w.at(w.hcb, r);
        hcr[i] = w.at(w.hcr, r);
    }
    const float* chroma = w.chromaTable.data() + kLutSize;
    const float* guard = w.guardTable.data() + kLutSize;
    const float keep = w.keepDetail;
    for (int x = 0; x < w.width; ++x) {
        const float cy = y[x];
        const float* lut = binTable(w, cy);
        const float c = hy[kLumaRadius][x];
        float sw = w.spatial[0], sy = w.spatial[0] * c;
        for (int d = 1; d <= kLumaRadius; ++d) {
            const float a = hy[kLumaRadius - d][x], b = hy[kLumaRadius + d][x];
            const float wa = w.spatial[d] * lumaWeight(lut, a - c);
            const float wb = w.spatial[d] * lumaWeight(lut, b - c);
            sw += wa + wb;
            sy += wa * a + wb * b;
        }
        const float fy = sy / sw;
        outY[x] = fy + keep * (cy - fy);

        const float ccb = cbRow[x], ccr = crRow[x];
        float cw = 1.0f, scb = ccb, scr = ccr;
        for (int i = 0; i < 4; ++i) {
            const float b = hcb[i][x], r = hcr[i][x];
            const float db = b - ccb, dr = r - ccr;
            const float wt = distanceWeight(chroma, std::sqrt(db * db + dr * dr)) * lumaWeight(guard, gy[i][x] - cy);
            cw += wt;
            scb += wt * b;
            scr += wt * r;
        }
        const float inv = 1.0f / cw;
        outCb[x] = scb * inv;
        outCr[x] = scr * inv;
    }
    writeRow<Sample, Channels>(v, imageRow, outY, outCb, outCr);
}

template <typename Sample, int Channels>
void run(const px::PixelView& view, Work& w)
{
    const int reach = w.reach;
    auto clampRow = [h = view.height](int y) { return y < 0 ? 0 : (y >= h ? h - 1 : y); };
    std::vector<float> out(3 * static_cast<size_t>(view.width));
    float* outY = out.data();
    float* outCb = outY + view.width;
    float* outCr = outCb + view.width;
    std::vector<float>* planes[] = {&w.y, &w.cb, &w.cr, &w.hy, &w.hcb, &w.hcr};

    for (int a = 0; a < view.height; a += kChunk) {
        const int b = std::min(view.height, a + kChunk);
        // Plane row i holds image row a - reach + i. The rows above a were
        // already written: their input and horizontal pass were kept from the
        // previous chunk.
        const int first = a == 0 ? 0 : 2 * reach;
        for (int i = first; i < (b - a) + 2 * reach; ++i) {
            convertRow<Sample, Channels>(view, clampRow(a - reach + i), w, i);
            horizontalRow(w, i);
        }
        for (int y = a; y < b; ++y)
            verticalRow<Sample, Channels>(w, view, y, y - a + reach, outY, outCb, outCr);
        // Keep the rows the next chunk reads above its first row.
        if (b < view.height) {
            const size_t from = static_cast<size_t>(b - a) * static_cast<size_t>(w.pitch);
            const size_t count = static_cast<size_t>(2 * reach) * static_cast<size_t>(w.pitch);
            for (auto* p : planes)
                std::copy_n(p->begin() + static_cast<std::ptrdiff_t>(from), count, p->begin());
        }
    }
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
    Work w;
    w.reach = filterReach(s.mode);
    w.step = chromaStep(s.mode);
    const float k = 0.8f + 2.4f * static_cast<float>(std::min(s.strength, 100)) / 100.0f;
    w.keepDetail = 0.012f * static_cast<float>(std::clamp(s.detail, 0, 10));
    // Coarse noise is measured at half scale, where averaging has already
    // halved white grain: the pixel-scale luma tolerance is wider.
    const float lumaScale = s.mode == NOISE_MODE_COARSE ? 1.6f : 1.0f;

    // Range tables: luma per brightness bin, chroma, and the luma edge guard.
    w.lumaTables.resize(static_cast<size_t>(NOISE_PROFILE_BINS) * 2 * kLutSize);
    for (int bin = 0; bin < NOISE_PROFILE_BINS; ++bin) {
        const float sigma = profile.binSigma[0][bin] > 0.0f ? profile.binSigma[0][bin] : profile.sigma[0];
        rangeTable(lumaScale * k * std::max(0.3f, sigma), w.lumaTables.data() + static_cast<size_t>(bin) * 2 * kLutSize);
    }
    w.chromaTable.resize(2 * kLutSize);
    w.guardTable.resize(2 * kLutSize);
    const float chromaSigma = std::max(0.3f, 0.5f * (profile.sigma[1] + profile.sigma[2]));
    rangeTable(1.5f * k * chromaSigma, w.chromaTable.data());
    rangeTable(2.5f * k * std::max(0.5f, profile.sigma[0]) + 4.0f, w.guardTable.data());
    // The 2-D spatial weight exp(-(dx^2 + dy^2) / 8) is the product of its
    // two 1-D halves, one per pass.
    for (int d = 0; d <= kLumaRadius; ++d)
        w.spatial[d] = std::exp(-static_cast<float>(d * d) / (2.0f * 2.0f * 2.0f));

    w.width = view.width;
    w.pad = w.reach;
    w.pitch = view.width + 2 * w.pad;
    w.rows = kChunk + 2 * w.reach;
    const size_t n = static_cast<size_t>(w.rows) * static_cast<size_t>(w.pitch);
    for (auto* p : {&w.y, &w.cb, &w.cr, &w.hy, &w.hcb, &w.hcr})
        p->resize(n);

    if (view.sixteenBit)
        view.channels == 4 ? run<std::uint16_t, 4>(view, w) : run<std::uint16_t, 3>(view, w);
    else
        view.channels == 4 ? run<std::uint8_t, 4>(view, w) : run<std::uint8_t, 3>(view, w);
    return true;
}

} // namespace lumetta::noise
