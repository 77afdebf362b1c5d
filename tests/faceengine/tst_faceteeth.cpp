// The lip trace, the mouth opening and teeth whitening: the trace follows the
// synthetic face's mouth line upright and turned, at full and half scale; the
// inner-lip points land on the opening's edges; whitening makes the teeth
// lighter and less yellow and leaves the lips and skin around them alone; the
// small routines and the steps' edge cases on small fixtures.

#include <QImage>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "astronautface.h"
#include "countingallocator.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfblipanalysis.h"
#include "faceengine/pipeline/bfblipmask.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/pipeline/bfbteethedge.h"
#include "faceengine/pipeline/bfbteethlight.h"
#include "faceplanes.h"
#include "portraitrig.h"
#include "steprig.h"
#include "syntheticface.h"
#include "teethlifts.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Image position of patch pixel (i, j).
QPointF toImage(const BFBLipPatch &p, double i, double j)
{
    const double a = p.angle * kPi / 180, di = i - p.size.x / 2, dj = j - p.size.y / 2;
    return {p.scale * (p.centre.x + di * std::cos(a) - dj * std::sin(a)),
            p.scale * (p.centre.y + di * std::sin(a) + dj * std::cos(a))};
}

// Distance of a point from the line through the mouth corners.
double fromMouthLine(const SyntheticMouth &m, QPointF q)
{
    const double dx = m.rightX - m.leftX, dy = m.rightY - m.leftY;
    return std::abs((q.x() - m.leftX) * dy - (q.y() - m.leftY) * dx) / std::hypot(dx, dy);
}

// A hand-made mouth patch for the opening search: W x H, luma 200 and Cr 128
// everywhere, and a trace whose three rows are `upper`, `mouth` and `lower` in
// every column, from column `left` to `right`, at the patch's own scale.
struct PatchFixture {
    int W, H;
    std::vector<uint8_t> luma, cr, mask;
    std::vector<int32_t> rows[3];
    BFBLipTrace trace{};
    PatchFixture(int w, int h, int upper, int mouth, int lower, int left, int right)
        : W(w), H(h), luma(size_t(w * h), 200), cr(size_t(w * h), 128), mask(size_t(w * h), 7)
    {
        const int v[3] = {upper, lower, mouth};
        for (int i = 0; i < 3; ++i) {
            rows[i].assign(size_t(w), v[i]);
            trace.limits[i] = rows[i].data();
        }
        trace.columnStart = left;
        trace.columnEnd = right;
        trace.length = w;
        trace.widthUnit = 100;
        trace.contourValid = 1;
    }
    int marked() const { return int(std::count(mask.begin(), mask.end(), 1)); }
};

// What whitening did: the teeth's mean L* and b* change and each tooth pixel's
// L* lift, how many chroma samples crossed grey or moved off it, and the
// largest change of any channel away from the opening (outside `near`).
struct TeethChange {
    double dL = 0, dB = 0;
    int pastGrey = 0, worst = 0;
    std::vector<double> lifts;
};

template <typename Planes>
TeethChange teethChangeOf(Planes &img, int w, int h, const std::vector<int> &before,
                          const std::vector<uint8_t> &teeth, const std::vector<uint8_t> &near)
{
    TeethChange out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y * w + x);
            const int Y = img.luma(x, y), Cb = img.cb(x, y), Cr = img.cr(x, y);
            if (teeth[i]) {
                double L0, b0, L1, b1;
                labOf(before[i * 3], before[i * 3 + 1], before[i * 3 + 2], L0, b0);
                labOf(Y, Cb, Cr, L1, b1);
                out.dL += L1 - L0;
                out.dB += b1 - b0;
                out.lifts.push_back(L1 - L0);
                for (int c = 1; c <= 2; ++c) {
                    const int was = before[i * 3 + size_t(c)] - 128, now = (c == 1 ? Cb : Cr) - 128;
                    out.pastGrey += (was >= 0 ? now < 0 || now > was : now > 0 || now < was);
                }
            } else if (!near[i]) {
                out.worst = std::max({out.worst, std::abs(Y - before[i * 3]),
                                      std::abs(Cb - before[i * 3 + 1]), std::abs(Cr - before[i * 3 + 2])});
            }
        }
    if (!out.lifts.empty()) {
        out.dL /= double(out.lifts.size());
        out.dB /= double(out.lifts.size());
    }
    return out;
}

// The portrait's pixels softened so.
std::vector<uint8_t> softened(const SyntheticPortrait &p, int radius)
{
    return softened(p.rgb(), p.width(), p.height(), radius);
}

// The portrait's pixels with its mouth's opening painted `gap`, but for a strip
// of `teeth` along the middle of each of its columns (the rows within half of
// `band` of the column's middle), which `strip` marks.
std::vector<uint8_t> stripInOpening(const SyntheticPortrait &p, int band, const std::array<uint8_t, 3> &teeth,
                                    const std::array<uint8_t, 3> &gap, std::vector<uint8_t> &strip)
{
    const int w = p.width(), h = p.height();
    const std::vector<uint8_t> &opening = p.masks().opening;
    std::vector<uint8_t> rgb = p.rgb();
    strip.assign(opening.size(), 0);
    for (int x = 0; x < w; ++x) {
        int top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            if (opening[size_t(y * w + x)])
                top = std::min(top, y), bottom = std::max(bottom, y);
        for (int y = top; y <= bottom; ++y) {
            const size_t i = size_t(y * w + x);
            strip[i] = std::abs(2 * y - top - bottom) <= band;
            const std::array<uint8_t, 3> &c = strip[i] ? teeth : gap;
            std::copy(c.begin(), c.end(), rgb.begin() + ptrdiff_t(i * 3));
        }
    }
    return rgb;
}

// The same of the portrait's face, traced or given the inner lips without a
// trace; empty when a step fails.
std::vector<double> liftsOf(PortraitRig &r, const SyntheticPortrait &p, int level, bool traced,
                            std::vector<int> &before)
{
    BFBFaceEntry e = r.rig.entries[0];
    if (!traced)
        giveInnerLips(r, p);
    else if (BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &e, &r.trace()) != SFB_OK)
        return {};
    return whitenedLifts(r, p.width(), p.height(), level, before);
}

// The same of the portrait's face over `rgb` at level 128, untraced.
std::vector<double> untracedLiftsOf(const SyntheticPortrait &p, const std::vector<uint8_t> &rgb)
{
    PortraitRig r(p, rgb);
    std::vector<int> before;
    return liftsOf(r, p, 128, false, before);
}

// Whitening at level 128 of the synthetic open mouth, its teeth split into six
// columns from corner to corner, each column's light scaled by `dims` and its
// green and blue taken down to `warmth` of the red's share: each column's mean
// L* lift over its teeth, and the dark gap's mean lift (where it is under 60).
// The face is traced, or given the inner lips without a trace.
struct ColumnLifts {
    std::array<double, 6> lift{};
    double gap = 0;
    int gaps = 0;
};

ColumnLifts columnLiftsOf(const std::array<double, 6> &dims, const std::array<double, 6> &warmth, bool traced)
{
    ColumnLifts out;
    const SyntheticPortrait p = portrait(0, true);
    const int w = p.width(), h = p.height();
    const std::vector<uint8_t> &teeth = p.masks().teeth;
    int x0 = w, x1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (teeth[size_t(y * w + x)])
                x0 = std::min(x0, x), x1 = std::max(x1, x);
    if (x1 - x0 < 30)
        return out;
    auto columnOf = [&](int x) { return size_t(std::clamp((x - x0) * 6 / (x1 - x0 + 1), 0, 5)); };
    std::vector<uint8_t> rgb = p.rgb();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (teeth[size_t(y * w + x)])
                for (int c = 0; c < 3; ++c) {
                    uint8_t &v = rgb[size_t(y * w + x) * 3 + size_t(c)];
                    v = uint8_t(std::lround(v * dims[columnOf(x)] * (c ? warmth[columnOf(x)] : 1)));
                }
    PortraitRig r(p, rgb);
    std::vector<int> before;
    const std::vector<double> lifts = liftsOf(r, p, 128, traced, before);
    if (lifts.empty())
        return out;
    std::array<int, 6> n{};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y * w + x);
            if (teeth[i]) {
                out.lift[columnOf(x)] += lifts[i];
                ++n[columnOf(x)];
            } else if (p.masks().opening[i] && before[i * 3] < 60) {
                out.gap += lifts[i];
                ++out.gaps;
            }
        }
    for (size_t c = 0; c < 6; ++c)
        out.lift[c] = n[c] > 20 ? out.lift[c] / n[c] : 0.0;
    out.gap = out.gaps ? out.gap / out.gaps : 0.0;
    return out;
}

// The median luma lift (engine levels) over the synthetic open mouth's teeth,
// each taken down to `dim` of its light with the face lit as before, whitened
// at `level` from the landmarks' inner lips; the teeth's typical luma before
// into `typical`. -1 when the step fails.
double teethLumaLift(double dim, int level, int &typical)
{
    const SyntheticPortrait p = portrait(0, true);
    const int w = p.width(), h = p.height();
    const std::vector<uint8_t> &teeth = p.masks().teeth;
    std::vector<uint8_t> rgb = p.rgb();
    for (size_t i = 0; i < teeth.size(); ++i)
        if (teeth[i])
            for (size_t c = 0; c < 3; ++c)
                rgb[i * 3 + c] = uint8_t(std::lround(rgb[i * 3 + c] * dim));
    PortraitRig r(p, rgb);
    giveInnerLips(r, p);
    const std::vector<uint8_t> before = r.rig.img.lumaPlane();
    r.rig.core()->teethLevel = level;
    if (BFB_TeethWhitening(r.rig.core()) != SFB_OK)
        return -1;
    std::vector<int> lifts, lumas;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (teeth[size_t(y * w + x)]) {
                lifts.push_back(r.rig.img.luma(x, y) - before[size_t(y * w + x)]);
                lumas.push_back(before[size_t(y * w + x)]);
            }
    std::sort(lifts.begin(), lifts.end());
    std::sort(lumas.begin(), lumas.end());
    typical = lumas[lumas.size() / 2];
    return lifts[lifts.size() / 2];
}

} // namespace

class FaceTeethTest : public QObject
{
    Q_OBJECT

  private slots:
    void verticalMeanKeepsTheBorderRows()
    {
        // 2 columns x 7 rows: rows 2..4 get the truncated mean of five rows.
        const uint8_t src[14] = {0, 10, 1, 10, 2, 10, 3, 10, 4, 14, 5, 10, 6, 10};
        uint8_t dst[14];
        std::memset(dst, 99, sizeof dst);
        BFB_VerticalMean5(src, dst, 2, 7);
        const uint8_t want[14] = {99, 99, 99, 99, 2, 10, 3, 10, 4, 10, 99, 99, 99, 99};
        for (int i = 0; i < 14; ++i)
            QCOMPARE(int(dst[i]), int(want[i]));
    }

    void ridgeTracesFollowTheBrightestRowAndLeanToTheMouthLine()
    {
        // Column 0 and 1 flat (ties), then a bright pixel climbing one row a column.
        std::vector<uint8_t> g(6 * 5, 50);
        g[size_t(3 * 6 + 2)] = g[size_t(2 * 6 + 3)] = g[size_t(1 * 6 + 4)] = 200;
        SFBImage img{};
        img.format = SFB_FORMAT_GREY;
        img.width = 6;
        img.height = 5;
        img.planes[0] = {6, g.data()};
        int32_t up[6], low[6];
        BFB_TraceUpperLipRidge(&img, 1, 3, 4, up);
        BFB_TraceLowerLipRidge(&img, 1, 3, 4, low);
        // Left of the start the tie takes the lower row for the upper lip, the
        // higher for the lower lip; past column 4 the last row repeats.
        const int32_t wantUp[6] = {4, 3, 3, 2, 1, 1}, wantLow[6] = {2, 3, 3, 2, 1, 1};
        for (int x = 0; x < 6; ++x) {
            QCOMPARE(up[x], wantUp[x]);
            QCOMPARE(low[x], wantLow[x]);
        }
    }

    void patchGeometry_data()
    {
        QTest::addColumn<int>("roll");
        QTest::addColumn<int>("angle");
        QTest::newRow("level") << 0 << 0;
        QTest::newRow("7 degrees is level") << 7 << 0;
        QTest::newRow("8 degrees is turned") << 8 << 8;
        QTest::newRow("upside down") << 180 << 180;
    }
    void patchGeometry()
    {
        QFETCH(int, roll);
        QFETCH(int, angle);
        // Eyes 100 pixels apart along the roll.
        const double t = roll * kPi / 180;
        const int lx = 300, ly = 300, rx = int(std::lround(300 + 100 * std::cos(t)));
        const int ry = int(std::lround(300 + 100 * std::sin(t)));
        BFBFace f{};
        f.rect = {150, 150, 300, 300};
        f.leftEyeBox = {lx - 10, ly - 10, 21, 21};
        f.rightEyeBox = {rx - 10, ry - 10, 21, 21};
        f.angle = roll;
        BFBLipPatch p{};
        QVERIFY(BFB_LipPatchGeometry(&f, 640, 640, &p));
        QCOMPARE(p.angle, angle);
        QCOMPARE(p.scale, 1);
        if (roll == 0) {
            QCOMPARE(p.size.x, 110); // 11/10 and 70/100 of the eye distance
            QCOMPARE(p.size.y, 70);
        }
        const int width = p.size.x;
        QVERIFY(BFB_LipPatchGeometry(&f, 3000, 2000, &p));
        QCOMPARE(p.scale, 2);
        QCOMPARE(p.size.x, (width + 1) / 2);
        f.rect.width = 0;
        QVERIFY(!BFB_LipPatchGeometry(&f, 640, 640, &p));
    }

    void traceFollowsTheSyntheticMouth_data()
    {
        QTest::addColumn<int>("roll");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("scale");
        for (int roll : {0, 90, 180})
            for (bool open : {false, true})
                for (int scale : {1, 4}) // a 1600-pixel picture is traced at half size
                    QTest::addRow("roll %d %s x%d", roll, open ? "open" : "closed", scale)
                        << roll << open << scale;
    }
    void traceFollowsTheSyntheticMouth()
    {
        QFETCH(int, roll);
        QFETCH(bool, open);
        QFETCH(int, scale);
        const SyntheticPortrait p = portrait(roll, open, scale);
        PortraitRig r(p);
        BFBFaceEntry entry = r.rig.entries[0];
        QCOMPARE(BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &entry, &r.trace()), SFB_OK);
        const BFBLipTrace &t = r.trace();
        QCOMPARE(t.contourValid, 1);
        BFBLipPatch patch{};
        QVERIFY(BFB_LipPatchGeometry(&entry.face, p.width(), p.height(), &patch));
        QCOMPARE(patch.scale, scale == 1 ? 1 : 2);
        QCOMPARE(t.length, patch.size.x);
        const SyntheticMouth &m = p.mouth(0);
        const double width = std::hypot(m.rightX - m.leftX, m.rightY - m.leftY) / patch.scale;
        // The traced ends lie near the corners; the mouth line runs between the
        // lips (closed: on the drawn line; open: through the teeth).
        const double span = t.columnEnd - t.columnStart;
        qInfo("ends %d..%d (%.0f of a %.0f-pixel mouth)", t.columnStart, t.columnEnd, span, width);
        QVERIFY(span >= 0.6 * width && span <= 1.2 * width);
        const std::vector<uint8_t> &teeth = p.masks().teeth;
        double worst = 0;
        int inTeeth = 0, columns = 0;
        for (int x = t.columnStart + int(span / 10); x <= t.columnEnd - int(span / 10); ++x, ++columns) {
            const QPointF q = toImage(patch, x, t.limits[BFB_LIP_MOUTH][x]);
            worst = std::max(worst, fromMouthLine(m, q) / patch.scale);
            const int X = int(std::lround(q.x())), Y = int(std::lround(q.y()));
            inTeeth += teeth[size_t(Y) * size_t(p.width()) + size_t(X)];
            // Each ridge on its own side of the mouth line.
            QVERIFY(t.limits[BFB_LIP_UPPER][x] < t.limits[BFB_LIP_MOUTH][x]);
            QVERIFY(t.limits[BFB_LIP_LOWER][x] > t.limits[BFB_LIP_MOUTH][x]);
        }
        qInfo("mouth line within %.1f pixels; %d of %d columns in the teeth", worst, inTeeth, columns);
        if (open)
            QVERIFY(inTeeth * 10 >= columns * 9);
        else
            QVERIFY(worst <= 2.0);
        QCOMPARE(r.rig.alloc.liveBlocks(), r.rig.engineBlocks + 3);
    }

    // The astronaut's smile tiled 2 x 2 and resampled to each side, its face
    // placed as in the tile: the lips are traced at every analysis scale, also
    // where the cut patch lies a pixel off the smaller sizes' one.
    void astronautLipsTracedAtEverySize_data()
    {
        QTest::addColumn<int>("side");
        for (int side : {1024, 2048, 3000, 3600, 4096, 4898})
            QTest::addRow("%d", side) << side;
    }
    void astronautLipsTracedAtEverySize()
    {
        QFETCH(int, side);
        const QImage tile = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"))
                                .convertToFormat(QImage::Format_RGB888);
        QVERIFY(!tile.isNull());
        QImage tiled(tile.width() * 2, tile.height() * 2, QImage::Format_RGB888);
        for (int y = 0; y < tiled.height(); ++y)
            for (int tx = 0; tx < 2; ++tx)
                std::memcpy(tiled.scanLine(y) + size_t(tx) * size_t(tile.width()) * 3,
                            tile.constScanLine(y % tile.height()), size_t(tile.width()) * 3);
        // Smooth scaling hands back 32-bit pixels: back to 3 bytes a pixel.
        const QImage photo = tiled.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB888);
        std::vector<uint8_t> rgb(size_t(side) * size_t(side) * 3);
        for (int y = 0; y < side; ++y)
            std::memcpy(&rgb[size_t(y) * size_t(side) * 3], photo.constScanLine(y), size_t(side) * 3);
        const double k = double(side) / tiled.width();
        SFBFaceRecord a = astronautFace();
        SFBFaceRecord rec{};
        rec.id = 1;
        rec.x = int(a.x * k);
        rec.y = int(a.y * k);
        rec.width = int(a.width * k);
        rec.height = int(a.height * k);
        rec.leftEyeX = int(a.leftEyeX * k);
        rec.leftEyeY = int(a.leftEyeY * k);
        rec.rightEyeX = int(a.rightEyeX * k);
        rec.rightEyeY = int(a.rightEyeY * k);
        Rig rig(rgb, side, side, SFB_FORMAT_YCBCR420_PLANAR);
        rgb.clear();
        BFBFace face{};
        BFB_FaceFromRecord(&rec, side, side, &face);
        rig.addFace(face.rect, face.leftEyeBox, face.rightEyeBox);
        BFBFaceEntry entry = rig.entries[0];
        BFBLipTrace &t = rig.data[0].lipTrace;
        const SFBResult got = BFB_AnalyseLips(rig.core(), rig.img.image(), &entry, &t);
        BFBLipPatch patch{};
        QVERIFY(BFB_LipPatchGeometry(&entry.face, side, side, &patch));
        qInfo("patch %d x %d at %d,%d, scale %d: result %d, ends %d..%d", patch.size.x, patch.size.y,
              patch.centre.x, patch.centre.y, patch.scale, got, t.columnStart, t.columnEnd);
        QCOMPARE(got, SFB_OK);
        QCOMPARE(t.contourValid, 1);
        // The mouth line lies between the ridges, and its middle in the tile's
        // pixels within 2 of where the trace puts it on the photo itself (221, 146).
        int between = 0, columns = 0;
        for (int x = t.columnStart; x <= t.columnEnd; ++x, ++columns)
            between += t.limits[BFB_LIP_UPPER][x] < t.limits[BFB_LIP_MOUTH][x] &&
                       t.limits[BFB_LIP_MOUTH][x] < t.limits[BFB_LIP_LOWER][x];
        const int mid = (t.columnStart + t.columnEnd) / 2;
        const QPointF centre = toImage(patch, mid, t.limits[BFB_LIP_MOUTH][mid]) / k;
        qInfo("between the ridges in %d of %d columns; mouth line's middle at %.1f, %.1f of the tile",
              between, columns, centre.x(), centre.y());
        QVERIFY(between * 10 >= columns * 9);
        QVERIFY(std::abs(centre.x() - 221) <= 2 && std::abs(centre.y() - 146) <= 2);
        SFBAllocator *al = rig.alloc.get();
        for (int32_t *&l : t.limits) {
            al->ops->free(al, l);
            l = nullptr;
        }
    }

    void innerLipPointsLieOnTheOpeningsEdges_data()
    {
        QTest::addColumn<int>("roll");
        QTest::addColumn<int>("scale");
        for (int roll : {0, 90, 180})
            for (int scale : {1, 4})
                QTest::addRow("roll %d x%d", roll, scale) << roll << scale;
    }
    void innerLipPointsLieOnTheOpeningsEdges()
    {
        QFETCH(int, roll);
        QFETCH(int, scale);
        const SyntheticPortrait p = portrait(roll, true, scale);
        PortraitRig r(p);
        BFBFaceEntry entry = r.rig.entries[0];
        QCOMPARE(BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &entry, &r.trace()), SFB_OK);
        QCOMPARE(BFB_PrepareAllFaces(r.rig.core(), r.rig.entries.data(), 1, 1024, 1024), SFB_OK);
        // Within 2 pixels of the opening's border at the analysis scale (the
        // 1600-pixel picture is searched at half size), on either side.
        const int reach = scale == 1 ? 2 : 4;
        std::vector<uint8_t> outside(p.masks().opening.size());
        for (size_t i = 0; i < outside.size(); ++i)
            outside[i] = !p.masks().opening[i];
        const std::vector<uint8_t> near = grownMask(p.masks().opening, p.width(), p.height(), reach);
        const std::vector<uint8_t> nearOut = grownMask(outside, p.width(), p.height(), reach);
        for (int k = 62; k <= 67; ++k) {
            const BFBPoint q = r.rig.landmarks[0][size_t(k)];
            const size_t i = size_t(q.y) * size_t(p.width()) + size_t(q.x);
            qInfo("point %d at %d,%d", k, q.x, q.y);
            QVERIFY(q.x > 0 && q.x < p.width() && q.y > 0 && q.y < p.height());
            QVERIFY(near[i] && nearOut[i]);
        }
        // The upper points lie above the lower ones in the face's own frame.
        const double t = roll * kPi / 180;
        for (int k = 0; k < 3; ++k) {
            const BFBPoint a = r.rig.landmarks[0][size_t(62 + k)], b = r.rig.landmarks[0][size_t(65 + k)];
            const double along = -(b.x - a.x) * std::sin(t) + (b.y - a.y) * std::cos(t);
            QVERIFY(along > 0);
        }
    }

    void lipMaskHoldsTheSyntheticLips_data()
    {
        QTest::addColumn<int>("roll");
        for (int roll : {0, 90, 180})
            QTest::addRow("roll %d", roll) << roll;
    }
    void lipMaskHoldsTheSyntheticLips()
    {
        QFETCH(int, roll);
        const SyntheticPortrait p = portrait(roll, true, 2);
        PortraitRig r(p);
        BFBFaceEntry e = r.rig.entries[0];
        QCOMPARE(BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &e, &r.trace()), SFB_OK);
        QCOMPARE(BFB_PrepareAllFaces(r.rig.core(), r.rig.entries.data(), 1, 1024, 1024), SFB_OK);
        SFBAllocator *a = r.rig.alloc.get();
        BFBMakeupTemplate context{};
        QCOMPARE(BFB_InitLipRecord(&a, &context), SFB_OK);
        SFBImage mask{};
        QCOMPARE(BFB_LipMask(r.rig.core(), &r.rig.entries[0], &context, &mask), SFB_OK);
        // A pixel counts as held when the soft mask weighs it at a quarter or more.
        const int w = p.width(), h = p.height(), k = w / mask.width; // the mask may be coarser
        const std::vector<uint8_t> outline = grownMask(p.masks().lips, w, h, 2);
        int lips = 0, held = 0, marked = 0, outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y * w + x);
                const bool in =
                    mask.planes[0].data[size_t(y / k) * size_t(mask.planes[0].stride) + size_t(x / k)] >= 64;
                const bool lip = p.masks().lips[i] && !p.masks().opening[i];
                lips += lip;
                held += lip && in;
                marked += in;
                outside += in && !outline[i];
            }
        qInfo("%d of %d lip pixels held, %d of %d marked outside the outline", held, lips, outside, marked);
        QVERIFY(held * 10 >= lips * 9);
        QVERIFY(outside * 20 <= marked);
        BFB_FreeImage(a, &mask);
        BFB_FreeLipRecord(&a, &context);
        r.releaseTrace();
        QCOMPARE(r.rig.alloc.liveBlocks(), r.rig.engineBlocks);
    }

    void sharpeningBringsOutTheSyntheticLipsOnly()
    {
        const SyntheticPortrait p = portrait(0, true);
        PortraitRig r(p);
        BFBFaceEntry e = r.rig.entries[0];
        QCOMPARE(BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &e, &r.trace()), SFB_OK);
        QCOMPARE(BFB_PrepareAllFaces(r.rig.core(), r.rig.entries.data(), 1, 1024, 1024), SFB_OK);
        BFBCore *c = r.rig.core();
        c->lipSharpeningLevel = 200;
        c->lipSharpeningType = 2;
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> before = r.rig.img.lumaPlane(), chroma = r.rig.img.chromaBytes();
        // The mask as the step sees it: drawn on the photo before the step
        // (its opening follows the photo's colours).
        SFBAllocator *a = r.rig.alloc.get();
        BFBMakeupTemplate context{};
        BFB_InitLipRecord(&a, &context);
        SFBImage mask{};
        QCOMPARE(BFB_LipMask(c, &r.rig.entries[0], &context, &mask), SFB_OK);
        QCOMPARE(BFB_LipSharpening(c), SFB_OK);
        const std::vector<uint8_t> after = r.rig.img.lumaPlane();
        std::vector<uint8_t> lips(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y * w + x);
                const int m = mask.planes[0].data[size_t(y) * size_t(mask.planes[0].stride) + size_t(x)];
                lips[i] = m >= 250 && p.masks().lips[i] && !p.masks().opening[i];
                if (m == 0 && after[i] != before[i])
                    QFAIL(qPrintable(QStringLiteral("changed outside the lip mask at %1,%2").arg(x).arg(y)));
            }
        const double e0 = highFrequencyEnergy(before, w, h, lips),
                     e1 = highFrequencyEnergy(after, w, h, lips);
        qInfo("lip texture %.0f -> %.0f", e0, e1);
        QVERIFY(e1 >= 1.2 * e0);
        QVERIFY(r.rig.img.chromaBytes() == chroma);
        BFB_FreeImage(a, &mask);
        BFB_FreeLipRecord(&a, &context);
        r.releaseTrace();
    }

    void analysisEdgeCases_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("result");
        QTest::newRow("an eye box without width") << "eye" << 97;
        QTest::newRow("entry not in use") << "inactive" << 97;
        QTest::newRow("face box without width") << "face" << -4;
        QTest::newRow("eye box outside the face") << "far eye" << -4;
        QTest::newRow("eyes 3 pixels apart: a 2-row patch") << "tiny" << 97;
        QTest::newRow("mouth below the picture") << "low" << 97;
    }
    void analysisEdgeCases()
    {
        QFETCH(QString, change);
        QFETCH(int, result);
        PortraitRig r(portrait(0, false));
        BFBFaceEntry e = r.rig.entries[0];
        if (change == "eye")
            e.face.rightEyeBox.width = 0;
        else if (change == "inactive")
            e.active = 0;
        else if (change == "face")
            e.face.rect.width = 0;
        else if (change == "far eye")
            e.face.rightEyeBox = {5, 5, 10, 10};
        else if (change == "tiny")
            e.face.rightEyeBox = {e.face.leftEyeBox.x + 3, e.face.leftEyeBox.y, e.face.leftEyeBox.width,
                                  e.face.leftEyeBox.height};
        else if (change == "low") {
            e.face.rect.y += 150;
            e.face.rect.height = 400 - e.face.rect.y;
            e.face.leftEyeBox.y += 150;
            e.face.rightEyeBox.y += 150;
        }
        int32_t sentinel[1] = {0};
        r.trace().limits[0] = sentinel;
        r.trace().columnEnd = 77;
        QCOMPARE(BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &e, &r.trace()), result);
        // The record untouched, no memory left behind.
        QCOMPARE(r.trace().limits[0], sentinel);
        QCOMPARE(r.trace().columnEnd, 77);
        r.trace().limits[0] = nullptr;
        QCOMPARE(r.rig.alloc.liveBlocks(), r.rig.engineBlocks);
    }

    void aSecondAnalysisReplacesTheFirstsArrays()
    {
        PortraitRig r(portrait(0, true));
        BFBFaceEntry e = r.rig.entries[0];
        QCOMPARE(BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &e, &r.trace()), SFB_OK);
        const int32_t *first = r.trace().limits[BFB_LIP_MOUTH];
        const std::vector<int32_t> rows(first, first + r.trace().length);
        QCOMPARE(BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &e, &r.trace()), SFB_OK);
        QCOMPARE(r.rig.alloc.liveBlocks(), r.rig.engineBlocks + 3);
        QVERIFY(std::equal(rows.begin(), rows.end(), r.trace().limits[BFB_LIP_MOUTH]));
        r.releaseTrace();
    }

    void analysisOutOfMemoryStoresNothing()
    {
        PortraitRig r(portrait(0, true));
        BFBFaceEntry e = r.rig.entries[0];
        for (int n = 1;; ++n) {
            r.rig.alloc.failAt(n);
            const SFBResult got = BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &e, &r.trace());
            r.rig.alloc.failAt(0);
            if (got == SFB_OK)
                break;
            QCOMPARE(got, SFB_OUT_OF_MEMORY);
            QCOMPARE(r.trace().contourValid, 0);
            QVERIFY(!r.trace().limits[0]);
            QCOMPARE(r.rig.alloc.liveBlocks(), r.rig.engineBlocks);
            QVERIFY(n < 20);
        }
        r.releaseTrace();
    }

    void mouthContourCases_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("marked");
        // Under 9 rows the edge kernel is a single zero tap: every column marks
        // only its mouth-line row.
        QTest::newRow("9 columns, 9 pixels") << 8 << 8 << 0 << 9;
        QTest::newRow("8 columns, 8 pixels") << 8 << 7 << 97 << 8;
        // Ends that cross leave no column: nothing is marked.
        QTest::newRow("ends crossed") << 8 << -5 << 97 << 0;
    }
    void mouthContourCases()
    {
        QFETCH(int, height);
        QFETCH(int, right);
        QFETCH(int, result);
        QFETCH(int, marked);
        PatchFixture f(20, height, 1, 4, 6, 0, right < 0 ? 10 : right);
        if (right < 0)
            f.trace.columnStart = 11;
        CountingAllocator alloc;
        int32_t top[20], bottom[20];
        QCOMPARE(BFB_MouthContour(alloc.get(), 100, f.W, f.H, f.luma.data(), f.cr.data(), &f.trace,
                                  f.mask.data(), top, bottom),
                 result);
        QCOMPARE(f.marked(), marked);
        QCOMPARE(alloc.liveBlocks(), 0);
        if (result == SFB_OK)
            for (int x = 0; x < 20; ++x) { // beyond the ends the nearest column's rows
                QCOMPARE(top[x], 4);
                QCOMPARE(bottom[x], 4);
            }
    }

    void mouthContourFindsTheTeethBetweenTheLips()
    {
        // 40 x 29 (a 5-tap edge kernel): red lips above row 10 and below row 19,
        // teeth (light, barely red) between them, a dark gap at rows 18 and 19.
        PatchFixture f(40, 29, 5, 14, 24, 4, 35);
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 40; ++x) {
                const size_t i = size_t(y * 40 + x);
                const bool teeth = y >= 10 && y <= 17, gap = y >= 18 && y <= 19;
                f.cr[i] = teeth ? 136 : gap ? 150 : 175;
                f.luma[i] = teeth ? 200 : gap ? 40 : 120;
            }
        CountingAllocator alloc;
        std::vector<int32_t> top(40), bottom(40);
        QCOMPARE(BFB_MouthContour(alloc.get(), 100, 40, 29, f.luma.data(), f.cr.data(), &f.trace,
                                  f.mask.data(), top.data(), bottom.data()),
                 SFB_OK);
        for (int x = 4; x <= 35; ++x) {
            QVERIFY2(std::abs(top[x] - 10) <= 1, qPrintable(QString::number(top[x])));
            QVERIFY2(bottom[x] >= 17 && bottom[x] <= 20, qPrintable(QString::number(bottom[x])));
        }
        // Teeth marked in the analysed columns only; the dark gap and the lips never.
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool want = y >= 11 && y <= 16 && x >= 4 && x <= 35;
                const int m = f.mask[size_t(y * 40 + x)];
                if (want)
                    QCOMPARE(m, 1);
                if (y < 9 || y > 17 || x < 4 || x > 35)
                    QCOMPARE(m, 0);
            }
        // A trace measured on a face twice as wide in its patch: rows and
        // columns halve, so only columns 2..17 are searched.
        f.trace.widthUnit = 200;
        BFB_MouthContour(alloc.get(), 100, 40, 29, f.luma.data(), f.cr.data(), &f.trace, f.mask.data(),
                         top.data(), bottom.data());
        QVERIFY(f.marked() > 0);
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 40; ++x)
                QVERIFY(!f.mask[size_t(y * 40 + x)] || (x >= 2 && x <= 17));
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    void mouthContourRefusals()
    {
        PatchFixture f(20, 12, 1, 4, 6, 0, 19);
        CountingAllocator alloc;
        QCOMPARE(BFB_MouthContour(alloc.get(), 100, 20, 12, f.luma.data(), f.cr.data(), &f.trace, nullptr,
                                  nullptr, nullptr),
                 SFB_INVALID_ARGUMENT);
        f.trace.widthUnit = 0; // a trace without its face width is not placed (no division by 0)
        QCOMPARE(BFB_MouthContour(alloc.get(), 100, 20, 12, f.luma.data(), f.cr.data(), &f.trace,
                                  f.mask.data(), nullptr, nullptr),
                 SFB_NOTHING_TO_DO);
        QCOMPARE(f.marked(), 0);
        QVERIFY(std::all_of(f.mask.begin(), f.mask.end(), [](uint8_t v) { return v == 0; }));
        f.trace.widthUnit = 100;
        for (int n = 1; n <= 2; ++n) {
            alloc.failAt(n);
            QCOMPARE(BFB_MouthContour(alloc.get(), 100, 20, 12, f.luma.data(), f.cr.data(), &f.trace,
                                      f.mask.data(), nullptr, nullptr),
                     SFB_OUT_OF_MEMORY);
            alloc.failAt(0);
            QCOMPARE(alloc.liveBlocks(), 0);
        }
    }

    void whiteningCurvesAndLevelTables()
    {
        // A few entries of each curve as listed, and the level blend.
        const int entries[][4] = {{0, 0, 0, 0}, {31, 21, 36, 31}, {128, 189, 133, 123}, {255, 255, 255, 255}};
        for (const auto &e : entries) {
            QCOMPARE(int(BFB_TeethCurveY[e[0]]), e[1]);
            QCOMPARE(int(BFB_TeethCurveCb[e[0]]), e[2]);
            QCOMPARE(int(BFB_TeethCurveCr[e[0]]), e[3]);
        }
        uint8_t lut[256];
        BFB_TeethLevelTable(BFB_TeethCurveY, 0, lut);
        for (int i = 0; i < 256; ++i)
            QCOMPARE(int(lut[i]), i);
        BFB_TeethLevelTable(BFB_TeethCurveY, 255, lut);
        for (int i = 0; i < 256; ++i)
            QCOMPARE(int(lut[i]), (4080 * BFB_TeethCurveY[i] + 16 * i) / 4096);
        QCOMPARE(int(lut[128]), 188); // just short of the curve's 189
    }

    void whiteningLiftsTheTeethOnly_data()
    {
        QTest::addColumn<int>("roll");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("format");
        QTest::newRow("upright") << 0 << 1 << int(SFB_FORMAT_YCBCR420_PLANAR);
        QTest::newRow("upright, 4:4:4") << 0 << 1 << int(SFB_FORMAT_YCBCR444_PLANAR);
        QTest::newRow("upright, NV12") << 0 << 1 << int(SFB_FORMAT_NV12);
        QTest::newRow("upright, YUYV") << 0 << 1 << int(SFB_FORMAT_YUYV);
        QTest::newRow("upright, half scale") << 0 << 4 << int(SFB_FORMAT_YCBCR420_PLANAR);
        QTest::newRow("turned") << 90 << 1 << int(SFB_FORMAT_YCBCR420_PLANAR);
        QTest::newRow("upside down") << 180 << 1 << int(SFB_FORMAT_YCBCR420_PLANAR);
        QTest::newRow("8 degrees, put back turned") << 8 << 1 << int(SFB_FORMAT_YCBCR420_PLANAR);
    }
    void whiteningLiftsTheTeethOnly()
    {
        QFETCH(int, roll);
        QFETCH(int, scale);
        QFETCH(int, format);
        const SyntheticPortrait p = portrait(roll, true, scale);
        PortraitRig r(p, SFBPixelFormat(format));
        BFBFaceEntry e = r.rig.entries[0];
        QCOMPARE(BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &e, &r.trace()), SFB_OK);
        const int w = p.width(), h = p.height();
        const std::vector<int> before = ycbcrOf(r.rig.img, w, h);
        r.rig.core()->teethLevel = 128;
        QCOMPARE(BFB_TeethWhitening(r.rig.core()), SFB_OK);
        QVERIFY(r.rig.img.guardsIntact());
        const std::vector<uint8_t> near = grownMask(p.masks().opening, w, h, 3 * scale);
        const std::vector<uint8_t> &teeth = p.masks().teeth;
        TeethChange change = teethChangeOf(r.rig.img, w, h, before, teeth, near);
        // Whitening takes colour out: no chroma crosses grey or moves off it.
        // Every tooth alike: the tenth of the teeth lifted least (the ends of
        // the row, the opening's rim) gets at least half the typical lift.
        std::vector<double> &lifts = change.lifts;
        QVERIFY(!lifts.empty());
        std::sort(lifts.begin(), lifts.end());
        const double low = lifts[lifts.size() / 10], typical = lifts[lifts.size() / 2];
        qInfo(
            "teeth L* %+.1f (a tenth under %+.1f, half under %+.1f), b* %+.1f; %d chroma samples past grey; "
            "elsewhere at most %d",
            change.dL, low, typical, change.dB, change.pastGrey, change.worst);
        QVERIFY(change.dL >= 5);
        QVERIFY(low >= 0.5 * typical);
        QCOMPARE(change.pastGrey, 0);
        QVERIFY(change.dB <= -3);
        QVERIFY(change.worst <= 1);
        r.releaseTrace();
        QCOMPARE(r.rig.alloc.liveBlocks(), r.rig.engineBlocks);
    }

    // A tooth in shadow or in warm light (one of six columns across the
    // teeth darkened to `dim` of its light, its green and blue taken down to
    // `warm` of the red's share) is whitened as much as the others: its L*
    // lift within a fifth of theirs, where the curve lifted a shaded tooth by
    // half as much or more, and a tooth as red as the lips was left out. The
    // dark gap of the open mouth is not lightened. The other teeth are at
    // `light` of their light with `pink` of the red's share: in a pink light
    // they carry much of the lips' red for their luma, and a side tooth as
    // light as the lips carrying more of it, still nearer the teeth's red
    // than the lips', was left out by a fixed share of the lips' red. In a
    // dim mouth a side tooth as light and as red as the lips, which no colour
    // rule tells from them, was left out too: it lies in the row of the teeth.
    void aToothInShadowIsLiftedAsTheLitOnes_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("dim");
        QTest::addColumn<double>("warm");
        QTest::addColumn<bool>("traced");
        QTest::addColumn<double>("light");
        QTest::addColumn<double>("pink");
        QTest::newRow("a side tooth at 0.6") << 1 << 0.6 << 1.0 << true << 1.0 << 1.0;
        QTest::newRow("a front tooth at 0.75") << 3 << 0.75 << 1.0 << true << 1.0 << 1.0;
        QTest::newRow("the last tooth at 0.6") << 5 << 0.6 << 1.0 << true << 1.0 << 1.0;
        QTest::newRow("a side tooth in warm light") << 0 << 1.0 << 0.7 << true << 1.0 << 1.0;
        QTest::newRow("a side tooth in warm light, untraced") << 0 << 1.0 << 0.5 << false << 1.0 << 1.0;
        QTest::newRow("the last tooth in warm shade, untraced") << 5 << 0.85 << 0.55 << false << 1.0 << 1.0;
        QTest::newRow("a side tooth at 0.6, untraced") << 1 << 0.6 << 1.0 << false << 1.0 << 1.0;
        QTest::newRow("a side tooth at 0.5, darker than the lips, untraced")
            << 1 << 0.5 << 1.0 << false << 1.0 << 1.0;
        QTest::newRow("the last tooth at 0.5, darker than the lips, untraced")
            << 5 << 0.5 << 1.0 << false << 1.0 << 1.0;
        QTest::newRow("a side tooth as light as the lips, with two thirds of their red, untraced")
            << 1 << 0.7 << 0.625 << false << 1.0 << 1.0;
        QTest::newRow("the last tooth as light as the lips, with two thirds of their red, untraced")
            << 5 << 0.7 << 0.625 << false << 1.0 << 1.0;
        QTest::newRow("a side tooth as light as the lips in a pink-lit mouth, untraced")
            << 0 << 0.7 << 0.55 << false << 0.8 << 0.6;
        QTest::newRow("the last tooth as light as the lips in a pink-lit mouth, untraced")
            << 5 << 0.7 << 0.55 << false << 0.8 << 0.6;
        QTest::newRow("a side tooth as light and as red as the lips in a dim mouth, untraced")
            << 1 << 0.8 << 0.46 << false << 0.7 << 1.0;
        QTest::newRow("the last tooth as light and as red as the lips in a dim mouth, untraced")
            << 5 << 0.8 << 0.46 << false << 0.7 << 1.0;
    }
    void aToothInShadowIsLiftedAsTheLitOnes()
    {
        QFETCH(int, column);
        QFETCH(double, dim);
        QFETCH(double, warm);
        QFETCH(bool, traced);
        QFETCH(double, light);
        QFETCH(double, pink);
        std::array<double, 6> dims, warmth;
        dims.fill(light);
        warmth.fill(pink);
        dims[size_t(column)] = dim;
        warmth[size_t(column)] = warm;
        const ColumnLifts c = columnLiftsOf(dims, warmth, traced);
        double lit = 0;
        for (int k = 0; k < 6; ++k)
            lit += k == column ? 0.0 : c.lift[size_t(k)] / 5;
        qInfo("the shaded tooth's L* lift %+.1f, the lit teeth's %+.1f; the dark gap's %+.1f over %d pixels",
              c.lift[size_t(column)], lit, c.gap, c.gaps);
        QVERIFY(lit >= 5);
        QVERIFY(std::abs(c.lift[size_t(column)] - lit) <= 0.2 * lit);
        QVERIFY(c.gaps > 20);
        QVERIFY(c.gap <= 0.25 * lit);
    }

    // A dim mouth (a soft portrait in shade): the lit front teeth near the
    // middle of the luma range, the side teeth, most of the row, darker. The
    // curve lifts mid-tones most, so the side teeth, taking the typical
    // tooth's lift, stayed duller than the front ones and the step to the
    // canines showed: every tooth's L* lift now within a fifth of the front
    // teeth's, and the dark gap stays dark.
    void everyToothOfADimMouthIsLiftedAsTheFrontOnes_data()
    {
        QTest::addColumn<double>("front");
        QTest::addColumn<double>("side");
        QTest::addColumn<bool>("traced");
        QTest::newRow("front at 0.72, sides at 0.48") << 0.72 << 0.48 << true;
        QTest::newRow("front at 0.72, sides at 0.48, untraced") << 0.72 << 0.48 << false;
        QTest::newRow("front at 0.65, sides at 0.55, untraced") << 0.65 << 0.55 << false;
    }
    void everyToothOfADimMouthIsLiftedAsTheFrontOnes()
    {
        QFETCH(double, front);
        QFETCH(double, side);
        QFETCH(bool, traced);
        const std::array<double, 6> dims = {side, side, front, front, side, side},
                                    warmth = {1, 1, 1, 1, 1, 1};
        const ColumnLifts c = columnLiftsOf(dims, warmth, traced);
        const double lit = (c.lift[2] + c.lift[3]) / 2;
        qInfo("L* lifts %+.1f %+.1f %+.1f %+.1f %+.1f %+.1f; the dark gap's %+.1f over %d pixels", c.lift[0],
              c.lift[1], c.lift[2], c.lift[3], c.lift[4], c.lift[5], c.gap, c.gaps);
        QVERIFY(lit >= 5);
        for (int k : {0, 1, 4, 5})
            QVERIFY(std::abs(c.lift[size_t(k)] - lit) <= 0.2 * lit);
        QVERIFY(c.gaps > 20);
        QVERIFY(c.gap <= 0.25 * lit);
    }

    // Front teeth lit brighter than the side teeth, past the level the
    // whitening curve lifts most: the curve's own lift falls off there, and
    // the front teeth took visibly less than the sides beside them. Side
    // teeth in shade well inside the whitening's whole lift (`within` a
    // twentieth): L* moves more per luma level in the dark, so one luma lift
    // over the row gave the shaded teeth visibly more L* than the lit ones
    // and the step between them showed. Every side column's L* lift lies
    // within `within` of the front teeth's.
    void aBrightFrontToothIsLiftedAsTheSideOnes_data()
    {
        QTest::addColumn<double>("side");
        QTest::addColumn<bool>("traced");
        QTest::addColumn<double>("within");
        QTest::newRow("sides at 0.75, traced") << 0.75 << true << 0.1;
        QTest::newRow("sides at 0.85, untraced") << 0.85 << false << 0.1;
        QTest::newRow("sides in shade at 0.7, traced") << 0.7 << true << 0.05;
        QTest::newRow("sides in shade at 0.7, untraced") << 0.7 << false << 0.05;
        QTest::newRow("sides in shade at 0.8, untraced") << 0.8 << false << 0.05;
    }
    void aBrightFrontToothIsLiftedAsTheSideOnes()
    {
        QFETCH(double, side);
        QFETCH(bool, traced);
        QFETCH(double, within);
        const std::array<double, 6> dims = {side, side, 1, 1, side, side}, warmth = {1, 1, 1, 1, 1, 1};
        const ColumnLifts c = columnLiftsOf(dims, warmth, traced);
        const double front = (c.lift[2] + c.lift[3]) / 2;
        qInfo("L* lifts %+.1f %+.1f %+.1f %+.1f %+.1f %+.1f", c.lift[0], c.lift[1], c.lift[2], c.lift[3],
              c.lift[4], c.lift[5]);
        QVERIFY(front >= 5);
        for (int k : {0, 1, 4, 5})
            QVERIFY(std::abs(c.lift[size_t(k)] - front) <= within * front);
    }

    // A tooth at the end of the row standing apart from the others (the
    // column next to it darkened to the mouth's dark gap): it is as much a
    // tooth as the rest and is lifted as they are, where a weight softened
    // over a share of the mouth's size left a small tooth apart at two thirds
    // of the lift and the step to it showed.
    void aToothApartFromTheRowIsLiftedAsTheRest_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("traced");
        QTest::newRow("the first tooth, traced") << 0 << 1 << true;
        QTest::newRow("the last tooth, traced") << 5 << 4 << true;
    }
    void aToothApartFromTheRowIsLiftedAsTheRest()
    {
        QFETCH(int, column);
        QFETCH(int, gap);
        QFETCH(bool, traced);
        std::array<double, 6> dims, warmth;
        dims.fill(1);
        warmth.fill(1);
        dims[size_t(gap)] = 0.2;
        const ColumnLifts c = columnLiftsOf(dims, warmth, traced);
        double rest = 0;
        for (int k = 0; k < 6; ++k)
            rest += k == column || k == gap ? 0.0 : c.lift[size_t(k)] / 4;
        qInfo("the tooth apart: L* lift %+.1f, the rest's %+.1f", c.lift[size_t(column)], rest);
        QVERIFY(rest >= 5);
        QVERIFY(std::abs(c.lift[size_t(column)] - rest) <= 0.2 * rest);
    }

    // A tooth in the shade of the mouth standing apart from the row (a lower
    // canine seen past the dark gap): greyer and dimmer than the front teeth,
    // about as light as the lips with well under half their red. No lighter
    // tooth touched it, so it was left dull beside whitened teeth and the
    // mouth's evenness broke at its column.
    void aToothInShadeApartFromTheRowIsLifted()
    {
        const SyntheticPortrait p = portrait(0, true);
        const int w = p.width();
        const std::vector<uint8_t> &teeth = p.masks().teeth;
        int x0 = w, x1 = -1;
        for (size_t i = 0; i < teeth.size(); ++i)
            if (teeth[i])
                x0 = std::min(x0, int(i) % w), x1 = std::max(x1, int(i) % w);
        QVERIFY(x1 - x0 >= 30);
        auto columnOf = [&](size_t i) { return std::clamp((int(i) % w - x0) * 6 / (x1 - x0 + 1), 0, 5); };
        // The fifth column darkened to the gap, the last a greyish tooth in shade.
        const std::array<uint8_t, 3> gap{40, 30, 32}, shaded{112, 100, 112};
        std::vector<uint8_t> rgb = p.rgb();
        for (size_t i = 0; i < teeth.size(); ++i)
            if (teeth[i] && columnOf(i) >= 4) {
                const std::array<uint8_t, 3> &c = columnOf(i) == 4 ? gap : shaded;
                std::copy(c.begin(), c.end(), rgb.begin() + ptrdiff_t(i * 3));
            }
        PortraitRig r(p, rgb);
        std::vector<int> before;
        const std::vector<double> lift = liftsOf(r, p, 128, false, before);
        QVERIFY(!lift.empty());
        double rest = 0, apart = 0;
        int rests = 0, aparts = 0;
        for (size_t i = 0; i < lift.size(); ++i)
            if (teeth[i] && columnOf(i) < 4)
                rest += lift[i], ++rests;
            else if (teeth[i] && columnOf(i) == 5)
                apart += lift[i], ++aparts;
        QVERIFY(rests > 20 && aparts > 20);
        rest /= rests;
        apart /= aparts;
        qInfo("the tooth in shade: L* lift %+.1f, the row's %+.1f", apart, rest);
        QVERIFY(rest >= 5);
        QVERIFY(apart >= 0.8 * rest);
    }

    // A blurred mouth of one colour: every pixel of the picture given one
    // warm chroma with its own luma kept, the whole opening lit a quarter
    // above the lips' median (its teeth and gap blurred into one strip), a
    // shine as light along the lower lip next to it, and the inner upper
    // lip's points laid a quarter of the way down across the teeth. No red
    // tells the teeth from the lips, so they were refused and left as they
    // were; their upper part, above those points, is whitened as the rest,
    // and the shine on the lower lip is left as it is. With a `rise` the
    // strip is a blurred ridge, a tenth above the lips' median at its rim
    // and that rise more in its middle row: its lift follows the ridge, its
    // flanks taking far less than its middle, where the whole strip took one
    // lift and read as a flat patch laid over the blur. A taller ridge at the
    // top level, flat across its middle (`plateau`) in a face lit brighter
    // than its mouth (the skin's light scaled by `skin`), stands well above
    // the mouth's dark but by less than the lift its middle takes: it took
    // that lift whole from rim to middle, a flat light patch over a blurred
    // mouth.
    void theTeethOfAMouthOfOneColourAreWhitened_data()
    {
        QTest::addColumn<double>("rise");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("skin");
        QTest::addColumn<bool>("plateau");
        QTest::newRow("an even strip") << 0.0 << 128 << 1.0 << false;
        QTest::newRow("a blurred ridge") << 0.3 << 128 << 1.0 << false;
        QTest::newRow("a taller blurred plateau at the top level in a bright face")
            << 0.4 << 255 << 1.3 << true;
    }

    void theTeethOfAMouthOfOneColourAreWhitened()
    {
        QFETCH(double, rise);
        QFETCH(int, level);
        QFETCH(double, skin);
        QFETCH(bool, plateau);
        const bool ridge = rise > 0;
        const SyntheticPortrait p = portrait(0, true);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &opening = p.masks().opening, &lips = p.masks().lips;
        std::vector<uint8_t> rgb = p.rgb();
        const MouthRows rows = mouthRowsOf(p);
        const int top = rows.top, bottom = rows.bottom;
        QVERIFY(rows.lipPixels > 100 && bottom - top >= 9);
        const double light = 1.25 * rows.lipLuma;
        const std::vector<uint8_t> nearOpening = grownMask(opening, w, h, 6),
                                   touching = grownMask(opening, w, h, 3);
        std::vector<uint8_t> shine(size_t(w * h));
        paintOneColour(rgb, [&](int i, double own) {
            const bool lowerLip = lips[size_t(i)] && !opening[size_t(i)] && i / w > bottom - 2;
            const double tent = 1 - std::abs(i / w - (top + bottom) / 2.0) / ((bottom - top) / 2.0);
            const double strip =
                ridge ? (1.1 + rise * (plateau ? std::min(1.0, 1.5 * tent) : tent)) * light / 1.25 : light;
            shine[size_t(i)] = lowerLip && nearOpening[size_t(i)] && !touching[size_t(i)];
            return opening[size_t(i)]                   ? strip
                   : lowerLip && nearOpening[size_t(i)] ? light
                   : lips[size_t(i)]                    ? own
                                                        : skin * own;
        });
        PortraitRig r(p, rgb);
        giveInnerLips(r, p);
        const int down = (bottom - top) / 4;
        for (int k = 62; k <= 64; ++k)
            r.rig.landmarks[0][size_t(k)].y += down;
        int innerTop = h;
        for (int k = 62; k <= 64; ++k)
            innerTop = std::min(innerTop, int(r.rig.landmarks[0][size_t(k)].y));
        const std::vector<int> before = ycbcrOf(r.rig.img, w, h);
        r.rig.core()->teethLevel = level;
        QCOMPARE(BFB_TeethWhitening(r.rig.core()), SFB_OK);
        double above = 0, below = 0, shone = 0, most = 0, middle = 0, flank = 0;
        int aboves = 0, belows = 0, shines = 0, middles = 0, flanks = 0;
        for (int i = 0; i < w * h; ++i) {
            double L0, b0, L1, b1;
            labOf(before[size_t(i) * 3], before[size_t(i) * 3 + 1], before[size_t(i) * 3 + 2], L0, b0);
            labOf(r.rig.img.luma(i % w, i / w), r.rig.img.cb(i % w, i / w), r.rig.img.cr(i % w, i / w), L1,
                  b1);
            const double tent = 1 - std::abs(i / w - (top + bottom) / 2.0) / ((bottom - top) / 2.0);
            if (opening[size_t(i)] && tent >= 0.8)
                middle += L1 - L0, ++middles;
            else if (opening[size_t(i)] && tent >= 0.2 && tent <= 0.5)
                flank += L1 - L0, ++flanks;
            if (shine[size_t(i)])
                shone += L1 - L0, most = std::max(most, L1 - L0), ++shines;
            else if (opening[size_t(i)] && i / w < innerTop - 1)
                above += L1 - L0, ++aboves;
            else if (opening[size_t(i)] && i / w > innerTop + 1)
                below += L1 - L0, ++belows;
        }
        QVERIFY(aboves > 20 && belows > 20 && shines > 20);
        qInfo("L* lift of the teeth above the inner lip's points %+.1f, below them %+.1f; of the lower lip's "
              "shine %+.2f on average, at most %+.1f",
              above / aboves, below / belows, shone / shines, most);
        QVERIFY(most <= 1);
        if (ridge) {
            QVERIFY(middles > 20 && flanks > 20);
            qInfo("the ridge's middle: L* lift %+.1f, its flanks %+.1f", middle / middles, flank / flanks);
            QVERIFY(middle / middles >= 5);
            QVERIFY(flank / flanks <= 0.7 * middle / middles);
            return;
        }
        QVERIFY(below / belows >= 5);
        QVERIFY(above / aboves >= 0.8 * below / belows);
    }

    // A blurred mouth of one colour (a small, soft face): the upper teeth a
    // light strip across the top `share` of the opening, the dark gap below
    // them, and the inner upper lip's points laid `at` that share of the way
    // down, below the teeth, as the landmarks fall on such a mouth. Between
    // the inner lips lay the gap alone, no tooth was found and the teeth were
    // left as they were; the strip between those points and the outer lip is
    // whitened, the gap under it stays dark and the lips round it keep their
    // light.
    void theTeethAboveInnerLipsLaidOnTheGapAreWhitened_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("at");
        QTest::newRow("the points just below the teeth") << 0.35 << 0.6;
        QTest::newRow("the points well down the gap") << 0.4 << 0.75;
    }
    void theTeethAboveInnerLipsLaidOnTheGapAreWhitened()
    {
        QFETCH(double, share);
        QFETCH(double, at);
        const SyntheticPortrait p = portrait(0, true);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &opening = p.masks().opening;
        std::vector<uint8_t> rgb = p.rgb();
        const MouthRows rows = mouthRowsOf(p);
        const int top = rows.top, bottom = rows.bottom;
        QVERIFY(rows.lipPixels > 100 && bottom - top >= 9);
        const double lipLuma = rows.lipLuma;
        const int teethEnd = top + int(std::lround(share * (bottom - top)));
        paintOneColour(rgb, [&](int i, double own) {
            return !opening[size_t(i)] ? own : i / w <= teethEnd ? 1.4 * lipLuma : 0.4 * lipLuma;
        });
        PortraitRig r(p, rgb);
        giveInnerLips(r, p);
        int innerTop = h;
        for (int k = 62; k <= 64; ++k) {
            BFBPoint &q = r.rig.landmarks[0][size_t(k)];
            q.y = std::max<int32_t>(q.y, top + int32_t(std::lround(at * (bottom - top))));
            innerTop = std::min<int>(innerTop, q.y);
        }
        QVERIFY(innerTop > teethEnd + 1);
        const std::vector<int> before = ycbcrOf(r.rig.img, w, h);
        r.rig.core()->teethLevel = 128;
        QCOMPARE(BFB_TeethWhitening(r.rig.core()), SFB_OK);
        const std::vector<uint8_t> near = grownMask(opening, w, h, 6);
        double teeth = 0, gap = 0;
        int teeths = 0, gaps = 0, worst = 0;
        for (int i = 0; i < w * h; ++i) {
            const int x = i % w, y = i / w;
            double L0, b0, L1, b1;
            labOf(before[size_t(i) * 3], before[size_t(i) * 3 + 1], before[size_t(i) * 3 + 2], L0, b0);
            labOf(r.rig.img.luma(x, y), r.rig.img.cb(x, y), r.rig.img.cr(x, y), L1, b1);
            if (opening[size_t(i)] && y <= teethEnd)
                teeth += L1 - L0, ++teeths;
            else if (opening[size_t(i)] && y > teethEnd + 2)
                gap += L1 - L0, ++gaps;
            else if (!near[size_t(i)])
                worst = std::max(worst, std::abs(r.rig.img.luma(x, y) - before[size_t(i) * 3]));
        }
        QVERIFY(teeths > 20 && gaps > 20);
        qInfo("L* lift of the teeth above the inner lip's points %+.1f, of the gap below %+.1f; luma "
              "moved at most %d away from the opening",
              teeth / teeths, gap / gaps, worst);
        QVERIFY(teeth / teeths >= 5);
        QVERIFY(gap / gaps <= 0.25 * teeth / teeths);
        QVERIFY(worst <= 1);
    }

    // A soft mouth of one colour whose upper lip is pale in its middle (the
    // light falls on it): that middle third stands `pale` of the lips'
    // median, over a lit row of teeth filling the opening, the landmarks'
    // inner lips on the opening's edges. The lip's middle is no tooth and
    // keeps its light, where it was greyed with the teeth it touches; the
    // teeth are whitened.
    void thePaleMiddleOfAnUpperLipOverTheTeethIsLeftAsItIs_data()
    {
        QTest::addColumn<double>("pale");
        QTest::newRow("a sixth above the lips") << 1.17;
        QTest::newRow("a quarter above the lips") << 1.25;
    }
    void thePaleMiddleOfAnUpperLipOverTheTeethIsLeftAsItIs()
    {
        QFETCH(double, pale);
        const SyntheticPortrait p = portrait(0, true);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &opening = p.masks().opening, &lips = p.masks().lips;
        std::vector<uint8_t> rgb = p.rgb();
        const MouthRows rows = mouthRowsOf(p);
        QVERIFY(rows.lipPixels > 100 && rows.bottom - rows.top >= 9);
        int left = w, right = -1;
        for (int i = 0; i < w * h; ++i)
            if (opening[size_t(i)])
                left = std::min(left, i % w), right = std::max(right, i % w);
        const int third = (right - left) / 3, middle = (rows.top + rows.bottom) / 2;
        std::vector<uint8_t> upper(size_t(w * h));
        for (int i = 0; i < w * h; ++i)
            upper[size_t(i)] = lips[size_t(i)] && !opening[size_t(i)] && i / w < middle &&
                               i % w >= left + third && i % w <= right - third;
        paintOneColour(rgb, [&](int i, double own) {
            return opening[size_t(i)] ? 1.5 * rows.lipLuma : upper[size_t(i)] ? pale * rows.lipLuma : own;
        });
        PortraitRig r(p, rgb);
        giveInnerLips(r, p);
        const std::vector<int> before = ycbcrOf(r.rig.img, w, h);
        r.rig.core()->teethLevel = 128;
        QCOMPARE(BFB_TeethWhitening(r.rig.core()), SFB_OK);
        const std::vector<uint8_t> nearOpening = grownMask(opening, w, h, 2);
        double teeth = 0, lip = 0;
        int teeths = 0, lipPixels = 0;
        for (int i = 0; i < w * h; ++i) {
            double L0, b0, L1, b1;
            labOf(before[size_t(i) * 3], before[size_t(i) * 3 + 1], before[size_t(i) * 3 + 2], L0, b0);
            labOf(r.rig.img.luma(i % w, i / w), r.rig.img.cb(i % w, i / w), r.rig.img.cr(i % w, i / w), L1,
                  b1);
            if (opening[size_t(i)])
                teeth += L1 - L0, ++teeths;
            else if (upper[size_t(i)] && !nearOpening[size_t(i)])
                lip += L1 - L0, ++lipPixels;
        }
        QVERIFY(teeths > 50 && lipPixels > 20);
        qInfo("L* lift of the teeth %+.1f, of the upper lip's pale middle %+.2f over %d pixels",
              teeth / teeths, lip / lipPixels, lipPixels);
        QVERIFY(teeth / teeths >= 5);
        QVERIFY(lip / lipPixels <= 0.5);
    }

    // Yellow teeth with a little red whitened at `level`: their a* and b*
    // both go toward grey and neither crosses it, where the two chroma
    // curves, each moving its channel alone, took the little red past grey
    // to a green cast.
    void whiteningKeepsEachToothsHue_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("a yellow tooth with a little red, at the default") << 128 << QColor(186, 156, 90);
        QTest::newRow("a yellow tooth with a little red, at the top") << 255 << QColor(204, 174, 100);
    }
    void whiteningKeepsEachToothsHue()
    {
        QFETCH(int, level);
        QFETCH(QColor, colour);
        const SyntheticPortrait p = portrait(0, true);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &teeth = p.masks().teeth;
        std::vector<uint8_t> rgb = p.rgb();
        for (size_t i = 0; i < teeth.size(); ++i)
            if (teeth[i]) {
                rgb[i * 3] = uint8_t(colour.red());
                rgb[i * 3 + 1] = uint8_t(colour.green());
                rgb[i * 3 + 2] = uint8_t(colour.blue());
            }
        PortraitRig r(p, rgb);
        giveInnerLips(r, p);
        const std::vector<int> before = ycbcrOf(r.rig.img, w, h);
        r.rig.core()->teethLevel = level;
        QCOMPARE(BFB_TeethWhitening(r.rig.core()), SFB_OK);
        double a0 = 0, b0 = 0, a1 = 0, b1 = 0, L0 = 0, L1 = 0;
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y * w + x);
                if (!teeth[i])
                    continue;
                double L, a, b;
                labOf(before[i * 3], before[i * 3 + 1], before[i * 3 + 2], L, b, &a);
                a0 += a, b0 += b, L0 += L;
                labOf(r.rig.img.luma(x, y), r.rig.img.cb(x, y), r.rig.img.cr(x, y), L, b, &a);
                a1 += a, b1 += b, L1 += L;
                ++n;
            }
        QVERIFY(n > 100);
        a0 /= n, b0 /= n, a1 /= n, b1 /= n, L0 /= n, L1 /= n;
        qInfo("the teeth's L* a* b* %.1f %+.1f %+.1f became %.1f %+.1f %+.1f", L0, a0, b0, L1, a1, b1);
        QVERIFY(L1 >= L0 + 3);
        QVERIFY(a0 > 0 && b0 > 0);
        QVERIFY(a1 >= 0 && a1 <= a0);
        QVERIFY(b1 >= 0 && b1 <= b0 - 3);
    }

    // A portrait in warm light (every pixel's green and blue taken down, the
    // whites of the eyes' with them) whitened at `level`: the teeth go toward
    // the white of that light as the eyes show it and keep `kept` of their
    // b* or more, where taken toward grey they kept under half of it at the
    // top and read blue-white beside the warm skin and lips, a patch pasted
    // on. They still lift and lose colour, and end no less warm than the
    // eyes' whites.
    void teethInWarmLightWhitenTowardItsWhite_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("kept");
        QTest::newRow("at the default") << 128 << 0.8;
        QTest::newRow("at the top") << 255 << 0.6;
    }
    void teethInWarmLightWhitenTowardItsWhite()
    {
        QFETCH(int, level);
        QFETCH(double, kept);
        const SyntheticPortrait p = portrait(0, true);
        const int w = p.width(), h = p.height();
        std::vector<uint8_t> rgb = p.rgb();
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i + 1] = uint8_t(std::lround(rgb[i + 1] * 0.94));
            rgb[i + 2] = uint8_t(std::lround(rgb[i + 2] * 0.84));
        }
        PortraitRig r(p, rgb);
        giveInnerLips(r, p);
        // The engine's eye openings (12..17 and 18..23) from the drawn ones.
        for (size_t k = 0; k < 12; ++k)
            r.rig.landmarks[0][12 + k] = p.points(0)[36 + k];
        const std::vector<int> before = ycbcrOf(r.rig.img, w, h);
        r.rig.core()->teethLevel = level;
        QCOMPARE(BFB_TeethWhitening(r.rig.core()), SFB_OK);
        const std::vector<uint8_t> &teeth = p.masks().teeth, &eyes = p.masks().eyes,
                                   &irises = p.masks().irises;
        double L0 = 0, b0 = 0, L1 = 0, b1 = 0, whiteL = 0, whiteB = 0;
        int n = 0, whites = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y * w + x);
                double L, b;
                labOf(before[i * 3], before[i * 3 + 1], before[i * 3 + 2], L, b);
                if (eyes[i] && !irises[i] && L > 70) {
                    whiteL += L, whiteB += b;
                    ++whites;
                }
                if (!teeth[i])
                    continue;
                L0 += L, b0 += b;
                labOf(r.rig.img.luma(x, y), r.rig.img.cb(x, y), r.rig.img.cr(x, y), L, b);
                L1 += L, b1 += b;
                ++n;
            }
        QVERIFY(n > 100 && whites > 20);
        L0 /= n, b0 /= n, L1 /= n, b1 /= n, whiteL /= whites, whiteB /= whites;
        qInfo("the teeth's L* b* %.1f %+.1f became %.1f %+.1f; the eyes' whites' %.1f %+.1f", L0, b0, L1, b1,
              whiteL, whiteB);
        QVERIFY(L1 >= L0 + 3);
        QVERIFY(b1 <= b0 - 3);
        QVERIFY(b1 >= kept * b0);
        QVERIFY(b1 >= whiteB);
    }

    // The light's colour read from the eyes' whites of the portrait, lit in
    // a colour (green and blue scaled by `green` and `blue`), its openings'
    // whites kept or painted over with the lids' colour (a squinted eye shows
    // no white): a warm white is read from open eyes; a squinted eye, lids
    // and lashes as coloured as the skin, tells nothing; a cold light is read
    // as grey, so no read turns teeth blue.
    void eyeWhitesTellTheLightsColour_data()
    {
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        QTest::addColumn<bool>("squinted");
        QTest::addColumn<bool>("known");
        QTest::newRow("warm light, open eyes") << 0.94 << 0.84 << false << true;
        QTest::newRow("warm light, squinted eyes") << 0.94 << 0.84 << true << false;
        QTest::newRow("cold light, open eyes") << 1.0 << 1.2 << false << false;
    }
    void eyeWhitesTellTheLightsColour()
    {
        QFETCH(double, green);
        QFETCH(double, blue);
        QFETCH(bool, squinted);
        QFETCH(bool, known);
        const SyntheticPortrait p = portrait(0, true);
        std::vector<uint8_t> rgb = p.rgb();
        const std::vector<uint8_t> &eyes = p.masks().eyes, &irises = p.masks().irises;
        for (size_t i = 0; i < eyes.size(); ++i) {
            if (squinted && eyes[i] && !irises[i]) {
                const uint8_t lid[3] = {140, 100, 85};
                std::copy(lid, lid + 3, rgb.begin() + ptrdiff_t(i * 3));
            }
            rgb[i * 3 + 1] = uint8_t(std::clamp<long>(std::lround(rgb[i * 3 + 1] * green), 0, 255));
            rgb[i * 3 + 2] = uint8_t(std::clamp<long>(std::lround(rgb[i * 3 + 2] * blue), 0, 255));
        }
        PortraitRig r(p, rgb);
        for (size_t k = 0; k < 12; ++k)
            r.rig.landmarks[0][12 + k] = p.points(0)[36 + k];
        const BFBLightColour c =
            BFB_EyeWhiteColour(r.rig.img.image(), r.rig.entries[0].face.rect, r.rig.landmarks[0].data(), 250);
        qInfo("the light's colour per luma: Cb %+.3f, Cr %+.3f", c.blue, c.red);
        QVERIFY(c.blue <= 0 && c.red >= 0);
        QCOMPARE(c.blue < 0 && c.red > 0, known);
    }

    // A mouth in the shade of its face (the teeth at `dim` of their light,
    // the face lit as before) whitened at the top of the slider: its lift
    // follows its light, so a dim mouth is not turned into a block brighter
    // than the face round it, where every mouth under the curve's peak took
    // the peak's lift whatever its light. A mouth lit as its face is keeps
    // the curve's own lift; one in shade still gets a clear lift.
    void aMouthInShadeIsLiftedByItsOwnLight()
    {
        int lit = 0, brighter = 0, dimmer = 0;
        const double full = teethLumaLift(1.0, 255, lit);
        const double light = teethLumaLift(0.8, 255, brighter), shade = teethLumaLift(0.6, 255, dimmer);
        qInfo("luma lifts: teeth at %d %+.0f, in shade at %d %+.0f and at %d %+.0f", lit, full, brighter,
              light, dimmer, shade);
        QVERIFY(std::abs(full - (BFB_TeethCurveY[lit] - lit)) <= 2);
        QVERIFY(shade >= 15);
        // The light's share of the lift: 0.6 against 0.8 of it.
        QVERIFY(light >= 1.2 * shade);
    }

    // A mouth barely open, a few dim teeth glimpsed in the middle of it and
    // the lips inside the inner lips' points on either side (the teeth and
    // the dark gap there painted in the lips' colour): the glimpse makes no
    // row of teeth to grow along, so the lips beside it stay as they were,
    // where a row through it laid a white streak along the lips.
    void aFewTeethGlimpsedMakeNoRow()
    {
        const SyntheticPortrait p = portrait(0, true);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &teeth = p.masks().teeth, &opening = p.masks().opening;
        int x0 = w, x1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (teeth[size_t(y * w + x)])
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
        const int middle = (x0 + x1) / 2, glimpse = (x1 - x0) / 10;
        std::vector<uint8_t> rgb = p.rgb(), painted(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y * w + x);
                if (!opening[i])
                    continue;
                if (teeth[i] && std::abs(x - middle) <= glimpse) {
                    for (size_t c = 0; c < 3; ++c)
                        rgb[i * 3 + c] = uint8_t(std::lround(rgb[i * 3 + c] * 0.6));
                    continue;
                }
                const uint8_t lips[3] = {176, 70, 78};
                std::copy(lips, lips + 3, rgb.begin() + ptrdiff_t(i * 3));
                painted[i] = std::abs(x - middle) > 2 * glimpse;
            }
        const std::vector<double> lifts = untracedLiftsOf(p, rgb);
        QVERIFY(!lifts.empty());
        double lift = 0, most = 0;
        int n = 0;
        for (size_t i = 0; i < lifts.size(); ++i)
            if (painted[i]) {
                lift += lifts[i];
                most = std::max(most, lifts[i]);
                ++n;
            }
        QVERIFY(n > 100);
        qInfo("the lips beside the glimpse: L* lift %+.2f on average, at most %+.1f", lift / n, most);
        QVERIFY(most <= 1);
    }

    // A laughing mouth showing its upper gum: the opening above the teeth's
    // lower two thirds painted pale pink, lighter than the lips and hued as
    // they are (it passes the tooth test's lightness and red). The gum above
    // the teeth is not whitened, where it was lifted pinkish pale with them;
    // the teeth are.
    void aPaleGumAboveTheTeethIsLeftAsItIs()
    {
        const SyntheticPortrait p = portrait(0, true, 2);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &opening = p.masks().opening;
        int x0 = w, x1 = -1, top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (p.masks().teeth[size_t(y * w + x)])
                    x0 = std::min(x0, x), x1 = std::max(x1, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
        QVERIFY(bottom > top);
        const int gumLine = top + (bottom - top) / 3;
        std::vector<uint8_t> rgb = p.rgb(), painted(size_t(w * h)), teeth = p.masks().teeth;
        for (int y = 0; y < gumLine; ++y)
            for (int x = x0; x <= x1; ++x) {
                const size_t i = size_t(y * w + x);
                if (!opening[i])
                    continue;
                const uint8_t pink[3] = {230, 160, 170};
                std::copy(pink, pink + 3, rgb.begin() + ptrdiff_t(i * 3));
                painted[i] = 1;
                teeth[i] = 0;
            }
        const std::vector<uint8_t> nearTeeth = grownMask(teeth, w, h, 3);
        const std::vector<double> lifts = untracedLiftsOf(p, rgb);
        QVERIFY(!lifts.empty());
        double gumLift = 0, teethLift = 0;
        int gums = 0, teethPixels = 0;
        for (size_t i = 0; i < lifts.size(); ++i) {
            const bool gum = painted[i] && !nearTeeth[i];
            if (gum || teeth[i]) {
                (gum ? gumLift : teethLift) += lifts[i];
                ++(gum ? gums : teethPixels);
            }
        }
        QVERIFY(gums > 50 && teethPixels > 50);
        gumLift /= gums;
        teethLift /= teethPixels;
        qInfo("the gum's mean L* lift %+.2f over %d pixels, the teeth's %+.1f", gumLift, gums, teethLift);
        QVERIFY(teethLift >= 5);
        QVERIFY(gumLift <= 0.5);
    }

    // The width over which a photo passes from its teeth to the lips: a
    // straight edge from luma 60 up by `rise`, softened over `ramp` pixels
    // (none: a step), with the teeth marked from its middle on. A faint soft
    // edge climbs a level only every other pixel and is as wide as its ramp.
    void edgeWidthIsTheWidthOfThePhotosOwnEdge_data()
    {
        QTest::addColumn<int>("rise");
        QTest::addColumn<int>("ramp");
        QTest::addColumn<int>("expected");
        QTest::newRow("a step") << 120 << 0 << 1;
        QTest::newRow("softened over 3 pixels") << 120 << 3 << 1;
        QTest::newRow("softened over 8 pixels") << 120 << 8 << 8;
        QTest::newRow("softened over 14 pixels") << 120 << 14 << 14;
        QTest::newRow("softened past the most") << 120 << 60 << 24;
        QTest::newRow("a faint edge of 10 levels over 20 pixels") << 10 << 20 << 20;
        QTest::newRow("a faint edge of 6 levels over 16 pixels") << 6 << 16 << 16;
    }
    void edgeWidthIsTheWidthOfThePhotosOwnEdge()
    {
        QFETCH(int, rise);
        QFETCH(int, ramp);
        QFETCH(int, expected);
        const int w = 80, h = 40;
        std::vector<uint8_t> luma(size_t(w * h)), teeth(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double t = ramp ? std::clamp((x - 40 + ramp / 2.0) / ramp, 0.0, 1.0) : x >= 40;
                luma[size_t(y * w + x)] = uint8_t(std::lround(60 + rise * t));
                teeth[size_t(y * w + x)] = x >= 40;
            }
        const int width = BFB_TeethEdgeWidth(luma.data(), teeth.data(), w, h, 1, 24);
        QVERIFY2(std::abs(width - expected) <= 1, qPrintable(QString::number(width)));
        // Without teeth there is no rim to measure.
        std::fill(teeth.begin(), teeth.end(), uint8_t(0));
        QCOMPARE(BFB_TeethEdgeWidth(luma.data(), teeth.data(), w, h, 1, 24), 1);
    }

    // A small mouth: lips at luma 110, the dark opening at 40, the teeth at
    // 150 as a strip four pixels thin across the opening and a block at its
    // end against the lips, softened by `passes` box means `radius` pixels
    // each way (none: sharp). Most of the rim lies along the thin strip,
    // whose flanks the dark gap on both sides cuts short; the width is read
    // on the block's edges, so a soft mouth is not read as sharp, and is at
    // most as wide as the softening reaches.
    void edgeWidthIsReadPastAThinStripOfTeeth_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        QTest::newRow("sharp") << 0 << 0 << 1 << 1;
        QTest::newRow("softened three times over 5 pixels") << 3 << 2 << 5 << 13;
        QTest::newRow("softened three times over 7 pixels") << 3 << 3 << 6 << 19;
        QTest::newRow("softened four times over 7 pixels") << 4 << 3 << 7 << 24;
    }
    void edgeWidthIsReadPastAThinStripOfTeeth()
    {
        QFETCH(int, passes);
        QFETCH(int, radius);
        QFETCH(int, least);
        QFETCH(int, most);
        const int w = 96, h = 48;
        std::vector<double> luma(size_t(w * h));
        std::vector<uint8_t> teeth(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool opening = y >= 6 && y < 42 && x >= 6 && x < 76;
                const bool strip = y >= 22 && y < 26 && x >= 12 && x < 62;
                const bool block = y >= 14 && y < 34 && x >= 62 && x < 76;
                luma[size_t(y * w + x)] = strip || block ? 150 : opening ? 40 : 110;
                teeth[size_t(y * w + x)] = strip || block;
            }
        for (int pass = 0; pass < passes; ++pass)
            for (const int dx : {1, 0}) {
                const std::vector<double> from = luma;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        double sum = 0;
                        for (int k = -radius; k <= radius; ++k)
                            sum += from[size_t(std::clamp(y + k * (1 - dx), 0, h - 1) * w +
                                               std::clamp(x + k * dx, 0, w - 1))];
                        luma[size_t(y * w + x)] = sum / (2 * radius + 1);
                    }
            }
        std::vector<uint8_t> bytes(luma.size());
        std::transform(luma.begin(), luma.end(), bytes.begin(),
                       [](double v) { return uint8_t(std::lround(v)); });
        const int width = BFB_TeethEdgeWidth(bytes.data(), teeth.data(), w, h, 1, 24);
        QVERIFY2(width >= least && width <= most, qPrintable(QString::number(width)));
    }

    // A soft mouth (the portrait softened over about `radius` pixels each way)
    // whitened at the top of the slider: the lift fades over the photo's own
    // edge between the teeth and the lips, so no step of the lift between
    // neighbouring pixels is over a third of the teeth's typical lift, where
    // the rim of the marked cells cut it by half of it and more at once and
    // laid a block with a hard edge over the mouth. The lips and the skin
    // past the softened edge stay as they were.
    void aSoftMouthsLiftFadesOverItsOwnEdge_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("scale");
        QTest::newRow("softened over 3 pixels") << 3 << 1;
        QTest::newRow("softened over 4 pixels, half scale") << 4 << 2;
    }
    void aSoftMouthsLiftFadesOverItsOwnEdge()
    {
        QFETCH(int, radius);
        QFETCH(int, scale);
        const SyntheticPortrait p = portrait(0, true, scale);
        const int w = p.width(), h = p.height();
        PortraitRig r(p, softened(p, radius * scale));
        std::vector<int> before;
        const std::vector<double> lift = liftsOf(r, p, 255, false, before);
        QVERIFY(!lift.empty());
        std::vector<double> teethLifts;
        for (size_t i = 0; i < lift.size(); ++i)
            if (p.masks().teeth[i])
                teethLifts.push_back(lift[i]);
        QVERIFY(!teethLifts.empty());
        std::nth_element(teethLifts.begin(), teethLifts.begin() + ptrdiff_t(teethLifts.size() / 2),
                         teethLifts.end());
        const double typical = teethLifts[teethLifts.size() / 2];
        double steepest = 0;
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                const double here = lift[size_t(y * w + x)];
                steepest = std::max({steepest, std::abs(lift[size_t(y * w + x + 1)] - here),
                                     std::abs(lift[size_t((y + 1) * w + x)] - here)});
            }
        const std::vector<uint8_t> near = grownMask(p.masks().opening, w, h, 6 * radius * scale);
        const TeethChange change = teethChangeOf(r.rig.img, w, h, before, p.masks().teeth, near);
        qInfo(
            "the teeth's typical L* lift %+.1f, the steepest step of the lift %.1f; past the edge at most %d",
            typical, steepest, change.worst);
        QVERIFY(typical >= 10);
        QVERIFY(steepest <= typical / 3);
        QVERIFY(change.worst <= 1);
    }

    // A blurry mouth barely open: the opening traced is mostly the dim gap
    // with a thin, faint strip of teeth in it, the photo softened over it.
    // The lift lands on the strip and not on the gap round it, where the
    // typical cell of the whole opening, read as the typical tooth, gave
    // every pixel of the gap the whole lift and laid a bright block over
    // the mouth.
    void aFaintStripOfTeethInADimOpeningIsLiftedAlone()
    {
        const SyntheticPortrait p = portrait(0, true, 2);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &opening = p.masks().opening;
        std::vector<uint8_t> strip;
        const std::vector<uint8_t> rgb = stripInOpening(p, 4, {150, 138, 124}, {96, 72, 66}, strip);
        PortraitRig r(p, softened(rgb, w, h, 4));
        std::vector<int> before;
        const std::vector<double> lift = liftsOf(r, p, 255, true, before);
        QVERIFY(!lift.empty());
        const std::vector<uint8_t> nearStrip = grownMask(strip, w, h, 6);
        double onStrip = 0, onGap = 0;
        int strips = 0, gaps = 0;
        for (size_t i = 0; i < lift.size(); ++i)
            if (strip[i])
                onStrip += lift[i], ++strips;
            else if (opening[i] && !nearStrip[i])
                onGap += lift[i], ++gaps;
        QVERIFY(strips > 0 && gaps > 0);
        onStrip /= strips;
        onGap /= gaps;
        qInfo("mean L* lift on the strip %+.1f, on the gap round it %+.1f", onStrip, onGap);
        QVERIFY(onStrip >= 10);
        QVERIFY(onGap <= onStrip / 3);
    }

    // A mouth whose end teeth lie in the shade of its corners: grey, at
    // `shade` of the lips' luma (below nine tenths of it) and with
    // `red` of the lips' red for their luma, the front half of the row lit
    // teeth and the rest of the opening the dark gap. No test of light took
    // the end teeth and only the fade past the front teeth reached them; in
    // the row of the teeth and clearly less red than the lips, they take
    // the lift with the front teeth (for their light), and the lips keep
    // their colour.
    void endTeethInShadeAreLiftedWithTheFront_data()
    {
        QTest::addColumn<double>("shade");
        QTest::addColumn<double>("red");
        QTest::newRow("at 0.85 of the lips' luma, 0.6 of their red") << 0.85 << 0.6;
        QTest::newRow("at 0.88 of the lips' luma, 0.7 of their red") << 0.88 << 0.7;
    }
    void endTeethInShadeAreLiftedWithTheFront()
    {
        QFETCH(double, shade);
        QFETCH(double, red);
        const SyntheticPortrait p = portrait(0, true, 2);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &opening = p.masks().opening, &lipMask = p.masks().lips;
        // The lips' median luma and chroma, outside the opening.
        std::vector<double> lumas, blues, reds;
        for (size_t i = 0; i < opening.size(); ++i)
            if (lipMask[i] && !opening[i]) {
                const uint8_t *c = &p.rgb()[i * 3];
                lumas.push_back(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]);
                blues.push_back(-0.168736 * c[0] - 0.331264 * c[1] + 0.5 * c[2]);
                reds.push_back(0.5 * c[0] - 0.418688 * c[1] - 0.081312 * c[2]);
            }
        QVERIFY(lumas.size() > 100);
        auto median = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        const double lipY = median(lumas), lipCb = median(blues), lipCr = median(reds);
        QVERIFY(lipCr > 10);
        // Shade scales a tooth's light and chroma together.
        const double Y = shade * lipY, cb = shade * red * lipCb, cr = shade * red * lipCr;
        const double rgbOf[3] = {Y + 1.402 * cr, Y - 0.344136 * cb - 0.714136 * cr, Y + 1.772 * cb};
        std::array<uint8_t, 3> end{};
        for (size_t c = 0; c < 3; ++c)
            end[c] = uint8_t(std::clamp(std::lround(rgbOf[c]), 0L, 255L));
        std::vector<uint8_t> strip;
        std::vector<uint8_t> rgb = stripInOpening(p, 8, {200, 190, 170}, {40, 26, 28}, strip);
        int x0 = w, x1 = -1;
        for (size_t i = 0; i < strip.size(); ++i)
            if (strip[i])
                x0 = std::min(x0, int(i) % w), x1 = std::max(x1, int(i) % w);
        QVERIFY(x1 - x0 > 60);
        // Each pixel's quarter of the row: the outer two are the end teeth.
        auto quarterOf = [&](int x) { return std::clamp((x - x0) * 4 / (x1 - x0 + 1), 0, 3); };
        for (size_t i = 0; i < strip.size(); ++i)
            if (strip[i] && (quarterOf(int(i) % w) == 0 || quarterOf(int(i) % w) == 3))
                std::copy(end.begin(), end.end(), rgb.begin() + ptrdiff_t(i * 3));
        PortraitRig r(p, rgb);
        std::vector<int> before;
        const std::vector<double> lift = liftsOf(r, p, 128, false, before);
        QVERIFY(!lift.empty());
        // The mean lift over the middle rows of each quarter's middle half
        // across, and the largest on the lips and skin past the opening.
        std::array<double, 4> sum{};
        std::array<int, 4> n{};
        stripInOpening(p, 4, {1, 1, 1}, {0, 0, 0}, strip);
        const std::vector<uint8_t> nearOpening = grownMask(opening, w, h, 3);
        double away = 0;
        for (size_t i = 0; i < strip.size(); ++i) {
            const int x = int(i) % w, quarter = quarterOf(x), from = x0 + quarter * (x1 - x0 + 1) / 4;
            const int within = (x - from) * 4 / ((x1 - x0 + 1) / 4);
            if (strip[i] && within >= 1 && within <= 2)
                sum[size_t(quarter)] += lift[i], ++n[size_t(quarter)];
            if (!nearOpening[i])
                away = std::max(away, std::abs(lift[i]));
        }
        QVERIFY(n[0] > 10 && n[1] > 10 && n[2] > 10 && n[3] > 10);
        const double left = sum[0] / n[0], front = (sum[1] + sum[2]) / (n[1] + n[2]), right = sum[3] / n[3];
        qInfo("mean L* lift of the end teeth %+.1f and %+.1f, of the front teeth %+.1f; past the opening at "
              "most %.1f",
              left, right, front, away);
        QVERIFY(front >= 5);
        QVERIFY(left >= 0.5 * front && right >= 0.5 * front);
        QVERIFY(away <= 1);
    }

    // A soft mouth whose teeth stand barely above the dim gap round them
    // (`rise` luma levels before the softening), whitened at the top of the
    // slider: the teeth take at most one and a half times the contrast they
    // show, so they stay as soft as the mouth, where the whole lift (about
    // sixty levels) laid a bright blob over a mouth barely lighter than its
    // lips.
    void aLowContrastMouthIsLiftedByItsContrast_data()
    {
        QTest::addColumn<int>("rise");
        QTest::newRow("teeth 14 levels above the gap") << 14;
        QTest::newRow("teeth 22 levels above the gap") << 22;
    }
    void aLowContrastMouthIsLiftedByItsContrast()
    {
        QFETCH(int, rise);
        const SyntheticPortrait p = portrait(0, true, 2);
        const int w = p.width(), h = p.height();
        const std::array<uint8_t, 3> gap{132, 112, 104};
        std::vector<uint8_t> strip;
        const std::vector<uint8_t> rgb = stripInOpening(
            p, 6, {uint8_t(gap[0] + rise), uint8_t(gap[1] + rise), uint8_t(gap[2] + rise)}, gap, strip);
        PortraitRig r(p, softened(rgb, w, h, 3));
        const std::vector<uint8_t> before = r.rig.img.lumaPlane();
        std::vector<int> unused;
        QVERIFY(!liftsOf(r, p, 255, true, unused).empty());
        int most = 0;
        for (size_t i = 0; i < strip.size(); ++i)
            if (strip[i])
                most = std::max(most, r.rig.img.luma(int(i) % w, int(i) / w) - before[i]);
        qInfo("the teeth's largest luma lift %d against their rise of %d", most, rise);
        QVERIFY(most >= rise / 2);
        QVERIFY(most <= 3 * rise / 2 + 2);
    }

    // A soft, faint mouth (a strip of teeth in a dim opening, softened)
    // whitened at the top of the slider whose side teeth lie in shade, at `shade` of the front teeth's light
    // above the gap: its lift follows each pixel's light above the mouth's
    // dark against the lightest tooth of its own part of the row, so the
    // side teeth take the lift the front teeth take, where against the front
    // teeth's light they took far less and the step to them showed.
    void sideTeethInShadeOfAFaintMouthAreLiftedAsTheFront_data()
    {
        QTest::addColumn<double>("shade");
        QTest::newRow("sides at 0.6") << 0.6;
        QTest::newRow("sides at 0.75") << 0.75;
    }
    void sideTeethInShadeOfAFaintMouthAreLiftedAsTheFront()
    {
        QFETCH(double, shade);
        const SyntheticPortrait p = portrait(0, true, 2);
        const int w = p.width();
        const std::array<uint8_t, 3> gap{110, 92, 86};
        std::vector<uint8_t> strip;
        std::vector<uint8_t> rgb = stripInOpening(p, 8, {150, 138, 124}, gap, strip);
        int x0 = w, x1 = -1;
        for (size_t i = 0; i < strip.size(); ++i)
            if (strip[i])
                x0 = std::min(x0, int(i) % w), x1 = std::max(x1, int(i) % w);
        QVERIFY(x1 - x0 > 60);
        auto thirdOf = [&](int x) { return std::clamp((x - x0) * 3 / (x1 - x0 + 1), 0, 2); };
        for (size_t i = 0; i < strip.size(); ++i)
            if (strip[i] && thirdOf(int(i) % w) != 1)
                for (size_t c = 0; c < 3; ++c)
                    rgb[i * 3 + c] = uint8_t(std::lround(gap[c] + shade * (rgb[i * 3 + c] - gap[c])));
        PortraitRig r(p, softened(rgb, w, p.height(), 3));
        std::vector<int> before;
        const std::vector<double> lift = liftsOf(r, p, 255, true, before);
        QVERIFY(!lift.empty());
        // The middle rows of the strip, each third's middle half across.
        std::array<double, 3> sum{};
        std::array<int, 3> n{};
        stripInOpening(p, 4, {1, 1, 1}, {0, 0, 0}, strip);
        for (size_t i = 0; i < strip.size(); ++i) {
            const int x = int(i) % w, third = thirdOf(x), from = x0 + third * (x1 - x0 + 1) / 3;
            const int within = (x - from) * 4 / ((x1 - x0 + 1) / 3);
            if (strip[i] && within >= 1 && within <= 2)
                sum[size_t(third)] += lift[i], ++n[size_t(third)];
        }
        QVERIFY(n[0] > 10 && n[1] > 10 && n[2] > 10);
        const double left = sum[0] / n[0], front = sum[1] / n[1], right = sum[2] / n[2];
        qInfo("mean L* lift of the side teeth %+.1f and %+.1f, of the front teeth %+.1f", left, right, front);
        QVERIFY(front >= 5);
        QVERIFY(left >= 0.8 * front && right >= 0.8 * front);
    }

    // A soft mouth whose lower teeth run on past the inner lower lip the
    // kit laid across them (`across` of the teeth's height up from their
    // bottom): the mark stops at that line though the photo is flat across
    // it. The lift fades out over a few of the photo's edge widths, no step
    // of it between neighbouring rows over a `most` share of the teeth's
    // largest lift, where it dropped over the one edge width the photo's
    // sharp edge against the dark gap measures and laid a light patch with a
    // hard lower edge on a flat stretch of the photo.
    void theLiftFadesWideWhereThePhotoIsFlatPastTheMark_data()
    {
        QTest::addColumn<int>("soften");
        QTest::addColumn<double>("across");
        QTest::addColumn<double>("most");
        QTest::newRow("softened over 1 pixel, lip a third up") << 1 << 0.33 << 0.3;
        QTest::newRow("softened over 2 pixels, lip halfway up") << 2 << 0.5 << 0.3;
    }
    void theLiftFadesWideWhereThePhotoIsFlatPastTheMark()
    {
        QFETCH(int, soften);
        QFETCH(double, across);
        QFETCH(double, most);
        const SyntheticPortrait p = portrait(0, true, 2);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &opening = p.masks().opening;
        // The opening's upper third the dark gap, the rest teeth.
        const std::array<uint8_t, 3> gap{60, 34, 36}, tooth{200, 188, 160};
        std::vector<uint8_t> rgb = p.rgb();
        std::vector<int> top, bottom;
        openingRows(p, top, bottom);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (opening[size_t(y * w + x)]) {
                    const bool dark = 3 * (y - top[size_t(x)]) < bottom[size_t(x)] - top[size_t(x)];
                    const std::array<uint8_t, 3> &c = dark ? gap : tooth;
                    std::copy(c.begin(), c.end(), rgb.begin() + ptrdiff_t(size_t(y * w + x) * 3));
                }
        PortraitRig r(p, softened(rgb, w, h, soften));
        giveInnerLips(r, p);
        // The inner lower lip (65..67) raised across the teeth.
        for (int k = 65; k <= 67; ++k) {
            BFBPoint &q = r.rig.landmarks[0][size_t(k)];
            const int x = std::clamp(q.x, 0, w - 1);
            q.y = int(std::lround(bottom[size_t(x)] - across * (bottom[size_t(x)] - top[size_t(x)]) * 2 / 3));
        }
        std::vector<int> before;
        const std::vector<double> lift = whitenedLifts(r, w, h, 255, before);
        QVERIFY(!lift.empty());
        // The largest lift, and the steepest step down the rows of the middle
        // half of the mouth from below the teeth's top to the opening's bottom.
        double largest = 0, steepest = 0;
        int rows = 0;
        int x0 = w, x1 = -1;
        for (int x = 0; x < w; ++x)
            if (bottom[size_t(x)] >= 0)
                x0 = std::min(x0, x), x1 = std::max(x1, x);
        for (int x = x0 + (x1 - x0) / 4; x <= x1 - (x1 - x0) / 4; ++x) {
            const int t = top[size_t(x)] + (bottom[size_t(x)] - top[size_t(x)]) / 3 + 2 * soften + 1;
            for (int y = t; y < bottom[size_t(x)]; ++y) {
                largest = std::max(largest, lift[size_t(y * w + x)]);
                ++rows;
                steepest =
                    std::max(steepest, std::abs(lift[size_t((y + 1) * w + x)] - lift[size_t(y * w + x)]));
            }
        }
        QVERIFY(rows > 100);
        qInfo("the teeth's largest L* lift %+.1f, the steepest step down their rows %.1f", largest, steepest);
        QVERIFY(largest >= 10);
        QVERIFY(steepest <= most * largest);
    }

    // A lower row of teeth in the shade of the mouth past its dark gap, with
    // the landmarks' inner lower lip laid along the row's top (a kit's lower
    // lip on a soft mouth lies so): hued as the upper teeth but darker, no
    // tooth test between the inner lips reached it and the upper row alone
    // was whitened. The lower row is lifted about as the upper; the lips
    // round the opening keep their colour.
    void aLowerRowPastTheInnerLipIsLiftedWithTheUpper()
    {
        const SyntheticPortrait p = portrait(0, true, 2);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &opening = p.masks().opening;
        const std::array<uint8_t, 3> upper{200, 188, 160}, gap{60, 34, 36}, lower{150, 141, 120};
        std::vector<uint8_t> rgb = p.rgb();
        std::vector<int> top, bottom;
        openingRows(p, top, bottom);
        int x0 = w, x1 = -1;
        for (int x = 0; x < w; ++x)
            if (bottom[size_t(x)] >= 0)
                x0 = std::min(x0, x), x1 = std::max(x1, x);
        // 0 the upper row, 1 the gap, 2 the lower row: thirds of each column.
        auto third = [&](int x, int y) {
            return 3 * (y - top[size_t(x)]) / (bottom[size_t(x)] - top[size_t(x)] + 1);
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (opening[size_t(y * w + x)]) {
                    // The gap over the middle three fifths of the mouth: the
                    // rows meet at its sides, as the canines do.
                    const int t = third(x, y);
                    const bool side = 5 * std::abs(2 * x - x0 - x1) > 3 * (x1 - x0);
                    const std::array<uint8_t, 3> &c = t == 0 ? upper : t == 1 && !side ? gap : lower;
                    std::copy(c.begin(), c.end(), rgb.begin() + ptrdiff_t(size_t(y * w + x) * 3));
                }
        PortraitRig r(p, softened(rgb, w, h, 1));
        giveInnerLips(r, p);
        for (int k = 65; k <= 67; ++k) {
            BFBPoint &q = r.rig.landmarks[0][size_t(k)];
            const int x = std::clamp(q.x, 0, w - 1);
            q.y = top[size_t(x)] + 2 * (bottom[size_t(x)] - top[size_t(x)] + 1) / 3;
        }
        std::vector<int> before;
        const std::vector<double> lift = whitenedLifts(r, w, h, 128, before);
        QVERIFY(!lift.empty());
        // Each row's mean lift over the middle half of the mouth, a few
        // pixels in from the rows' edges (softened into the gap).
        double sum[3] = {}, count[3] = {};
        for (int x = x0 + (x1 - x0) / 4; x <= x1 - (x1 - x0) / 4; ++x)
            for (int y = top[size_t(x)] + 3; y <= bottom[size_t(x)] - 3; ++y)
                if (third(x, y) == third(x, y - 3) && third(x, y) == third(x, y + 3)) {
                    sum[third(x, y)] += lift[size_t(y * w + x)];
                    ++count[third(x, y)];
                }
        QVERIFY(count[0] > 100 && count[2] > 100);
        const double upperLift = sum[0] / count[0], lowerLift = sum[2] / count[2];
        // The lips: every pixel from 3 to 12 pixels off the opening.
        const std::vector<uint8_t> near = grownMask(opening, w, h, 3), far = grownMask(opening, w, h, 12);
        double lips = 0;
        for (size_t i = 0; i < lift.size(); ++i)
            if (far[i] && !near[i])
                lips = std::max(lips, std::abs(lift[i]));
        qInfo("L* lift: upper row %+.1f, lower row %+.1f, lips at most %.1f", upperLift, lowerLift, lips);
        QVERIFY(upperLift >= 5);
        QVERIFY(lowerLift >= 0.75 * upperLift);
        QVERIFY(lips <= 1);
    }

    // A mouth whose lip trace found no gap (the trace's search misses many
    // open mouths) is whitened from the landmarks' inner lips: the teeth
    // between them get lighter and less yellow, nothing outside the opening
    // changes.
    void whiteningWithoutATraceFollowsTheInnerLips()
    {
        const SyntheticPortrait p = portrait(0, true);
        PortraitRig r(p);
        giveInnerLips(r, p);
        const int w = p.width(), h = p.height();
        const std::vector<int> before = ycbcrOf(r.rig.img, w, h);
        r.rig.core()->teethLevel = 128;
        QCOMPARE(BFB_TeethWhitening(r.rig.core()), SFB_OK);
        QVERIFY(r.rig.img.guardsIntact());
        const std::vector<uint8_t> near = grownMask(p.masks().opening, w, h, 3);
        const std::vector<uint8_t> &teeth = p.masks().teeth;
        const TeethChange change = teethChangeOf(r.rig.img, w, h, before, teeth, near);
        QVERIFY(!change.lifts.empty());
        qInfo("teeth L* %+.1f, b* %+.1f; elsewhere at most %d", change.dL, change.dB, change.worst);
        QVERIFY(change.dL >= 5);
        QVERIFY(change.dB <= -2);
        QVERIFY(change.worst <= 1);
        QCOMPARE(r.rig.alloc.liveBlocks(), r.rig.engineBlocks);
    }

    // Teeth in a pink light carrying nearly the lips' red, though half of it
    // for their luma (the lips are darker): the tooth test read the red
    // alone, found no tooth between the inner lips and left the teeth as
    // they were. They are whitened; nothing away from the opening changes.
    void pinkTeethAsRedAsTheLipsAreWhitened()
    {
        const SyntheticPortrait p = portrait(0, true);
        const int w = p.width(), h = p.height();
        const std::vector<uint8_t> &teeth = p.masks().teeth;
        std::vector<uint8_t> rgb = p.rgb();
        // The mouth behind them as red as they are, so no blend of the two
        // at the teeth's rim is less red.
        const std::array<uint8_t, 3> pink{255, 150, 140}, gap{110, 10, 20};
        for (size_t i = 0; i < teeth.size(); ++i)
            if (p.masks().opening[i]) {
                const std::array<uint8_t, 3> &c = teeth[i] ? pink : gap;
                std::copy(c.begin(), c.end(), rgb.begin() + ptrdiff_t(i * 3));
            }
        PortraitRig r(p, rgb);
        giveInnerLips(r, p);
        const std::vector<int> before = ycbcrOf(r.rig.img, w, h);
        r.rig.core()->teethLevel = 128;
        QCOMPARE(BFB_TeethWhitening(r.rig.core()), SFB_OK);
        const TeethChange change =
            teethChangeOf(r.rig.img, w, h, before, teeth, grownMask(p.masks().opening, w, h, 3));
        QVERIFY(!change.lifts.empty());
        qInfo("teeth L* %+.1f; elsewhere at most %d", change.dL, change.worst);
        QVERIFY(change.dL >= 5);
        QVERIFY(change.worst <= 1);
    }

    void whiteningStepCases_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("changed");
        QTest::newRow("level 0") << "level 0" << 97 << false;
        QTest::newRow("no lip trace") << "untraced" << 97 << false;
        QTest::newRow("a traced face without its second eye") << "eye" << -4 << false;
        QTest::newRow("a face box outside the picture") << "outside" << -4 << false;
        QTest::newRow("first face untraced, second whitened") << "two" << 0 << true;
        QTest::newRow("an RGB picture") << "rgb" << -6 << false;
    }
    void whiteningStepCases()
    {
        QFETCH(QString, change);
        QFETCH(int, result);
        QFETCH(bool, changed);
        const SyntheticPortrait p = portrait(0, true);
        PortraitRig r(p);
        BFBFaceEntry e = r.rig.entries[0];
        QCOMPARE(BFB_AnalyseLips(r.rig.core(), r.rig.img.image(), &e, &r.trace()), SFB_OK);
        BFBCore *c = r.rig.core();
        c->teethLevel = change == "level 0" ? 0 : 200;
        if (change == "untraced")
            r.trace().contourValid = 0;
        if (change == "eye")
            r.rig.entries[0].face.rightEyeBox.width = 0;
        if (change == "outside")
            r.rig.entries[0].face.rect.x = 300;
        if (change == "two") {
            BFBFaceEntry second = r.rig.entries[0];
            second.face.id = 9; // no analysis kept for it
            r.rig.entries.insert(r.rig.entries.begin(), second);
            c->entries = r.rig.entries.data();
            c->entryCount = 2;
        }
        SFBImage saved = c->image;
        if (change == "rgb")
            c->image.format = SFB_FORMAT_RGB24;
        const std::vector<uint8_t> luma = r.rig.img.lumaPlane();
        QCOMPARE(BFB_TeethWhitening(c), result);
        c->image = saved;
        QCOMPARE(r.rig.img.lumaPlane() != luma, changed);
        r.releaseTrace();
        QCOMPARE(r.rig.alloc.liveBlocks(), r.rig.engineBlocks);
    }
};

QTEST_APPLESS_MAIN(FaceTeethTest)
#include "tst_faceteeth.moc"
