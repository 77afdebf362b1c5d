#include "plugins/noise/noisefilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/exportguard.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define LUMETTA_NOISE_AVX2 1
#include <immintrin.h>
#else
#define LUMETTA_NOISE_AVX2 0
#endif

namespace lumetta::noise
{

namespace
{

constexpr int kLumaRadius = 3;
constexpr int kLutSteps = 4; // LUT entries per 8-bit unit of difference
constexpr int kLutSize = 256 * kLutSteps;
constexpr int kChunk = 64; // rows filtered per pass over the working planes

int chromaStep(int mode)
{
    return mode == NOISE_MODE_COARSE ? 3 : 2;
}

// exp(-d^2 / (2 h^2)) sampled at d = i / kLutSteps for i in (-kLutSize,
// kLutSize); the table holds 2 * kLutSize entries and d = 0 sits at its middle,
// so a signed difference indexes it without taking its magnitude.
void rangeTable(float h, float *table)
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
inline float lumaWeight(const float *centred, float d)
{
    return centred[static_cast<int>(d * kLutSteps)];
}

// Weight of a chroma distance, which can exceed the table.
inline float distanceWeight(const float *centred, float d)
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
    int pitch = 0; // floats per plane row
    int rows = 0;  // plane rows: the chunk and the reach above and below
    int reach = 0;
    int step = 0;
    float keepDetail = 0;
    bool vector = false; // rows run through the AVX2 spans, 8 pixels at a time
    std::vector<float> lumaTables, chromaTable, guardTable;
    float spatial[kLumaRadius + 1];
    // Input planes, then each after the horizontal pass.
    std::vector<float> y, cb, cr, hy, hcb, hcr;

    float *at(std::vector<float> &plane, int row)
    {
        return plane.data() + static_cast<size_t>(row) * static_cast<size_t>(pitch) + pad;
    }
};

template <typename Sample, int Channels>
void convertRow(const px::PixelView &v, int sourceRow, Work &w, int planeRow)
{
    const Sample *s = reinterpret_cast<const Sample *>(v.row(sourceRow));
    const int ri = v.redIndex(), bi = v.blueIndex();
    float *py = w.at(w.y, planeRow);
    float *pb = w.at(w.cb, planeRow);
    float *pr = w.at(w.cr, planeRow);
    const float k = sizeof(Sample) == 1 ? 1.0f : 1.0f / 257.0f;
    for (int x = 0; x < v.width; ++x, s += Channels) {
        const float r = s[ri] * k, g = s[1] * k, b = s[bi] * k;
        const float yy = 0.25f * (r + 2.0f * g + b);
        py[x] = yy;
        pb[x] = b - yy;
        pr[x] = r - yy;
    }
    for (float *p : {py, pb, pr})
        for (int i = 1; i <= w.pad; ++i) {
            p[-i] = p[0];
            p[v.width - 1 + i] = p[v.width - 1];
        }
}

inline const float *binTable(const Work &w, float y)
{
    // y is within 0..255, so the bin needs no lower bound.
    const int bin = std::min(static_cast<int>(y * (1.0f / 16.0f)), NOISE_PROFILE_BINS - 1);
    return w.lumaTables.data() + static_cast<size_t>(bin) * 2 * kLutSize + kLutSize;
}

#if LUMETTA_NOISE_AVX2
// The same arithmetic as the plain loops below, eight pixels at a time, in the
// same order and without fused multiply-adds, so both give the same floats.
// Each returns the first column it left to the plain loop.
namespace avx2
{

#define LUMETTA_AVX2 __attribute__((target("avx2")))

// Offsets into the luma tables of each pixel's brightness bin (the table's centre).
LUMETTA_AVX2 inline __m256i binOffsets(__m256 cy)
{
    const __m256i bin = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(cy, _mm256_set1_ps(1.0f / 16.0f))),
                                         _mm256_set1_epi32(NOISE_PROFILE_BINS - 1));
    return _mm256_add_epi32(_mm256_mullo_epi32(bin, _mm256_set1_epi32(2 * kLutSize)),
                            _mm256_set1_epi32(kLutSize));
}

LUMETTA_AVX2 inline __m256 lumaWeights(const float *tables, __m256i offsets, __m256 d)
{
    const __m256i i =
        _mm256_add_epi32(offsets, _mm256_cvttps_epi32(_mm256_mul_ps(d, _mm256_set1_ps(kLutSteps))));
    return _mm256_i32gather_ps(tables, i, 4);
}

LUMETTA_AVX2 inline __m256 centredWeights(const float *centred, __m256 d)
{
    return _mm256_i32gather_ps(centred, _mm256_cvttps_epi32(_mm256_mul_ps(d, _mm256_set1_ps(kLutSteps))), 4);
}

LUMETTA_AVX2 inline __m256 distanceWeights(const float *centred, __m256 db, __m256 dr)
{
    const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(db, db), _mm256_mul_ps(dr, dr)));
    const __m256 i = _mm256_min_ps(_mm256_mul_ps(d, _mm256_set1_ps(kLutSteps)), _mm256_set1_ps(kLutSize - 1));
    return _mm256_i32gather_ps(centred, _mm256_cvttps_epi32(i), 4);
}

// Luma taps t[0..6] weighted by their difference to c in the tables at `offsets`.
LUMETTA_AVX2 inline __m256 lumaTaps(const float *tables, const float *spatial, __m256i offsets, __m256 c,
                                    const __m256 t[2 * kLumaRadius + 1])
{
    __m256 sw = _mm256_set1_ps(spatial[0]);
    __m256 sy = _mm256_mul_ps(sw, c);
    for (int d = 1; d <= kLumaRadius; ++d) {
        const __m256 a = t[kLumaRadius - d], b = t[kLumaRadius + d];
        const __m256 sd = _mm256_set1_ps(spatial[d]);
        const __m256 wa = _mm256_mul_ps(sd, lumaWeights(tables, offsets, _mm256_sub_ps(a, c)));
        const __m256 wb = _mm256_mul_ps(sd, lumaWeights(tables, offsets, _mm256_sub_ps(b, c)));
        sw = _mm256_add_ps(sw, _mm256_add_ps(wa, wb));
        sy = _mm256_add_ps(sy, _mm256_add_ps(_mm256_mul_ps(wa, a), _mm256_mul_ps(wb, b)));
    }
    return _mm256_div_ps(sy, sw);
}

// Four chroma taps around (ccb, ccr), each guarded by its luma against cy.
LUMETTA_AVX2 inline void chromaTaps(const float *chroma, const float *guard, __m256 cy, __m256 ccb,
                                    __m256 ccr, const __m256 tb[4], const __m256 tr[4], const __m256 ty[4],
                                    __m256 &outCb, __m256 &outCr)
{
    __m256 cw = _mm256_set1_ps(1.0f), scb = ccb, scr = ccr;
    for (int t = 0; t < 4; ++t) {
        const __m256 wt =
            _mm256_mul_ps(distanceWeights(chroma, _mm256_sub_ps(tb[t], ccb), _mm256_sub_ps(tr[t], ccr)),
                          centredWeights(guard, _mm256_sub_ps(ty[t], cy)));
        cw = _mm256_add_ps(cw, wt);
        scb = _mm256_add_ps(scb, _mm256_mul_ps(wt, tb[t]));
        scr = _mm256_add_ps(scr, _mm256_mul_ps(wt, tr[t]));
    }
    const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), cw);
    outCb = _mm256_mul_ps(scb, inv);
    outCr = _mm256_mul_ps(scr, inv);
}

LUMETTA_AVX2 int horizontalSpan(const Work &w, const float *y, const float *cb, const float *cr, float *hy,
                                float *hcb, float *hcr)
{
    const float *chroma = w.chromaTable.data() + kLutSize;
    const float *guard = w.guardTable.data() + kLutSize;
    const int offsets[4] = {-2 * w.step, -w.step, w.step, 2 * w.step};
    int x = 0;
    for (; x + 8 <= w.width; x += 8) {
        const __m256 cy = _mm256_loadu_ps(y + x);
        __m256 taps[2 * kLumaRadius + 1];
        for (int d = -kLumaRadius; d <= kLumaRadius; ++d)
            taps[d + kLumaRadius] = _mm256_loadu_ps(y + x + d);
        _mm256_storeu_ps(hy + x, lumaTaps(w.lumaTables.data(), w.spatial, binOffsets(cy), cy, taps));
        __m256 tb[4], tr[4], ty[4];
        for (int t = 0; t < 4; ++t) {
            tb[t] = _mm256_loadu_ps(cb + x + offsets[t]);
            tr[t] = _mm256_loadu_ps(cr + x + offsets[t]);
            ty[t] = _mm256_loadu_ps(y + x + offsets[t]);
        }
        __m256 ob, orr;
        chromaTaps(chroma, guard, cy, _mm256_loadu_ps(cb + x), _mm256_loadu_ps(cr + x), tb, tr, ty, ob, orr);
        _mm256_storeu_ps(hcb + x, ob);
        _mm256_storeu_ps(hcr + x, orr);
    }
    return x;
}

LUMETTA_AVX2 int verticalSpan(const Work &w, const float *y, const float *const hy[2 * kLumaRadius + 1],
                              const float *cbRow, const float *crRow, const float *const gy[4],
                              const float *const hcb[4], const float *const hcr[4], float *outY, float *outCb,
                              float *outCr)
{
    const float *chroma = w.chromaTable.data() + kLutSize;
    const float *guard = w.guardTable.data() + kLutSize;
    const __m256 keep = _mm256_set1_ps(w.keepDetail);
    int x = 0;
    for (; x + 8 <= w.width; x += 8) {
        const __m256 cy = _mm256_loadu_ps(y + x);
        __m256 taps[2 * kLumaRadius + 1];
        for (int d = 0; d < 2 * kLumaRadius + 1; ++d)
            taps[d] = _mm256_loadu_ps(hy[d] + x);
        const __m256 fy = lumaTaps(w.lumaTables.data(), w.spatial, binOffsets(cy), taps[kLumaRadius], taps);
        _mm256_storeu_ps(outY + x, _mm256_add_ps(fy, _mm256_mul_ps(keep, _mm256_sub_ps(cy, fy))));
        __m256 tb[4], tr[4], ty[4];
        for (int t = 0; t < 4; ++t) {
            tb[t] = _mm256_loadu_ps(hcb[t] + x);
            tr[t] = _mm256_loadu_ps(hcr[t] + x);
            ty[t] = _mm256_loadu_ps(gy[t] + x);
        }
        __m256 ob, orr;
        chromaTaps(chroma, guard, cy, _mm256_loadu_ps(cbRow + x), _mm256_loadu_ps(crRow + x), tb, tr, ty, ob,
                   orr);
        _mm256_storeu_ps(outCb + x, ob);
        _mm256_storeu_ps(outCr + x, orr);
    }
    return x;
}

#undef LUMETTA_AVX2

bool available()
{
    return __builtin_cpu_supports("avx2");
}

} // namespace avx2
#endif

// The horizontal half of both range filters, for one plane row.
void horizontalRow(Work &w, int row)
{
    const float *y = w.at(w.y, row);
    const float *cb = w.at(w.cb, row);
    const float *cr = w.at(w.cr, row);
    float *hy = w.at(w.hy, row);
    float *hcb = w.at(w.hcb, row);
    float *hcr = w.at(w.hcr, row);
    const float *chroma = w.chromaTable.data() + kLutSize;
    const float *guard = w.guardTable.data() + kLutSize;
    const int offsets[4] = {-2 * w.step, -w.step, w.step, 2 * w.step};
    int x = 0;
#if LUMETTA_NOISE_AVX2
    if (w.vector)
        x = avx2::horizontalSpan(w, y, cb, cr, hy, hcb, hcr);
#endif
    for (; x < w.width; ++x) {
        const float cy = y[x];
        const float *lut = binTable(w, cy);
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
            const float wt =
                distanceWeight(chroma, std::sqrt(db * db + dr * dr)) * lumaWeight(guard, y[j] - cy);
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
void writeRow(const px::PixelView &v, int row, const float *fy, const float *fcb, const float *fcr)
{
    Sample *s = reinterpret_cast<Sample *>(v.row(row));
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
void verticalRow(Work &w, const px::PixelView &v, int imageRow, int py, float *outY, float *outCb,
                 float *outCr)
{
    const float *y = w.at(w.y, py);
    const float *hy[2 * kLumaRadius + 1];
    for (int d = -kLumaRadius; d <= kLumaRadius; ++d)
        hy[d + kLumaRadius] = w.at(w.hy, py + d);
    // The four chroma taps above and below, the centre apart.
    const float *gy[4];
    const float *hcb[4];
    const float *hcr[4];
    const float *cbRow = w.at(w.hcb, py);
    const float *crRow = w.at(w.hcr, py);
    for (int i = 0; i < 4; ++i) {
        const int r = py + (i < 2 ? i - 2 : i - 1) * w.step;
        gy[i] = w.at(w.y, r);
        hcb[i] = w.at(w.hcb, r);
        hcr[i] = w.at(w.hcr, r);
    }
    const float *chroma = w.chromaTable.data() + kLutSize;
    const float *guard = w.guardTable.data() + kLutSize;
    const float keep = w.keepDetail;
    int x = 0;
#if LUMETTA_NOISE_AVX2
    if (w.vector)
        x = avx2::verticalSpan(w, y, hy, cbRow, crRow, gy, hcb, hcr, outY, outCb, outCr);
#endif
    for (; x < w.width; ++x) {
        const float cy = y[x];
        const float *lut = binTable(w, cy);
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
            const float wt =
                distanceWeight(chroma, std::sqrt(db * db + dr * dr)) * lumaWeight(guard, gy[i][x] - cy);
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

template <typename Sample, int Channels> void run(const px::PixelView &view, Work &w)
{
    const int reach = w.reach;
    auto clampRow = [h = view.height](int y) { return y < 0 ? 0 : (y >= h ? h - 1 : y); };
    std::vector<float> out(3 * static_cast<size_t>(view.width));
    float *outY = out.data();
    float *outCb = outY + view.width;
    float *outCr = outCb + view.width;
    std::vector<float> *planes[] = {&w.y, &w.cb, &w.cr, &w.hy, &w.hcb, &w.hcr};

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
            for (auto *p : planes)
                std::copy_n(p->begin() + static_cast<std::ptrdiff_t>(from), count, p->begin());
        }
    }
}

} // namespace

int filterReach(int mode)
{
    return std::max(kLumaRadius, 2 * chromaStep(mode));
}

bool filterNoise(const px::PixelView &view, const FilterSettings &s, const NoiseProfile &profile)
{
    px::kernelFaultPoint();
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
        rangeTable(lumaScale * k * std::max(0.3f, sigma),
                   w.lumaTables.data() + static_cast<size_t>(bin) * 2 * kLutSize);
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
#if LUMETTA_NOISE_AVX2
    w.vector = s.vectorUnits && avx2::available();
#endif
    w.pad = w.reach;
    w.pitch = view.width + 2 * w.pad;
    w.rows = kChunk + 2 * w.reach;
    const size_t n = static_cast<size_t>(w.rows) * static_cast<size_t>(w.pitch);
    for (auto *p : {&w.y, &w.cb, &w.cr, &w.hy, &w.hcb, &w.hcr})
        p->resize(n);

    if (view.sixteenBit)
        view.channels == 4 ? run<std::uint16_t, 4>(view, w) : run<std::uint16_t, 3>(view, w);
    else
        view.channels == 4 ? run<std::uint8_t, 4>(view, w) : run<std::uint8_t, 3>(view, w);
    return true;
}

} // namespace lumetta::noise
