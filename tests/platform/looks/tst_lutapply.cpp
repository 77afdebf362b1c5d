/*
 * Applies 3D colour tables to pixels in memory and compares the result with a reference reached
 * another way: the table sampled directly, the scalar path, or several passes in turn. tableOf
 * samples a colour function into a table, randomPicture makes repeatable pixels, and copyOf keeps
 * the state before applyLut3D changes them in place. The later tests cover extreme entries, null
 * and empty tables, and composeLut3D, which folds several tables into one. Vector use is a switch
 * shared by all calls, so the test that turns it off must turn it on again.
 */
#include "platform/looks/lut3d.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

using ColourFn = std::function<void(const float in[3], float out[3])>;

// The identity table holds at each grid point that point's own colour, so running f over the
// entries turns it into a table of f.
Lut3D tableOf(int n, const ColourFn &f)
{
    Lut3D lut;
    identityLut3D(lut, n);
    for (size_t i = 0; i < lut.grid.size(); i += 3) {
        // The input is copied first because f writes to the place it was read from; without the
        // copy the second output would be computed from an already changed red.
        const float in[3] = {lut.grid[i], lut.grid[i + 1], lut.grid[i + 2]};
        f(in, &lut.grid[i]);
    }
    return lut;
}

// A warm, contrasty look: every output depends on all three inputs. Smooth, as
// the tables of ordinary looks are.
void warmLook(const float in[3], float out[3])
{
    // The weights of each row add up to 1, so a grey stays the same grey in this step. The curve
    // that follows adds nothing at 0 and 1 and bends the values between: 0.5 becomes 0.5 + 0.2 x
    // 0.25 x 0.4 = 0.52.
    const float mixed[3] = {0.8f * in[0] + 0.15f * in[1] + 0.05f * in[2],
                            0.1f * in[0] + 0.8f * in[1] + 0.1f * in[2],
                            0.05f * in[0] + 0.15f * in[1] + 0.8f * in[2]};
    for (int k = 0; k < 3; ++k)
        out[k] = mixed[k] + 0.2f * mixed[k] * (1 - mixed[k]) * (2 * mixed[k] - 0.6f);
    // Lifts black to 0.06 in red while white stays at 1; blue is then lowered so that white ends
    // at 0.9.
    out[0] = 0.06f + 0.94f * out[0];
    out[2] = 0.9f * out[2];
}

// For inputs from 0 to 1 the outputs stay between 0.04 and 0.98, so this look never reaches a
// clamp. Blue also depends on red, which ties two axes of the table together.
void coolFade(const float in[3], float out[3])
{
    out[0] = 0.05f + 0.9f * in[0];
    out[1] = 0.04f + 0.92f * (in[1] + 0.3f * in[1] * (1 - in[1]));
    out[2] = 0.08f + 0.9f * (in[2] + 0.2f * in[2] * (1 - in[2]) * (1 - in[0]));
}

// The view points into bytes and does not own them. A plain copy of the struct would leave the new
// view on the old pixels, so copies go through copyOf. Returning a Picture by value is fine, since
// moving a vector keeps its buffer.
struct Picture {
    std::vector<uint8_t> bytes;
    LutImage view;
};

// Random pixels with a stride padded beyond the row.
Picture randomPicture(int width, int height, int bits, bool alpha, quint32 seed = 7)
{
    Picture p;
    const int channels = alpha ? 4 : 3;
    // Rounds the row up to a multiple of 4 bytes and adds 4 more, so there is padding in every
    // case. 61 pixels of three 8-bit channels take 183 bytes, rounded to 184, and the stride is
    // 188. The multiple of 4 also keeps rows of 16-bit samples aligned.
    const size_t stride = (size_t(width) * channels * bits / 8 + 3) / 4 * 4 + 4;
    p.bytes.resize(stride * height);
    // The fixed seed gives the same picture on each run, so a failure can be repeated. The padding
    // is filled with random bytes too.
    QRandomGenerator rng(seed);
    for (auto &b : p.bytes)
        b = uint8_t(rng.bounded(256));
    p.view = LutImage{p.bytes.data(), stride, width, height, bits, true, alpha};
    return p;
}

// c is the position in memory, not a colour: in a B, G, R picture 0 is blue. The stride counts
// bytes, so the row is found before the cast to 16-bit samples.
int sampleAt(const Picture &p, int x, int y, int c)
{
    const int channels = p.view.alpha ? 4 : 3;
    const uint8_t *row = p.bytes.data() + y * p.view.stride;
    if (p.view.bitsPerSample == 16)
        return reinterpret_cast<const uint16_t *>(row)[x * channels + c];
    return row[x * channels + c];
}

// Largest difference of any colour sample, in levels of the image's depth.
int maxDifference(const Picture &a, const Picture &b)
{
    // Looks at the first three samples of each pixel, so differences in alpha or in the padding do
    // not show here. Both pictures must have the same size and layout.
    int worst = 0;
    for (int y = 0; y < a.view.height; ++y)
        for (int x = 0; x < a.view.width; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(sampleAt(a, x, y, c) - sampleAt(b, x, y, c)));
    return worst;
}

Picture copyOf(const Picture &p)
{
    Picture c = p;
    // Points the copy's view at its own buffer; otherwise applying a table to one picture would
    // change the other.
    c.view.pixels = c.bytes.data();
    return c;
}

} // namespace

// Lets the enum travel through the test data columns. The macro has to stand outside every
// namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(LutInterpolation)

class LutApplyTest : public QObject
{
    Q_OBJECT

  private slots:
    // Shared rows for tests that run over every method and both depths. Qt Test does not run a
    // slot ending in _data as a test, so it can be called from another data slot.
    void interpolations_data()
    {
        QTest::addColumn<LutInterpolation>("method");
        QTest::addColumn<int>("bits");
        for (int bits : {8, 16}) {
            QTest::addRow("nearest %d", bits) << LutInterpolation::Nearest << bits;
            QTest::addRow("trilinear %d", bits) << LutInterpolation::Trilinear << bits;
            QTest::addRow("tetrahedral %d", bits) << LutInterpolation::Tetrahedral << bits;
        }
    }

    void identityGivesBackEveryLevel_data() { interpolations_data(); }
    void identityGivesBackEveryLevel()
    {
        QFETCH(LutInterpolation, method);
        QFETCH(int, bits);
        Lut3D lut;
        identityLut3D(lut, 33);
        // Nearest snaps to the grid, so only grid levels come back from it unchanged.
        Picture p = randomPicture(61, 37, bits, false);
        // A grid of two points has only the levels 0 and full, so the picture is first reduced to
        // these two values, which Nearest must return unchanged.
        if (method == LutInterpolation::Nearest) {
            Lut3D two;
            identityLut3D(two, 2);
            if (bits == 16) {
                // The threshold works on whole 16-bit samples. Done byte by byte it would leave
                // mixed values such as 0x00FF, which are not grid levels.
                auto *samples = reinterpret_cast<uint16_t *>(p.bytes.data());
                for (size_t i = 0; i < p.bytes.size() / 2; ++i)
                    samples[i] = samples[i] < 32768 ? 0 : 65535;
            } else {
                for (auto &b : p.bytes)
                    b = b < 128 ? 0 : 255;
            }
            Picture before = copyOf(p);
            applyLut3D(&two, p.view, method, 100);
            QCOMPARE(maxDifference(p, before), 0);
            return;
        }
        Picture before = copyOf(p);
        applyLut3D(&lut, p.view, method, 100);
        QCOMPARE(maxDifference(p, before), 0);
    }

    void strengths_data()
    {
        QTest::addColumn<LutInterpolation>("method");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("strength");
        for (int bits : {8, 16})
            for (int strength : {0, 100, 200})
                for (auto m :
                     {LutInterpolation::Nearest, LutInterpolation::Trilinear, LutInterpolation::Tetrahedral})
                    QTest::addRow("method %d, %d bits, strength %d", int(m), bits, strength)
                        << m << bits << strength;
    }

    // Strength 0 changes nothing, 100 gives the table's output, 200 the table
    // applied twice; each compared with the table evaluated directly.
    void strengths()
    {
        QFETCH(LutInterpolation, method);
        QFETCH(int, bits);
        QFETCH(int, strength);
        const Lut3D lut = tableOf(17, warmLook);
        Picture p = randomPicture(40, 24, bits, true);
        const Picture before = copyOf(p);
        applyLut3D(&lut, p.view, method, strength);
        const float maxValue = bits == 8 ? 255.0f : 65535.0f;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) {
                // Memory order is B, G, R.
                float v[3] = {sampleAt(before, x, y, 2) / maxValue, sampleAt(before, x, y, 1) / maxValue,
                              sampleAt(before, x, y, 0) / maxValue};
                // Repeats the table as often as the strength says: no pass for 0, one for 100, two
                // for 200. The value stays a float between passes, without rounding to a level.
                for (int pass = 0; pass < strength / 100; ++pass) {
                    float out[3];
                    sampleLut3D(lut, v, method, out);
                    std::copy(out, out + 3, v);
                }
                // v is in R, G, B order and memory in B, G, R, hence 2 - c. One level of
                // difference is allowed at 8 bits and two at 16, as the reference does not follow
                // the same order of float operations.
                for (int c = 0; c < 3; ++c) {
                    const int expected =
                        int(std::lround(std::min(std::max(v[2 - c], 0.0f), 1.0f) * maxValue));
                    QVERIFY2(std::abs(sampleAt(p, x, y, c) - expected) <= (bits == 8 ? 1 : 2),
                             qPrintable(QStringLiteral("pixel %1,%2 channel %3").arg(x).arg(y).arg(c)));
                }
                QCOMPARE(sampleAt(p, x, y, 3), sampleAt(before, x, y, 3)); // alpha untouched
            }
    }

    // 8-bit pixels at full strength take a path of their own; it must give
    // exactly the levels of the table evaluated directly, for every level of
    // every channel and both pixel layouts.
    void fullStrength8BitEqualsTheTableExactly_data()
    {
        QTest::addColumn<bool>("bgr");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("B, G, R, A") << true << true;
        QTest::newRow("R, G, B") << false << false;
    }
    void fullStrength8BitEqualsTheTableExactly()
    {
        QFETCH(bool, bgr);
        QFETCH(bool, alpha);
        const Lut3D lut = tableOf(17, coolFade);
        Picture p = randomPicture(256, 30, 8, alpha, 11);
        p.view.bgr = bgr;
        const int channels = alpha ? 4 : 3;
        // The first row is 256 pixels wide, so each sample position can run through all 256
        // levels. The third takes them in another order: 7 is odd, so level x 7 modulo 256 hits
        // every value once, for example 37 gives 259 - 256 = 3.
        for (int level = 0; level < 256; ++level) {
            uint8_t *px = p.bytes.data() + level * channels;
            px[0] = uint8_t(level);
            px[1] = uint8_t(255 - level);
            px[2] = uint8_t((level * 7) % 256);
        }
        const Picture before = copyOf(p);
        applyLut3D(&lut, p.view, LutInterpolation::Tetrahedral, 100);
        const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
        for (int y = 0; y < p.view.height; ++y)
            for (int x = 0; x < p.view.width; ++x) {
                // Multiplies by 1 / 255 and does not divide by 255. The two can differ in the last
                // bit of the float, and this test allows no difference at all.
                const float in[3] = {sampleAt(before, x, y, ri) * (1.0f / 255.0f),
                                     sampleAt(before, x, y, 1) * (1.0f / 255.0f),
                                     sampleAt(before, x, y, bi) * (1.0f / 255.0f)};
                float out[3];
                sampleLut3D(lut, in, LutInterpolation::Tetrahedral, out);
                // Maps the table's R, G, B outputs to their positions in memory; green is in the
                // middle in both layouts.
                const int index[3] = {ri, 1, bi};
                for (int k = 0; k < 3; ++k) {
                    // Adding 0.5 and cutting off rounds to the nearest level. Full output gives
                    // 255.5, which the cap brings back to 255, and anything not above 0 gives 0.
                    const float v = out[k] * 255.0f + 0.5f;
                    const int expected = v > 0.0f ? int(std::min(v, 255.0f)) : 0;
                    QVERIFY2(sampleAt(p, x, y, index[k]) == expected,
                             qPrintable(QStringLiteral("pixel %1,%2 channel %3").arg(x).arg(y).arg(k)));
                }
            }
    }

    // The vector path must give the scalar path's levels exactly, whatever the
    // grid size, the row length (the pixels past the last full eight) and the
    // layout; an extreme table reaches the clamps of both.
    void vectorPathEqualsScalarPath_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("bgr");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("extreme");
        // The widths leave different remainders after groups of eight pixels: 64 leaves none, 37
        // and 61 leave 5, 203 leaves 3, and a width of 5 has no full group at all.
        QTest::newRow("2 points, B, G, R, A") << 2 << 64 << true << true << false;
        QTest::newRow("17 points, R, G, B, 37 wide") << 17 << 37 << false << false << false;
        QTest::newRow("33 points, B, G, R, 5 wide") << 33 << 5 << true << false << false;
        QTest::newRow("65 points, R, G, B, A, 203 wide") << 65 << 203 << false << true << false;
        QTest::newRow("17 points, out of range entries") << 17 << 61 << true << false << true;
    }
    void vectorPathEqualsScalarPath()
    {
        QFETCH(int, size);
        QFETCH(int, width);
        QFETCH(bool, bgr);
        QFETCH(bool, alpha);
        QFETCH(bool, extreme);
        Lut3D lut = tableOf(size, warmLook);
        // Two of every five floats are set far outside 0 to 1. As 5 and 3 have no common divisor,
        // these values fall on red, green and blue in turn and not always on the same channel.
        if (extreme)
            for (size_t i = 0; i < lut.grid.size(); ++i)
                lut.grid[i] = (i % 5 == 0) ? -3.0f : (i % 5 == 1 ? 4.0f : lut.grid[i] * 1.3f - 0.1f);
        Picture vector = randomPicture(width, 23, 8, alpha, quint32(size * 31 + width));
        vector.view.bgr = bgr;
        // Copied before the first call, because applyLut3D overwrites its input and both paths
        // must start from the same pixels.
        Picture scalar = copyOf(vector);
        applyLut3D(&lut, vector.view, LutInterpolation::Tetrahedral, 100);
        useLutVectorUnits(false);
        applyLut3D(&lut, scalar.view, LutInterpolation::Tetrahedral, 100);
        // Turned on again before the check, since a failing QVERIFY leaves the function at once
        // and the later tests would then run without the vector path.
        useLutVectorUnits(true);
        // Compares the whole buffers, alpha and padding included. A path that wrote past the end
        // of a row where the other did not would fail here.
        QVERIFY(vector.bytes == scalar.bytes);
    }

    void halfStrengthIsHalfWay()
    {
        // Inversion is linear, so a table of two points reproduces it without interpolation error.
        const Lut3D invert = tableOf(2, [](const float in[3], float out[3]) {
            for (int k = 0; k < 3; ++k)
                out[k] = 1 - in[k];
        });
        uint8_t px[3] = {200, 100, 0};
        applyLut3D(&invert, LutImage{px, 4, 1, 1, 8, true, false}, LutInterpolation::Tetrahedral, 50);
        // x + (255 - x - x) / 2 = 127.5 for every level.
        QVERIFY(std::abs(px[0] - 127.5) <= 0.5 && std::abs(px[1] - 127.5) <= 0.5 &&
                std::abs(px[2] - 127.5) <= 0.5);
    }

    void extremeTableEntriesGiveLevelsInRange_data()
    {
        QTest::addColumn<LutInterpolation>("method");
        QTest::addColumn<int>("strength");
        QTest::addColumn<float>("first");
        QTest::addColumn<float>("second");
        QTest::addColumn<int>("expected"); // -1: any level, as long as it is one
        const struct {
            const char *name;
            LutInterpolation method;
        } methods[] = {{"nearest", LutInterpolation::Nearest},
                       {"trilinear", LutInterpolation::Trilinear},
                       {"tetrahedral", LutInterpolation::Tetrahedral}};
        for (const auto &m : methods)
            for (int strength : {100, 150, 200}) {
                // 3e38 is close to the largest float, so the difference between 3e38 and -3e38
                // overflows. An expected 255 stands for the top level and is read as 65535 when
                // the picture has 16 bits.
                QTest::addRow("%s %d all huge", m.name, strength)
                    << m.method << strength << 3e38f << 3e38f << 255;
                QTest::addRow("%s %d all hugely negative", m.name, strength)
                    << m.method << strength << -3e38f << -3e38f << 0;
                QTest::addRow("%s %d alternating", m.name, strength)
                    << m.method << strength << 3e38f << -3e38f << -1;
            }
    }

    void extremeTableEntriesGiveLevelsInRange()
    {
        // A hostile table: entries whose differences overflow to infinity and
        // whose interpolation is not a number.
        QFETCH(LutInterpolation, method);
        QFETCH(int, strength);
        QFETCH(float, first);
        QFETCH(float, second);
        QFETCH(int, expected);
        Lut3D lut;
        identityLut3D(lut, 3);
        // The alternation runs over single floats, three to a grid point. Red at index 0 gets
        // first and the next point's red at index 3 gets second, so neighbouring points differ in
        // sign within each channel.
        for (size_t i = 0; i < lut.grid.size(); ++i)
            lut.grid[i] = i % 2 ? second : first;
        for (int bits : {8, 16}) {
            Picture p = randomPicture(16, 4, bits, false);
            applyLut3D(&lut, p.view, method, strength);
            const int top = bits == 8 ? 255 : 65535;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 16; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const int v = sampleAt(p, x, y, c);
                        QVERIFY(v >= 0 && v <= top);
                        if (expected >= 0)
                            QCOMPARE(v, expected == 255 ? top : 0);
                    }
        }
    }

    void channelOrderIsHonoured()
    {
        // A table that clears blue: in B, G, R memory the first sample clears, in
        // R, G, B the third.
        const Lut3D noBlue = tableOf(2, [](const float in[3], float out[3]) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = 0;
        });
        uint8_t bgr[3] = {90, 80, 70};
        uint8_t rgb[3] = {90, 80, 70};
        // The same three bytes are used in both layouts, so only the order flag of the view
        // decides which sample is treated as blue.
        applyLut3D(&noBlue, LutImage{bgr, 4, 1, 1, 8, true, false}, LutInterpolation::Trilinear, 100);
        applyLut3D(&noBlue, LutImage{rgb, 4, 1, 1, 8, false, false}, LutInterpolation::Trilinear, 100);
        QCOMPARE(int(bgr[0]), 0);
        QCOMPARE(int(bgr[2]), 70);
        QCOMPARE(int(rgb[0]), 90);
        QCOMPARE(int(rgb[2]), 0);
    }

    void emptyOrNullLutChangesNothing()
    {
        Picture p = randomPicture(8, 8, 8, false);
        const Picture before = copyOf(p);
        Lut3D empty;
        // A null pointer and a table without entries are separate cases; both must leave the
        // pixels as they are.
        applyLut3D(nullptr, p.view, LutInterpolation::Tetrahedral, 100);
        applyLut3D(&empty, p.view, LutInterpolation::Tetrahedral, 100);
        QCOMPARE(maxDifference(p, before), 0);
    }

    void compositionEqualsApplyingInTurn_data()
    {
        QTest::addColumn<int>("strengthA");
        QTest::addColumn<int>("strengthB");
        QTest::newRow("full") << 100 << 100;
        QTest::newRow("partial") << 40 << 75;
        QTest::newRow("beyond full") << 150 << 100;
    }

    void compositionEqualsApplyingInTurn()
    {
        QFETCH(int, strengthA);
        QFETCH(int, strengthB);
        const Lut3D a = tableOf(33, warmLook);
        const Lut3D b = tableOf(33, coolFade);
        // Starts empty, so the first composeLut3D call gives it the size and content of the first
        // table and the second call adds the other on top.
        Lut3D composite;
        QVERIFY(composeLut3D(composite, &a, strengthA));
        QVERIFY(composeLut3D(composite, &b, strengthB));
        Picture once = randomPicture(128, 64, 8, false, 11);
        Picture inTurn = copyOf(once);
        // The strengths are already part of the composite, which is why it is applied once at 100
        // while the single tables are applied with their own strengths.
        applyLut3D(&composite, once.view, LutInterpolation::Tetrahedral, 100);
        applyLut3D(&a, inTurn.view, LutInterpolation::Tetrahedral, strengthA);
        applyLut3D(&b, inTurn.view, LutInterpolation::Tetrahedral, strengthB);
        // One level is allowed because applying in turn rounds to 8 bits between the tables, while
        // the composite is exact only at its grid points.
        QVERIFY2(maxDifference(once, inTurn) <= 1, qPrintable(QString::number(maxDifference(once, inTurn))));
    }

    void compositionOfDifferentSizesFailsUnchanged()
    {
        const Lut3D a = tableOf(17, warmLook);
        const Lut3D b = tableOf(33, coolFade);
        Lut3D composite;
        QVERIFY(composeLut3D(composite, &a, 100));
        // Kept to show that a refused composition leaves the earlier result usable: neither the
        // entries nor the size of 17 may change.
        const std::vector<float> before = composite.grid;
        QVERIFY(!composeLut3D(composite, &b, 100));
        QVERIFY(composite.grid == before);
        QCOMPARE(composite.size, 17);
    }

    void compositionWithNothingSucceedsUnchanged()
    {
        Lut3D composite;
        // A null table and a strength of 0 both count as nothing to add. The call succeeds and the
        // composite stays empty, so a caller has to expect an empty table even after success.
        QVERIFY(composeLut3D(composite, nullptr, 100));
        const Lut3D a = tableOf(5, warmLook);
        QVERIFY(composeLut3D(composite, &a, 0));
        QVERIFY(composite.isEmpty());
    }
};

QTEST_GUILESS_MAIN(LutApplyTest)
#include "tst_lutapply.moc"
