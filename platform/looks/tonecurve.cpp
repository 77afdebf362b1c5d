/*
 * Turns tone slider amounts into 256-entry curves and maps pixels through them in place. Most
 * curves are drawn as a Bézier line on a 256 x 256 canvas and read back by column; the power curve
 * is computed directly. The finishing path folds the enabled adjustments into one curve before
 * applying it, while the exposure path uses a single power curve. For 16-bit samples the curve is
 * first widened to 65536 entries.
 */
#include "platform/looks/tonecurve.h"

#include "base/rowbands.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// The four points of a drawn curve; each coordinate is base + step x s, worked out
// in double and stored as float.
struct CurvePoints {
    float s[2], c1[2], c2[2], e[2];
};

float pt(double base, double step, double s)
{
    return float(base + step * s);
}

// Coordinates are fractions of the canvas: x is the input, y the output. A curve that starts or
// ends on the diagonal (x equals y) joins rasterize's straight lines to the corners, which leave
// the inputs beyond it unchanged. Power has no drawn shape and yields zeros.
CurvePoints pointsFor(ToneCurveKind kind, bool positive, double s)
{
    CurvePoints p{};
    auto set = [](float *q, float x, float y) {
        q[0] = x;
        q[1] = y;
    };
    switch (kind) {
    case ToneCurveKind::Contrast:
        set(p.s, 0, 0);
        set(p.e, 1, 1);
        // The negative shape swaps x and y of the positive control points, giving the mirror image
        // across the diagonal: mid-tones are flattened instead of steepened. s plays no part.
        if (positive) {
            set(p.c1, 0.5f, 0);
            set(p.c2, 0.5f, 0.97f);
        } else {
            set(p.c1, 0, 0.5f);
            set(p.c2, 0.97f, 0.5f);
        }
        break;
    case ToneCurveKind::Blacks:
        set(p.s, 0, 0);
        if (positive) {
            // d runs from 0.5 to 0.75 as s goes from 0 to 1. With s 0.1, d is 0.525 and c1 is
            // about (0.176, 0.375), above the diagonal, so inputs below about 134 are lifted.
            const double d = 0.5 + 0.25 * s;
            set(p.c1, float(0.64 * d * d), float(1.36 * d * d));
            set(p.c2, float(2 * d - 0.85), float(2 * d - 0.85));
            set(p.e, float(d), float(d));
        } else {
            set(p.c1, pt(0.1, 0.65, s), 0);
            set(p.c2, pt(0, 0.59, s), 0);
            set(p.e, pt(0.4, 0.38, s), pt(0.4, 0.38, s));
        }
        break;
    case ToneCurveKind::Shadows:
        set(p.s, 0, 0);
        if (positive) {
            set(p.c1, pt(0.25, 0.25, s), pt(0.5, 0.5, s));
            set(p.c2, pt(0.12, 0.73, s), pt(0.12, 0.73, s));
            set(p.e, pt(0.8, 0.2, s), pt(0.8, 0.2, s));
        } else {
            set(p.c1, pt(0.25, 0.53, s), 0);
            set(p.c2, pt(0, 0.48, s), 0);
            set(p.e, 0.96f, 0.96f);
        }
        break;
    case ToneCurveKind::Highlights:
        set(p.s, 0, 0);
        if (positive) {
            set(p.c1, pt(0.25, 0.47, s), pt(0.25, 0.47, s));
            set(p.c2, pt(0.25, 0.47, s), 1);
            set(p.e, pt(0.54, 0.42, s), 1);
        } else {
            set(p.c1, pt(0.25, 0.62, s), pt(0.25, 0.62, s));
            set(p.c2, pt(0.57, 0.1, s), pt(0, 0.26, s));
            set(p.e, 1, 1);
        }
        break;
    case ToneCurveKind::Whites:
        if (positive) {
            set(p.s, 0.53f, 0.53f);
            set(p.c1, pt(0.66, 0.14, s), pt(0.66, 0.14, s));
            set(p.c2, pt(0.66, 0.22, s), 1);
            set(p.e, pt(0.8, 0.15, s), 1);
        } else {
            set(p.s, pt(0.48, 0.27, s), pt(0.48, 0.27, s));
            set(p.c1, pt(0.77, 0.09, s), pt(0.77, 0.09, s));
            set(p.c2, pt(0.88, 0.03, s), pt(0.58, 0.18, s));
            set(p.e, 1, 1);
        }
        break;
    case ToneCurveKind::Power:
        break;
    }
    return p;
}

ToneCurve powerCurve(int amount)
{
    ToneCurve c = ToneCurves::identity();
    if (amount == 0)
        return c;
    // An amount of 20 gives exponent 2: input 128 becomes 191 when lifted and 64 when lowered.
    // Both formulas keep 0 and 255 fixed.
    const double q = (20.0 + std::abs(amount)) / 20.0;
    for (int x = 0; x < 256; ++x) {
        const double v =
            amount > 0 ? 255.0 - std::pow((255.0 - x) / 255.0, q) * 255.0 : std::pow(x / 255.0, q) * 255.0;
        c[x] = uint8_t(std::min(255.0, std::max(0.0, std::trunc(v))));
    }
    return c;
}

// The table needs an entry for every value of Sample: 256 for 8 bits, 65536 for 16. A fourth
// channel is stepped over unchanged.
template <typename Sample, typename Table>
void applyRows(const ToneImage &image, const Table &table, size_t first, size_t end)
{
    const int step = image.alpha ? 4 : 3;
    for (size_t y = first; y < end; ++y) {
        Sample *px = reinterpret_cast<Sample *>(image.pixels + y * image.stride);
        for (int x = 0; x < image.width; ++x, px += step) {
            px[0] = table[px[0]];
            px[1] = table[px[1]];
            px[2] = table[px[2]];
        }
    }
}

} // namespace

namespace ToneCurves
{

ToneCurve identity()
{
    ToneCurve c;
    for (int i = 0; i < 256; ++i)
        c[i] = uint8_t(i);
    return c;
}

void rasterize(ToneCurve &curve, const float s[2], const float c1[2], const float c2[2], const float e[2])
{
    QImage canvas(256, 256, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setPen(QPen(Qt::white, 1));
        QPainterPath path(QPointF(0, 0));
        path.lineTo(256.0 * s[0], 256.0 * s[1]);
        path.cubicTo(256.0 * c1[0], 256.0 * c1[1], 256.0 * c2[0], 256.0 * c2[1], 256.0 * e[0], 256.0 * e[1]);
        path.lineTo(256, 256);
        painter.drawPath(path);
    }
    // Rows stand for outputs and columns for inputs. Rows are visited in rising order, so a column
    // lit in several, where the curve is steep, keeps the highest; an unlit column keeps the
    // caller's entry.
    for (int row = 0; row < 256; ++row) {
        const QRgb *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(row));
        if (row == 255) {
            // Output 1 lies at y 256, one row below the canvas, so a curve running along white
            // lights no pixels there. Everything right of the first lit column is therefore set to
            // 255.
            for (int col = 0; col < 256; ++col)
                if (qBlue(line[col]) >= 128) {
                    for (int k = col + 1; k < 256; ++k)
                        curve[k] = 255;
                    break;
                }
            // Columns lit in the last row before its first lit one still take it.
            for (int col = 0; col < 256; ++col)
                if (qBlue(line[col]) >= 128) {
                    curve[col] = 255;
                    break;
                }
            break;
        }
        for (int col = 0; col < 256; ++col)
            if (qBlue(line[col]) >= 128)
                curve[col] = uint8_t(row);
    }
    const QRgb *row1 = reinterpret_cast<const QRgb *>(canvas.constScanLine(1));
    // If the last lit column of row 1 is 40, entries 0 to 39 are cleared and 40 keeps its value.
    // Without a lit pixel the index stays -1 and nothing changes.
    int c1Last = -1;
    for (int col = 0; col < 256; ++col)
        if (qBlue(row1[col]) >= 128)
            c1Last = col;
    for (int k = 0; k < c1Last; ++k)
        curve[k] = 0;
}

ToneCurve build(ToneCurveKind kind, int amount, int p)
{
    if (kind == ToneCurveKind::Power)
        return powerCurve(amount);
    ToneCurve c = identity();
    if (amount == 0)
        return c;
    const double s = std::min(100, std::max(0, p)) / 100.0;
    const CurvePoints pts = pointsFor(kind, amount > 0, s);
    rasterize(c, pts.s, pts.c1, pts.c2, pts.e);
    const int a = std::abs(amount);
    // Up to 99 the drawn curve is blended with the identity: at amount 50 an entry of 140 for
    // input 100 becomes 120. From 100 on the full curve is used, so larger amounts add nothing.
    if (a <= 99)
        for (int x = 0; x < 256; ++x)
            c[x] = uint8_t(std::trunc((double(c[x]) - x) * a / 100.0 + x));
    return c;
}

ToneCurve compose(const FinishingTone &tone, int highlightShape)
{
    ToneCurve result = identity();
    if (!tone.group)
        return result;
    struct Step {
        FinishingTone::Adjustment which;
        ToneCurveKind kind;
        int p;
    };
    const Step steps[] = {
        {FinishingTone::Exposure, ToneCurveKind::Power, 0},
        {FinishingTone::Contrast, ToneCurveKind::Contrast, 0},
        {FinishingTone::Shadows, ToneCurveKind::Shadows, 1},
        {FinishingTone::Blacks, ToneCurveKind::Blacks, 10},
        {FinishingTone::Whites, ToneCurveKind::Whites, 100},
        {FinishingTone::Highlights, ToneCurveKind::Highlights, highlightShape},
    };
    // Each pass looks the result so far up in the next curve, so the order matters: if exposure
    // maps 100 to 130 and contrast maps 130 to 150, entry 100 ends at 150.
    for (const Step &step : steps) {
        if (!tone.on[step.which])
            continue;
        const ToneCurve next = build(step.kind, tone.value[step.which], step.p);
        for (auto &v : result)
            v = next[v];
    }
    return result;
}

bool applyFinishingCurve(const ToneImage &image, int exposure, int contrast, int shadows, int blacks,
                         int whites, int highlights)
{
    // The order here has to match FinishingTone::Adjustment, since compose reads the values by
    // that index.
    const int values[FinishingTone::Count] = {exposure, contrast, shadows, blacks, whites, highlights};
    if (std::all_of(values, values + FinishingTone::Count, [](int v) { return v == 0; }))
        return true;
    FinishingTone tone;
    tone.group = true;
    for (int i = 0; i < FinishingTone::Count; ++i) {
        tone.value[i] = values[i];
        tone.on[i] = values[i] != 0;
    }
    ToneCurves::apply(image, compose(tone, 70));
    return true;
}

bool applyExposureCurve(const ToneImage &image, int e)
{
    // Both 20 and -20 give 0 and leave the image alone. 5 gives 15, -5 gives -15, and 0 takes the
    // second branch with -20.
    const int amount = e > 0 ? 20 - e : -e - 20;
    if (amount != 0)
        ToneCurves::apply(image, build(ToneCurveKind::Power, amount, 0));
    return true;
}

std::vector<uint16_t> expand16(const ToneCurve &curve)
{
    std::vector<uint16_t> table(65536);
    for (int i = 0; i < 256; ++i) {
        const int base = curve[i] * 256;
        // i is the high byte of the sample and j the low byte. Between neighbours 100 and 102, j
        // 127 gives 25600 + 128 x 2 = 25856 and j 255 gives 26112, exactly 102 x 256, so segments
        // meet.
        for (int j = 0; j < 256; ++j) {
            // The last segment has no entry after it: it climbs to curve[255] x 257,
            // so white stays white.
            const int v =
                i < 255 ? base + (j + 1) * (curve[i + 1] - curve[i]) : base + (j + 1) * curve[255] / 256;
            table[size_t(i) * 256 + j] = uint16_t(std::min(65535, std::max(0, v)));
        }
    }
    return table;
}

void apply(const ToneImage &image, const ToneCurve &curve)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return;
    if (image.sixteenBit) {
        // Built once before the bands start; they only read it.
        const std::vector<uint16_t> table = expand16(curve);
        lumetta::px::forEachRowBand(size_t(image.height), [&](size_t first, size_t end) {
            applyRows<uint16_t>(image, table.data(), first, end);
        });
    } else {
        lumetta::px::forEachRowBand(size_t(image.height), [&](size_t first, size_t end) {
            applyRows<uint8_t>(image, curve.data(), first, end);
        });
    }
}

} // namespace ToneCurves
