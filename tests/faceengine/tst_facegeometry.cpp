// Geometry the landmark-based steps share: splines and their knots, the
// Catmull-Rom lid curve, point-list resampling and turning, the landmark
// checks with their levelled copy, the inner-lip points and the small
// lip and face-region helpers.

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/analysis/bfbpointlists.h"
#include "faceengine/analysis/bfbsplines.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "syntheticface.h"

namespace
{

// The engine's landmark block of a synthetic face: the landmark module's slots
// filled from the common 68-point order (eyes from their inner corners, mouth
// from its image-left corner).
std::vector<BFBPoint> engineLandmarks(const std::vector<BFBPoint> &p68)
{
    // Slot i takes point kSource[i] of the 68. The eyes land in 12..17 and 18..23, and the outer
    // mouth contour 48..59 in 32..43, which makes 32 and 38 the mouth corners. Points 8 and 30 are
    // used twice, again in slots 60 and 61. The inner-lip points 60..67 are not copied.
    static const int kSource[62] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 39, 40, 41, 36,
                                    37, 38, 42, 43, 44, 45, 46, 47, 12, 13, 14, 15, 16, 17, 18, 19,
                                    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 20, 21, 22, 23,
                                    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 8,  30};
    // Slots from 62 on stay at (0, 0); the inner-lip test relies on 62..67 starting out empty.
    std::vector<BFBPoint> L(251, BFBPoint{0, 0});
    for (int i = 0; i < 62; ++i)
        L[size_t(i)] = p68[size_t(kSource[i])];
    return L;
}

// The face keeps a bare pointer into L, so the vector must outlive it and must not be resized. In
// return, later edits to L are seen through the face, and points the engine writes show up in L.
BFBFace faceWith(const SFBFaceRecord &r, int w, int h, std::vector<BFBPoint> &L)
{
    BFBFace f;
    BFB_FaceFromRecord(&r, w, h, &f);
    f.landmarks = L.data();
    f.landmarkCount = 250;
    return f;
}

} // namespace

// The slots share no state: each builds its own points, allocator or engine. A slot with a _data
// partner runs once for each row that the partner adds.
class TestFaceGeometry : public QObject
{
    Q_OBJECT

  private slots:
    void curveThroughFourPoints();
    void splitMakesKnotsDistinctAndAscending();
    void splineHitsItsKnotsAndClampsCurvature();
    void resamplePoints_data();
    void resamplePoints();
    void rotatePoints_data();
    void rotatePoints();
    void landmarksInsideAndEyeLine();
    void uprightLandmarks_data();
    void uprightLandmarks();
    void landmarkCheckOnTheSyntheticFace_data();
    void landmarkCheckOnTheSyntheticFace();
    void innerLipPointsFallBackToTheCornerSpline();
    void mouthSearchFactor_data();
    void mouthSearchFactor();
    void highlightBoxAndOtherHelpers();
};

void TestFaceGeometry::curveThroughFourPoints()
{
    CountingAllocator alloc;
    SFBAllocator *a = alloc.get();
    BFBPoint out[6] = {};
    // The geometry functions take the address of the allocator pointer, unlike the image
    // functions, which take the pointer itself.
    QCOMPARE(BFB_MakeCurve4(&a, {0, 0}, {23, 0}, {47, 0}, {70, 0}, out, 6), SFB_OK);
    // The six points lie inside the curve, without its end points, and mirror each other about the
    // middle at 35: 8 + 62, 20 + 50 and 30 + 40 each make 70. The outer gaps are 12 and the inner
    // ones 10.
    const int expected[6] = {8, 20, 30, 40, 50, 62};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(out[i].x, expected[i]);
        QCOMPARE(out[i].y, 0);
    }
    // Coincident control points place nothing.
    BFBPoint none[6];
    // The marker -1 cannot come from control points at (5, 5), so it shows that the call wrote
    // nothing to the first entry.
    for (BFBPoint &p : none)
        p = {-1, -1};
    BFB_MakeCurve4(&a, {5, 5}, {5, 5}, {5, 5}, {5, 5}, none, 6);
    QCOMPARE(none[0].x, -1);
    // A vertical curve is the same turned.
    BFB_MakeCurve4(&a, {0, 0}, {0, 23}, {0, 47}, {0, 70}, out, 6);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(out[i].y, expected[i]);
}

// Knots and values are stored from index 1, so the arrays need one entry more than there are
// points. The XY form takes x as the knot and y as the value; the YX form does the reverse.
void TestFaceGeometry::splitMakesKnotsDistinctAndAscending()
{
    const BFBPoint p[3] = {{5, 1}, {5, 2}, {6, 3}};
    int64_t xs[4], ys[4];
    // The x values 5, 5, 6 become 5, 6, 7: the repeated 5 moves up to 6, which in turn pushes the
    // old 6 to 7. Equal knots would leave the spline a zero-width interval to divide by.
    QCOMPARE(BFB_SplitPointsXY(p, xs, ys, 3), 3u);
    QCOMPARE(xs[1], int64_t(5));
    QCOMPARE(xs[2], int64_t(6));
    QCOMPARE(xs[3], int64_t(7));
    // Descending input comes back ascending, the values moving with their knots.
    const BFBPoint q[4] = {{1, 40}, {9, 10}, {5, 20}, {3, 30}};
    int64_t qx[5], qy[5];
    QCOMPARE(BFB_SplitPointsYX(q, qx, qy, 4), 4u);
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(qy[k], int64_t(10 * k));
    QCOMPARE(qx[1], int64_t(9));
    QCOMPARE(qx[4], int64_t(1));
    const BFBPoint one[1] = {{4, 8}};
    QCOMPARE(BFB_SplitPointsXY(one, xs, ys, 1), 1u);
    QCOMPARE(xs[1], int64_t(4));
    QCOMPARE(ys[1], int64_t(8));
}

void TestFaceGeometry::splineHitsItsKnotsAndClampsCurvature()
{
    CountingAllocator alloc;
    SFBAllocator *a = alloc.get();
    // Entry 0 is filler because the spline counts from 1; the five real knots are (0, 5) to (40,
    // 18).
    const int64_t xs[] = {0, 0, 10, 20, 30, 40};
    const int64_t ys[] = {0, 5, 15, 12, 20, 18};
    int64_t y2[6];
    QCOMPARE(BFB_SplineInit(&a, xs, ys, 5, y2), SFB_OK);
    QCOMPARE(y2[1], int64_t(0)); // natural start
    for (int k = 1; k <= 5; ++k) {
        // The start value -99 is no knot value, so an evaluation that left its output unwritten
        // would fail the comparison.
        int64_t v = -99;
        BFB_SplineEval(xs, ys, y2, 5, xs[k], &v);
        QCOMPARE(v, ys[k]);
    }
    // Between knots the value stays between neighbouring extremes.
    int64_t mid = -99;
    // At x = 5 the neighbouring knots are (0, 5) and (10, 15), so the curve must pass strictly
    // between 5 and 15 there.
    BFB_SplineEval(xs, ys, y2, 5, 5, &mid);
    QVERIFY(mid > 5 && mid < 15);
    // Two knots: y2[2] from the level end alone.
    const int64_t tx[] = {0, 0, 10}, ty[] = {0, 0, 20};
    int64_t t2[3];
    BFB_SplineInit(&a, tx, ty, 2, t2);
    QCOMPARE(t2[1], int64_t(0));
    // (0x30000 / 10) x -((20 << 16) / 10) >> 16 = -39320, clamped.
    QCOMPARE(t2[2], int64_t(-7208));
    // The same formula on a gentle slope stays within the limits: 0x30000 / 100 = 1966 and (2 <<
    // 16) / 100 = 1310, and their negated product shifted right by 16 rounds down to -40.
    const int64_t gx[] = {0, 0, 100}, gy[] = {0, 0, 2};
    BFB_SplineInit(&a, gx, gy, 2, t2);
    QCOMPARE(t2[2], int64_t((int64_t(0x30000 / 100) * -((int64_t(2) << 16) / 100)) >> 16));
    // A steep zigzag is capped.
    const int64_t zx[] = {0, 0, 1, 2, 3, 4, 5}, zy[] = {0, 0, 500, 0, 500, 0, 500};
    int64_t z2[7];
    BFB_SplineInit(&a, zx, zy, 6, z2);
    for (int k = 1; k <= 6; ++k)
        QVERIFY(z2[k] >= -7208 && z2[k] <= 7209);
    // At least one value has to sit exactly on a limit; otherwise the range check above would also
    // pass on data that never needed the cap.
    QVERIFY(*std::max_element(z2 + 1, z2 + 7) == 7209 || *std::min_element(z2 + 1, z2 + 7) == -7208);
    // The scratch array is released; a failed one leaves y2 alone.
    QCOMPARE(alloc.liveBlocks(), 0);
    // The count starts afresh here: although earlier calls have allocated, 1 means the next
    // allocation. The scratch array is therefore obtained before y2 is written.
    alloc.failAt(1);
    int64_t keep[6] = {1, 2, 3, 4, 5, 6};
    QCOMPARE(BFB_SplineInit(&a, xs, ys, 5, keep), SFB_OUT_OF_MEMORY);
    QCOMPARE(keep[1], int64_t(2));
}

void TestFaceGeometry::resamplePoints_data()
{
    QTest::addColumn<QVector<int>>("source");
    QTest::addColumn<int>("length");
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("4 to 4 copies") << QVector<int>{3, 1, 4, 1} << 4 << QVector<int>{3, 1, 4, 1};
    // Entry i is read from position i * 10 / 5, so positions 0, 2, 4, 6 and 8 are taken and the
    // last source value, 90, does not appear.
    QTest::newRow("10 to 5 takes every second")
        << QVector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90} << 5 << QVector<int>{0, 20, 40, 60, 80};
    // A line through 10 at 0 and 30 at 2, continued beyond.
    QTest::newRow("2 to 4 stretches") << QVector<int>{10, 30} << 4 << QVector<int>{10, 20, 30, 40};
    // A single entry gives no second point to draw a line through, so its value is repeated.
    QTest::newRow("one entry repeats") << QVector<int>{7} << 3 << QVector<int>{7, 7, 7};
}

void TestFaceGeometry::resamplePoints()
{
    QFETCH(QVector<int>, source);
    QFETCH(int, length);
    QFETCH(QVector<int>, expected);
    // Filled with -1, which no row expects, so that an entry left unwritten fails.
    std::vector<int32_t> out(size_t(length), -1);
    BFB_ResamplePoints(source.data(), source.size(), out.data(), length);
    for (int i = 0; i < length; ++i)
        QCOMPARE(out[size_t(i)], expected[i]);
}

void TestFaceGeometry::rotatePoints_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("ex");
    QTest::addColumn<int>("ey");
    QTest::newRow("0 leaves") << 0 << 200 << 100 << 200 << 100;
    // Small angles fall in a dead zone and leave the points exactly where they are. From 3 degrees
    // on the points are turned, against the given angle.
    QTest::newRow("2 leaves") << 2 << 200 << 100 << 200 << 100;
    // 3 degrees turns by -5: (100, 0) about the origin goes to (99.6, -8.7).
    QTest::newRow("3 turns by -5") << 3 << 200 << 100 << 200 << 91;
    // The turn undoes the angle given: for -90 the point 100 to the right of the centre ends 100
    // below it, at (100, 200), as y grows downwards.
    QTest::newRow("-90 turns a quarter") << -90 << 200 << 100 << 100 << 200;
    QTest::newRow("centre stays") << 45 << 100 << 100 << 100 << 100;
    // Far from the centre the products leave 32 bits; the turn stays exact.
    QTest::newRow("far point") << -90 << 100100 << 100 << 100 << 100100;
}

void TestFaceGeometry::rotatePoints()
{
    QFETCH(int, angle);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, ex);
    QFETCH(int, ey);
    BFBPoint p[1] = {{x, y}};
    BFB_RotatePoints(p, 1, {100, 100}, angle, p); // in place
    // One pixel of slack covers the rounding. For 3 degrees the exact place is about (199.6,
    // 91.3), so 199 and 200 both pass for x.
    QVERIFY2(std::abs(p[0].x - ex) <= 1, qPrintable(QString::number(p[0].x)));
    QVERIFY2(std::abs(p[0].y - ey) <= 1, qPrintable(QString::number(p[0].y)));
}

void TestFaceGeometry::landmarksInsideAndEyeLine()
{
    std::vector<BFBPoint> L(251, BFBPoint{0, 0});
    QCOMPARE(BFB_LandmarksInside(L.data(), 100, 100), 0); // all (0, 0) although inside
    QCOMPARE(BFB_LandmarksInside(nullptr, 100, 100), 0);
    // One point away from (0, 0) is enough for the block to count as filled, even though the
    // others are still zero.
    L[5] = {10, 10};
    QCOMPARE(BFB_LandmarksInside(L.data(), 100, 100), 1);
    L[40] = {100, 10}; // one column past
    QCOMPARE(BFB_LandmarksInside(L.data(), 100, 100), 0);

    int32_t angle = 0, distance = 0;
    // The angle runs between the box centres: a is centred at (100, 100), b at (140, 100) and c at
    // (100, 140), which gives 0 degrees at distance 40 and then 90 degrees.
    const BFBRect a{90, 90, 20, 20}, b{130, 90, 20, 20}, c{90, 130, 20, 20}, empty{0, 0, 0, 0};
    BFB_EyeLineAngle(&a, &b, 7, &angle, &distance);
    QCOMPARE(angle, 0);
    QCOMPARE(distance, 40);
    BFB_EyeLineAngle(&a, &c, 7, &angle, &distance);
    QCOMPARE(angle, 90);
    // With an empty box there is no line to measure, so the third argument comes back as the angle
    // and the distance is 0. Two boxes with the same centre fall back to that angle too.
    BFB_EyeLineAngle(&a, &empty, 7, &angle, &distance);
    QCOMPARE(angle, 7);
    QCOMPARE(distance, 0);
    BFB_EyeLineAngle(&a, &a, 7, &angle, &distance);
    QCOMPARE(angle, 7);
}

void TestFaceGeometry::uprightLandmarks_data()
{
    QTest::addColumn<double>("roll");
    QTest::addColumn<int>("tolerance"); // eye corners level within
    QTest::addColumn<bool>("moved");
    // This roll lies in the dead zone of BFB_RotatePoints, so the tilt remains and the level check
    // needs the wider tolerance of 4.
    QTest::newRow("2 degrees: untouched") << 2.0 << 4 << false;
    QTest::newRow("5 degrees") << 5.0 << 2 << true;
    QTest::newRow("45 degrees") << 45.0 << 2 << true;
}

void TestFaceGeometry::uprightLandmarks()
{
    QFETCH(double, roll);
    QFETCH(int, tolerance);
    QFETCH(bool, moved);
    SyntheticPortrait p(800, 800);
    SyntheticFaceOptions o;
    o.cx = o.cy = 400;
    o.rollDegrees = roll;
    p.addFace(o);
    std::vector<BFBPoint> L = engineLandmarks(p.points(0));
    BFBFace f = faceWith(p.faces()[0], 800, 800, L);
    CountingAllocator alloc;
    SFBAllocator *a = alloc.get();
    BFBPoint *P = nullptr;
    // With the face's own width as the reference the scale is 1, so just the turn can move a
    // point. The call allocates P and the caller must free it through the same allocator.
    QCOMPARE(BFB_UprightLandmarks(&a, f.rect.width, &f, &P), SFB_OK);
    // The outer corners of the two eyes (15 and 18 in the engine's order) end level.
    QVERIFY2(std::abs(P[15].y - P[18].y) <= tolerance,
             qPrintable(QString("%1 %2").arg(P[15].y).arg(P[18].y)));
    QCOMPARE(P[20].x != L[20].x || P[20].y != L[20].y, moved);
    a->ops->free(a, P);
    // A reference width twice the face's halves the points before turning.
    QCOMPARE(BFB_UprightLandmarks(&a, f.rect.width * 2, &f, &P), SFB_OK);
    QVERIFY(std::abs(P[15].y - P[18].y) <= tolerance);
    a->ops->free(a, P);
    QCOMPARE(alloc.liveBlocks(), 0);
    // The points are scaled by the ratio of the face's width to this one, so a width of zero is
    // refused as an argument.
    QCOMPARE(BFB_UprightLandmarks(&a, 0, &f, &P), SFB_INVALID_ARGUMENT);
    alloc.failAt(1);
    QCOMPARE(BFB_UprightLandmarks(&a, f.rect.width, &f, &P), SFB_OUT_OF_MEMORY);
}

void TestFaceGeometry::landmarkCheckOnTheSyntheticFace_data()
{
    QTest::addColumn<double>("roll");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("answer");
    QTest::newRow("upright") << 0.0 << 0 << 1;
    QTest::newRow("rolled 40") << 40.0 << 0 << 1;
    // Upside down, the mouth lies above the eyes in the image and the answer is still 1, while the
    // row that lifts the mouth of an upright face gives 0. The order of the features is thus
    // judged after levelling, not in image rows.
    QTest::newRow("upside down") << 180.0 << 0 << 1;
    QTest::newRow("lids swapped") << 0.0 << 1 << 0;
    QTest::newRow("eyes crossed") << 0.0 << 2 << 0;
    QTest::newRow("mouth above the eyes") << 0.0 << 3 << 0;
    QTest::newRow("a point outside") << 0.0 << 4 << 0;
}

void TestFaceGeometry::landmarkCheckOnTheSyntheticFace()
{
    QFETCH(double, roll);
    QFETCH(int, fault);
    QFETCH(int, answer);
    SyntheticPortrait p(800, 800);
    SyntheticFaceOptions o;
    o.cx = o.cy = 400;
    o.rollDegrees = roll;
    p.addFace(o);
    std::vector<BFBPoint> L = engineLandmarks(p.points(0));
    switch (fault) {
    case 1:
        // Slots 13 and 14 hold the lower lid and 17 and 16 the upper lid above them, so the swaps
        // turn the eye inside out while both corners, 12 and 15, stay put.
        std::swap(L[13], L[17]);
        std::swap(L[14], L[16]);
        break;
    case 2:
        // Exchanges the inner corner of one eye with the outer corner of the other, so that each
        // eye reaches across the nose.
        std::swap(L[12], L[21]);
        break;
    case 3:
        for (int i = 32; i <= 43; ++i)
            L[size_t(i)].y -= 300;
        break;
    case 4:
        // Columns run from 0 to 799, so 800 is the first one outside.
        L[40].x = 800;
        break;
    }
    BFBFaceEntry entry;
    // Zeroing the whole entry first gives every field not set below a known value before the
    // engine reads it.
    std::memset(&entry, 0, sizeof entry);
    entry.face = faceWith(p.faces()[0], 800, 800, L);
    entry.valid = 1;
    SFBEngine *engine = nullptr;
    QCOMPARE(SFB_Create(&engine), SFB_OK);
    QCOMPARE(BFB_CheckFaceLandmarks(engine->core, 800, 800, &entry), answer);
    SFB_Destroy(engine);
}

void TestFaceGeometry::innerLipPointsFallBackToTheCornerSpline()
{
    SyntheticPortrait p(800, 800);
    SyntheticFaceOptions o;
    o.cx = o.cy = 400;
    p.addFace(o);
    std::vector<BFBPoint> L = engineLandmarks(p.points(0));
    SFBEngine *engine = nullptr;
    QCOMPARE(SFB_Create(&engine), SFB_OK);
    BFBFaceEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.face = faceWith(p.faces()[0], 800, 800, L);
    entry.valid = 1;
    entry.landmarksValid = 0;
    // Landmarks that did not pass the check are left alone.
    QCOMPARE(BFB_PrepareAllFaces(engine->core, &entry, 1, 1024, 1024), SFB_NOTHING_TO_DO);
    QCOMPARE(L[62].x, 0);
    entry.landmarksValid = 1;
    QCOMPARE(BFB_PrepareAllFaces(engine->core, &entry, 1, 1024, 1024), SFB_OK);
    // Without a mouth search, 62..64 lie on the spline through the corners 32 and
    // 38 at the mid-x of their pairs, and 65..67 coincide with them.
    const int pairs[3][2] = {{33, 42}, {35, 41}, {37, 40}};
    const double y32 = L[32].y, y38 = L[38].y;
    for (int k = 0; k < 3; ++k) {
        const int mx = (L[size_t(pairs[k][0])].x + L[size_t(pairs[k][1])].x) / 2;
        QCOMPARE(L[size_t(62 + k)].x, mx);
        QCOMPARE(L[size_t(65 + k)].x, L[size_t(62 + k)].x);
        QCOMPARE(L[size_t(65 + k)].y, L[size_t(62 + k)].y);
        // A level mouth: the spline stays at the corners' height.
        QVERIFY(std::abs(L[size_t(62 + k)].y - (y32 + y38) / 2) <= 2);
    }
    // A prepared face keeps its points on the next preparation.
    L[63] = {L[63].x + 3, L[63].y + 3};
    const BFBPoint kept = L[63];
    QCOMPARE(BFB_PrepareAllFaces(engine->core, &entry, 1, 1024, 1024), SFB_OK);
    QCOMPARE(L[63].x, kept.x);
    QCOMPARE(L[63].y, kept.y);
    // A face count of zero is reported as nothing to do, even though the entry itself is valid.
    QCOMPARE(BFB_PrepareAllFaces(engine->core, &entry, 0, 1024, 1024), SFB_NOTHING_TO_DO);
    SFB_Destroy(engine);
}

void TestFaceGeometry::mouthSearchFactor_data()
{
    QTest::addColumn<int>("longer");
    QTest::addColumn<int>("factor");
    // The rows sit on both sides of the steps: the factor goes from 1 to 2 at 1536 and from 2 to 4
    // at 3584, and is 8 by 6656.
    QTest::newRow("640") << 640 << 1;
    QTest::newRow("1535") << 1535 << 1;
    QTest::newRow("1536") << 1536 << 2;
    QTest::newRow("3583") << 3583 << 2;
    QTest::newRow("3584") << 3584 << 4;
    QTest::newRow("6656") << 6656 << 8;
}

void TestFaceGeometry::mouthSearchFactor()
{
    QFETCH(int, longer);
    QFETCH(int, factor);
    // Both orders give the same factor, so the longer side decides and orientation does not
    // matter.
    QCOMPARE(BFB_MouthSearchFactor(longer, 100), factor);
    QCOMPARE(BFB_MouthSearchFactor(100, longer), factor);
}

void TestFaceGeometry::highlightBoxAndOtherHelpers()
{
    BFBFace f{};
    f.rect = {100, 100, 100, 130};
    BFBRect box{};
    BFB_HighlightBox(&f, &box, 1000, 1000);
    // Across the face the box loses 10 on each side (x 100 + 10, width 100 - 20); along it, it
    // gains 22 at each end (y 100 - 22, height 130 + 44).
    QCOMPARE(box.x, 110);
    QCOMPARE(box.y, 78);
    QCOMPARE(box.width, 80);
    QCOMPARE(box.height, 174);
    // Turned a quarter, the growth swaps axes.
    f.angle = 90;
    BFB_HighlightBox(&f, &box, 1000, 1000);
    QCOMPARE(box.x, 78);
    QCOMPARE(box.y, 110);

    // Box of listed points: inclusive, the far edge limited by W and H only.
    BFBPoint pts[3] = {{10, 20}, {30, 5}, {25, 40}};
    const uint8_t list[3] = {0, 1, 2};
    const int32_t W = 28, H = 100;
    BFB_IndexedPointsBox(&W, &H, list, 3, pts, &box);
    // The points span x 10..30 and y 5..40. The right edge is cut to W itself, so the width is 28
    // - 10 + 1 = 19, while the height is the full 40 - 5 + 1 = 36.
    QCOMPARE(box.x, 10);
    QCOMPARE(box.y, 5);
    QCOMPARE(box.width, 19);
    QCOMPARE(box.height, 36);

    uint8_t table[256];
    // The first argument is a weight out of 4096: 0 maps each value to itself, 4096 maps it to the
    // target 200, and 2048 goes halfway, so 0 becomes 100.
    BFB_ChromaBlendTable(0, table, 200);
    QCOMPARE(table[17], uint8_t(17));
    BFB_ChromaBlendTable(4096, table, 200);
    QCOMPARE(table[17], uint8_t(200));
    BFB_ChromaBlendTable(2048, table, 200);
    QCOMPARE(table[0], uint8_t(100));

    // A landmark at x = 0 is missing: nothing is fitted.
    std::vector<BFBPoint> L(251, BFBPoint{0, 0});
    L[32] = {100, 200};
    L[38] = {200, 200};
    L[33] = {0, 180};
    L[42] = {120, 220};
    BFBPoint outA{-1, -1}, outB{-1, -1};
    const BFBPoint A[2] = {{110, 190}, {112, 192}}, B[2] = {{110, 210}, {112, 212}};
    BFB_FitFaceContour(L.data(), 33, 42, 2, A, B, &outA, &outB);
    QCOMPARE(outA.x, -1);
    // With a real x the fit goes ahead. The resulting x of 110 is halfway between slots 33 and 42
    // (100 and 120), and 191 and 211 are the mean heights of the points in A and B.
    L[33] = {100, 180};
    BFB_FitFaceContour(L.data(), 33, 42, 2, A, B, &outA, &outB);
    QCOMPARE(outA.x, 110);
    QCOMPARE(outA.y, 191);
    QCOMPARE(outB.y, 211);
}

QTEST_GUILESS_MAIN(TestFaceGeometry)
#include "tst_facegeometry.moc"
