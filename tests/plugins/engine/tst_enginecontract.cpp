// The correction engine as the application sees it: loaded from the plug-in
// folder, driven through its exported C functions and records.

#include <QtTest>

#include <cstring>

#include "plugins/engine/vekengineapi.h"
#include "tests/plugins/engine/defaultblock.h"
#include "tests/plugins/pluginlibrary.h"
#include "tests/plugins/testimage.h"

using lumetta::test::TestImage;

namespace
{

// A pixel layout as the tests build it: the engine's code for it, the channels per pixel, 16 or 8
// bits per channel, and whether red or blue comes first. The code and the other three must agree,
// since images are allocated from the latter and described to the engine by the former.
struct Format {
    int code;
    int channels;
    bool sixteen;
    bool rgb;
};

// The first entry is the default layout of sceneImage and the reference that formatsAgree compares
// the others with.
constexpr Format kFormats[] = {
    {VEK_FORMAT_BGR24, 3, false, false}, {VEK_FORMAT_RGB24, 3, false, true},
    {VEK_FORMAT_RGBA32, 4, false, true}, {VEK_FORMAT_BGR48, 3, true, false},
    {VEK_FORMAT_BGRA64, 4, true, false}, {VEK_FORMAT_BGRA32, 4, false, false},
    {VEK_FORMAT_RGB48, 3, true, true},   {VEK_FORMAT_RGBA64, 4, true, true},
};

// The record points into the image's own pixels, so an apply changes img in place, and img must
// outlive the record without its bytes being reallocated.
EngineImageDesc describe(TestImage &img, int code)
{
    return {img.width, img.height, static_cast<int32_t>(img.stride), code, img.data()};
}

// The colours depend on position relative to w and h, so two sizes show the same scene at
// different resolutions.
TestImage sceneImage(int w, int h, float brightness, const Format &f = kFormats[0])
{
    TestImage img(w, h, f.channels, f.sixteen, f.rgb);
    // Values on the 8-bit grid, so every layout starts from the same colours.
    img.fill([&](int x, int y, float &r, float &g, float &b) {
        lumetta::test::scene(x, y, w, h, brightness, r, g, b);
        // For example 0.3 becomes 77 / 255 (76.5 rounds up). At 16 bits that is exactly 77 * 257,
        // so neither depth starts with a rounding error of its own.
        r = std::round(r * 255.0f) / 255.0f;
        g = std::round(g * 255.0f) / 255.0f;
        b = std::round(b * 255.0f) / 255.0f;
    });
    return img;
}

// Gives a fresh block each time. An apply can write the chosen strength into its block, so a block
// used twice may no longer hold the defaults.
VEKApplyBlock defaultBlock()
{
    return lumetta::test::defaultApplyBlock();
}

// Every feature off, the levels left at their defaults.
VEKApplyBlock offBlock()
{
    // Contrast, sharpening and the automatic strength are what the default block turns on. Its
    // switches for tint, vibrancy, skin tone, light diffusion and fidelity are zero already.
    VEKApplyBlock b = defaultBlock();
    b.contrastOn = 0;
    b.sharpenOn = 0;
    b.autoStrength = 0;
    b.strength = 0;
    return b;
}

// A progress callback that answers non-zero on its first call, which asks the engine to stop.
int stopAtOnce(int, int, void *)
{
    return 1;
}

} // namespace

// One engine, made in initTestCase, serves all the tests. Each correction follows the same path:
// VEK_Calc analyses an image into a profile, VEK_Apply changes the pixels using that profile and a
// block, and VEK_ReleaseProfile gives the profile back. Profiles belong to the library, so they go
// back through its own function and not through delete.
class EngineContract : public QObject
{
    Q_OBJECT

    lumetta::test::PluginLibrary m_lib{"LumettaPro64"};
    // The entry points are null until initTestCase has resolved them.
    VEK_CreateEngineFn m_create = nullptr;
    VEK_CalcFn m_calc = nullptr;
    VEK_ApplyFn m_apply = nullptr;
    VEK_ReleaseProfileFn m_release = nullptr;
    VEK_AbnormalTintDetectedFn m_tint = nullptr;
    VEK_FAEFaceCountFn m_faceCount = nullptr;
    VEK_EnumFAEFaceRectFn m_enumFaces = nullptr;
    VEK_DestroyEngineFn m_destroy = nullptr;
    VEKEngineHandle m_engine = nullptr;

    // Returns null when the image is refused, otherwise a profile the caller must release. A
    // stopped analysis also returns a profile, one whose status reports the failure.
    VEKProfile *calc(TestImage &img, int code, const VEKProgress *progress = nullptr)
    {
        const EngineImageDesc d = describe(img, code);
        return m_calc(&d, progress, m_engine, 65, -1, nullptr, nullptr, nullptr, 0);
    }

    // Analyses and applies the block; returns the apply's result.
    // Tint removal alone on an 8-bit BGR image; returns what
    // VEK_AbnormalTintDetected said of it in the default mode (-1: failure).
    int removeTint(TestImage &img)
    {
        // The detector gets a profile of its own, read and released while the image is still
        // untouched. correct() then analyses the same pixels again for the apply.
        VEKProfile *p = calc(img, VEK_FORMAT_BGR24);
        if (!p)
            return -1;
        const int abnormal = m_tint(p, VEK_TINT_DEFAULT);
        m_release(p);
        VEKApplyBlock b = offBlock();
        b.tintRemoval = 1;
        b.tintScale = 1.0f;
        // Detection answers 0 or 1, so -1 can't be mistaken for an answer. A test that compares
        // with 0 or 1 thereby checks the apply as well.
        return correct(img, VEK_FORMAT_BGR24, b) == VEK_OK ? abnormal : -1;
    }

    // The block is taken by reference because the engine writes the strength it chose into it, and
    // several tests read that back. The amount runs from 0, which changes nothing, to 100.
    int correct(TestImage &img, int code, VEKApplyBlock &block, int amount = 100)
    {
        VEKProfile *p = calc(img, code);
        // A failed analysis gets a number of its own, so a failing comparison with VEK_OK shows
        // which of the two steps went wrong.
        if (!p)
            return -100;
        const EngineImageDesc d = describe(img, code);
        const int r = m_apply(&d, m_engine, p, &block, nullptr, amount);
        // Released before returning, whether or not the apply succeeded.
        m_release(p);
        return r;
    }

  private slots:
    void initTestCase()
    {
        QVERIFY2(m_lib.isLoaded(), qPrintable(m_lib.errorString()));
        m_create = m_lib.resolve<VEK_CreateEngineFn>("VEK_CreateEngine");
        m_calc = m_lib.resolve<VEK_CalcFn>("VEK_Calc");
        m_apply = m_lib.resolve<VEK_ApplyFn>("VEK_Apply");
        m_release = m_lib.resolve<VEK_ReleaseProfileFn>("VEK_ReleaseProfile");
        m_tint = m_lib.resolve<VEK_AbnormalTintDetectedFn>("VEK_AbnormalTintDetected");
        m_faceCount = m_lib.resolve<VEK_FAEFaceCountFn>("VEK_FAEFaceCount");
        m_enumFaces = m_lib.resolve<VEK_EnumFAEFaceRectFn>("VEK_EnumFAEFaceRect");
        m_destroy = m_lib.resolve<VEK_DestroyEngineFn>("VEK_DestroyEngine");
        // Checked once here, so the tests can call through the pointers without looking at them
        // again.
        QVERIFY(m_create && m_calc && m_apply && m_release && m_tint && m_faceCount && m_enumFaces &&
                m_destroy);
        m_engine = m_create();
        QVERIFY(m_engine);
    }

    // The library object is a member and outlives this call, so the function is still loaded when
    // it runs.
    void cleanupTestCase() { m_destroy(m_engine); }

    // Each row breaks one property of the record and keeps the others plausible, so a refusal can
    // be traced to that property.
    void badImagesAreRefused_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("stride");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("nullPixels");
        QTest::newRow("null pixels") << 8 << 8 << 32 << 0 << true;
        QTest::newRow("zero width") << 0 << 8 << 32 << 0 << false;
        QTest::newRow("zero height") << 8 << 0 << 32 << 0 << false;
        QTest::newRow("negative width") << -8 << 8 << 32 << 0 << false;
        // Eight pixels of three bytes need 24, so 23 is one byte short.
        QTest::newRow("stride short of a row") << 8 << 8 << 23 << 0 << false;
        QTest::newRow("negative stride") << 8 << 8 << -32 << 0 << false;
        QTest::newRow("unknown format") << 8 << 8 << 32 << 8 << false;
        QTest::newRow("negative format") << 8 << 8 << 32 << -1 << false;
        // The stride is exactly 70000 * 3, so it gives no reason to refuse and the width has to.
        QTest::newRow("huge width") << 70000 << 1 << 210000 << 0 << false;
        // The stride fits here too, but 60000 * 60000 is 3.6 billion pixels, more than a signed
        // 32-bit count can hold.
        QTest::newRow("huge area") << 60000 << 60000 << 180000 << 0 << false;
        // Eight pixels of three 16-bit channels take 48 bytes. A check that counted one byte per
        // channel would want only 24 and let this pass.
        QTest::newRow("16-bit stride short") << 8 << 8 << 47 << 3 << false;
    }

    void badImagesAreRefused()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, stride);
        QFETCH(int, format);
        QFETCH(bool, nullPixels);
        // Real memory stays small: the refusal must come from the record alone.
        std::vector<std::uint8_t> pixels(8 * 8 * 8, 77);
        // The 512 bytes are enough for 8 x 8 pixels of four 16-bit channels, the largest layout.
        // They all hold 77, so a write would show in the check below.
        const EngineImageDesc d{width, height, stride, format, nullPixels ? nullptr : pixels.data()};
        QVERIFY(!m_calc(&d, nullptr, m_engine, 65, -1, nullptr, nullptr, nullptr, 0));

        // A sound profile and block go with the bad record, which leaves the record as the only
        // reason for the apply to refuse.
        TestImage good = sceneImage(32, 32, 1.0f);
        VEKProfile *p = calc(good, VEK_FORMAT_BGR24);
        QVERIFY(p);
        VEKApplyBlock block = defaultBlock();
        QCOMPARE(m_apply(&d, m_engine, p, &block, nullptr, 100), int(VEK_ERR_ARGUMENT));
        QVERIFY(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v == 77; }));
        m_release(p);
    }

    void nullRecordsAreRefused()
    {
        TestImage img = sceneImage(16, 16, 1.0f);
        const EngineImageDesc d = describe(img, VEK_FORMAT_BGR24);
        QVERIFY(!m_calc(nullptr, nullptr, m_engine, 65, -1, nullptr, nullptr, nullptr, 0));
        QVERIFY(!m_calc(&d, nullptr, nullptr, 65, -1, nullptr, nullptr, nullptr, 0));
        // With a valid profile at hand, each apply below can be given just one bad argument.
        VEKProfile *p = calc(img, VEK_FORMAT_BGR24);
        QVERIFY(p);
        VEKApplyBlock block = defaultBlock();
        const TestImage before = img;
        QCOMPARE(m_apply(&d, nullptr, p, &block, nullptr, 100), int(VEK_ERR_ARGUMENT));
        QCOMPARE(m_apply(&d, m_engine, nullptr, &block, nullptr, 100), int(VEK_ERR_ARGUMENT));
        QCOMPARE(m_apply(&d, m_engine, p, nullptr, nullptr, 100), int(VEK_ERR_ARGUMENT));
        // One above the highest amount allowed: too much is refused, not cut down to 100.
        QCOMPARE(m_apply(&d, m_engine, p, &block, nullptr, 101), int(VEK_ERR_ARGUMENT));
        // Comes last because the block stays unusable from here on. The default block says version
        // 1.
        block.version = 2;
        QCOMPARE(m_apply(&d, m_engine, p, &block, nullptr, 100), int(VEK_ERR_ARGUMENT));
        QVERIFY(img.bytes == before.bytes);
        // The queries have no error code to return, so without a profile they answer as if nothing
        // was found.
        QCOMPARE(m_tint(nullptr, VEK_TINT_DEFAULT), 0);
        QCOMPARE(m_faceCount(nullptr), 0);
        QVERIFY(!m_enumFaces(nullptr, nullptr));
        // Releasing or destroying null must do nothing, and getting past these two lines is the
        // whole check.
        m_release(nullptr);
        m_destroy(nullptr);
        m_release(p);
    }

    void tinyImagesWork()
    {
        // One pixel, one row, one column: analysed and corrected without fault.
        for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 40}, std::pair{40, 1}, std::pair{2, 2}}) {
            TestImage img = sceneImage(w, h, 0.3f);
            VEKApplyBlock block = defaultBlock();
            // Vibrancy and light diffusion are off by default. They are turned on so that their
            // stages meet these sizes too.
            block.vibrancyOn = 1;
            block.vibrancy = 100;
            block.lightDiffusionOn = 1;
            QCOMPARE(correct(img, VEK_FORMAT_BGR24, block), int(VEK_OK));
        }
    }

    void allFeaturesOffIsIdentity_data()
    {
        QTest::addColumn<int>("format");
        for (const Format &f : kFormats)
            QTest::newRow(qPrintable(QString("format %1").arg(f.code))) << f.code;
    }

    void allFeaturesOffIsIdentity()
    {
        QFETCH(int, format);
        // The rows are made from kFormats, so the search finds its entry and the result can be
        // dereferenced.
        const Format f = *std::find_if(std::begin(kFormats), std::end(kFormats),
                                       [&](const Format &x) { return x.code == format; });
        TestImage img = sceneImage(61, 47, 0.4f, f);
        const TestImage before = img;
        VEKApplyBlock block = offBlock();
        QCOMPARE(correct(img, format, block), int(VEK_OK));
        // Compares the whole buffer, any fourth channel and padding included. With nothing to do
        // the engine may not even round a sample, at either depth.
        QVERIFY(img.bytes == before.bytes);

        // An apply at amount 0 changes nothing either.
        VEKApplyBlock full = defaultBlock();
        // The default block has features on, so here it is the amount alone that keeps the photo
        // as it was.
        QCOMPARE(correct(img, format, full, 0), int(VEK_OK));
        QVERIFY(img.bytes == before.bytes);
    }

    void everyFeatureShows_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("feature");
        // The names must match the strings tested in everyFeatureShows. One without a branch there
        // would leave every feature off and fail for having changed nothing.
        const char *features[] = {"tint",       "vibrancy", "strength", "contrast",
                                  "definition", "sharpen",  "skinTone", "lightDiffusion",
                                  "fidelity",   "vivid",    "automatic"};
        // One 8-bit layout with three channels and one 16-bit layout with four.
        for (int code : {int(VEK_FORMAT_BGR24), int(VEK_FORMAT_RGBA64)})
            for (const char *f : features)
                QTest::newRow(qPrintable(QString("%1 %2").arg(f).arg(code))) << code << QString(f);
    }

    void everyFeatureShows()
    {
        QFETCH(int, format);
        QFETCH(QString, feature);
        const Format f = *std::find_if(std::begin(kFormats), std::end(kFormats),
                                       [&](const Format &x) { return x.code == format; });
        // A dim, slightly green photo, so every feature has something to do.
        TestImage img(64, 64, f.channels, f.sixteen, f.rgb);
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            lumetta::test::scene(x, y, 64, 64, 0.45f, r, g, b);
            // Green rises by 8 percent, 0.40 to 0.432 for example, and is held at 1 so that it
            // stays in range.
            g = std::min(1.0f, g * 1.08f);
        });
        const TestImage before = img;
        // Starting with everything off, any change in the photo comes from the one feature
        // switched on below.
        VEKApplyBlock b = offBlock();
        if (feature == "tint") {
            b.tintRemoval = 1;
            b.tintScale = 1.0f;
        }
        if (feature == "vibrancy") {
            b.vibrancyOn = 1;
            b.vibrancy = 100;
        }
        if (feature == "strength")
            b.strength = 60;
        if (feature == "contrast") {
            b.contrastOn = 1;
            b.contrast = 80;
        }
        if (feature == "definition") {
            // Definition has no switch of its own: it is contrast in mode 1 and uses the same
            // amount.
            b.contrastOn = 1;
            b.contrastMode = 1;
            b.contrast = 80;
        }
        if (feature == "sharpen") {
            b.sharpenOn = 1;
            b.sharpenScale = 1.5f;
        }
        if (feature == "skinTone") {
            b.skinToneOn = 1;
            b.skinToneScale = 1.0f;
        }
        if (feature == "lightDiffusion") {
            b.lightDiffusionOn = 1;
            b.lightDiffusion = 1.0f;
        }
        if (feature == "fidelity") {
            b.fidelityOn = 1;
            b.fidelity = 1.0f;
        }
        if (feature == "vivid") {
            // Vivid shares the fidelity switch and amount in the same way, and the mode tells the
            // two apart.
            b.fidelityOn = 1;
            b.fidelityMode = 1;
            b.fidelity = 1.0f;
        }
        if (feature == "automatic") {
            // The given strength stays 0, so the change seen must come from the strength the
            // engine picks.
            b.autoStrength = 1;
            b.maxStrength = 100;
        }
        QCOMPARE(correct(img, format, b), int(VEK_OK));
        // Four codes of 255 is more than rounding could account for.
        QVERIFY2(img.maxDifference(before) > 4.0 / 255.0, "the feature left the photo as it was");
    }

    void settingsChangeTheResult_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("black enhancement") << "black";
        QTest::newRow("dynamic range") << "dynamicRange";
        QTest::newRow("tint mode") << "tintMode";
        QTest::newRow("tint scale") << "tintScale";
        QTest::newRow("aggressiveness") << "aggressiveness";
        QTest::newRow("maximum strength") << "maxStrength";
        QTest::newRow("skin-tone scale") << "skinScale";
        QTest::newRow("light diffusion amount") << "diffusion";
        QTest::newRow("fidelity amount") << "fidelity";
        QTest::newRow("sharpen scale") << "sharpen";
    }

    // Settings that steer a feature rather than switch it: two values, two results.
    void settingsChangeTheResult()
    {
        QFETCH(QString, setting);
        // Draws the same scene afresh on each call, so the two results differ only through their
        // blocks. The block is copied because an apply may write to it.
        auto run = [&](const VEKApplyBlock &b) {
            TestImage img(64, 64);
            // Both tint settings need a cast to act on, here more blue and a little more red.
            const bool cast = setting.startsWith("tint");
            // Highlight protection needs highlights to protect.
            const float brightness = setting == "dynamicRange" ? 0.8f : 0.3f;
            img.fill([cast, brightness](int x, int y, float &r, float &g, float &bl) {
                lumetta::test::scene(x, y, 64, 64, brightness, r, g, bl);
                if (cast) {
                    bl = std::min(1.0f, bl * 1.25f);
                    r = std::min(1.0f, r * 1.1f);
                }
            });
            VEKApplyBlock copy = b;
            // The lambda has to return an image, so a failure is passed on as one without bytes
            // and caught after both runs.
            if (correct(img, VEK_FORMAT_BGR24, copy) != VEK_OK)
                img.bytes.clear();
            return img;
        };
        // Each branch below sets both blocks alike where the feature needs it and lets them differ
        // in the one setting under test.
        VEKApplyBlock a = defaultBlock(), b = defaultBlock();
        if (setting == "black") {
            a.blackEnhancement = 0;
            b.blackEnhancement = 25;
        }
        if (setting == "dynamicRange") {
            // The strength is fixed at 80 in both, so an automatic choice can't differ and hide or
            // imitate the effect of the protection.
            a.autoStrength = b.autoStrength = 0;
            a.strength = b.strength = 80;
            a.dynamicRange = 0;
            b.dynamicRange = 1;
        }
        if (setting == "tintMode") {
            a.tintRemoval = b.tintRemoval = 1;
            a.tintScale = b.tintScale = 1.0f;
            a.tintMode = VEK_TINT_CONSERVATIVE;
            b.tintMode = VEK_TINT_STRONGEST;
        }
        if (setting == "tintScale") {
            a.tintRemoval = b.tintRemoval = 1;
            a.tintScale = 0.5f;
            b.tintScale = 1.5f;
        }
        if (setting == "aggressiveness") {
            // The default maximum of 50 could cap both choices at the same value and hide the
            // difference, so it is raised.
            a.maxStrength = b.maxStrength = 150;
            a.aggressiveness = 0;
            b.aggressiveness = 2;
        }
        if (setting == "maxStrength") {
            // Automatic strength is on in the default block, and the maximum has an effect only
            // through it.
            a.maxStrength = 10;
            b.maxStrength = 80;
        }
        if (setting == "skinScale") {
            a.skinToneOn = b.skinToneOn = 1;
            a.skinToneScale = 0.3f;
            b.skinToneScale = 1.5f;
        }
        if (setting == "diffusion") {
            a.lightDiffusionOn = b.lightDiffusionOn = 1;
            a.lightDiffusion = 0.2f;
            b.lightDiffusion = 1.0f;
        }
        if (setting == "fidelity") {
            a.fidelityOn = b.fidelityOn = 1;
            a.fidelity = 0.2f;
            b.fidelity = 1.0f;
        }
        if (setting == "sharpen") {
            a.sharpenScale = 0.2f;
            b.sharpenScale = 2.0f;
        }
        const TestImage ra = run(a), rb = run(b);
        QVERIFY(!ra.bytes.empty() && !rb.bytes.empty());
        QVERIFY2(ra.maxDifference(rb) > 2.0 / 255.0,
                 qPrintable(QString("both values gave the same photo (%1)").arg(ra.maxDifference(rb) * 255)));
    }

    // Each higher strength must make the same photo brighter by a definite step, right up to 150,
    // so no part of the scale is dead or runs backwards.
    void strengthIsMonotone()
    {
        // Lies below any mean, so the first round, strength 0, passes its comparison.
        double previous = -1;
        for (int s : {0, 10, 25, 50, 75, 100, 150}) {
            TestImage img = sceneImage(80, 60, 0.35f);
            VEKApplyBlock b = defaultBlock();
            // With automatic selection on, the engine would replace the strength being tested.
            b.autoStrength = 0;
            b.strength = s;
            QCOMPARE(correct(img, VEK_FORMAT_BGR24, b), int(VEK_OK));
            const double mean = img.meanLuma();
            QVERIFY2(mean > previous + 0.005,
                     qPrintable(QString("strength %1 gave mean %2 after %3").arg(s).arg(mean).arg(previous)));
            previous = mean;
        }
    }

    void automaticStrengthIsWrittenBack()
    {
        TestImage dark = sceneImage(80, 60, 0.3f);
        VEKApplyBlock b = defaultBlock();
        // Starts at 0, so the value found afterwards is the engine's.
        b.strength = 0;
        // Raised from 50, so that the limit is less likely to decide the result in place of the
        // photo.
        b.maxStrength = 150;
        QCOMPARE(correct(dark, VEK_FORMAT_BGR24, b), int(VEK_OK));
        const int chosen = b.strength;
        QVERIFY2(chosen > 20, qPrintable(QString::number(chosen)));

        // The governor bounds the choice.
        TestImage dark2 = sceneImage(80, 60, 0.3f);
        VEKApplyBlock capped = defaultBlock();
        capped.maxStrength = 15;
        QCOMPARE(correct(dark2, VEK_FORMAT_BGR24, capped), int(VEK_OK));
        // The same photo asked for more than 20 above, so a maximum of 15 must bind, and exactly.
        QCOMPARE(capped.strength, 15);

        // Applying the chosen strength by hand gives the same photo.
        TestImage byHand = sceneImage(80, 60, 0.3f);
        VEKApplyBlock manual = defaultBlock();
        manual.autoStrength = 0;
        manual.strength = chosen;
        manual.maxStrength = 150;
        QCOMPARE(correct(byHand, VEK_FORMAT_BGR24, manual), int(VEK_OK));
        // Equal bytes show that the automatic way does nothing beyond picking the number.
        QVERIFY(byHand.bytes == dark.bytes);

        // A brighter photo needs less.
        TestImage bright = sceneImage(80, 60, 1.0f);
        VEKApplyBlock b2 = defaultBlock();
        b2.maxStrength = 150;
        QCOMPARE(correct(bright, VEK_FORMAT_BGR24, b2), int(VEK_OK));
        QVERIFY2(b2.strength < chosen, qPrintable(QString("%1 vs %2").arg(b2.strength).arg(chosen)));

        // Without automatic selection the field is left as given.
        TestImage other = sceneImage(80, 60, 0.3f);
        VEKApplyBlock fixed = defaultBlock();
        fixed.autoStrength = 0;
        fixed.strength = 33;
        QCOMPARE(correct(other, VEK_FORMAT_BGR24, fixed), int(VEK_OK));
        QCOMPARE(fixed.strength, 33);
    }

    void statusWordIsHonoured()
    {
        TestImage img = sceneImage(40, 30, 0.5f);
        const VEKProgress stop{stopAtOnce, nullptr};
        // A stopped analysis still returns a record, not null, so callers must read its status
        // before they rely on it and must release it as usual.
        VEKProfile *failed = calc(img, VEK_FORMAT_BGR24, &stop);
        QVERIFY(failed);
        const int32_t status = VEKProfileStatus(failed);
        // The lowest bit marks the failure. The other bits may say more, and the test leaves them
        // open.
        QVERIFY(status != 0 && (status & 1));
        const TestImage before = img;
        const EngineImageDesc d = describe(img, VEK_FORMAT_BGR24);
        VEKApplyBlock b = defaultBlock();
        // This is a different code from the one for a missing profile, which is an argument error.
        QCOMPARE(m_apply(&d, m_engine, failed, &b, nullptr, 100), int(VEK_ERR_PROFILE));
        QVERIFY(img.bytes == before.bytes);
        // Even the strongest mode must not report a tint from an analysis that never finished.
        QCOMPARE(m_tint(failed, VEK_TINT_STRONGEST), 0);
        m_release(failed);

        VEKProfile *good = calc(img, VEK_FORMAT_BGR24);
        QVERIFY(good);
        QCOMPARE(VEKProfileStatus(good) & 1, 0);
        m_release(good);
    }

    // The plain scene is tried in the conservative mode and must show no tint. The same scene with
    // less red and more blue must show one in the default mode.
    void castIsDetectedByMode()
    {
        TestImage neutral = sceneImage(64, 48, 1.0f);
        TestImage blue(64, 48);
        blue.fill([](int x, int y, float &r, float &g, float &b) {
            lumetta::test::scene(x, y, 64, 48, 1.0f, r, g, b);
            r *= 0.8f;
            b = std::min(1.0f, b * 1.15f);
        });
        VEKProfile *pn = calc(neutral, VEK_FORMAT_BGR24);
        VEKProfile *pb = calc(blue, VEK_FORMAT_BGR24);
        QVERIFY(pn && pb);
        QCOMPARE(m_tint(pb, VEK_TINT_DEFAULT), 1);
        QCOMPARE(m_tint(pn, VEK_TINT_CONSERVATIVE), 0);
        m_release(pn);
        m_release(pb);
    }

    void tintRemovalNeutralisesTheCast()
    {
        TestImage blue(64, 48);
        blue.fill([](int x, int y, float &r, float &g, float &b) {
            lumetta::test::scene(x, y, 64, 48, 1.0f, r, g, b);
            r *= 0.8f;
            b = std::min(1.0f, b * 1.15f);
        });
        // Mean blue minus mean red serves as the size of the cast. The scene has some difference
        // of its own, so the test asks for a smaller value, not for zero.
        const double castBefore = blue.meanChannel(2) - blue.meanChannel(0);
        VEKApplyBlock b = offBlock();
        b.tintRemoval = 1;
        b.tintScale = 1.0f;
        QCOMPARE(correct(blue, VEK_FORMAT_BGR24, b), int(VEK_OK));
        const double castAfter = blue.meanChannel(2) - blue.meanChannel(0);
        // At least 30 percent of the difference must go: from 0.20 to below 0.14, for example.
        QVERIFY2(castAfter < castBefore * 0.7,
                 qPrintable(QString("%1 -> %2").arg(castBefore).arg(castAfter)));
    }

    // A photo-like scene (sky, a textured grey wall, foliage, skin, coloured
    // patches) in linear light scaled by the light's channel gains (a white
    // balance error): the wall must return well toward its own colour (the
    // default mode leaves a little of any cast as the photo's own colour).
    void greyWallUnderACastIsNeutralised_data()
    {
        QTest::addColumn<float>("gainR");
        QTest::addColumn<float>("gainB");
        QTest::newRow("warm") << 1.12f << 0.82f;
        QTest::newRow("cool") << 0.75f << 1.45f;
        // Green itself is not scaled in any row. Lowering red and blue together is what leaves the
        // photo green.
        QTest::newRow("green") << 0.82f << 0.8f;
    }

    void greyWallUnderACastIsNeutralised()
    {
        QFETCH(float, gainR);
        QFETCH(float, gainB);
        // The sRGB curve and its inverse. A light's gains act on linear light, so samples are
        // decoded, scaled and encoded again: 0.5 decodes to 0.214, times 1.12 is 0.240, which
        // encodes to 0.527.
        auto lin = [](float e) { return e <= 0.04045f ? e / 12.92f : std::pow((e + 0.055f) / 1.055f, 2.4f); };
        auto enc = [](float v) {
            v = std::clamp(v, 0.0f, 1.0f);
            return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
        };
        constexpr int w = 80, h = 60;
        const TestImage original = sceneImage(w, h, 0.7f); // no channel clips under the cast
        TestImage img(w, h);
        img.fill([&](int x, int y, float &r, float &g, float &b) {
            r = enc(lin(original.get(x, y, 0)) * gainR);
            g = original.get(x, y, 1);
            b = enc(lin(original.get(x, y, 2)) * gainB);
        });
        // Mean distance of the wall's R - G and B - G from the original's, in codes.
        auto wallError = [&](const TestImage &t) {
            // Differences between channels are compared, not the channels themselves, so a change
            // that lifts all three equally doesn't count as an error of colour.
            double s = 0;
            int n = 0;
            // The wall is the left half below the top third: columns 0 to 39 and rows 20 to 59 of
            // the 80 x 60 scene.
            for (int y = h / 3; y < h; ++y)
                for (int x = 0; x < w / 2; ++x) {
                    // The skin disc is centred at column 24, row 36. It has a colour of its own
                    // and would distort the mean.
                    const float dx = x / float(w) - 0.3f, dy = y / float(h) - 0.6f;
                    if (dx * dx + dy * dy < 0.02f)
                        continue; // the skin disc
                    s += std::fabs((t.get(x, y, 0) - t.get(x, y, 1)) -
                                   (original.get(x, y, 0) - original.get(x, y, 1))) +
                         std::fabs((t.get(x, y, 2) - t.get(x, y, 1)) -
                                   (original.get(x, y, 2) - original.get(x, y, 1)));
                    ++n;
                }
            return s * 255.0 / n;
        };
        const double before = wallError(img);
        // Checks two things at once: the cast is reported as abnormal, and the removal itself
        // succeeded.
        QCOMPARE(removeTint(img), 1);
        const double after = wallError(img);
        // At least 40 percent of the error must go: a wall off by 30 codes has to end below 18.
        QVERIFY2(after < 0.6 * before,
                 qPrintable(QString("wall off its colour by %1 -> %2 codes").arg(before).arg(after)));
    }

    // A scene of strong colours in normal light (saturated orange and blue
    // surfaces, a little neutral grey) has no cast to remove: tint removal
    // leaves it nearly alone and reports no abnormal tint.
    void colouredSceneWithoutCastIsLeftAlone()
    {
        TestImage img(80, 60);
        img.fill([](int x, int y, float &r, float &g, float &b) {
            // A little texture, the same in all three channels, so it varies the lightness and
            // leaves the differences between the channels alone.
            const float t = 0.05f * lumetta::test::hash01(x, y);
            // Columns 0 to 7 are grey, a tenth of the photo. Orange takes half and blue the
            // remaining 40 percent, so the average is far from neutral although the light is.
            if (x < 8) {
                r = g = b = 0.6f + t;
            } else if (x < 48) {
                r = 0.9f + t;
                g = 0.5f + t;
                b = 0.2f + t;
            } else {
                r = 0.15f + t;
                g = 0.3f + t;
                b = 0.8f + t;
            }
        });
        const TestImage before = img;
        QCOMPARE(removeTint(img), 0);
        // Three codes leave room for the small correction that may remain even where no tint is
        // reported.
        QVERIFY2(img.maxDifference(before) <= 3.0 / 255.0,
                 qPrintable(QString("changed by %1 codes").arg(img.maxDifference(before) * 255)));
    }

    void formatsAgree_data()
    {
        // Each case takes a different route through the pass at 8 bits
        // (per-code tables with exposure steps, or every stage per pixel)
        // than at 16 bits, where every case goes through every stage.
        QTest::addColumn<bool>("vibrancy");
        QTest::addColumn<float>("brightness");
        QTest::newRow("vibrancy") << true << 0.5f;
        QTest::newRow("dark photo, default block") << false << 0.15f;
    }

    void formatsAgree()
    {
        // The same photo in every layout gives the same corrected colours.
        QFETCH(bool, vibrancy);
        QFETCH(float, brightness);
        VEKApplyBlock b = defaultBlock();
        if (vibrancy) {
            b.vibrancyOn = 1;
            b.vibrancy = 80;
        }
        TestImage reference = sceneImage(50, 40, brightness, kFormats[0]);
        VEKApplyBlock rb = b;
        QCOMPARE(correct(reference, VEK_FORMAT_BGR24, rb), int(VEK_OK));
        // The dark photo is there to bring exposure into play, so the test makes sure a real
        // strength was chosen. The vibrancy row doesn't depend on that.
        QVERIFY(vibrancy || rb.strength > 20);
        for (const Format &f : kFormats) {
            TestImage img = sceneImage(50, 40, brightness, f);
            const TestImage before = img;
            // Each layout starts from the unused block b, as the one before may have written its
            // strength into its copy.
            VEKApplyBlock copy = b;
            QCOMPARE(correct(img, f.code, copy), int(VEK_OK));
            // The strength comes from the analysis, so this shows that the layouts are measured
            // alike before their pixels are compared.
            QCOMPARE(copy.strength, rb.strength);
            // An 8-bit result may round to the neighbouring code where a 16-bit one doesn't, so
            // one code and a half is allowed.
            QVERIFY2(img.maxDifference(reference) <= 1.5 / 255.0,
                     qPrintable(QString("format %1").arg(f.code)));
            // The fourth channel and the row padding are never written.
            for (int y = 0; y < img.height; ++y) {
                const size_t rowStart = static_cast<size_t>(img.stride) * static_cast<size_t>(y);
                // The bytes of a row that hold pixels: 50 * 3 = 150 in the first layout and 50 * 4
                // * 2 = 400 with four 16-bit channels. What follows up to the stride is padding.
                const size_t used =
                    static_cast<size_t>(img.width) * static_cast<size_t>(img.channels) * (f.sixteen ? 2 : 1);
                QVERIFY(std::equal(img.bytes.begin() + static_cast<std::ptrdiff_t>(rowStart + used),
                                   img.bytes.begin() + static_cast<std::ptrdiff_t>(rowStart) + img.stride,
                                   before.bytes.begin() + static_cast<std::ptrdiff_t>(rowStart + used)));
                if (f.channels == 4)
                    for (int x = 0; x < img.width; ++x) {
                        // The byte where a pixel's fourth sample starts. For the pixel at x = 2
                        // with 16-bit channels that is (2 * 4 + 3) * 2 = 22 bytes into the row.
                        const size_t at = rowStart + static_cast<size_t>(x * 4 + 3) * (f.sixteen ? 2 : 1);
                        QCOMPARE(img.bytes[at], before.bytes[at]);
                    }
            }
        }
    }

    void applyIsDeterministicAndSizeIndependent()
    {
        VEKApplyBlock b = defaultBlock();
        // Definition and light diffusion are added to the default block, so the repeated run
        // covers them as well.
        b.contrastMode = 1;
        b.lightDiffusionOn = 1;
        TestImage first = sceneImage(300, 200, 0.4f);
        TestImage second = first;
        // Two copies, so a strength written back by the first run can't reach the second.
        VEKApplyBlock b1 = b, b2 = b;
        QCOMPARE(correct(first, VEK_FORMAT_BGR24, b1), int(VEK_OK));
        QCOMPARE(correct(second, VEK_FORMAT_BGR24, b2), int(VEK_OK));
        // Exact equality: the result may not depend on timing or on anything the engine kept from
        // the run before.
        QVERIFY(first.bytes == second.bytes);

        // A profile made on the large copy corrects a small copy like the
        // small copy's own profile: the profile does not depend on size.
        TestImage large = sceneImage(400, 300, 0.4f);
        TestImage small = sceneImage(100, 75, 0.4f);
        VEKProfile *pl = calc(large, VEK_FORMAT_BGR24);
        VEKProfile *ps = calc(small, VEK_FORMAT_BGR24);
        VEKApplyBlock bl = defaultBlock(), bs = defaultBlock();
        TestImage a = small, c = small;
        const EngineImageDesc da = describe(a, VEK_FORMAT_BGR24), dc = describe(c, VEK_FORMAT_BGR24);
        // The profile of the 400 x 300 photo is used on the 100 x 75 one, so an apply must accept
        // an image of another size than the one analysed.
        QCOMPARE(m_apply(&da, m_engine, pl, &bl, nullptr, 100), int(VEK_OK));
        QCOMPARE(m_apply(&dc, m_engine, ps, &bs, nullptr, 100), int(VEK_OK));
        // The two sizes sample the scene at different points, so their measurements, and with them
        // the chosen strengths, may differ slightly.
        QVERIFY(std::abs(bl.strength - bs.strength) <= 2);
        // About ten codes of 255, wider than elsewhere because the strengths themselves may be up
        // to two apart.
        QVERIFY(a.maxDifference(c) < 0.04);
        m_release(pl);
        m_release(ps);
    }

    void facesAreEnumeratedWithinTheCount()
    {
        TestImage img = sceneImage(64, 64, 1.0f);
        VEKProfile *p = calc(img, VEK_FORMAT_BGR24);
        QVERIFY(p);
        const int n = m_faceCount(p);
        int seen = 0;
        // Null asks for the first face, and passing a face asks for the one after it, until null
        // ends the walk. With a count of 0 the first call must already return null.
        for (const VEKFaeFace *f = m_enumFaces(p, nullptr); f; f = m_enumFaces(p, f))
            ++seen;
        QCOMPARE(seen, n);
        VEKFaeFace foreign{};
        // A face record that didn't come from this profile has no successor in it, so the answer
        // is null and not the start of the list.
        QVERIFY(!m_enumFaces(p, &foreign));
        m_release(p);
    }
};

// Runs the tests without creating a Qt application object, so nothing here may rely on an event
// loop.
QTEST_APPLESS_MAIN(EngineContract)
#include "tst_enginecontract.moc"
