// The noise library as the application drives it: presets, detection on the
// analysed image, the profile scaled to the apply size, and filtering on
// whole images and on concurrent row bands.

#include <QtTest>

#include <cmath>
#include <cstring>
#include <thread>

#include "plugins/noise/noiseapi.h"
#include "tests/plugins/pluginlibrary.h"
#include "tests/plugins/testimage.h"

using lumetta::test::TestImage;

namespace
{

// Deterministic normal noise.
float gauss(int x, int y, int seed)
{
    const float u1 = std::max(1e-6f, lumetta::test::hash01(x, y, seed));
    const float u2 = lumetta::test::hash01(x, y, seed + 101);
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

// A flat grey field with luma and colour noise of sigma (8-bit units).
TestImage noisyField(int w, int h, float sigma, int channels = 3, bool sixteen = false, bool rgb = false)
{
    TestImage img(w, h, channels, sixteen, rgb);
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        const float n = gauss(x, y, 1) * sigma;
        r = (120.0f + n + 0.6f * sigma * gauss(x, y, 2)) / 255.0f;
        g = (128.0f + n) / 255.0f;
        b = (110.0f + n + 0.6f * sigma * gauss(x, y, 3)) / 255.0f;
    });
    return img;
}

int flagsOf(const TestImage &img)
{
    return (img.rgbOrder ? NOISE_FORMAT_RGB : 0) | (img.channels == 4 ? NOISE_FORMAT_FOUR : 0) |
           (img.sixteenBit ? NOISE_FORMAT_16BIT : 0);
}

double greenDeviation(const TestImage &img, int x0, int x1)
{
    double s = 0, s2 = 0;
    int n = 0;
    for (int y = 2; y < img.height - 2; ++y)
        for (int x = x0; x < x1; ++x) {
            const double v = img.get(x, y, 1) * 255.0;
            s += v;
            s2 += v * v;
            ++n;
        }
    return std::sqrt(std::max(0.0, s2 / n - (s / n) * (s / n)));
}

} // namespace

class NoiseContract : public QObject
{
    Q_OBJECT

    lumetta::test::PluginLibrary m_lib{"VEKNoise18"};
    PrefillParamsFn m_prefill = nullptr;
    NoiseDetectFn m_detect = nullptr;
    NoiseFilterFn m_filter = nullptr;
    ScaledownNoiseProfileFn m_scale = nullptr;

    int detect(TestImage &img, int mode, NoiseProfile &profile)
    {
        NoiseParams p{-1, 0, 0, 0, nullptr};
        m_prefill(&p, 0);
        p.mode = mode;
        return m_detect(&p, img.data(), flagsOf(img), img.width, img.height, static_cast<int>(img.stride),
                        nullptr, nullptr, &profile);
    }

    int filter(TestImage &img, int preset, const NoiseProfile &profile, int rowBegin = 0, int rows = -1)
    {
        NoiseParams p{-1, 0, 0, 0, nullptr};
        m_prefill(&p, preset);
        if (rows < 0)
            rows = img.height;
        return m_filter(&p, preset, img.data() + img.stride * rowBegin, flagsOf(img), img.width, rows,
                        static_cast<int>(img.stride), 0.0, 0, nullptr, &profile);
    }

  private slots:
    void initTestCase()
    {
        QVERIFY2(m_lib.isLoaded(), qPrintable(m_lib.errorString()));
        m_prefill = m_lib.resolve<PrefillParamsFn>("PrefillParams");
        m_detect = m_lib.resolve<NoiseDetectFn>("NoiseDetect");
        m_filter = m_lib.resolve<NoiseFilterFn>("NoiseFilter");
        m_scale = m_lib.resolve<ScaledownNoiseProfileFn>("ScaledownNoiseProfile");
        QVERIFY(m_prefill && m_detect && m_filter && m_scale);
    }

    void presetsGiveModeStrengthAndDetail_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<int>("iso");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("strength");
        QTest::newRow("automatic, no ISO") << 0 << -1 << 0 << 50;
        QTest::newRow("automatic, ISO 100") << 0 << 100 << 0 << 25;
        QTest::newRow("automatic, ISO 3200") << 0 << 3200 << 0 << 85;
        QTest::newRow("light") << 1 << 3200 << 0 << 30;
        QTest::newRow("high ISO") << 5 << -1 << 5 << 70;
        QTest::newRow("maximum") << 7 << -1 << 5 << 100;
        QTest::newRow("unknown counts as automatic") << 99 << -1 << 0 << 50;
        QTest::newRow("negative counts as automatic") << -3 << -1 << 0 << 50;
    }

    void presetsGiveModeStrengthAndDetail()
    {
        QFETCH(int, preset);
        QFETCH(int, iso);
        QFETCH(int, mode);
        QFETCH(int, strength);
        const char *camera = "Test camera";
        NoiseParams p{iso, -7, -7, -7, camera};
        QCOMPARE(m_prefill(&p, preset), int(NOISE_OK));
        QCOMPARE(p.iso, iso);
        QCOMPARE(p.mode, mode);
        QCOMPARE(p.strength, strength);
        QVERIFY(p.detail >= 0 && p.detail <= 10);
        QCOMPARE(p.camera, camera);
        QCOMPARE(m_prefill(nullptr, preset), int(NOISE_ERR_ARGUMENT));
    }

    void badImagesAreRefused_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("stride");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("nullPixels");
        QTest::newRow("null pixels") << 16 << 16 << 48 << 0 << true;
        QTest::newRow("zero width") << 0 << 16 << 48 << 0 << false;
        QTest::newRow("zero height") << 16 << 0 << 48 << 0 << false;
        QTest::newRow("short stride") << 16 << 16 << 47 << 0 << false;
        QTest::newRow("half a 16-bit flag") << 16 << 16 << 96 << 8 << false;
        QTest::newRow("unknown flag") << 16 << 16 << 48 << 64 << false;
        QTest::newRow("huge") << 60000 << 60000 << 180000 << 0 << false;
    }

    void badImagesAreRefused()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, stride);
        QFETCH(int, flags);
        QFETCH(bool, nullPixels);
        std::vector<std::uint8_t> pixels(16 * 16 * 8, 99);
        NoiseParams p{-1, 0, 50, 5, nullptr};
        NoiseProfile profile;
        QCOMPARE(m_detect(&p, nullPixels ? nullptr : pixels.data(), flags, width, height, stride, nullptr,
                          nullptr, &profile),
                 int(NOISE_ERR_ARGUMENT));
        TestImage field = noisyField(64, 64, 5.0f);
        QCOMPARE(detect(field, 0, profile), int(NOISE_OK));
        QCOMPARE(m_filter(&p, 0, nullPixels ? nullptr : pixels.data(), flags, width, height, stride, 0.0, 0,
                          nullptr, &profile),
                 int(NOISE_ERR_ARGUMENT));
        QVERIFY(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v == 99; }));
    }

    void nullRecordsAreRefused()
    {
        TestImage img = noisyField(64, 64, 5.0f);
        NoiseProfile profile;
        NoiseParams p{-1, 0, 50, 5, nullptr};
        const int f = flagsOf(img), s = static_cast<int>(img.stride);
        QCOMPARE(m_detect(nullptr, img.data(), f, 64, 64, s, nullptr, nullptr, &profile),
                 int(NOISE_ERR_ARGUMENT));
        QCOMPARE(m_detect(&p, img.data(), f, 64, 64, s, nullptr, nullptr, nullptr), int(NOISE_ERR_ARGUMENT));
        p.mode = 3;
        QCOMPARE(m_detect(&p, img.data(), f, 64, 64, s, nullptr, nullptr, &profile), int(NOISE_ERR_ARGUMENT));
        p.mode = 0;
        QCOMPARE(m_filter(&p, 0, img.data(), f, 64, 64, s, 0.0, 0, nullptr, nullptr),
                 int(NOISE_ERR_ARGUMENT));
        NoiseProfile garbage;
        std::memset(&garbage, 0x5a, sizeof garbage);
        QCOMPARE(m_filter(&p, 0, img.data(), f, 64, 64, s, 0.0, 0, nullptr, &garbage),
                 int(NOISE_ERR_ARGUMENT));
        QCOMPARE(m_scale(&profile, &garbage, 0.5), int(NOISE_ERR_ARGUMENT));
        QCOMPARE(m_scale(nullptr, &profile, 0.5), int(NOISE_ERR_ARGUMENT));
    }

    void flatNoisyFieldIsDetectedAndSmoothed_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<bool>("rgb");
        QTest::addColumn<int>("preset");
        QTest::newRow("8-bit BGR") << 3 << false << false << 2;
        QTest::newRow("8-bit RGBx") << 4 << false << true << 2;
        QTest::newRow("16-bit BGR") << 3 << true << false << 2;
        QTest::newRow("16-bit BGRx, coarse") << 4 << true << false << 5;
    }

    void flatNoisyFieldIsDetectedAndSmoothed()
    {
        QFETCH(int, channels);
        QFETCH(bool, sixteen);
        QFETCH(bool, rgb);
        QFETCH(int, preset);
        TestImage img = noisyField(160, 120, 6.0f, channels, sixteen, rgb);
        NoiseParams p{-1, 0, 0, 0, nullptr};
        m_prefill(&p, preset);
        NoiseProfile profile;
        QCOMPARE(detect(img, p.mode, profile), int(NOISE_OK));
        if (p.mode == NOISE_MODE_FINE)
            QVERIFY2(std::fabs(profile.sigma[0] - 6.0f) < 1.5f,
                     qPrintable(QString::number(profile.sigma[0])));
        else
            QVERIFY(profile.sigma[0] > 1.5f); // averaged to half scale
        const double before = greenDeviation(img, 2, img.width - 2);
        const double meanBefore = img.meanLuma();
        QCOMPARE(filter(img, preset, profile), int(NOISE_OK));
        const double after = greenDeviation(img, 2, img.width - 2);
        QVERIFY2(after < 0.4 * before, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
        QVERIFY(std::fabs(img.meanLuma() - meanBefore) < 1.0 / 255.0);
    }

    void cleanPhotoIsNotNoisy()
    {
        TestImage img(128, 96);
        img.fill([](int x, int y, float &r, float &g, float &b) {
            lumetta::test::scene(x, y, 128, 96, 1.0f, r, g, b);
        });
        NoiseProfile profile;
        QCOMPARE(detect(img, 0, profile), int(NOISE_CLEAN));
        TestImage tiny = noisyField(6, 6, 5.0f);
        QCOMPARE(detect(tiny, 0, profile), int(NOISE_ERR_NOT_MEASURED));
    }

    // Grain too fine to be seen at 100 % is left to the photo; grain that
    // shows is removed.
    void onlyVisibleGrainIsNoise_data()
    {
        QTest::addColumn<float>("sigma");
        QTest::addColumn<int>("expected");
        QTest::newRow("fine grain of a clean photo") << 1.5f << int(NOISE_CLEAN);
        QTest::newRow("visible grain") << 3.0f << int(NOISE_OK);
    }

    void onlyVisibleGrainIsNoise()
    {
        QFETCH(float, sigma);
        QFETCH(int, expected);
        TestImage img = noisyField(160, 120, sigma);
        NoiseProfile profile;
        QCOMPARE(detect(img, NOISE_MODE_FINE, profile), expected);
    }

    void edgesSurviveFiltering()
    {
        // A noisy field with a dark half and a bright half keeps its edge.
        TestImage img(96, 64);
        img.fill([](int x, int y, float &r, float &g, float &b) {
            const float base = x < 48 ? 60.0f : 190.0f;
            r = g = b = (base + 5.0f * gauss(x, y, 7)) / 255.0f;
        });
        NoiseProfile profile;
        QCOMPARE(detect(img, 0, profile), int(NOISE_OK));
        QCOMPARE(filter(img, 3, profile), int(NOISE_OK));
        for (int y = 4; y < 60; y += 7) {
            QVERIFY(img.get(46, y, 1) * 255 < 80);
            QVERIFY(img.get(49, y, 1) * 255 > 170);
        }
    }

    void profileScalesWithTheApplySize()
    {
        TestImage img = noisyField(160, 120, 6.0f);
        NoiseProfile full;
        QCOMPARE(detect(img, 0, full), int(NOISE_OK));
        NoiseProfile same, half, inPlace = full;
        QCOMPARE(m_scale(&same, &full, 1.0), int(NOISE_OK));
        QVERIFY(std::memcmp(&same, &full, sizeof full) == 0);
        QCOMPARE(m_scale(&half, &full, 0.5), int(NOISE_OK));
        QVERIFY(half.sigma[0] < 0.65f * full.sigma[0] && half.sigma[0] > 0.45f * full.sigma[0]);
        QCOMPARE(half.scale, 0.5f);
        QCOMPARE(m_scale(&inPlace, &inPlace, 0.5), int(NOISE_OK));
        QVERIFY(std::memcmp(&inPlace, &half, sizeof half) == 0);
        // Enlarging is not a thing noise does: factors above 1 count as 1.
        NoiseProfile big;
        QCOMPARE(m_scale(&big, &full, 3.0), int(NOISE_OK));
        QCOMPARE(big.sigma[0], full.sigma[0]);
        QCOMPARE(m_scale(&big, &full, 0.0), int(NOISE_ERR_ARGUMENT));
        QCOMPARE(m_scale(&big, &full, std::nan("")), int(NOISE_ERR_ARGUMENT));
    }

    // The application filters tall images in up to eight row bands at once,
    // each extended by 16 rows, and cross-fades the overlaps.
    void bandedFilteringMatchesOneCall_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("preset");
        QTest::newRow("256 rows, two bands") << 256 << 2;
        QTest::newRow("1280 rows, eight bands") << 1280 << 2;
        QTest::newRow("1000 rows, coarse") << 1000 << 5;
    }

    void bandedFilteringMatchesOneCall()
    {
        QFETCH(int, height);
        QFETCH(int, preset);
        const int width = 96;
        TestImage source(width, height);
        source.fill([](int x, int y, float &r, float &g, float &b) {
            float sr, sg, sb;
            lumetta::test::scene(x, y, 96, 300, 1.0f, sr, sg, sb);
            r = sr + 6.0f * gauss(x, y, 1) / 255.0f;
            g = sg + 6.0f * gauss(x, y, 2) / 255.0f;
            b = sb + 6.0f * gauss(x, y, 3) / 255.0f;
        });
        NoiseProfile profile;
        TestImage probe = source;
        QCOMPARE(detect(probe, preset >= 5 ? 5 : 0, profile), int(NOISE_OK));

        TestImage whole = source;
        QCOMPARE(filter(whole, preset, profile), int(NOISE_OK));

        // Bands as the apply pipeline cuts them.
        const int n = std::min(height / 128, 8);
        QVERIFY(n >= 2);
        const int bandHeight = (height / (n - 1) - 1) / 32 * 32;
        struct Band {
            int start, rows;
        };
        std::vector<Band> bands;
        for (int start = 0; start < height;) {
            if (height - (start + bandHeight) <= 16) {
                bands.push_back({start, height - start});
                break;
            }
            bands.push_back({start, bandHeight + 16});
            start += bandHeight;
        }
        std::vector<TestImage> chunks;
        for (const Band &b : bands) {
            TestImage chunk(width, b.rows);
            chunk.stride = source.stride;
            chunk.bytes.assign(source.bytes.begin() + source.stride * b.start,
                               source.bytes.begin() + source.stride * (b.start + b.rows));
            chunks.push_back(std::move(chunk));
        }
        std::vector<int> results(chunks.size(), -1);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < chunks.size(); ++i)
            threads.emplace_back([&, i] { results[i] = filter(chunks[i], preset, profile); });
        for (auto &t : threads)
            t.join();
        for (int r : results)
            QCOMPARE(r, int(NOISE_OK));
        TestImage banded = source;
        for (size_t i = 0; i < bands.size(); ++i) {
            for (int row = 0; row < bands[i].rows; ++row) {
                const int y = bands[i].start + row;
                const bool overlap = i > 0 && row < 16;
                for (std::ptrdiff_t k = 0; k < source.stride; ++k) {
                    const int lower = chunks[i].bytes[static_cast<size_t>(row * source.stride + k)];
                    auto &out = banded.bytes[static_cast<size_t>(y * source.stride + k)];
                    if (overlap) {
                        const int w = row * 255 / 16;
                        out = static_cast<std::uint8_t>((out * (255 - w) + lower * w) / 255);
                    } else {
                        out = static_cast<std::uint8_t>(lower);
                    }
                }
            }
        }
        // Away from the seams the pixels are the same; at the seams no step shows.
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            bool nearSeam = false;
            for (size_t i = 1; i < bands.size(); ++i)
                nearSeam |= y >= bands[i].start - 8 && y < bands[i].start + 16 + 8;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(int(std::lround(banded.get(x, y, c) * 255)) -
                                           int(std::lround(whole.get(x, y, c) * 255)));
                    if (!nearSeam)
                        QCOMPARE(d, 0);
                    worst = std::max(worst, d);
                }
        }
        QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
    }
};

QTEST_APPLESS_MAIN(NoiseContract)
#include "tst_noisecontract.moc"
