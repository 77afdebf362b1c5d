// No exception leaves the noise library's exported functions: with a fault
// injected on the way in (skip 0) or inside the kernel (skip 1), each returns
// NOISE_ERR_MEMORY. The façade is built into this test so the seam can be armed.

#include <QtTest>

#include <algorithm>
#include <cmath>

#include "base/exportguard.h"
#include "plugins/noise/noiseapi.h"
#include "tests/plugins/testimage.h"

using lumetta::px::KernelFault;
using lumetta::test::TestImage;

// Each row makes one exported call while a fault is armed. init() runs before every row and
// rebuilds the image, parameters and profile, so the fault is the only reason for a memory error.
class TestNoiseFaults : public QObject
{
    Q_OBJECT

    TestImage m_image;
    NoiseParams m_params{};
    NoiseProfile m_profile{};

    // Outputs of the prefill, detect and scale-down calls go to locals, which leaves m_params and
    // m_profile as init() set them for the second call in a row.
    int call(const QString &name)
    {
        if (name == "PrefillParams") {
            NoiseParams p{};
            return PrefillParams(&p, 0);
        }
        if (name == "NoiseDetect") {
            NoiseProfile out{};
            return NoiseDetect(&m_params, m_image.data(), 0, m_image.width, m_image.height,
                               int(m_image.stride), nullptr, nullptr, &out);
        }
        if (name == "NoiseFilter")
            return NoiseFilter(&m_params, 0, m_image.data(), 0, m_image.width, m_image.height,
                               int(m_image.stride), 0.0, 0, nullptr, &m_profile);
        if (name == "ScaledownNoiseProfile") {
            NoiseProfile out{};
            return ScaledownNoiseProfile(&out, &m_profile, 0.5);
        }
        // qFatal ends the process, so a mistyped row name cannot pass as a result code.
        qFatal("no such export");
        return 0;
    }

  private slots:
    void init()
    {
        // A flat grey field with deterministic noise the detector can measure.
        m_image = TestImage(128, 96);
        // One Box-Muller value per pixel is added to all three channels. The floor of 1e-6 keeps
        // the logarithm finite and bounds n at 6 * sqrt(27.6), about 31.5 levels, so blue stays
        // above 78 and red and green below 160: nothing clips.
        m_image.fill([](int x, int y, float &r, float &g, float &b) {
            const float u1 = std::max(1e-6f, lumetta::test::hash01(x, y, 1));
            const float n = 6.0f * std::sqrt(-2.0f * std::log(u1)) *
                            std::cos(6.2831853f * lumetta::test::hash01(x, y, 2));
            r = (120.0f + n) / 255.0f;
            g = (128.0f + n) / 255.0f;
            b = (110.0f + n) / 255.0f;
        });
        QCOMPARE(PrefillParams(&m_params, 0), int(NOISE_OK));
        m_params.strength = 60;
        const int detected = NoiseDetect(&m_params, m_image.data(), 0, m_image.width, m_image.height,
                                         int(m_image.stride), nullptr, nullptr, &m_profile);
        QCOMPARE(detected, int(NOISE_OK));
        // A fault-free filter run must succeed first, or a later error could come from bad input.
        QCOMPARE(call("NoiseFilter"), int(NOISE_OK));
    }

    void everyExportReturnsItsFailure_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("skip");
        QTest::newRow("PrefillParams") << "PrefillParams" << 0;
        QTest::newRow("NoiseDetect entry") << "NoiseDetect" << 0;
        QTest::newRow("NoiseDetect kernel") << "NoiseDetect" << 1;
        QTest::newRow("NoiseFilter entry") << "NoiseFilter" << 0;
        QTest::newRow("NoiseFilter kernel") << "NoiseFilter" << 1;
        QTest::newRow("ScaledownNoiseProfile") << "ScaledownNoiseProfile" << 0;
    }

    void everyExportReturnsItsFailure()
    {
        QFETCH(QString, name);
        QFETCH(int, skip);
        int faulty = 0, thrown = 0;
        {
            KernelFault fault(skip);
            faulty = call(name);
            // Read while the fault object is still alive; its scope ends before the call is
            // repeated below.
            thrown = KernelFault::thrown();
        }
        QCOMPARE(thrown, 1); // the fault was met, and caught
        QCOMPARE(faulty, int(NOISE_ERR_MEMORY));
        // The same call without the fault must stop reporting a memory error, which also shows
        // that nothing stayed armed.
        QVERIFY(call(name) != NOISE_ERR_MEMORY);
    }
};

QTEST_GUILESS_MAIN(TestNoiseFaults)
#include "tst_noisefaults.moc"
