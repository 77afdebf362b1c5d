#include "plugins/engine/applykernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "base/exportguard.h"
#include "base/largeblock.h"
#include "base/rowbands.h"
#include "plugins/engine/castshifttable.h"
#include "plugins/engine/colouradjust.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/pixellayout.h"
#include "plugins/engine/skinweight.h"

namespace lumetta::engine
{

namespace
{

// x limited to [0, top] without branches (min and max compile to single
// instructions on floats).
inline float clampTo(float x, float top)
{
    return std::min(std::max(x, 0.0f), top);
}

template <typename Sample> constexpr float maxCode()
{
    return sizeof(Sample) == 1 ? 255.0f : 65535.0f;
}

// True when nothing but white balance, the exposure lift and the tone curve
// acts on a pixel's colour (sharpening aside).
bool liftIsAllPerPixelWork(const ApplyPlan &plan)
{
    const bool colour =
        plan.skinTone > 0.0f || plan.vibrancy > 0.0f || plan.fidelity > 0.0f || plan.glow > 0.0f;
    const bool otherGain = plan.localContrast > 0.0f || plan.biasEv > 0.0f;
    return !colour && !otherGain;
}

// 8-bit codes: each channel's share of the luma per code, looked up instead
// of converted and multiplied.
const float *lumaShares8()
{
    static const std::vector<float> shares = [] {
        std::vector<float> t(3 * 256);
        for (int c = 0; c < 256; ++c) {
            t[static_cast<size_t>(c)] = 0.2126f * static_cast<float>(c) / 255.0f;
            t[static_cast<size_t>(256 + c)] = 0.7152f * static_cast<float>(c) / 255.0f;
            t[static_cast<size_t>(512 + c)] = 0.0722f * static_cast<float>(c) / 255.0f;
        }
        return t;
    }();
    return shares.data();
}

// Per pixel, the sum of each channel's share looked up by its code.
template <typename L>
LUMETTA_ROW_LOOP void shareSumRow(const typename L::Sample *__restrict p, const float *__restrict sr,
                                  const float *__restrict sg, const float *__restrict sb,
                                  float *__restrict out, int w)
{
    for (int x = 0; x < w; ++x, p += L::step)
        out[x] = sr[p[L::ri]] + sg[p[1]] + sb[p[L::bi]];
}

template <typename L> LUMETTA_ROW_LOOP void lumaRowL(const px::PixelView &v, int y, float *__restrict out)
{
    using Sample = typename L::Sample;
    const Sample *p = reinterpret_cast<const Sample *>(v.row(y));
    if constexpr (sizeof(Sample) == 1) {
        const float *sr = lumaShares8();
        shareSumRow<L>(p, sr, sr + 256, sr + 512, out, v.width);
    } else {
        const float scale = 1.0f / maxCode<Sample>();
        for (int x = 0; x < v.width; ++x, p += L::step)
            out[x] = (0.2126f * p[L::ri] + 0.7152f * p[1] + 0.0722f * p[L::bi]) * scale;
    }
}

// Where each full-size column or row falls on the field grid, with the runs
// of columns that share a pair of grid points (a field row is widened run by
// run, without a lookup per pixel).
struct Axis {
    struct Run {
        int begin, end, i0, i1;
    };
    std::vector<int> i0, i1;
    std::vector<float> f;
    std::vector<Run> runs;
};

Axis mapAxis(int length, int factor, int cells)
{
    Axis a;
    a.i0.resize(static_cast<size_t>(length));
    a.i1.resize(a.i0.size());
    a.f.resize(a.i0.size());
    for (int x = 0; x < length; ++x) {
        float g = (static_cast<float>(x) + 0.5f) / static_cast<float>(factor) - 0.5f;
        g = std::clamp(g, 0.0f, static_cast<float>(cells - 1));
        const int i = std::min(cells - 1, static_cast<int>(g));
        const size_t k = static_cast<size_t>(x);
        a.i0[k] = i;
        a.i1[k] = std::min(cells - 1, i + 1);
        a.f[k] = g - static_cast<float>(i);
        if (a.runs.empty() || a.runs.back().i0 != i)
            a.runs.push_back({x, x + 1, i, a.i1[k]});
        else
            a.runs.back().end = x + 1;
    }
    return a;
}

// A grid row interpolated to every column of the image.
LUMETTA_ROW_LOOP void widenRow(const float *__restrict row, const Axis &ax, float *__restrict out)
{
    const float *f = ax.f.data();
    for (const Axis::Run &run : ax.runs) {
        const float a = row[run.i0], d = row[run.i1] - a;
        for (int x = run.begin; x < run.end; ++x)
            out[x] = a + f[x] * d;
    }
}

LUMETTA_ROW_LOOP void blendRows(const float *__restrict lo, const float *__restrict hi, float f,
                                float *__restrict out, int w)
{
    for (int x = 0; x < w; ++x)
        out[x] = lo[x] + f * (hi[x] - lo[x]);
}

// One plane of a field at full width for successive image rows: the two grid
// rows around the image row are widened once (again only when the image row
// passes a grid row) and blended per image row.
struct WideField {
    int y0 = -1, y1 = -1;
    std::vector<float> lo, hi, row;

    const float *at(const std::vector<float> &plane, int gridWidth, const Axis &ax, const Axis &ay, int y)
    {
        const size_t k = static_cast<size_t>(y);
        const size_t w = ax.f.size();
        if (ay.i0[k] != y0 || ay.i1[k] != y1) {
            y0 = ay.i0[k];
            y1 = ay.i1[k];
            lo.resize(w);
            hi.resize(w);
            row.resize(w);
            widenRow(plane.data() + static_cast<size_t>(y0) * static_cast<size_t>(gridWidth), ax, lo.data());
            widenRow(plane.data() + static_cast<size_t>(y1) * static_cast<size_t>(gridWidth), ax, hi.data());
        }
        blendRows(lo.data(), hi.data(), ay.f[k], row.data(), static_cast<int>(w));
        return row.data();
    }
};

inline float smoothFade(float x, float start, float end)
{
    if (x <= start)
        return 1.0f;
    if (x >= end)
        return 0.0f;
    const float t = (x - start) / (end - start);
    return 1.0f - t * t * (3.0f - 2.0f * t);
}

// The exposure gain, exp2(lift x fade(base)), sampled over the base in log2
// units: the multiplier of a pixel whose base layer sits at that level.
class GainTable
{
  public:
    static constexpr float kLow = -17.0f, kHigh = 2.0f;
    static constexpr int kSteps = 2048;

    explicit GainTable(const ApplyPlan &plan) : m_table(static_cast<size_t>(kSteps) + 1)
    {
        for (int i = 0; i <= kSteps; ++i) {
            const float base = kLow + (kHigh - kLow) * static_cast<float>(i) / kSteps;
            m_table[static_cast<size_t>(i)] =
                std::exp2(plan.exposureEv * smoothFade(base, plan.liftFadeStart, plan.liftFadeEnd));
        }
    }

    // The gain at a base level.
    float operator()(float base) const
    {
        float s = (base - kLow) * (kSteps / (kHigh - kLow));
        s = s < 0.0f ? 0.0f : (s > static_cast<float>(kSteps) ? static_cast<float>(kSteps) : s);
        const int i = static_cast<int>(s);
        if (i >= kSteps)
            return m_table[kSteps];
        const float f = s - static_cast<float>(i);
        return m_table[static_cast<size_t>(i)] +
               f * (m_table[static_cast<size_t>(i) + 1] - m_table[static_cast<size_t>(i)]);
    }

    const float *table() const { return m_table.data(); }

  private:
    std::vector<float> m_table;
};

// Luma smoothed 1 2 1 along the row (edge samples repeated): the horizontal
// half of the sharpening blur, computed once per row instead of per tap.
LUMETTA_ROW_LOOP void smoothRow(const float *in, int w, float *out)
{
    if (w == 1) {
        out[0] = 4.0f * in[0];
        return;
    }
    out[0] = 3.0f * in[0] + in[1];
    for (int x = 1; x + 1 < w; ++x)
        out[x] = in[x - 1] + 2.0f * in[x] + in[x + 1];
    out[w - 1] = in[w - 2] + 3.0f * in[w - 1];
}

// Scratch rows of one worker, kept from chunk to chunk.
struct RowScratch {
    std::vector<float> er, eg, eb;         // encoded result of the row, 0..1
    std::vector<float> lumCur, lumNext;    // input luma of this row and the next
    std::vector<float> hPrev, hCur, hNext; // the same smoothed along the row (and the row above)
    std::vector<float> logY;               // 8-bit exposure: log2 luminance
    std::vector<float> root;               // the finish's entry of each pixel
    std::vector<float> lr, lg, lb;         // linear input with a cast shift removed
    std::vector<float> face;               // how much each pixel lies in a face, 0..1
    WideField baseA, baseB, detailA, detailB, glowR, glowG, glowB; // the fields at full width
    const float *wideA = nullptr, *wideB = nullptr, *wideDA = nullptr, *wideDB = nullptr;
    const float *wideGR = nullptr, *wideGG = nullptr, *wideGB = nullptr;
    std::vector<std::int32_t> codeR, codeG, codeB; // the result in codes (first, the gain rows)

    void size(int w)
    {
        for (std::vector<float> *v :
             {&er, &eg, &eb, &lumCur, &lumNext, &hPrev, &hCur, &hNext, &logY, &root, &lr, &lg, &lb, &face})
            v->resize(static_cast<size_t>(w));
        for (std::vector<std::int32_t> *v : {&codeR, &codeG, &codeB})
            v->resize(static_cast<size_t>(w));
    }
};

// Unsharp mask of the input's luma detail added to the row's result; the
// detail follows the brightness change of each pixel. An edge already crisp
// needs no sharpening: what the mask would add to it is a halo (on a circuit
// board or a lattice of twigs, the halos are most of what the correction
// changes, and they ride on every other correction of the photo). The push
// therefore grows with the detail only while the detail is faint, and levels
// off beside a crisp edge.
LUMETTA_ROW_LOOP void sharpenRow(float *__restrict er, float *__restrict eg, float *__restrict eb,
                                 const float *__restrict hp, const float *__restrict hc,
                                 const float *__restrict hn, const float *__restrict l, int w, float gain)
{
    // Below this, fine luma differences are noise and are not sharpened.
    const float coring = 1.5f / 255.0f;
    // Detail (encoded luma against its blur) at which the push is half what
    // the plain mask gives; it never exceeds the gain times this.
    const float haloKnee = 0.03f;
    for (int x = 0; x < w; ++x) {
        const float blur = (hp[x] + 2.0f * hc[x] + hn[x]) * (1.0f / 16.0f);
        float d = l[x] - blur;
        d -= std::min(std::max(d, -coring), coring);
        const float outLuma = 0.2126f * er[x] + 0.7152f * eg[x] + 0.0722f * eb[x];
        const float ratio = std::min(std::max(outLuma / std::max(l[x], 0.02f), 0.5f), 3.0f);
        const float add = gain * d * ratio / (1.0f + std::fabs(d) / haloKnee);
        er[x] += add;
        eg[x] += add;
        eb[x] += add;
    }
}

// The end of the tone curve on each pixel's encoded luminance, its chroma
// (about the photo's neutral axis) scaled by the gain at that level. The
// entries are found in a loop of their own: with the decoding's lookups in
// the same loop as the finish's, the pass ran about 40 % slower.
LUMETTA_ROW_LOOP void finishRow(float *__restrict er, float *__restrict eg, float *__restrict eb,
                                float *__restrict root, const LumaFinish &finish, int w)
{
    constexpr float steps = static_cast<float>(LumaFinish::kSteps);
    constexpr float toCode = static_cast<float>(kDecodeSteps);
    const float *__restrict decode = decodeTableLevels();
    const float *__restrict baseR = finish.bases(0);
    const float *__restrict baseG = finish.bases(1);
    const float *__restrict baseB = finish.bases(2);
    const float *__restrict gains = finish.gains();
    // The channels are within 0..1 (the tone curve's output).
    for (int x = 0; x < w; ++x) {
        const float lum = luminance(decode[static_cast<int>(er[x] * toCode + 0.5f)],
                                    decode[static_cast<int>(eg[x] * toCode + 0.5f)],
                                    decode[static_cast<int>(eb[x] * toCode + 0.5f)]);
        root[x] = std::min(std::sqrt(lum) * steps, steps);
    }
    for (int x = 0; x < w; ++x) {
        const float at = root[x];
        const int i = std::min(static_cast<int>(at), LumaFinish::kSteps - 1);
        const float f = at - static_cast<float>(i);
        const float gain = gains[i] + f * (gains[i + 1] - gains[i]);
        er[x] = baseR[i] + f * (baseR[i + 1] - baseR[i]) + gain * er[x];
        eg[x] = baseG[i] + f * (baseG[i + 1] - baseG[i]) + gain * eg[x];
        eb[x] = baseB[i] + f * (baseB[i + 1] - baseB[i]) + gain * eb[x];
    }
}

// Writes the row's result, blended with the input by amount.
template <typename L>
LUMETTA_ROW_LOOP void storeRow(typename L::Sample *p, RowScratch &s, int w, float amount)
{
    using Sample = typename L::Sample;
    constexpr int ri = L::ri, bi = L::bi, step = L::step;
    const float codeMax = maxCode<Sample>();
    const float *er = s.er.data();
    const float *eg = s.eg.data();
    const float *eb = s.eb.data();
    if (amount == 1.0f) {
        // Rounded to codes plane by plane (vectorised), then interleaved.
        std::int32_t *cr = s.codeR.data();
        std::int32_t *cg = s.codeG.data();
        std::int32_t *cb = s.codeB.data();
        for (int x = 0; x < w; ++x) {
            cr[x] = static_cast<std::int32_t>(clampTo(er[x] * codeMax + 0.5f, codeMax));
            cg[x] = static_cast<std::int32_t>(clampTo(eg[x] * codeMax + 0.5f, codeMax));
            cb[x] = static_cast<std::int32_t>(clampTo(eb[x] * codeMax + 0.5f, codeMax));
        }
        for (int x = 0; x < w; ++x, p += step) {
            p[ri] = static_cast<Sample>(cr[x]);
            p[1] = static_cast<Sample>(cg[x]);
            p[bi] = static_cast<Sample>(cb[x]);
        }
        return;
    }
    for (int x = 0; x < w; ++x, p += step) {
        const float inR = p[ri], inG = p[1], inB = p[bi];
        p[ri] = static_cast<Sample>(clampTo(inR + amount * (er[x] * codeMax - inR) + 0.5f, codeMax));
        p[1] = static_cast<Sample>(clampTo(inG + amount * (eg[x] * codeMax - inG) + 0.5f, codeMax));
        p[bi] = static_cast<Sample>(clampTo(inB + amount * (eb[x] * codeMax - inB) + 0.5f, codeMax));
    }
}

// Everything one chunk of rows needs that does not change from row to row.
struct RowContext {
    const px::PixelView &view;
    const ApplyPlan &plan;
    const LowResFields &fields;
    const ToneCurve &tone;
    const LumaFinish &finish; // empty when the whole curve acts per channel
    const ChannelTables &tables;
    const GainTable &lift;
    const CastShiftTable &cast; // empty when the plan removes no shift
    const Axis &ax;
    const Axis &ay;
};

// Per pixel and channel, the table entry of its code, in the table row that
// starts at rows[x] (or in the only row when rows is null).
template <typename L>
LUMETTA_ROW_LOOP void lookupRow(const typename L::Sample *__restrict p, const float *__restrict tr,
                                const float *__restrict tg, const float *__restrict tb,
                                const std::int32_t *__restrict rows, float *__restrict er,
                                float *__restrict eg, float *__restrict eb, int w)
{
    constexpr int ri = L::ri, bi = L::bi, step = L::step;
    if (!rows) {
        for (int x = 0; x < w; ++x, p += step) {
            er[x] = tr[p[ri]];
            eg[x] = tg[p[1]];
            eb[x] = tb[p[bi]];
        }
        return;
    }
    for (int x = 0; x < w; ++x, p += step) {
        const std::int32_t o = rows[x];
        er[x] = tr[o + p[ri]];
        eg[x] = tg[o + p[1]];
        eb[x] = tb[o + p[bi]];
    }
}

// The gain-table row of every pixel from its linear luminance (replaced by
// its log2) and the exposure base coefficients: all steps below the fade's
// start, none above its end, a smoothstep between, the nearest step taken.
LUMETTA_ROW_LOOP void gainRowsOf(float *__restrict y, const float *__restrict a, const float *__restrict b,
                                 float start, float inverseSpan, float allSteps,
                                 std::int32_t *__restrict rows, int w)
{
    for (int x = 0; x < w; ++x)
        y[x] = fastLog2(std::max(y[x], 1.0f / 65536.0f));
    for (int x = 0; x < w; ++x) {
        const float t = std::min(std::max((a[x] * y[x] + b[x] - start) * inverseSpan, 0.0f), 1.0f);
        rows[x] = static_cast<std::int32_t>(allSteps * (1.0f - t * t * (3.0f - 2.0f * t)) + 0.5f) * 256;
    }
}

// Linear light of the row (in r, g, b) white-balanced and lifted by the
// exposure gain, with the per-pixel pipeline's arithmetic; the gain table
// read without branches.
LUMETTA_ROW_LOOP void liftRow(float *__restrict r, float *__restrict g, float *__restrict b,
                              const float *__restrict wb, const float *__restrict baseA,
                              const float *__restrict baseB, const float *__restrict gains, int w)
{
    constexpr float scale = GainTable::kSteps / (GainTable::kHigh - GainTable::kLow);
    for (int x = 0; x < w; ++x) {
        const float rr = r[x] * wb[0], gg = g[x] * wb[1], bb = b[x] * wb[2];
        const float logY = fastLog2(std::max(luminance(rr, gg, bb), 1.0f / 65536.0f));
        const float at = std::min(std::max((baseA[x] * logY + baseB[x] - GainTable::kLow) * scale, 0.0f),
                                  static_cast<float>(GainTable::kSteps));
        const int i = std::min(static_cast<int>(at), GainTable::kSteps - 1);
        const float f = at - static_cast<float>(i);
        const float gain = gains[i] + f * (gains[i + 1] - gains[i]);
        r[x] = rr * gain;
        g[x] = gg * gain;
        b[x] = bb * gain;
    }
}

// White balance over a row of linear R, G, B, in place.
LUMETTA_ROW_LOOP void scaleRows(float *__restrict r, float *__restrict g, float *__restrict b,
                                const float *__restrict wb, int w)
{
    for (int x = 0; x < w; ++x) {
        r[x] *= wb[0];
        g[x] *= wb[1];
        b[x] *= wb[2];
    }
}

// The tone curve over a row, in place, read without branches.
LUMETTA_ROW_LOOP void toneRow(float *__restrict v, const float *__restrict curve, int w)
{
    for (int x = 0; x < w; ++x) {
        const float in = std::min(std::max(v[x], 0.0f), ToneCurve::kMaxInput);
        const float at =
            std::sqrt(in * (1.0f / ToneCurve::kMaxInput)) * static_cast<float>(ToneCurve::kSteps);
        const int i = std::min(static_cast<int>(at), ToneCurve::kSteps - 1);
        const float f = at - static_cast<float>(i);
        v[x] = curve[i] + f * (curve[i + 1] - curve[i]);
    }
}

// Result of white balance and the tone curve alone: one lookup per sample.
template <typename L> void codeRow(const RowContext &c, const typename L::Sample *p, RowScratch &s)
{
    lookupRow<L>(p, c.tables.r.data(), c.tables.g.data(), c.tables.b.data(), nullptr, s.er.data(),
                 s.eg.data(), s.eb.data(), c.view.width);
}

// 8-bit exposure lift with nothing else per pixel: the gain step of every
// pixel, then one table row per sample.
template <typename L> void gainRow(const RowContext &c, const typename L::Sample *p, RowScratch &s)
{
    const ApplyPlan &plan = c.plan;
    const ChannelTables &t = c.tables;
    const int w = c.view.width;
    shareSumRow<L>(p, t.lumR.data(), t.lumG.data(), t.lumB.data(), s.logY.data(), w);
    gainRowsOf(s.logY.data(), s.wideA, s.wideB, plan.liftFadeStart,
               1.0f / (plan.liftFadeEnd - plan.liftFadeStart), static_cast<float>(t.gainSteps),
               s.codeR.data(), w);
    lookupRow<L>(p, t.r.data(), t.g.data(), t.b.data(), s.codeR.data(), s.er.data(), s.eg.data(), s.eb.data(),
                 w);
}

// A cast shift removed from the row's colours as they came, before the
// light's gain and the tone curve (it was added on top of them): the result
// in linear light.
template <typename L>
void castInputRow(const RowContext &c, const typename L::Sample *p, float *r, float *g, float *b)
{
    using Sample = typename L::Sample;
    constexpr float toLevel = 1.0f / maxCode<Sample>();
    for (int x = 0; x < c.view.width; ++x, p += L::step) {
        r[x] = static_cast<float>(p[L::ri]) * toLevel;
        g[x] = static_cast<float>(p[1]) * toLevel;
        b[x] = static_cast<float>(p[L::bi]) * toLevel;
    }
    c.cast.applyRow(r, g, b, c.view.width);
}

// A cast shift, then white balance, the exposure lift (if any) and the tone
// curve, with nothing else per pixel: loops over the whole row.
template <typename L> void castRow(const RowContext &c, const typename L::Sample *p, RowScratch &s)
{
    const int w = c.view.width;
    castInputRow<L>(c, p, s.er.data(), s.eg.data(), s.eb.data());
    if (c.plan.exposureEv > 0.0f)
        liftRow(s.er.data(), s.eg.data(), s.eb.data(), c.plan.wb, s.wideA, s.wideB, c.lift.table(), w);
    else
        scaleRows(s.er.data(), s.eg.data(), s.eb.data(), c.plan.wb, w);
    for (std::vector<float> *v : {&s.er, &s.eg, &s.eb})
        toneRow(v->data(), c.tone.table(), w);
}

// 16-bit exposure lift with nothing else per pixel (8-bit takes the tables
// above): decode, lift and tone curve as loops over the whole row.
template <typename L> void liftedRow(const RowContext &c, const typename L::Sample *p, RowScratch &s)
{
    const int w = c.view.width;
    const float *decode = sizeof(typename L::Sample) == 1 ? decodeTable8() : decodeTable16();
    lookupRow<L>(p, decode, decode, decode, nullptr, s.er.data(), s.eg.data(), s.eb.data(), w);
    liftRow(s.er.data(), s.eg.data(), s.eb.data(), c.plan.wb, s.wideA, s.wideB, c.lift.table(), w);
    for (std::vector<float> *v : {&s.er, &s.eg, &s.eb})
        toneRow(v->data(), c.tone.table(), w);
}

// How much each pixel of row y lies in a face: 1 inside the box grown by a
// fifth on every side, fading to 0 over another fifth, so the lift has no edge.
void faceRow(const std::vector<FaceBox> &faces, int w, int y, float *out)
{
    std::fill(out, out + w, 0.0f);
    const float scale = static_cast<float>(w);
    const float fy = static_cast<float>(y) + 0.5f;
    for (const FaceBox &f : faces) {
        const float bw = (f.x1 - f.x0) * scale, bh = (f.y1 - f.y0) * scale;
        const float inner[4] = {f.x0 * scale - 0.2f * bw, f.y0 * scale - 0.2f * bh, f.x1 * scale + 0.2f * bw,
                                f.y1 * scale + 0.2f * bh};
        const float fadeX = std::max(1.0f, 0.2f * bw), fadeY = std::max(1.0f, 0.2f * bh);
        const float dy = std::max({0.0f, inner[1] - fy, fy - inner[3]});
        if (dy >= fadeY)
            continue;
        const float wy = smoothFade(dy, 0.0f, fadeY);
        const int xBegin = std::max(0, static_cast<int>(inner[0] - fadeX));
        const int xEnd = std::min(w, static_cast<int>(std::ceil(inner[2] + fadeX)));
        for (int x = xBegin; x < xEnd; ++x) {
            const float fx = static_cast<float>(x) + 0.5f;
            const float dx = std::max({0.0f, inner[0] - fx, fx - inner[2]});
            const float weight = wy * smoothFade(dx, 0.0f, fadeX);
            out[x] = std::max(out[x], weight);
        }
    }
}

// Every stage, pixel by pixel in linear light.
template <typename L> void fullRow(const RowContext &c, const typename L::Sample *p, RowScratch &s)
{
    using Sample = typename L::Sample;
    constexpr int ri = L::ri, bi = L::bi, step = L::step;
    const ApplyPlan &plan = c.plan;
    const int w = c.view.width;
    const float *decode = sizeof(Sample) == 1 ? decodeTable8() : decodeTable16();
    const bool cast = !c.cast.empty();
    if (cast)
        castInputRow<L>(c, p, s.lr.data(), s.lg.data(), s.lb.data());
    for (int x = 0; x < w; ++x, p += step) {
        const size_t k = static_cast<size_t>(x);
        float r = (cast ? s.lr[k] : decode[p[ri]]) * plan.wb[0];
        float g = (cast ? s.lg[k] : decode[p[1]]) * plan.wb[1];
        float b = (cast ? s.lb[k] : decode[p[bi]]) * plan.wb[2];

        const float yIn = luminance(r, g, b);
        float ev = 0.0f;
        float gain = 1.0f;
        if (plan.exposureEv > 0.0f || plan.localContrast > 0.0f) {
            const float logY = fastLog2(std::max(yIn, 1.0f / 65536.0f));
            if (plan.exposureEv > 0.0f)
                gain = c.lift(s.wideA[k] * logY + s.wideB[k]);
            if (plan.localContrast > 0.0f) {
                const float base = s.wideDA[k] * logY + s.wideDB[k];
                ev += std::clamp(plan.localContrast * (logY - base), -1.5f, 1.5f);
            }
        }
        if (plan.biasEv > 0.0f && s.face[k] > 0.0f)
            ev += plan.biasEv * s.face[k] * skinWeight(r, g, b);
        if (ev != 0.0f)
            gain *= fastExp2(ev);
        if (gain != 1.0f) {
            r *= gain;
            g *= gain;
            b *= gain;
        }
        if (plan.skinTone > 0.0f)
            applySkinTone(r, g, b, plan.skinTone);
        if (plan.vibrancy > 0.0f)
            applyVibrancy(r, g, b, plan.vibrancy);
        if (plan.fidelity > 0.0f)
            applyFidelity(r, g, b, plan.fidelity, plan.vivid);
        if (plan.glow > 0.0f) {
            r += plan.glow * s.wideGR[k];
            g += plan.glow * s.wideGG[k];
            b += plan.glow * s.wideGB[k];
        }
        s.er[k] = c.tone(r);
        s.eg[k] = c.tone(g);
        s.eb[k] = c.tone(b);
    }
}

template <typename L>
void applyRowsT(const RowContext &c, RowScratch &s, int begin, int end, const float *lumaAbove,
                const float *lumaBelow)
{
    using Sample = typename L::Sample;
    const px::PixelView &v = c.view;
    const ApplyPlan &plan = c.plan;
    const LowResFields &fields = c.fields;
    const int w = v.width;
    s.size(w);
    const bool byCode = !c.tables.empty() && c.tables.gainSteps == 0;
    const bool byGainAndCode = !c.tables.empty() && c.tables.gainSteps > 0;
    const bool liftOnly =
        c.tables.empty() && c.cast.empty() && plan.exposureEv > 0.0f && liftIsAllPerPixelWork(plan);
    const bool castOnly = !c.cast.empty() && liftIsAllPerPixelWork(plan);
    const bool sharpen = plan.sharpen > 0.0f;
    if (sharpen) {
        lumaRowL<L>(v, begin, s.lumCur.data());
        smoothRow(s.lumCur.data(), w, s.hCur.data());
        smoothRow(lumaAbove ? lumaAbove : s.lumCur.data(), w, s.hPrev.data());
    }

    for (int y = begin; y < end; ++y) {
        if (!fields.empty() && !byCode) {
            const int gw = fields.width;
            if (!fields.baseA.empty()) {
                s.wideA = s.baseA.at(fields.baseA, gw, c.ax, c.ay, y);
                s.wideB = s.baseB.at(fields.baseB, gw, c.ax, c.ay, y);
            }
            if (!fields.detailA.empty()) {
                s.wideDA = s.detailA.at(fields.detailA, gw, c.ax, c.ay, y);
                s.wideDB = s.detailB.at(fields.detailB, gw, c.ax, c.ay, y);
            }
            if (!fields.glowR.empty()) {
                s.wideGR = s.glowR.at(fields.glowR, gw, c.ax, c.ay, y);
                s.wideGG = s.glowG.at(fields.glowG, gw, c.ax, c.ay, y);
                s.wideGB = s.glowB.at(fields.glowB, gw, c.ax, c.ay, y);
            }
        }
        if (plan.biasEv > 0.0f)
            faceRow(plan.skinFaces, v.width, y, s.face.data());
        Sample *p = reinterpret_cast<Sample *>(v.row(y));
        if (byCode)
            codeRow<L>(c, p, s);
        else if (byGainAndCode)
            gainRow<L>(c, p, s);
        else if (liftOnly)
            liftedRow<L>(c, p, s);
        else if (castOnly)
            castRow<L>(c, p, s);
        else
            fullRow<L>(c, p, s);
        if (!c.finish.empty())
            finishRow(s.er.data(), s.eg.data(), s.eb.data(), s.root.data(), c.finish, w);
        if (sharpen) {
            if (y + 1 < end)
                lumaRowL<L>(v, y + 1, s.lumNext.data());
            else if (lumaBelow)
                std::copy(lumaBelow, lumaBelow + w, s.lumNext.begin());
            else
                s.lumNext = s.lumCur;
            smoothRow(s.lumNext.data(), w, s.hNext.data());
            sharpenRow(s.er.data(), s.eg.data(), s.eb.data(), s.hPrev.data(), s.hCur.data(), s.hNext.data(),
                       s.lumCur.data(), w, plan.sharpen);
            std::swap(s.hPrev, s.hCur);
            std::swap(s.hCur, s.hNext);
            std::swap(s.lumCur, s.lumNext);
        }
        storeRow<L>(p, s, w, plan.amount);
    }
}

} // namespace

void lumaRow(const px::PixelView &view, int y, float *out)
{
    withLayout(view, [&](auto layout) { lumaRowL<decltype(layout)>(view, y, out); });
}

ChannelTables channelTables(const ApplyPlan &plan, const ToneCurve &tone, bool sixteenBit, int threads)
{
    ChannelTables t;
    if (!liftIsAllPerPixelWork(plan) || (plan.exposureEv > 0.0f && sixteenBit))
        return t;
    const size_t codes = sixteenBit ? 65536 : 256;
    const float *decode = sixteenBit ? decodeTable16() : decodeTable8();
    if (plan.exposureEv > 0.0f) {
        // Steps of 1/256 EV, the nearest taken: off by 1/512 EV at most, a
        // seventh of an 8-bit code.
        t.gainSteps = std::max(1, static_cast<int>(std::ceil(plan.exposureEv * 256.0f)));
        t.evPerStep = plan.exposureEv / static_cast<float>(t.gainSteps);
        for (std::vector<float> *v : {&t.lumR, &t.lumG, &t.lumB})
            v->resize(codes);
        for (size_t i = 0; i < codes; ++i) {
            t.lumR[i] = 0.2126f * decode[i] * plan.wb[0];
            t.lumG[i] = 0.7152f * decode[i] * plan.wb[1];
            t.lumB[i] = 0.0722f * decode[i] * plan.wb[2];
        }
    }
    const size_t rows = static_cast<size_t>(t.gainSteps) + 1;
    std::vector<float> gains(rows);
    for (size_t s = 0; s < rows; ++s)
        gains[s] = std::exp2(t.evPerStep * static_cast<float>(s));
    t.r.resize(rows * codes);
    t.g.resize(rows * codes);
    t.b.resize(rows * codes);
    // Up to a few hundred thousand curve lookups: shared among the threads
    // in blocks of 256 entries.
    px::runRowChunks(static_cast<int>(rows * codes / 256), threads, 16, [&](int, int begin, int end) {
        for (size_t e = static_cast<size_t>(begin) * 256; e < static_cast<size_t>(end) * 256; ++e) {
            const float v = decode[e % codes] * gains[e / codes];
            t.r[e] = tone(v * plan.wb[0]);
            t.g[e] = tone(v * plan.wb[1]);
            t.b[e] = tone(v * plan.wb[2]);
        }
    });
    return t;
}

void applyPlanToImage(const px::PixelView &view, const ApplyPlan &plan, const LowResFields &fields,
                      int threads)
{
    px::kernelFaultPoint();
    threads = std::max(1, threads);
    const ToneCurve tone(plan);
    const LumaFinish finish(plan);
    // Per-code tables cannot hold a shift that depends on all three channels.
    const ChannelTables tables =
        plan.hasCastShift() ? ChannelTables{} : channelTables(plan, tone, view.sixteenBit, threads);
    const GainTable lift(plan);
    Axis ax, ay;
    if (!fields.empty()) {
        ax = mapAxis(view.width, fields.factor, fields.width);
        ay = mapAxis(view.height, fields.factor, fields.height);
    }
    const CastShiftTable cast = plan.hasCastShift()
                                    ? CastShiftTable(plan.castShift[0], plan.castShift[1], threads)
                                    : CastShiftTable();
    const RowContext context{view, plan, fields, tone, finish, tables, lift, cast, ax, ay};
    // Several chunks per thread, so that threads on busy cores take fewer.
    const int chunkRows = std::max(16, (view.height + threads * 6 - 1) / (threads * 6));
    const int chunks = (view.height + chunkRows - 1) / chunkRows;
    // Input luma around every chunk seam, saved before any chunk writes: row
    // c * chunkRows - 1 (above chunk c) and row c * chunkRows (below chunk c - 1).
    const size_t w = static_cast<size_t>(view.width);
    // Every value is written before it is read: the block is not cleared, and
    // at full size it is whole huge pages, not a thousand fresh pages faulted
    // in one by one.
    px::LargeBytes seamBlock;
    const float *seams = nullptr;
    if (plan.sharpen > 0.0f && chunks > 1) {
        seamBlock = px::largeBytes(static_cast<size_t>(chunks - 1) * 2 * w * sizeof(float));
        if (!seamBlock)
            throw std::bad_alloc();
        float *rows = reinterpret_cast<float *>(seamBlock.get());
        seams = rows;
        px::runRowChunks(chunks - 1, threads, 8, [&](int, int begin, int end) {
            for (int c = begin; c < end; ++c) {
                const int row = (c + 1) * chunkRows;
                lumaRow(view, row - 1, rows + static_cast<size_t>(c) * 2 * w);
                lumaRow(view, row, rows + (static_cast<size_t>(c) * 2 + 1) * w);
            }
        });
    }
    std::vector<RowScratch> scratch(static_cast<size_t>(std::min(threads, chunks)));
    px::runRowChunks(view.height, threads, chunkRows, [&](int worker, int begin, int end) {
        const int c = begin / chunkRows;
        const float *above = seams && c > 0 ? seams + static_cast<size_t>(c - 1) * 2 * w : nullptr;
        const float *below =
            seams && end < view.height ? seams + (static_cast<size_t>(c) * 2 + 1) * w : nullptr;
        RowScratch &s = scratch[static_cast<size_t>(worker)];
        withLayout(view,
                   [&](auto layout) { applyRowsT<decltype(layout)>(context, s, begin, end, above, below); });
    });
}

} // namespace lumetta::engine
