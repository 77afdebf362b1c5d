// Teeth whitening even across every visible tooth: a lower row which the
// landmarks' inner lower lip cuts across, or upper teeth which their upper
// lips cut across, are lifted whole and as the rest of the teeth, not in
// pieces, and the side teeth along a blurred row in the shade of the
// mouth's corners are lifted with it.

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/pipeline/bfbteethfade.h"
#include "portraitrig.h"
#include "syntheticface.h"
#include "teethlifts.h"

namespace
{

// The portrait with an open mouth the tests draw on, twice the rig's size,
// and its mouth's rows; usable when its lips and opening are large enough
// to measure.
struct OpenMouth {
    const SyntheticPortrait p = portrait(0, true, 2);
    const int w = p.width(), h = p.height();
    const MouthRows rows = mouthRowsOf(p);
    bool usable() const { return rows.lipPixels > 100 && rows.bottom - rows.top >= 18; }
};

// The mean L* lift over the opening's pixels three rows in from its edges in
// each of two bands of rows (from, to; a pixel in both counts in the first)
// and how many, and the largest lift either way more than six pixels away
// from the opening (the lips and skin).
struct BandLifts {
    double mean[2] = {};
    int count[2] = {};
    double away = 0;
};
BandLifts bandLifts(const std::vector<double> &lift, const std::vector<uint8_t> &opening, int w, int h,
                    const int bands[2][2])
{
    const std::vector<uint8_t> near = grownMask(opening, w, h, 6);
    BandLifts out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y * w + x);
            const bool deep =
                opening[i] && opening[size_t((y - 3) * w + x)] && opening[size_t((y + 3) * w + x)];
            const int band = !deep                                  ? -1
                             : y >= bands[0][0] && y <= bands[0][1] ? 0
                             : y >= bands[1][0] && y <= bands[1][1] ? 1
                                                                    : -1;
            if (band >= 0)
                out.mean[band] += lift[i], ++out.count[band];
            else if (!near[i])
                out.away = std::max(out.away, std::abs(lift[i]));
        }
    for (int k = 0; k < 2; ++k)
        out.mean[k] /= std::max(1, out.count[k]);
    return out;
}

// The fade step run directly on a drawn luma plane of w x h (chroma grey),
// the cells `marked` tells marked teeth, with the mouth's dark and light as
// the lift reads them over the whole mark and the weights wholly following
// the light; the level table used in `t`. False where a step failed or left
// a block unfreed.
template <typename Marked>
bool whitenDrawnRow(std::vector<uint8_t> &planes, int w, int h, const Marked &marked, int dark, int lightest,
                    BFBTeethTables &t)
{
    CountingAllocator alloc;
    BFBCore core{};
    core.allocator = alloc.get();
    core.progress = BFB_DefaultProgress;
    core.image.format = SFB_FORMAT_YCBCR444_PLANAR;
    core.image.width = w;
    core.image.height = h;
    for (int p = 0; p < 3; ++p)
        core.image.planes[p] = {w, planes.data() + p * w * h};
    BFBTeethCanvas canvas{};
    canvas.b = 1;
    SFBImage held{};
    bool ok = BFB_AllocGrayImage(alloc.get(), &canvas.image, w, h) == SFB_OK &&
              BFB_AllocGrayImage(alloc.get(), &held, w, h) == SFB_OK;
    if (ok) {
        std::memset(canvas.image.planes[0].data, 0, size_t(w * h));
        std::memset(held.planes[0].data, 0, size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (marked(x, y))
                    BFB_MarkTeethCell(canvas, held, x, y);
        BFB_TeethLevelTable(BFB_TeethCurveY, 128, t.y);
        for (int i = 0; i < 256; ++i)
            t.cb[i] = t.cr[i] = uint8_t(i);
        ok = BFB_ApplyTeethAlongEdges(&core, canvas, held, 24, t, dark, lightest, 256, 256) == SFB_OK;
    }
    BFB_FreeImage(alloc.get(), &canvas.image);
    BFB_FreeImage(alloc.get(), &held);
    return ok && alloc.liveBlocks() == 0;
}

} // namespace

class FaceTeethEvenTest : public QObject
{
    Q_OBJECT

  private slots:
    void aLowerRowPastTheInnerLipIsLiftedWhole_data()
    {
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("light");
        // Where the inner lower lip's points lie down the opening (the lower
        // row fills it from three fifths down) and the lower row's light
        // against the lips'.
        QTest::newRow("points across the row's middle") << 0.72 << 1.3;
        QTest::newRow("points high on a dim row") << 0.67 << 1.2;
    }

    // A blurred mouth of one colour whose lower row, lit nearly as the upper
    // teeth are and paler than the lips, the landmarks' inner lower lip cuts
    // across (a kit's lower
    // lip on a soft mouth lies so): the row between the inner lips was
    // whitened and its part past them, as light, was left dull, so the row's
    // pieces read as white drops on a dull arc. The row past the points is
    // lifted about as the upper teeth; the lips away from the opening keep
    // their light.
    void aLowerRowPastTheInnerLipIsLiftedWhole()
    {
        QFETCH(double, at);
        QFETCH(double, light);
        const OpenMouth m;
        QVERIFY(m.usable());
        const SyntheticPortrait &p = m.p;
        const int w = m.w, h = m.h, top = m.rows.top, bottom = m.rows.bottom;
        const std::vector<uint8_t> &opening = p.masks().opening;
        std::vector<uint8_t> rgb = p.rgb();
        const double lipLuma = m.rows.lipLuma;
        // The upper teeth over the opening's top third, the dark gap, the
        // lower row from three fifths down.
        const int upperEnd = top + (bottom - top) / 3, lowerStart = top + 3 * (bottom - top) / 5;
        paintOneColour(rgb, [&](int i, double own) {
            const int y = i / w;
            return !opening[size_t(i)] ? own
                   : y <= upperEnd     ? 1.4 * lipLuma
                   : y < lowerStart    ? 0.4 * lipLuma
                                       : light * lipLuma;
        });
        // The lower row's colour half the lips' (teeth carry little red of
        // their own; the blur lends them some).
        for (int i = 0; i < w * h; ++i)
            if (opening[size_t(i)] && i / w >= lowerStart) {
                uint8_t *c = &rgb[size_t(i) * 3];
                const double Y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
                for (int k = 0; k < 3; ++k)
                    c[k] = uint8_t(std::clamp(std::lround(Y + (c[k] - Y) / 2), 0L, 255L));
            }
        PortraitRig r(p, softened(rgb, w, h, 1));
        giveInnerLips(r, p);
        const int pointsAt = top + int(std::lround(at * (bottom - top)));
        for (int k = 65; k <= 67; ++k) {
            BFBPoint &q = r.rig.landmarks[0][size_t(k)];
            q.y = std::min<int32_t>(q.y, pointsAt);
        }
        std::vector<int> before;
        const std::vector<double> lift = whitenedLifts(r, w, h, 128, before);
        QVERIFY(!lift.empty());
        // The upper teeth and the lower row below the points, a few pixels in
        // from the edges softened into the gap and the lip.
        const int bands[2][2] = {{0, upperEnd - 3}, {std::max(pointsAt + 2, lowerStart + 3), h}};
        const BandLifts l = bandLifts(lift, opening, w, h, bands);
        QVERIFY(l.count[0] > 100 && l.count[1] > 40);
        const double upper = l.mean[0], lower = l.mean[1], lips = l.away;
        qInfo("L* lift: upper teeth %+.1f, lower row past the inner lip's points %+.1f, away from the "
              "opening at most %.1f",
              upper, lower, lips);
        QVERIFY(upper >= 5);
        QVERIFY(lower >= 0.75 * upper);
        QVERIFY(lips <= 1);
    }

    void upperTeethPastTheOuterLipAreLiftedWhole_data()
    {
        QTest::addColumn<double>("at");
        // Where the outer upper lip's points lie down the upper teeth.
        QTest::newRow("points across the teeth's middle") << 0.5;
        QTest::newRow("points high on the teeth") << 0.35;
    }

    // A blurred mouth of one colour whose upper lips the landmarks laid
    // across the upper teeth (a kit's lips on a small soft mouth lie so):
    // the inner upper lip in the dark gap below them, the outer one over
    // their middle. The teeth's part below the outer lip was whitened and
    // their top, as light, was left dull, a white strip along the bottom of
    // dull teeth. The top is lifted about as the bottom; the lips and skin
    // away from the opening keep their light.
    void upperTeethPastTheOuterLipAreLiftedWhole()
    {
        QFETCH(double, at);
        const OpenMouth m;
        QVERIFY(m.usable());
        const SyntheticPortrait &p = m.p;
        const int w = m.w, h = m.h, top = m.rows.top, bottom = m.rows.bottom;
        const std::vector<uint8_t> &opening = p.masks().opening;
        std::vector<uint8_t> rgb = p.rgb();
        const double lipLuma = m.rows.lipLuma;
        // The upper teeth over the opening's top half, the dark gap below.
        const int upperEnd = top + (bottom - top) / 2;
        paintOneColour(rgb, [&](int i, double own) {
            return !opening[size_t(i)] ? own : i / w <= upperEnd ? 1.4 * lipLuma : 0.4 * lipLuma;
        });
        PortraitRig r(p, softened(rgb, w, h, 1));
        giveInnerLips(r, p);
        const int outerAt = top + int(std::lround(at * (upperEnd - top)));
        for (int k = 33; k <= 37; ++k) {
            BFBPoint &q = r.rig.landmarks[0][size_t(k)];
            q.y = std::max<int32_t>(q.y, outerAt);
        }
        for (int k = 62; k <= 64; ++k) {
            BFBPoint &q = r.rig.landmarks[0][size_t(k)];
            q.y = std::max<int32_t>(q.y, upperEnd + 3);
        }
        std::vector<int> before;
        const std::vector<double> lift = whitenedLifts(r, w, h, 128, before);
        QVERIFY(!lift.empty());
        // The teeth above the outer lip's points and below them, a few pixels
        // in from the edges softened into the lip and the gap.
        const int bands[2][2] = {{0, std::min(outerAt - 2, upperEnd - 3)}, {outerAt + 2, upperEnd - 3}};
        const BandLifts l = bandLifts(lift, opening, w, h, bands);
        QVERIFY(l.count[0] > 40 && l.count[1] > 40);
        const double above = l.mean[0], below = l.mean[1], lips = l.away;
        qInfo("L* lift: upper teeth above the outer lip's points %+.1f, below them %+.1f, away from the "
              "opening at most %.1f",
              above, below, lips);
        QVERIFY(below >= 5);
        QVERIFY(above >= 0.75 * below);
        QVERIFY(lips <= 1);
    }

    void sideTeethAlongABlurredRowAreLifted_data()
    {
        QTest::addColumn<double>("corner");
        QTest::addColumn<int>("blur");
        // The mouth's light at its corners against its middle, and the
        // radius of the blur.
        QTest::newRow("a deep shade at the corners") << 0.45 << 2;
        QTest::newRow("a lighter shade, a softer blur") << 0.55 << 3;
        QTest::newRow("a deeper shade, a softer blur") << 0.35 << 3;
    }

    // A blurred mouth of one colour in the shade of its corners: the upper
    // teeth a ridge of light along the top half of the opening, the lips and
    // the row darker toward the corners, so the side teeth there are no
    // lighter than the lips' typical light (though lighter than the lips
    // round them), and the inner upper lip's points laid across the teeth.
    // The side teeth failed every test of light and took no lift beside the
    // white middle. They are lifted (less than the middle: the lift fades as
    // the ridge does, but not from the mark's end on, which left them under
    // a third of the middle's lift, dull beside it), the lift falls along
    // the row without a step, and the lips and skin away from the opening
    // keep their light.
    void sideTeethAlongABlurredRowAreLifted()
    {
        QFETCH(double, corner);
        QFETCH(int, blur);
        const OpenMouth m;
        QVERIFY(m.usable());
        const SyntheticPortrait &p = m.p;
        const int w = m.w, h = m.h;
        const std::vector<uint8_t> &opening = p.masks().opening, &lips = p.masks().lips;
        std::vector<uint8_t> rgb = p.rgb();
        const double lipLuma = m.rows.lipLuma;
        int left = w, right = -1;
        for (int i = 0; i < w * h; ++i)
            if (opening[size_t(i)])
                left = std::min(left, i % w), right = std::max(right, i % w);
        const double middle = (left + right) / 2.0, half = (right - left) / 2.0;
        // The mouth's shade: whole in the middle, `corner` at the opening's ends.
        auto shade = [&](int x) {
            const double d = std::min(1.0, std::abs(x - middle) / half);
            return 1 - (1 - corner) * d * d;
        };
        // Each column's upper teeth over the top half of its opening.
        std::vector<int> tops, bottoms;
        openingRows(p, tops, bottoms);
        auto ends = [&](int x) { return (tops[size_t(x)] + bottoms[size_t(x)]) / 2; };
        paintOneColour(rgb, [&](int i, double own) {
            const int x = i % w, y = i / w;
            const double tent =
                1 - std::abs(y - (tops[size_t(x)] + ends(x)) / 2.0) / ((ends(x) - tops[size_t(x)]) / 2.0 + 1);
            return !opening[size_t(i)] ? (lips[size_t(i)] ? own * shade(x) : own)
                   : y <= ends(x)      ? (1 + 0.4 * tent) * lipLuma * shade(x)
                                       : 0.4 * lipLuma * shade(x);
        });
        PortraitRig r(p, softened(rgb, w, h, blur));
        giveInnerLips(r, p);
        for (int k = 62; k <= 64; ++k) {
            BFBPoint &q = r.rig.landmarks[0][size_t(k)];
            q.y = std::max<int32_t>(q.y, (tops[size_t(q.x)] + ends(q.x)) / 2);
        }
        std::vector<int> before;
        const std::vector<double> lift = whitenedLifts(r, w, h, 128, before);
        QVERIFY(!lift.empty());
        // Each column's mean lift over the upper teeth's middle rows.
        std::vector<double> column(size_t(w), 0);
        std::vector<int> counts(size_t(w), 0);
        for (int x = left; x <= right; ++x)
            for (int y = tops[size_t(x)]; y <= ends(x); ++y)
                if (4 * (y - tops[size_t(x)]) >= ends(x) - tops[size_t(x)] &&
                    4 * (ends(x) - y) >= ends(x) - tops[size_t(x)])
                    column[size_t(x)] += lift[size_t(y * w + x)], ++counts[size_t(x)];
        double centre = 0, sides = 0, step = 0;
        int centres = 0, sideColumns = 0;
        for (int x = left; x <= right; ++x) {
            if (counts[size_t(x)] < 2)
                continue;
            column[size_t(x)] /= counts[size_t(x)];
            const double d = std::abs(x - middle) / half;
            if (d <= 0.3)
                centre += column[size_t(x)], ++centres;
            else if (d >= 0.6 && d <= 0.8)
                sides += column[size_t(x)], ++sideColumns;
            if (x > left && counts[size_t(x - 1)] >= 2)
                step = std::max(step, std::abs(column[size_t(x)] - column[size_t(x - 1)]));
        }
        QVERIFY(centres > 4 && sideColumns > 4);
        centre /= centres, sides /= sideColumns;
        const std::vector<uint8_t> near = grownMask(opening, w, h, 6);
        double away = 0;
        for (int i = 0; i < w * h; ++i)
            if (!near[size_t(i)])
                away = std::max(away, std::abs(lift[size_t(i)]));
        qInfo("L* lift of the middle teeth %+.1f, of the side teeth %+.1f; the largest step between "
              "neighbouring columns %.2f; away from the opening at most %.1f",
              centre, sides, step, away);
        QVERIFY(centre >= 5);
        QVERIFY(sides >= 0.375 * centre);
        QVERIFY(step <= 0.2 * centre);
        QVERIFY(away <= 1);
    }

    // A faint, blurred row of teeth (its weights follow each pixel's light
    // above the mouth's dark) whose end runs into the shade of the mouth's
    // corner: there the row and the lips round it darken together, so the
    // row's end lies below the dark read over the whole mouth though it
    // stands well above the lips beside it. Measured against that dark, the
    // side teeth kept none of the lift beside the white middle; measured
    // against the lips round them they keep most of it. The lips away from
    // the row are untouched.
    void aRowsEndInTheCornersShadeKeepsItsLift()
    {
        constexpr int w = 120, h = 40, top = 17, bottom = 23, left = 20, right = 100;
        // The lips' light: 135 over the middle, down to 80 at the row's end.
        auto lips = [](int x) { return 80 + 55 * std::clamp(x - left, 0, 40) / 40; };
        // The row's ridge: 150 over the middle, down to 115 at its end.
        auto ridge = [](int x) { return 115 + 35 * std::clamp(x - left, 0, 40) / 40; };
        std::vector<uint8_t> planes(size_t(3 * w * h), 128);
        uint8_t *luma = planes.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inRow = x >= left && x <= right && y >= top && y <= bottom;
                const double tent = inRow ? 1 - std::abs(y - 20) / 4.0 : 0;
                luma[y * w + x] = uint8_t(std::lround(lips(x) + (ridge(x) - lips(x)) * tent));
            }
        const std::vector<uint8_t> before(luma, luma + w * h);
        BFBTeethTables t;
        // The mouth's dark and light as the lift reads them over the whole
        // mark (its tenth darkest with the rim; its twentieth lightest).
        QVERIFY(whitenDrawnRow(
            planes, w, h, [&](int x, int y) { return x >= left && x <= right && y >= top && y <= bottom; },
            128, 150, t));
        // The share of the curve's lift each ridge pixel took.
        auto share = [&](int x) {
            const int v = before[size_t(20 * w + x)];
            return double(luma[20 * w + x] - v) / std::max(1, t.y[v] - v);
        };
        const double middle = share(70), side = share(left + 4);
        // The lips right above and below the row's end, inside its fade.
        int besideEnd = 0;
        for (int x = left; x <= left + 8; ++x)
            for (int y : {top - 2, bottom + 2})
                besideEnd = std::max(besideEnd, std::abs(luma[y * w + x] - before[size_t(y * w + x)]));
        int away = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (y < top - 8 || y > bottom + 8)
                    away = std::max(away, std::abs(luma[y * w + x] - before[size_t(y * w + x)]));
        qInfo("share of the lift on the middle's ridge %.2f, on the ridge near the row's end %.2f; the lips "
              "beside the row's end moved by %d at most, away from the row by %d",
              middle, side, besideEnd, away);
        QVERIFY(middle >= 0.9);
        QVERIFY(side >= 0.5 * middle);
        QVERIFY(besideEnd <= 2);
        QCOMPARE(away, 0);
    }

    // A faint row of teeth and, apart from it in the shade of the mouth's
    // corner, a few cells marked as a tooth in shade that stand a few levels
    // above the corner round them and below the lips' light. Measured
    // against the corner's own dark, those few levels took most of the
    // lift: a white dab in the shade beside the whitened row. A column
    // standing so little out of its own dark keeps the mark's dark, so the
    // corner is left as it was and the row keeps its lift.
    void aDimCornerApartFromTheRowTakesNoDab()
    {
        constexpr int w = 120, h = 40, top = 17, bottom = 23, left = 50, right = 105;
        constexpr int cornerLeft = 8, cornerRight = 20;
        std::vector<uint8_t> planes(size_t(3 * w * h), 128);
        uint8_t *luma = planes.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double tent = std::max(0.0, 1 - std::abs(y - 20) / 4.0);
                const bool inRow = x >= left && x <= right && y >= top && y <= bottom;
                const bool inCorner = x >= cornerLeft && x <= cornerRight && y >= top && y <= bottom;
                // Lips at 110, darkening to 96 in the corner's shade; the
                // row's ridge at 138, the corner's bump at 102.
                const double lips = x < 30 ? 96 : x < 40 ? 96 + 14 * (x - 30) / 10.0 : 110;
                luma[y * w + x] = uint8_t(std::lround(lips + (inRow ? 28 : inCorner ? 6 : 0) * tent));
            }
        const std::vector<uint8_t> before(luma, luma + w * h);
        BFBTeethTables t;
        // The mouth's dark and light as the lift reads them over the whole mark.
        QVERIFY(whitenDrawnRow(
            planes, w, h,
            [&](int x, int y) {
                return y >= top && y <= bottom &&
                       ((x >= left && x <= right) || (x >= cornerLeft && x <= cornerRight));
            },
            110, 138, t));
        const int middle = 78, v = before[size_t(20 * w + middle)];
        const double rowShare = double(luma[20 * w + middle] - v) / std::max(1, t.y[v] - v);
        int corner = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 35; ++x)
                corner = std::max(corner, std::abs(luma[y * w + x] - before[size_t(y * w + x)]));
        qInfo("share of the lift on the row's ridge %.2f; the corner moved by %d at most", rowShare, corner);
        QVERIFY(rowShare >= 0.9);
        QVERIFY(corner <= 1);
    }
};

QTEST_APPLESS_MAIN(FaceTeethEvenTest)
#include "tst_faceteetheven.moc"
