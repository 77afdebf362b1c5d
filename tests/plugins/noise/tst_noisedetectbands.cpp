// The noise measurement splits its rows of blocks over threads: the profile
// it gives must be the one a single thread gives, byte for byte, and made of
// every block on the measuring grid once.

#include <QtTest>

#include <cstdint>
#include <cstring>

#include "base/rowbands.h"
#include "plugins/noise/noisedetect.h"
#include "tests/plugins/testimage.h"

using lumetta::test::kernelView;
using lumetta::test::TestImage;
namespace nz = lumetta::noise;

namespace
{

// Grain whose strength grows with brightness, over soft gradients and a few
// hard edges, so that the flattest blocks and the bins all differ.
TestImage grainy(int w, int h)
{
    TestImage img(w, h, 3, false, false);
    uint32_t seed = 99;
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        auto grain = [&seed](float amount) {
            seed = seed * 1664525u + 1013904223u;
            return (float(seed >> 8) / float(1u << 24) - 0.5f) * amount;
        };
        const float base = float(x + 2 * y) / float(w + 2 * h);
        const float edge = (x / 37 + y / 53) % 5 == 0 ? 0.3f : 0.0f;
        r = base + edge + grain(0.02f + 0.06f * base);
        g = base * 0.9f + grain(0.03f);
        b = 1.0f - base + grain(0.05f * base);
    });
    return img;
}

} // namespace

class NoiseDetectBandsTest : public QObject
{
    Q_OBJECT

  private slots:
    void sameProfileOnOneThread_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("blocks"); // blocks on the measuring grid
        // 2408 x 1208 has 301 x 151 blocks, more than the 40000 measured: every second one.
        QTest::newRow("fine, every block") << 803 << 411 << int(NOISE_MODE_FINE) << 100 * 51;
        QTest::newRow("coarse, every block") << 803 << 411 << int(NOISE_MODE_COARSE) << 50 * 25;
        QTest::newRow("fine, every second block") << 2408 << 1208 << int(NOISE_MODE_FINE) << 151 * 76;
        QTest::newRow("few rows of blocks") << 640 << 24 << int(NOISE_MODE_FINE) << 80 * 3;
    }

    void sameProfileOnOneThread()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, mode);
        QFETCH(int, blocks);
        TestImage image = grainy(width, height);
        NoiseProfile threaded, alone;
        const int a = nz::detectNoise(kernelView(image), mode, threaded);
        int b = 0;
        {
            lumetta::px::RefuseThreadStarts refuse;
            b = nz::detectNoise(kernelView(image), mode, alone);
        }
        QCOMPARE(a, b);
        QVERIFY(a == NOISE_OK || a == NOISE_CLEAN);
        QCOMPARE(std::memcmp(&threaded, &alone, sizeof threaded), 0);
        // The flattest fifth of every block measured speaks for the noise.
        QCOMPARE(threaded.sampleCount, std::max(8, blocks / 5));
    }
};

QTEST_GUILESS_MAIN(NoiseDetectBandsTest)
#include "tst_noisedetectbands.moc"
