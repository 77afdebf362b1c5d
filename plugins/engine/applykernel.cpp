#include "plugins/engine/applykernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "plugins/engine/colouradjust.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/skinweight.h"
#include "plugins/shared/rowbands.h"

namespace lumetta::engine {

namespace {

// x limited to [0, top] without branches (min and max compile to single
// instructions on floats).
inline float clampTo(float x, float top)
{
    return std::min(std::max(x, 0.0f), top);
}

template <typename Sample>
constexpr float maxCode()
{
    return sizeof(Sample) == 1 ? 255.0f : 65535.0f;
}

template <typename Sample>
void lumaRowT(const px::PixelView& v, int y, float* out)
{
    const Sample* p = reinterpret_cast<const Sample*>(v.row(y));
    const int ri = v.redIndex(), bi = v.blueIndex(), step = v.channels;
    const float scale = 1.0f / maxCode<Sample>();
    for (int x = 0; x < v.width; ++x, p += step)
        out[x] = (0.2126f * p[ri] + 0.7152f * p[1] + 0.0722f * p[bi]) * scale;
}

// Where each full-size column or row falls on the field grid.
struct Axis {
    std::vector<int> i0, i1;
    std::vector<float> f;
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
        a.i0[static_cast<size_t>(x)] = i;
        a.i1[static_cast<size_t>(x)] = std::min(cells - 1, i + 1);
        a.f[static_cast<size_t>(x)] = g - static_cast<float>(i);
    }
    return a;
}

// A field row interpolated vertically for one image row.
void fieldRow(const std::vector<float>& plane, int width, int y0, int y1, float fy, std::vector<float>& out)
{
    const float* a = plane.data() + static_cast<size_t>(y0) * static_cast<size_t>(width);
    const float* b = plane.data() + static_cast<size_t>(y1) * static_cast<size_t>(width);
    out.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        out[static_cast<size_t>(x)] = a[x] + fy * (b[x] - a[x]);
}

// A grid row interpolated to every column of the image.
void widenRow(const std::vector<float>& row, const Axis& ax, int width, float* out)
{
    for (int x = 0; x < width; ++x) {
        const size_t k = static_cast<size_t>(x);
        const float a = row[static_cast<size_t>(ax.i0[k])], b = row[static_cast<size_t>(ax.i1[k])];
        out[k] = a + ax.f[k] * (b - a);
    }
}

inline float sampleRow(const std::vector<float>& row, const Axis& ax, int x)
{
    const size_t k = static_cast<size_t>(x);
    const float a = row[static_cast<size_t>(ax.i0[k])], b = row[static_cast<size_t>(ax.i1[k])];
    return a + ax.f[k] * (b - a);
}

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
class GainTable {
public:
    static constexpr float kLow = -17.0f, kHigh = 2.0f;
    static constexpr int kSteps = 2048;

    // evPerStep > 0: the table holds the lift in gain steps of that many EV
    // instead of the multiplier.
    explicit GainTable(const ApplyPlan& plan, float evPerStep = 0.0f)
        : m_table(static_cast<size_t>(kSteps) + 1)
    {
        for (int i = 0; i <= kSteps; ++i) {
            const float base = kLow + (kHigh - kLow) * static_cast<float>(i) / kSteps;
            const float ev = plan.exposureEv * smoothFade(base, plan.liftFadeStart, plan.liftFadeEnd);
            m_table[static_cast<size_t>(i)] = evPerStep > 0.0f ? ev / evPerStep : std::exp2(ev);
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
        return m_table[static_cast<size_t>(i)] + f * (m_table[static_cast<size_t>(i) + 1] - m_table[static_cast<size_t>(i)]);
    }

private:
    std::vector<float> m_table;
};

template <typename Sample>
void applyRowsT(const px::PixelView& v, const ApplyPlan& plan, const LowResFields& fields, const ToneCurve& tone,
                const ChannelTables& tables, int begin, int end, const float* lumaAbove, const float* lumaBelow)
{
    const bool byCode = !tables.empty() && tables.gainSteps == 0;
    const bool byGainAndCode = !tables.empty() && tables.gainSteps > 0;
    const GainTable liftSteps(plan, byGainAndCode ? tables.evPerStep : 0.0f);
    std::vector<float> logRow, wideA, wideB, stepRow;
    if (byGainAndCode) {
        logRow.resize(static_cast<size_t>(v.width));
        wideA.resize(logRow.size());
        wideB.resize(logRow.size());
        stepRow.resize(logRow.size());
    }
    const float* table = sizeof(Sample) == 1 ? decodeTable8() : decodeTable16();
    const float codeMax = maxCode<Sample>();
    const int ri = v.redIndex(), bi = v.blueIndex(), step = v.channels;
    const int w = v.width;
    const bool useFields = !fields.empty();
    const GainTable lift(plan);
    Axis ax, ay;
    if (useFields) {
        ax = mapAxis(w, fields.factor, fields.width);
        ay = mapAxis(v.height, fields.factor, fields.height);
    }
    std::vector<float> rowA, rowB, rowDA, rowDB, rowGR, rowGG, rowGB;
    const bool sharpen = plan.sharpen > 0.0f;
    std::vector<float> lumPrev, lumCur, lumNext;
    if (sharpen) {
        lumPrev.resize(static_cast<size_t>(w));
        lumCur.resize(static_cast<size_t>(w));
        lumNext.resize(static_cast<size_t>(w));
        lumaRow(v, begin, lumCur.data());
        if (lumaAbove)
            std::copy(lumaAbove, lumaAbove + w, lumPrev.begin());
        else
            lumPrev = lumCur;
    }
    // Below this, fine luma differences are noise and are not sharpened.
    const float coring = 1.5f / 255.0f;

    for (int y = begin; y < end; ++y) {
        if (useFields) {
            const size_t k = static_cast<size_t>(y);
            const int y0 = ay.i0[k], y1 = ay.i1[k];
            const float fy = ay.f[k];
            if (!fields.baseA.empty()) {
                fieldRow(fields.baseA, fields.width, y0, y1, fy, rowA);
                fieldRow(fields.baseB, fields.width, y0, y1, fy, rowB);
            }
            if (!fields.detailA.empty()) {
                fieldRow(fields.detailA, fields.width, y0, y1, fy, rowDA);
                fieldRow(fields.detailB, fields.width, y0, y1, fy, rowDB);
            }
            if (!fields.glowR.empty()) {
                fieldRow(fields.glowR, fields.width, y0, y1, fy, rowGR);
                fieldRow(fields.glowG, fields.width, y0, y1, fy, rowGG);
                fieldRow(fields.glowB, fields.width, y0, y1, fy, rowGB);
            }
        }
        if (sharpen) {
            if (y + 1 < end)
                lumaRow(v, y + 1, lumNext.data());
            else if (lumaBelow)
                std::copy(lumaBelow, lumaBelow + w, lumNext.begin());
            else
                lumNext = lumCur;
        }

        Sample* p = reinterpret_cast<Sample*>(v.row(y));
        if (byGainAndCode) {
            // The gain step of every pixel of the row, in stages simple
            // enough for the compiler to vectorise.
            const Sample* q = p;
            for (int x = 0; x < w; ++x, q += step)
                logRow[static_cast<size_t>(x)]
                    = std::max(luminance(table[q[ri]] * plan.wb[0], table[q[1]] * plan.wb[1], table[q[bi]] * plan.wb[2]),
                               1.0f / 65536.0f);
            for (int x = 0; x < w; ++x)
                logRow[static_cast<size_t>(x)] = fastLog2(logRow[static_cast<size_t>(x)]);
            widenRow(rowA, ax, w, wideA.data());
            widenRow(rowB, ax, w, wideB.data());
            for (int x = 0; x < w; ++x) {
                const size_t k = static_cast<size_t>(x);
                stepRow[k] = wideA[k] * logRow[k] + wideB[k];
            }
            for (int x = 0; x < w; ++x)
                stepRow[static_cast<size_t>(x)] = liftSteps(stepRow[static_cast<size_t>(x)]);
        }
        for (int x = 0; x < w; ++x, p += step) {
            const float inR = p[ri], inG = p[1], inB = p[bi];
            float er, eg, eb;
            if (byCode) {
                er = tables.r[p[ri]];
                eg = tables.g[p[1]];
                eb = tables.b[p[bi]];
            } else if (byGainAndCode) {
                const float gainStep = stepRow[static_cast<size_t>(x)];
                const int i = std::min(static_cast<int>(gainStep), tables.gainSteps - 1);
                const float f = gainStep - static_cast<float>(i);
                const size_t o = static_cast<size_t>(i) * 256;
                const float* tr = tables.r.data() + o;
                const float* tg = tables.g.data() + o;
                const float* tb = tables.b.data() + o;
                const size_t cr = p[ri], cg = p[1], cb = p[bi];
                er = tr[cr] + f * (tr[cr + 256] - tr[cr]);
                eg = tg[cg] + f * (tg[cg + 256] - tg[cg]);
                eb = tb[cb] + f * (tb[cb + 256] - tb[cb]);
            } else {
                float r = table[p[ri]] * plan.wb[0];
                float g = table[p[1]] * plan.wb[1];
                float b = table[p[bi]] * plan.wb[2];

                const float yIn = luminance(r, g, b);
                float ev = 0.0f;
                float gain = 1.0f;
                if (plan.exposureEv > 0.0f || plan.localContrast > 0.0f) {
                    const float logY = fastLog2(std::max(yIn, 1.0f / 65536.0f));
                    if (plan.exposureEv > 0.0f)
                        gain = lift(sampleRow(rowA, ax, x) * logY + sampleRow(rowB, ax, x));
                    if (plan.localContrast > 0.0f) {
                        const float base = sampleRow(rowDA, ax, x) * logY + sampleRow(rowDB, ax, x);
                        ev += std::clamp(plan.localContrast * (logY - base), -1.5f, 1.5f);
                    }
                }
                if (plan.biasEv > 0.0f)
                    ev += plan.biasEv * skinWeight(r, g, b);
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
                    r += plan.glow * sampleRow(rowGR, ax, x);
                    g += plan.glow * sampleRow(rowGG, ax, x);
                    b += plan.glow * sampleRow(rowGB, ax, x);
                }
                er = shiftEncoded(tone(r), plan.castShift[0]);
                eg = shiftEncoded(tone(g), plan.castShift[1]);
                eb = shiftEncoded(tone(b), plan.castShift[2]);
            }
            if (sharpen) {
                const size_t k = static_cast<size_t>(x);
                const size_t l = x > 0 ? k - 1 : k, rr = x + 1 < w ? k + 1 : k;
                const float blur = (lumPrev[l] + 2 * lumPrev[k] + lumPrev[rr] + 2 * (lumCur[l] + 2 * lumCur[k] + lumCur[rr])
                                    + lumNext[l] + 2 * lumNext[k] + lumNext[rr]) * (1.0f / 16.0f);
                float d = lumCur[k] - blur;
                d = d > coring ? d - coring : (d < -coring ? d + coring : 0.0f);
                if (d != 0.0f) {
                    // Detail follows the brightness change of the pixel.
                    const float outLuma = 0.2126f * er + 0.7152f * eg + 0.0722f * eb;
                    const float ratio = std::min(std::max(outLuma / std::max(lumCur[k], 0.02f), 0.5f), 3.0f);
                    const float s = plan.sharpen * d * ratio;
                    er += s;
                    eg += s;
                    eb += s;
                }
            }
            const float a = plan.amount;
            const float outR = inR + a * (er * codeMax - inR);
            const float outG = inG + a * (eg * codeMax - inG);
            const float outB = inB + a * (eb * codeMax - inB);
            p[ri] = static_cast<Sample>(clampTo(outR + 0.5f, codeMax));
            p[1] = static_cast<Sample>(clampTo(outG + 0.5f, codeMax));
            p[bi] = static_cast<Sample>(clampTo(outB + 0.5f, codeMax));
        }
        if (sharpen) {
            std::swap(lumPrev, lumCur);
            std::swap(lumCur, lumNext);
        }
    }
}

} // namespace

void lumaRow(const px::PixelView& view, int y, float* out)
{
    if (view.sixteenBit)
        lumaRowT<std::uint16_t>(view, y, out);
    else
        lumaRowT<std::uint8_t>(view, y, out);
}

ChannelTables channelTables(const ApplyPlan& plan, const ToneCurve& tone, bool sixteenBit)
{
    ChannelTables t;
    const bool colour = plan.skinTone > 0.0f || plan.vibrancy > 0.0f || plan.fidelity > 0.0f || plan.glow > 0.0f;
    const bool otherGain = plan.localContrast > 0.0f || plan.biasEv > 0.0f;
    if (colour || otherGain || (plan.exposureEv > 0.0f && sixteenBit))
        return t;
    const size_t codes = sixteenBit ? 65536 : 256;
    const float* decode = sixteenBit ? decodeTable16() : decodeTable8();
    if (plan.exposureEv > 0.0f) {
        // Steps of at most 1/40 EV, interpolated: finer than any code step.
        t.gainSteps = std::max(8, static_cast<int>(std::ceil(plan.exposureEv * 40.0f)));
        t.evPerStep = plan.exposureEv / static_cast<float>(t.gainSteps);
    }
    const size_t rows = static_cast<size_t>(t.gainSteps) + 1;
    t.r.resize(rows * codes);
    t.g.resize(rows * codes);
    t.b.resize(rows * codes);
    for (size_t s = 0; s < rows; ++s) {
        const float gain = std::exp2(t.evPerStep * static_cast<float>(s));
        for (size_t i = 0; i < codes; ++i) {
            const float v = decode[i] * gain;
            t.r[s * codes + i] = shiftEncoded(tone(v * plan.wb[0]), plan.castShift[0]);
            t.g[s * codes + i] = shiftEncoded(tone(v * plan.wb[1]), plan.castShift[1]);
            t.b[s * codes + i] = shiftEncoded(tone(v * plan.wb[2]), plan.castShift[2]);
        }
    }
    return t;
}

void applyRows(const px::PixelView& view, const ApplyPlan& plan, const LowResFields& fields, const ToneCurve& tone,
               const ChannelTables& tables, int begin, int end, const float* lumaAbove, const float* lumaBelow)
{
    if (view.sixteenBit)
        applyRowsT<std::uint16_t>(view, plan, fields, tone, tables, begin, end, lumaAbove, lumaBelow);
    else
        applyRowsT<std::uint8_t>(view, plan, fields, tone, tables, begin, end, lumaAbove, lumaBelow);
}

void applyPlanToImage(const px::PixelView& view, const ApplyPlan& plan, const LowResFields& fields, int threads)
{
    const ToneCurve tone(plan);
    const ChannelTables tables = channelTables(plan, tone, view.sixteenBit);
    const int bands = std::max(1, std::min(threads, view.height / 16));
    // Input luma around every band seam, saved before any band writes.
    std::vector<std::vector<float>> above(static_cast<size_t>(bands)), below(static_cast<size_t>(bands));
    auto bandBegin = [&](int b) { return static_cast<int>(static_cast<long long>(view.height) * b / bands); };
    if (plan.sharpen > 0.0f) {
        for (int b = 0; b < bands; ++b) {
            const int s = bandBegin(b), e = bandBegin(b + 1);
            if (s > 0) {
                above[static_cast<size_t>(b)].resize(static_cast<size_t>(view.width));
                lumaRow(view, s - 1, above[static_cast<size_t>(b)].data());
            }
            if (e < view.height) {
                below[static_cast<size_t>(b)].resize(static_cast<size_t>(view.width));
                lumaRow(view, e, below[static_cast<size_t>(b)].data());
            }
        }
    }
    px::runRowBands(view.height, bands, 1, [&](int b, int begin, int end) {
        const auto& a = above[static_cast<size_t>(b)];
        const auto& l = below[static_cast<size_t>(b)];
        applyRows(view, plan, fields, tone, tables, begin, end, a.empty() ? nullptr : a.data(),
                  l.empty() ? nullptr : l.data());
    });
}

} // namespace lumetta::engine
