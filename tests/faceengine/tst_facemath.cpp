/*
 * Checks the fixed-point maths helpers and their tables against exact integer conditions,
 * hand-worked rows and double-precision references. Slots ending in _data supply rows to the slot
 * of the same name, which fetches them and calls the helper; the other slots loop over whole
 * ranges or random inputs. The random engines have fixed seeds, so a failing trial repeats with
 * the same standard library. Tolerances follow the precision of each helper, while edge rows
 * demand exact results, including for degenerate input. The slots share no state and can run in
 * any order.
 */
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG)
// Selects the sampled path of the 32-bit root sweep. A build without NDEBUG counts as slow as
// well, not just a sanitizer build.
constexpr bool fullSpeedBuild = false;
#else
constexpr bool fullSpeedBuild = true;
#endif

namespace
{

// True when r is the floor of the root, that is r * r <= x < (r + 1) * (r + 1). The products need
// 64 bits: for r = 65535 the upper bound is 2^32, which would wrap to 0 in 32 bits.
bool isqrtExact(uint32_t x, uint32_t r)
{
    const uint64_t r64 = r;
    return r64 * r64 <= x && (r64 + 1) * (r64 + 1) > x;
}

// Eigen decomposition of a symmetric 3 x 3 matrix by cyclic Jacobi rotations.
void jacobiReference(double a[3][3], double v[3][3], double d[3])
{
    // v starts as the identity and collects every rotation, so its columns end up as the
    // eigenvectors. The input a is overwritten, and the values in d come out unsorted.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j;
    for (int sweep = 0; sweep < 100; ++sweep) {
        // The squared off-diagonal elements measure how far a still is from diagonal; once they
        // vanish, the diagonal holds the eigenvalues.
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off < 1e-24)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                // An element that is already practically zero needs no rotation, and dividing by
                // it below would blow up.
                if (std::fabs(a[p][q]) < 1e-300)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                // The smaller root of t * t + 2 * theta * t - 1 = 0, which keeps the turn within
                // 45 degrees. Equal diagonal elements give theta = 0 and t = 1, exactly 45
                // degrees. Zero must count as positive here, or t would lose its sign.
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                // Columns p and q are rotated first, then rows p and q of that result, which keeps
                // a symmetric and clears a[p][q]. Both old values are saved because each new one
                // needs the pair.
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    for (int i = 0; i < 3; ++i)
        d[i] = a[i][i];
}

} // namespace

class TestFaceMath : public QObject
{
    Q_OBJECT

  private slots:
    void roundShiftRoundsHalvesAwayFromZero_data();
    void roundShiftRoundsHalvesAwayFromZero();
    void isqrtEdges_data();
    void isqrtEdges();
    void isqrtIsExactOverTheWholeRange();
    void isqrt64MatchesTheFloorOfTheRoot();
    void hypotEdges_data();
    void hypotEdges();
    void hypotMatchesDoublePrecision();
    void log2Floor_data();
    void log2Floor();
    void tablesMatchTheirDefinition();
    void asinDegreesEdges_data();
    void asinDegreesEdges();
    void asinDegreesTracksTheArcsine();
    void vectorAngleEdges_data();
    void vectorAngleEdges();
    void vectorAngleTracksAtan2();
    void rotatePointTurnsInFiveDegreeSteps_data();
    void rotatePointTurnsInFiveDegreeSteps();
    void rotatePointMatchesDoublePrecision();
    void rotatePointToleratesLargeAngles();
    void triangleCornersMapToTheirTemplatePoints();
    void triangleInteriorMatchesDoublePrecision();
    void collinearTrianglesInterpolateAlongTheEdge();
    void scaleRectAndGeometry();
    void clampRectGrowsClipsAndAligns_data();
    void clampRectGrowsClipsAndAligns();
    void eigenOfADiagonalMatrix_data();
    void eigenOfADiagonalMatrix();
    void eigenMatchesDoublePrecision_data();
    void eigenMatchesDoublePrecision();
};

void TestFaceMath::roundShiftRoundsHalvesAwayFromZero_data()
{
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");
    // With n = 10 the divisor is 1024, so 512 is exactly half and goes to 1 while 511 drops to 0.
    // The negative rows mirror this: -1536 is -1.5 and becomes -2, where a plain arithmetic shift
    // with a rounding offset would give -1.
    QTest::newRow("511") << 511 << 10 << 0;
    QTest::newRow("512") << 512 << 10 << 1;
    QTest::newRow("-511") << -511 << 10 << 0;
    QTest::newRow("-512") << -512 << 10 << -1;
    QTest::newRow("-1536") << -1536 << 10 << -2;
    QTest::newRow("Q16 1.5") << 98304 << 16 << 2;
}

void TestFaceMath::roundShiftRoundsHalvesAwayFromZero()
{
    QFETCH(int, v);
    QFETCH(int, n);
    QFETCH(int, expected);
    QCOMPARE(BFB_RoundShift(v, n), expected);
    // The 64-bit variant must agree with the 32-bit one on every row.
    QCOMPARE(BFB_RoundShift64(v, n), int64_t(expected));
}

void TestFaceMath::isqrtEdges_data()
{
    QTest::addColumn<uint>("x");
    QTest::addColumn<uint>("root");
    // The rows sit on either side of perfect squares, where a root that is off by one shows.
    // 0xFFFE0001 is 65535 squared, so the value just below it must still give 65534.
    QTest::newRow("0") << 0u << 0u;
    QTest::newRow("255") << 255u << 15u;
    QTest::newRow("256") << 256u << 16u;
    QTest::newRow("1023") << 1023u << 31u;
    QTest::newRow("65535") << 65535u << 255u;
    QTest::newRow("65536") << 65536u << 256u;
    QTest::newRow("0xFFFE0000") << 0xFFFE0000u << 65534u;
    QTest::newRow("0xFFFE0001") << 0xFFFE0001u << 65535u;
    QTest::newRow("max") << 0xFFFFFFFFu << 65535u;
}

void TestFaceMath::isqrtEdges()
{
    QFETCH(uint, x);
    QFETCH(uint, root);
    QCOMPARE(BFB_ISqrt(x), root);
}

void TestFaceMath::isqrtIsExactOverTheWholeRange()
{
    // Every 32-bit input in a release build; under the sanitizers (slow) every
    // perfect square with its neighbours and a dense stride of the rest.
    std::atomic<uint64_t> wrong{0};
    // Starts at the largest value so that any failing input replaces it.
    std::atomic<uint64_t> firstWrong{~uint64_t(0)};
    // hardware_concurrency may return 0, which the lower bound of 2 covers.
    const unsigned threads = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            uint64_t bad = 0;
            auto check = [&](uint64_t x) {
                if (!isqrtExact(uint32_t(x), BFB_ISqrt(uint32_t(x)))) {
                    // Only the first bad input of a thread competes for the report; the later ones
                    // are just counted.
                    if (bad++ == 0) {
                        uint64_t expected = firstWrong.load();
                        // A failed exchange reloads expected, so the loop retries until x is
                        // stored or a smaller input is already there. The empty body is intended.
                        while (x < expected && !firstWrong.compare_exchange_weak(expected, x)) {
                        }
                    }
                }
            };
            if (fullSpeedBuild) {
                // Rounded up by one so that the spans together cover all 2^32 inputs; the end of
                // the last span is then clipped. With 8 threads a span is 2^29 + 1.
                const uint64_t span = (uint64_t(1) << 32) / threads + 1;
                const uint64_t end = std::min<uint64_t>((t + 1) * span, uint64_t(1) << 32);
                for (uint64_t x = t * span; x < end; ++x)
                    check(x);
            } else {
                // Threads take every threads-th root. The root 65536 is included although its
                // square is out of range, because the neighbour below is 0xFFFFFFFF; the range
                // check also drops -1 for r = 0.
                for (uint64_t r = t; r <= 65536; r += threads) {
                    for (int64_t k = -1; k <= 1; ++k) {
                        const int64_t x = int64_t(r * r) + k;
                        if (x >= 0 && x <= 0xFFFFFFFF)
                            check(uint64_t(x));
                    }
                }
                // Together the threads visit each multiple of 997 in the 32-bit range once.
                for (uint64_t x = t * 997; x < (uint64_t(1) << 32); x += threads * 997)
                    check(x);
            }
            wrong += bad;
        });
    }
    // Both counters are final only after the joins. The check also belongs on this thread, since
    // QVERIFY2 leaves just the function it is written in.
    for (std::thread &th : pool)
        th.join();
    QVERIFY2(
        wrong == 0,
        qPrintable(QStringLiteral("%1 wrong roots, first at %2").arg(wrong.load()).arg(firstWrong.load())));
}

void TestFaceMath::isqrt64MatchesTheFloorOfTheRoot()
{
    // Needs 128 bits because for the largest root, 3037000499, the square of r + 1 no longer fits
    // in int64_t.
    auto exact = [](int64_t v, int64_t r) {
        const __int128 r128 = r;
        return r128 * r128 <= v && (r128 + 1) * (r128 + 1) > v;
    };
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        // A shift of 1 to 63 clears the sign bit and spreads the inputs over all magnitudes, so
        // small values are tested as well as huge ones.
        const int64_t v = int64_t(rng() >> (1 + rng() % 63));
        QVERIFY2(exact(v, BFB_ISqrt64(v)), qPrintable(QString::number(v)));
    }
    for (int64_t r : {int64_t(0), int64_t(1), int64_t(3037000499), int64_t(1) << 20}) {
        QCOMPARE(BFB_ISqrt64(r * r), r);
        // One below a perfect square must give the next smaller root. Zero is left out, as its
        // neighbour would be negative.
        if (r > 0)
            QCOMPARE(BFB_ISqrt64(r * r - 1), r - 1);
    }
    QCOMPARE(BFB_ISqrt64(INT64_MAX), int64_t(3037000499));
}

void TestFaceMath::hypotEdges_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<int>("s");
    QTest::addColumn<qint64>("expected");
    // Two zero operands give 1, not 0, so a caller may divide by the result.
    QTest::newRow("both zero") << qint64(0) << qint64(0) << 16 << qint64(1);
    QTest::newRow("3-4-5") << qint64(3) * 65536 << qint64(4) * 65536 << 16 << qint64(5) * 65536;
    QTest::newRow("vanishing squares") << qint64(1) << qint64(0) << 16 << qint64(1);
    QTest::newRow("negative operands") << qint64(-3) * 4096 << qint64(-4) * 4096 << 12 << qint64(5) * 4096;
    // The square of 2^62 cannot fit in 64 bits, and the expected answer is the larger operand.
    QTest::newRow("overflowing squares") << qint64(1) << (qint64(1) << 62) << 0 << (qint64(1) << 62);
    // Each square still fits in int64_t but their sum does not. Again the larger magnitude is
    // expected, not the true length of about 4.29e9.
    QTest::newRow("overflowing sum") << qint64(3037000000) << qint64(-3037000000) << 16 << qint64(3037000000);
}

void TestFaceMath::hypotEdges()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(int, s);
    QFETCH(qint64, expected);
    QCOMPARE(BFB_Hypot64(a, b, s), expected);
}

void TestFaceMath::hypotMatchesDoublePrecision()
{
    std::mt19937_64 rng(11);
    // Operands up to 2^30 keep the sum of squares within 2^61, so this loop stays clear of the
    // overflow cases in the rows above.
    std::uniform_int_distribution<int64_t> value(-(int64_t(1) << 30), int64_t(1) << 30);
    for (int s : {12, 16}) {
        for (int i = 0; i < 20000; ++i) {
            const int64_t a = value(rng), b = value(rng);
            const double ref = std::hypot(double(a), double(b));
            const double got = double(BFB_Hypot64(a, b, s));
            // Allows two units plus a relative part, which adds about 1.5 units at the longest
            // vectors.
            QVERIFY2(std::fabs(got - ref) <= 2.0 + ref * 1e-9,
                     qPrintable(QStringLiteral("%1 %2: %3 vs %4").arg(a).arg(b).arg(got).arg(ref)));
        }
    }
}

void TestFaceMath::log2Floor_data()
{
    QTest::addColumn<uint>("x");
    QTest::addColumn<int>("expected");
    // Zero has no highest bit and is answered with -1.
    QTest::newRow("0") << 0u << -1;
    QTest::newRow("1") << 1u << 0;
    QTest::newRow("3") << 3u << 1;
    QTest::newRow("1024") << 1024u << 10;
    QTest::newRow("top bit") << 0x80000000u << 31;
    QTest::newRow("all bits") << 0xFFFFFFFFu << 31;
}

void TestFaceMath::log2Floor()
{
    QFETCH(uint, x);
    QFETCH(int, expected);
    QCOMPARE(BFB_Log2Floor(x), expected);
}

void TestFaceMath::tablesMatchTheirDefinition()
{
    // The seed is the root in sixteenths, rounded down: entry 4 is 32, entry 255 is 255. The tiny
    // offset keeps perfect squares from landing just below their whole value.
    for (int i = 0; i < 256; ++i)
        QCOMPARE(int(BFB_SqrtSeedTable[i]), int(std::floor(16 * std::sqrt(double(i)) + 1e-9)));
    // Indexed by degree and holding the sine in Q16, so entry 30 is 32768.
    for (int d = 0; d <= 90; ++d)
        QCOMPARE(BFB_AsinTable[d], int32_t(std::lround(65536 * std::sin(d * M_PI / 180))));
    QCOMPARE(BFB_AsinTable[91], 0);
    // Entry k stands for 5 * k degrees; 72 closes the circle at 360.
    for (int k = 0; k <= 72; ++k) {
        const double c = 65536 * std::cos(5 * k * M_PI / 180);
        const double s = 65536 * std::sin(5 * k * M_PI / 180);
        // A tolerance just under one unit admits truncated entries as well as rounded ones. Entry
        // 24 is a whole unit away from -32768 and needs more room.
        QVERIFY(std::fabs(BFB_CosTable5[k] - c) < 1.0 + (k == 24 ? 1.0 : 0.0));
        QVERIFY(std::fabs(BFB_SinTable5[k] - s) < 1.0);
        // 655.36 is one percent of 65536, so these tables hold rounded percentages.
        QVERIFY(std::abs(BFB_CosTable5Percent[k] - std::lround(c / 655.36)) == 0);
        QVERIFY(std::abs(BFB_SinTable5Percent[k] - std::lround(s / 655.36)) == 0);
    }
    // The exact value is about -5711.8; rounding down or to nearest would both give -5712.
    QCOMPARE(BFB_CosTable5[19], -5711);  // cos 95: negative values truncate
    QCOMPARE(BFB_SinTable5[37], -5711);  // sin 185
    QCOMPARE(BFB_CosTable5[36], -65536); // exact
    QCOMPARE(BFB_SinTable5[42], -32768); // sin 210, exact
    QCOMPARE(BFB_CosTable5[24], -32767); // cos 120, the one exception
    QCOMPARE(BFB_PercentTableIndex(0), 0);
    QCOMPARE(BFB_PercentTableIndex(3), 1);
    // Negative angles wrap to the end of the table: -3 picks the 360 degree entry, -7 the one for
    // 355.
    QCOMPARE(BFB_PercentTableIndex(-3), 72);
    QCOMPARE(BFB_PercentTableIndex(-7), 71);
}

void TestFaceMath::asinDegreesEdges_data()
{
    QTest::addColumn<int>("sine");
    QTest::addColumn<int>("degrees");
    QTest::newRow("0") << 0 << 0;
    // The sine of 1 degree is 1144 in Q16. Half of that, 572, is a tie and goes up to 1, while 571
    // goes down to 0. Values outside 0 to 65536 are clamped to the ends, as the last rows show.
    QTest::newRow("exactly between 0 and 1") << 572 << 1;
    QTest::newRow("just below the middle") << 571 << 0;
    QTest::newRow("table value of 30") << 32768 << 30;
    QTest::newRow("one") << 65536 << 90;
    QTest::newRow("above one") << 70000 << 90;
    QTest::newRow("negative") << -5 << 0;
}

void TestFaceMath::asinDegreesEdges()
{
    QFETCH(int, sine);
    QFETCH(int, degrees);
    QCOMPARE(BFB_AsinDegrees(sine), degrees);
}

void TestFaceMath::asinDegreesTracksTheArcsine()
{
    for (int a = 0; a <= 65536; ++a) {
        const double ref = std::asin(a / 65536.0) * 180 / M_PI;
        const int got = BFB_AsinDegrees(a);
        // Nearest in sine, so near 90 degrees the nearest whole degree may be one off.
        QVERIFY2(std::fabs(got - ref) <= 1.0, qPrintable(QString::number(a)));
        // 60000 is the sine of about 66 degrees. Below it the table steps are wide enough for
        // rounding to the nearest degree; near the top they shrink to 10 units between 89 and 90.
        if (a < 60000)
            QVERIFY2(std::fabs(got - ref) <= 0.51, qPrintable(QString::number(a)));
    }
}

void TestFaceMath::vectorAngleEdges_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("degrees");
    QTest::newRow("+x") << 1 << 0 << 0;
    // With y pointing down, angles below the x axis are positive and those above it negative.
    QTest::newRow("+y (down)") << 0 << 1 << 90;
    QTest::newRow("-x") << -1 << 0 << 180;
    QTest::newRow("-y (up)") << 0 << -1 << -90;
    QTest::newRow("diagonal") << 1 << 1 << 45;
    QTest::newRow("back diagonal") << -1 << -1 << -135;
    QTest::newRow("3-4") << 3 << 4 << 53;
    // The true angle is about -0.6 degrees; the row pins the coarse answer next to an axis.
    QTest::newRow("near the axis") << 100 << -1 << -5;
    QTest::newRow("coincident") << 0 << 0 << 0;
}

void TestFaceMath::vectorAngleEdges()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, degrees);
    // A preset no angle can equal, so the coincident row proves that 0 is really written.
    int32_t got = 12345;
    BFB_VectorAngle({0, 0}, {x, y}, &got);
    QCOMPARE(got, degrees);
}

void TestFaceMath::vectorAngleTracksAtan2()
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> c(-2000, 2000);
    for (int i = 0; i < 50000; ++i) {
        const BFBPoint from = {c(rng), c(rng)}, to = {c(rng), c(rng)};
        // Equal points have no direction to compare with; the edge rows cover them.
        if (from.x == to.x && from.y == to.y)
            continue;
        int32_t got = 0;
        BFB_VectorAngle(from, to, &got);
        QVERIFY(got >= -180 && got <= 180);
        const double ref = std::atan2(to.y - from.y, to.x - from.x) * 180 / M_PI;
        double diff = std::fabs(got - ref);
        // Takes the short way round, so that -180 against 179 counts as 1 degree and not 359.
        diff = std::min(diff, 360 - diff);
        // The sine goes through a square root in Q8: coarse within a few degrees of an axis.
        QVERIFY2(diff <= 5.5, qPrintable(QStringLiteral("%1 vs %2").arg(got).arg(ref)));
    }
}

void TestFaceMath::rotatePointTurnsInFiveDegreeSteps_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("ex");
    QTest::addColumn<int>("ey");
    // Angles 1 and 2 round to no turn at all. A positive angle turns anticlockwise on screen: 90
    // degrees carries (10, 0) to (0, -10), which is up.
    QTest::newRow("0") << 0 << 10 << 3 << 10 << 3;
    QTest::newRow("1") << 1 << 10 << 3 << 10 << 3;
    QTest::newRow("2") << 2 << 10 << 3 << 10 << 3;
    QTest::newRow("180") << 180 << 10 << 0 << -10 << 0;
    QTest::newRow("90") << 90 << 10 << 0 << 0 << -10;
    QTest::newRow("-90") << -90 << 10 << 0 << 0 << 10;
}

void TestFaceMath::rotatePointTurnsInFiveDegreeSteps()
{
    QFETCH(int, angle);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, ex);
    QFETCH(int, ey);
    const BFBPoint centre = {100, 50};
    BFBPoint out;
    BFB_RotatePoint({centre.x + dx, centre.y + dy}, centre, &out, angle);
    QCOMPARE(out.x, centre.x + ex);
    QCOMPARE(out.y, centre.y + ey);
}

void TestFaceMath::rotatePointMatchesDoublePrecision()
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> c(-1000, 1000);
    for (int angle = -180; angle <= 180; ++angle) {
        // Mirrors the expected table choice: the negated angle, rounded to the nearest 5 degrees
        // and wrapped into the circle. For 90 this is 272 / 5 = 54, a turn by 270 in the formula
        // below; 2 gives step 0 and 3 gives step 71.
        const int k = ((362 - angle) % 360) / 5;
        const double t = 5 * k * M_PI / 180;
        for (int i = 0; i < 20; ++i) {
            const BFBPoint p = {c(rng), c(rng)}, centre = {c(rng), c(rng)};
            BFBPoint out;
            BFB_RotatePoint(p, centre, &out, angle);
            const double dx = p.x - centre.x, dy = p.y - centre.y;
            const double rx = centre.x + std::cos(t) * dx - std::sin(t) * dy;
            const double ry = centre.y + std::cos(t) * dy + std::sin(t) * dx;
            QVERIFY(std::fabs(out.x - rx) <= 1.0 && std::fabs(out.y - ry) <= 1.0);
        }
    }
}

void TestFaceMath::rotatePointToleratesLargeAngles()
{
    // Angles beyond the callers' range must not read past the tables.
    BFBPoint a, b;
    // 725 is two full turns plus 5 degrees, so both calls must land on the same point.
    BFB_RotatePoint({10, 0}, {0, 0}, &a, 725);
    BFB_RotatePoint({10, 0}, {0, 0}, &b, 5);
    QCOMPARE(a.x, b.x);
    QCOMPARE(a.y, b.y);
}

void TestFaceMath::triangleCornersMapToTheirTemplatePoints()
{
    const BFBPoint c[3] = {{10, 10}, {60, 20}, {30, 70}};
    const BFBPoint t[3] = {{0, 0}, {100, 0}, {50, 80}};
    for (int i = 0; i < 3; ++i) {
        int32_t x = 0, y = 0;
        QCOMPARE(BFB_TriangleBarycentric(c[0], c[1], c[2], t[0], t[1], t[2], c[i], &x, &y), 1);
        // At a corner its own weight is 1 and the others are 0, so the template point must come
        // back exactly, in Q16.
        QCOMPARE(x, t[i].x << 16);
        QCOMPARE(y, t[i].y << 16);
    }
}

void TestFaceMath::triangleInteriorMatchesDoublePrecision()
{
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> c(0, 800);
    for (int i = 0; i < 20000; ++i) {
        const BFBPoint p0 = {c(rng), c(rng)}, p1 = {c(rng), c(rng)}, p2 = {c(rng), c(rng)};
        const BFBPoint t0 = {c(rng) / 2, c(rng) / 2}, t1 = {c(rng) / 2, c(rng) / 2},
                       t2 = {c(rng) / 2, c(rng) / 2};
        // Twice the signed area of the triangle, and the divisor of both weights.
        const double det = double(p1.y - p2.y) * (p0.x - p2.x) + double(p2.x - p1.x) * (p0.y - p2.y);
        if (std::fabs(det) < 2000)
            continue; // thin triangles magnify the Q20 truncation
        // The centroid lies inside the triangle, so no weight is far from a third.
        const BFBPoint q = {(p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3};
        const double w0 = ((p1.y - p2.y) * double(q.x - p2.x) + (p2.x - p1.x) * double(q.y - p2.y)) / det;
        const double w1 = ((p2.y - p0.y) * double(q.x - p2.x) + (p0.x - p2.x) * double(q.y - p2.y)) / det;
        const double w2 = 1 - w0 - w1;
        int32_t x = 0, y = 0;
        BFB_TriangleBarycentric(p0, p1, p2, t0, t1, t2, q, &x, &y);
        QVERIFY(std::fabs(x / 65536.0 - (w0 * t0.x + w1 * t1.x + w2 * t2.x)) < 0.01);
        QVERIFY(std::fabs(y / 65536.0 - (w0 * t0.y + w1 * t1.y + w2 * t2.y)) < 0.01);
    }
}

void TestFaceMath::collinearTrianglesInterpolateAlongTheEdge()
{
    int32_t x = 0, y = 0;
    // A span on one row: x interpolates, y keeps the first corner's template row.
    BFB_TriangleBarycentric({0, 5}, {10, 5}, {20, 5}, {0, 7}, {100, 9}, {200, 9}, {5, 5}, &x, &y);
    // 5 is halfway from 0 to 10, so x is halfway from 0 to 100. Interpolating y as well would have
    // given 8.
    QCOMPARE(x, 50 << 16);
    QCOMPARE(y, 7 << 16);
    // First two corners coincide: the third takes the second's place.
    BFB_TriangleBarycentric({0, 0}, {0, 0}, {10, 10}, {0, 0}, {5, 5}, {100, 50}, {5, 5}, &x, &y);
    // (5, 5) is halfway to the third corner (10, 10), so the result is half of its template point
    // (100, 50); the template of the second corner has no influence.
    QCOMPARE(x, 50 << 16);
    QCOMPARE(y, 25 << 16);
    // All three coincide.
    BFB_TriangleBarycentric({3, 3}, {3, 3}, {3, 3}, {4, 6}, {0, 0}, {0, 0}, {3, 3}, &x, &y);
    QCOMPARE(x, 4 << 16);
    QCOMPARE(y, 6 << 16);
}

void TestFaceMath::scaleRectAndGeometry()
{
    const BFBRect r = {3, 5, 7, 9};
    BFBRect out;
    // The factors are Q10, with 1024 meaning 1. Halving gives 1.5, 2.5, 3.5 and 4.5, and each is
    // rounded up.
    BFB_ScaleRect(&r, &out, 512, 512);
    QCOMPARE(out.x, 2);
    QCOMPARE(out.y, 3);
    QCOMPARE(out.width, 4);
    QCOMPARE(out.height, 5);
    BFB_ScaleRect(&r, &out, 2048, 1024);
    QCOMPARE(out.x, 6);
    QCOMPARE(out.height, 9);

    BFBFaceGeometry src = {};
    src.extentX = 40;
    src.extentY = -20;
    src.boxWidth = 100;
    src.boxHeight = 200;
    src.centreX = 50;
    src.centreY = 100;
    src.points[0] = {60, 80};
    src.points[3] = {40, 130};
    src.valid = 1;
    src.extra = 77;
    BFBFaceGeometry dst = {};
    // The destination's box and centre are inputs and must be set before the call. The box ratios
    // are 0.5 across and 2 down, so points[0], 10 right of and 20 above the old centre, lands 5
    // right of and 40 above the new one.
    dst.boxWidth = 50;
    dst.boxHeight = 400;
    dst.centreX = 1000;
    dst.centreY = 2000;
    BFB_ScaleGeometry(&src, &dst);
    QCOMPARE(dst.extentX, 20);
    QCOMPARE(dst.extentY, -40);
    QCOMPARE(dst.points[0].x, 1005);
    QCOMPARE(dst.points[0].y, 1960);
    QCOMPARE(dst.points[3].x, 995);
    QCOMPARE(dst.points[3].y, 2060);
    QCOMPARE(dst.valid, 1u);
    QCOMPARE(dst.extra, 77u);
}

void TestFaceMath::clampRectGrowsClipsAndAligns_data()
{
    QTest::addColumn<SFBPixelFormat>("format");
    QTest::addColumn<QRect>("src");
    QTest::addColumn<QRect>("expected");
    // Grown by 2 on every side inside a 100 x 80 image.
    QTest::newRow("grey inside") << SFB_FORMAT_GREY << QRect(11, 13, 21, 9) << QRect(9, 11, 25, 13);
    // The grown rectangle is 9, 11, 25 x 13 as in the grey row; each number is then rounded down
    // to even.
    QTest::newRow("420 evens everything")
        << SFB_FORMAT_YCBCR420_PLANAR << QRect(11, 13, 21, 9) << QRect(8, 10, 24, 12);
    QTest::newRow("422 evens x and width") << SFB_FORMAT_YUYV << QRect(11, 13, 21, 9) << QRect(8, 11, 24, 13);
    // Grown to 88..122, the rectangle is cut at 100, which leaves a width of 12.
    QTest::newRow("past the right edge") << SFB_FORMAT_GREY << QRect(90, 10, 30, 5) << QRect(88, 8, 12, 9);
    // The origin moves from -1 to 0 but the width stays 14, so the right edge shifts by one
    // instead of being cut to 13.
    QTest::newRow("clamped at the left keeps the grown width")
        << SFB_FORMAT_GREY << QRect(1, 1, 10, 10) << QRect(0, 0, 14, 14);
}

void TestFaceMath::clampRectGrowsClipsAndAligns()
{
    QFETCH(SFBPixelFormat, format);
    QFETCH(QRect, src);
    QFETCH(QRect, expected);
    const BFBRect s = {src.x(), src.y(), src.width(), src.height()};
    BFBRect d;
    BFB_ClampRect(&d, &s, -2, -2, 2, 2, 100, 80, format);
    QCOMPARE(QRect(d.x, d.y, d.width, d.height), expected);
}

void TestFaceMath::eigenOfADiagonalMatrix_data()
{
    QTest::addColumn<int>("s");
    QTest::newRow("Q12") << 12;
    QTest::newRow("Q16") << 16;
}

void TestFaceMath::eigenOfADiagonalMatrix()
{
    QFETCH(int, s);
    const int64_t one = int64_t(1) << s;
    int64_t m[9] = {5 * one, 0, 0, 0, 2 * one, 0, 0, 0, 9 * one};
    int64_t d[3];
    BFB_Eigen3x3(m, m, d, s); // in place
    // The values come back in ascending order, whatever their place on the diagonal, and the
    // columns are reordered with them. Signs are ignored below because an eigenvector may point
    // either way.
    QCOMPARE(d[0], 2 * one);
    QCOMPARE(d[1], 5 * one);
    QCOMPARE(d[2], 9 * one);
    // Columns: unit vectors of the original axes 1, 0, 2.
    const int order[3] = {1, 0, 2};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            QCOMPARE(std::llabs(m[row * 3 + col]), row == order[col] ? one : 0);
}

void TestFaceMath::eigenMatchesDoublePrecision_data()
{
    QTest::addColumn<int>("s");
    QTest::newRow("Q12") << 12;
    QTest::newRow("Q16") << 16;
}

void TestFaceMath::eigenMatchesDoublePrecision()
{
    QFETCH(int, s);
    const double one = double(int64_t(1) << s);
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 2000; ++trial) {
        // Covariance-like matrices of colour samples: B^T B with entries up to ~60.
        double b[3][3];
        for (auto &row : b)
            for (double &v : row)
                v = 40 * u(rng);
        double a[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                a[i][j] = b[0][i] * b[0][j] + b[1][i] * b[1][j] + b[2][i] * b[2][j];
        int64_t m[9];
        double exactA[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // The reference works on the matrix after rounding to fixed point, so the input's
                // rounding error is not charged to the function under test.
                m[i * 3 + j] = int64_t(std::llround(a[i][j] * one));
                exactA[i][j] = double(m[i * 3 + j]) / one;
            }
        double refV[3][3], refD[3];
        double work[3][3];
        // The reference destroys its input, and exactA is needed again for the residuals.
        std::memcpy(work, exactA, sizeof work);
        jacobiReference(work, refV, refD);
        std::sort(refD, refD + 3);

        int64_t V[9], d[3];
        BFB_Eigen3x3(m, V, d, s);
        QVERIFY(d[0] <= d[1] && d[1] <= d[2]);
        // The floor of 1 keeps the tolerance from vanishing for tiny matrices. In Q12 the factor
        // is 32 / 4096, about 0.008; in Q16 the minimum of 0.002 applies.
        const double scale = std::max(1.0, refD[2]);
        // Householder steps divide by the row scale, so each element keeps about
        // s bits relative to the largest eigenvalue.
        const double tolerance = std::max(2e-3, 32 / one) * scale;
        for (int i = 0; i < 3; ++i)
            QVERIFY2(std::fabs(d[i] / one - refD[i]) <= tolerance,
                     qPrintable(QStringLiteral("trial %1 value %2: %3 vs %4")
                                    .arg(trial)
                                    .arg(i)
                                    .arg(d[i] / one)
                                    .arg(refD[i])));
        // Each column is an eigenvector: |A v - d v| small against |A|.
        for (int col = 0; col < 3; ++col) {
            double v[3], norm = 0;
            for (int r = 0; r < 3; ++r) {
                v[r] = V[r * 3 + col] / one;
                norm += v[r] * v[r];
            }
            // Unit length is checked separately, since a zero column would pass the residual test.
            QVERIFY(std::fabs(std::sqrt(norm) - 1) < 1e-2);
            for (int r = 0; r < 3; ++r) {
                double av = 0;
                for (int k = 0; k < 3; ++k)
                    av += exactA[r][k] * v[k];
                // The residual is tested rather than the vector itself, because its sign is free
                // and its direction is poorly determined when two eigenvalues nearly coincide.
                QVERIFY2(std::fabs(av - d[col] / one * v[r]) <= 4 * tolerance,
                         qPrintable(QStringLiteral("trial %1 column %2").arg(trial).arg(col)));
            }
        }
    }
}

QTEST_APPLESS_MAIN(TestFaceMath)
#include "tst_facemath.moc"
