// The noise filter's eight-pixel (AVX2) path against its plain loops: the two
// must give the same bytes, for every pixel layout, both modes, and widths that
// leave columns to the plain loop.

#include <QtTest>

#include <cstdint>

#include "plugins/noise/noisefilter.h"
#include "tests/plugins/testimage.h"

using lumetta::test::kernelView;
using lumetta::test::TestImage;
namespace nz = lumetta::noise;

namespace
{

// Noise over a scene of every brightness, with hard edges and colour edges.
TestImage scene(int w, int h, int channels, bool sixteen, bool rgb)
{
    // The seed is fixed and r, g and b draw from it in turn, so every run builds the same scene.
    TestImage img(w, h, channels, sixteen, rgb);
    uint32_t seed = 12345;
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        auto noise = [&seed] {
            // The top 24 bits fit a float exactly; scaled, they give noise from -0.04 up to just
            // under 0.04.
            seed = seed * 1664525u + 1013904223u;
            return (float(seed >> 8) / float(1u << 24) - 0.5f) * 0.08f;
        };
        const float base = float((x * 5 + y * 3) % 97) / 96.0f;
        // Blocks of 9 by 7 pixels: as 9 is no multiple of eight, the edges fall at different
        // places within the groups of eight.
        const bool edge = (x / 9 + y / 7) % 2 == 0;
        r = base + (edge ? 0.2f : 0.0f) + noise();
        g = base * 0.8f + noise();
        b = (edge ? 0.9f - base : base * 0.5f) + noise();
    });
    return img;
}

NoiseProfile profile()
{
    // The braces zero whatever is not set below, including the rows of binSigma other than the
    // first. Bin 0 gets 2.0, bin 10 gets 6.0, and bin 7 stays at 0 as the bin without samples.
    NoiseProfile p{};
    p.magic = NOISE_PROFILE_MAGIC;
    p.scale = 1.0f;
    p.sigma[0] = 4.0f;
    p.sigma[1] = 3.0f;
    p.sigma[2] = 3.5f;
    // A different tolerance in every brightness bin, one bin without samples.
    for (int bin = 0; bin < NOISE_PROFILE_BINS; ++bin)
        p.binSigma[0][bin] = bin == 7 ? 0.0f : 2.0f + 0.4f * float(bin);
    return p;
}

} // namespace

class NoiseFilterPathsTest : public QObject
{
    Q_OBJECT

  private slots:
    // The widths decide how much is left to the plain loop: 37 and 45 leave 5 columns, 23 leaves
    // 7, 64 leaves none, and 7 never fills a group of eight.
    void vectorAndPlainLoopsAgree_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<bool>("rgb");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("detail");
        QTest::newRow("8-bit BGR, fine, 5 columns left over")
            << 37 << 29 << 3 << false << false << 0 << 60 << 3;
        QTest::newRow("8-bit four channels, coarse") << 64 << 80 << 4 << false << false << 5 << 80 << 7;
        QTest::newRow("16-bit RGB, fine, no detail") << 45 << 33 << 3 << true << true << 0 << 50 << 0;
        QTest::newRow("16-bit four channels, coarse, full")
            << 23 << 70 << 4 << true << false << 5 << 100 << 10;
        QTest::newRow("narrower than eight") << 7 << 20 << 3 << false << false << 0 << 70 << 5;
    }

    void vectorAndPlainLoopsAgree()
    {
        // Without AVX2 both runs would take the plain loops, and their agreement would prove
        // nothing.
        if (!__builtin_cpu_supports("avx2"))
            QSKIP("this processor has no AVX2: only the plain loops run");
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, channels);
        QFETCH(bool, sixteen);
        QFETCH(bool, rgb);
        QFETCH(int, mode);
        QFETCH(int, strength);
        QFETCH(int, detail);
        const TestImage original = scene(width, height, channels, sixteen, rgb);
        // The filter works in place, so each run needs its own copy, and the original is kept to
        // show that something changed.
        TestImage plain = original, vector = original;
        nz::FilterSettings s;
        s.mode = mode;
        s.strength = strength;
        s.detail = detail;
        const NoiseProfile p = profile();
        // Only this switch differs between the two runs; settings and profile are shared.
        s.vectorUnits = false;
        QVERIFY(nz::filterNoise(kernelView(plain), s, p));
        s.vectorUnits = true;
        QVERIFY(nz::filterNoise(kernelView(vector), s, p));
        QVERIFY(plain.bytes != original.bytes); // the filter did something
        // Every stored byte is compared, and the first difference ends the test. The message turns
        // the index into a place: with a stride of 120, byte 250 is byte 10 of row 2.
        for (size_t i = 0; i < plain.bytes.size(); ++i)
            if (plain.bytes[i] != vector.bytes[i])
                QFAIL(qPrintable(QStringLiteral("byte %1 of row %2: plain %3, vector %4")
                                     .arg(i % size_t(plain.stride))
                                     .arg(i / size_t(plain.stride))
                                     .arg(plain.bytes[i])
                                     .arg(vector.bytes[i])));
    }
};

QTEST_GUILESS_MAIN(NoiseFilterPathsTest)
#include "tst_noisefilterpaths.moc"
