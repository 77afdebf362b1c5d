/*
 * Checks how a layer's corrections are applied to a photo and how a runner decides whether an
 * apply is needed at all. A small photo with known samples goes through ApplyPipeline or
 * ApplyRunner, with StepsDouble doing the library work, and the result is compared with values
 * worked out from an untouched copy. The double counts its calls, so a test can tell a skipped
 * step from one that ran without effect. Its failure switch and face list have to be set before
 * the call they should affect. The LUT library is shared by the tests and scanned once in
 * initTestCase, which Qt Test runs before them.
 */
#include "model/params/platformparams.h"
#include "model/params/vekparams.h"
#include "platform/apply/applypipeline.h"
#include "platform/apply/applyrunner.h"
#include "platform/looks/builtinluts.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>

using lumetta::px::PixelView;

namespace
{

// An RGB photo, three bytes to the pixel, that owns its samples. The view points into bytes, so it
// holds only while the Image lives and bytes is not resized.
struct Image {
    std::vector<uint8_t> bytes;
    PixelView view;

    Image(int w, int h)
    {
        // Rows are padded to a multiple of four bytes: 33 pixels take 99 bytes and (99 + 3) / 4 *
        // 4 gives 100. Code that took width * 3 for the stride would drift by a byte per row in
        // such a photo.
        const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
        bytes.resize(stride * h);
        // The samples lie between 40 and 189, padding included. One engine pass adds 50 and
        // reaches at most 239, so it does not clip, and the 255 the face step paints cannot be
        // mistaken for a source sample.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(40 + (i * 7) % 150);
        view = PixelView{bytes.data(), w, h, std::ptrdiff_t(stride), 3, false, false};
    }
    // The copied view would still point at the other photo's samples. It is turned to the copy's
    // own bytes, or the "untouched" source of a test would change along with the photo under test.
    Image(const Image &o) : bytes(o.bytes), view(o.view) { view.data = bytes.data(); }
    int at(int x, int y, int c) const { return view.row(y)[x * 3 + c]; }
};

// Stands in for the libraries: the "engine" adds 50 to every sample, the face
// step paints the region it is given white.
class StepsDouble : public ApplySteps
{
  public:
    int engineCalls = 0;
    int faceCalls = 0;
    bool engineFails = false;
    std::vector<QRect> faces;
    // The first sample of the photo as each engine call received it, taken before the 50 is added;
    // it shows which picture a layer started from.
    std::vector<int> engineSawFirstSample;

    bool filterNoise(const PixelView &, const LayerApplyBlock &) override { return true; }
    bool applyEngine(const PixelView &image, const LayerApplyBlock &, int *strength) override
    {
        // A failing call is counted and recorded too, but returns before a sample or the strength
        // is written. Tests rely on this to tell a failed attempt from an engine that was not
        // asked.
        ++engineCalls;
        engineSawFirstSample.push_back(image.data[0]);
        if (engineFails)
            return false;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width * 3; ++x)
                image.row(y)[x] = uint8_t(std::min(255, image.row(y)[x] + 50));
        *strength = 42;
        return true;
    }
    bool correctRedEye(const PixelView &) override { return true; }
    std::vector<FaceRegion> faceRegions(const PixelView &image, const LayerApplyBlock &) override
    {
        std::vector<FaceRegion> regions;
        // The regions are numbered 0, 1, 2 in list order, since the size is read before the entry
        // is added. The area is passed on unclipped even where it leaves the photo, so cutting it
        // to the photo is left to the pipeline.
        for (const QRect &area : faces)
            regions.push_back({int(regions.size()), area, QSize(image.width, image.height)});
        return regions;
    }
    bool retouchFace(const PixelView &region, const FaceRegion &, const LayerApplyBlock &) override
    {
        ++faceCalls;
        // Writes width * 3 bytes a row and not the stride: the region is a window in a larger
        // photo, and a full stride would paint the pixels beside it.
        for (int y = 0; y < region.height; ++y)
            std::memset(region.row(y), 255, region.width * 3);
        return true;
    }
};

LayerApplyBlock engineBlock(int opacity = 100)
{
    LayerApplyBlock b;
    b.engineOn = true;
    b.opacity = opacity;
    return b;
}

// A parameter set whose layer 0 runs the engine (and, when asked, retouches faces).
ParamSet engineSet(bool faces = false, int opacity = 100)
{
    VEKParams layers[1] = {defaultParams()};
    layers[0].lxOpacity = opacity;
    layers[0].exposureOn = true;
    layers[0].bGroupTone = true;
    layers[0].bGroupSkin = false; // the defaults smooth skin
    if (faces) {
        layers[0].bGroupSkin = true;
        layers[0].fbSmoothOn = true;
        layers[0].fbSmooth = 50;
    }
    VEKLayerMask masks[1];
    VEKCropParams crop;
    // The view holds pointers to the local arrays above, so the set is filled from it before this
    // function returns.
    PlatformParams view;
    view.layerCount = 1;
    view.layers = layers;
    view.masks = masks;
    view.crop = &crop;
    ParamSet set(4);
    set.fill(view);
    return set;
}

} // namespace

class ApplyPipelineTest : public QObject
{
    Q_OBJECT

  private:
    QTemporaryDir m_dir;
    LutLibrary m_luts{QStringLiteral(LUMETTA_PLUGIN_DIR "/lut"), m_dir.path()};

  private slots:
    void initTestCase() { QVERIFY(m_luts.scanLuts(true)); }

    void neutralBlockLeavesThePhotoUntouched()
    {
        StepsDouble steps;
        ApplyPipeline pipeline(m_luts, steps);
        // With 33 pixels to the row there is a padding byte at the end of each, and comparing the
        // whole of bytes covers it: a neutral apply may not touch the padding either.
        Image img(33, 21);
        const Image source = img;
        LayerApplyBlock block;
        block.finishing.group = true;
        for (bool &on : block.finishing.on)
            on = true; // switched on, all values 0
        ApplyPipeline::Control control;
        QCOMPARE(pipeline.applyLayer(img.view, block, source.view, control),
                 ApplyPipeline::Outcome::Completed);
        QVERIFY(img.bytes == source.bytes);
        QVERIFY(pipeline.takeFailures().isEmpty());
    }

    void opacityFadesFromTheSource_data()
    {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("added");
        QTest::newRow("0 gives the source") << 0 << 0;
        QTest::newRow("100 gives the corrected photo") << 100 << 50;
        // The -1 stands for "work it out from the mix" in the test below, because what 60 percent
        // adds goes through a division there.
        QTest::newRow("60") << 60 << -1;
    }

    void opacityFadesFromTheSource()
    {
        QFETCH(int, opacity);
        QFETCH(int, added);
        StepsDouble steps;
        ApplyPipeline pipeline(m_luts, steps);
        Image img(16, 8);
        const Image source = img;
        ApplyPipeline::Control control;
        int automatic = -1;
        pipeline.applyLayer(img.view, engineBlock(opacity), source.view, control, &automatic);
        // At opacity 0 the corrected photo would have no share in the result, so the engine is
        // expected not to be called at all.
        QCOMPARE(steps.engineCalls, opacity > 0 ? 1 : 0);
        const int s = source.at(3, 3, 1);
        // At 60 the result is 60 parts corrected and 40 parts source. The sample read here is 68,
        // so (60 * 118 + 40 * 68) / 100 = 98, which is 30 more than the source. The check allows a
        // difference of 1 for rounding.
        const int expected = added >= 0 ? s + added : (60 * (s + 50) + 40 * s) / 100;
        QVERIFY(std::abs(img.at(3, 3, 1) - expected) <= 1);
        // The automatic strength is written only when the engine ran; otherwise the caller's own
        // -1 stays in place.
        QCOMPARE(automatic, opacity > 0 ? 42 : -1);
    }

    void onlyLayersThatAreOnRun()
    {
        // Only layer 2 has a mask: the engine runs for layer 0 and for layer 2,
        // which starts from the photo after layer 0.
        StepsDouble steps;
        ApplyPipeline pipeline(m_luts, steps);
        Image img(64, 48);
        const Image source = img;
        LayerApplySet set;
        for (auto &layer : set.layers)
            layer = engineBlock();
        // Switching a block on is not enough for the layers after the first: without a mask type
        // they are left out. Layer 0 needs no mask.
        set.masks[2].type = MASK_ALL;
        QCOMPARE(ApplyPipeline::activeLayerCount(set), 2);
        ApplyPipeline::Control control;
        QCOMPARE(pipeline.applyLayers(img.view, set, source.view, control),
                 ApplyPipeline::Outcome::Completed);
        QCOMPARE(steps.engineCalls, 2);
        // Layers build on each other. The first sample is 40 in the source and the second engine
        // call must see 90; seeing 40 would mean that layer 2 had started from the source again.
        QCOMPARE(steps.engineSawFirstSample[1], source.bytes[0] + 50);
        // A whole-photo layer at full strength replaces the photo with its result.
        QCOMPARE(img.at(10, 10, 0), std::min(255, source.at(10, 10, 0) + 100));
    }

    void radialLayerActsInsideItsShape()
    {
        StepsDouble steps;
        ApplyPipeline pipeline(m_luts, steps);
        Image img(200, 100);
        const Image source = img;
        LayerApplySet set;
        // Layer 0 keeps its neutral block, so the single engine call counted below belongs to the
        // radial layer.
        set.layers[1] = engineBlock();
        set.masks[1].type = MASK_RADIAL;
        set.masks[1].width = 0.4f;
        set.masks[1].height = 0.4f;
        // Without a feather the shape has no soft edge to blend over, so the centre can be
        // compared exactly: 40 in the source, 90 after the engine.
        set.masks[1].feather = 0.0f;
        ApplyPipeline::Control control;
        pipeline.applyLayers(img.view, set, source.view, control);
        QCOMPARE(steps.engineCalls, 1);
        QCOMPARE(img.at(100, 50, 0), source.at(100, 50, 0) + 50); // centre: corrected
        QCOMPARE(img.at(2, 2, 0), source.at(2, 2, 0));            // corner: untouched
    }

    void facesWithoutFacesChangeNothing()
    {
        StepsDouble steps;
        ApplyPipeline pipeline(m_luts, steps);
        Image img(40, 30);
        const Image source = img;
        LayerApplyBlock block;
        // Retouching is on, but the double's face list is empty. No region means no retouch call,
        // and the photo has to stay identical down to its bytes.
        block.faceRetouchOn = true;
        ApplyPipeline::Control control;
        pipeline.applyLayer(img.view, block, source.view, control);
        QCOMPARE(steps.faceCalls, 0);
        QVERIFY(img.bytes == source.bytes);
    }

    void faceRetouchingChangesOnlyFaceRegions()
    {
        StepsDouble steps;
        // The second area spans x 35 to 54 and y 25 to 44 in a photo of 40 by 30. Cut to the photo
        // it is 5 by 5 pixels, which is what the check below expects. Handed over uncut, the
        // double would write past the rows and past the end of the buffer.
        steps.faces = {QRect(5, 4, 10, 6), QRect(35, 25, 20, 20)}; // the second runs off the photo
        ApplyPipeline pipeline(m_luts, steps);
        Image img(40, 30);
        const Image source = img;
        LayerApplyBlock block;
        block.faceRetouchOn = true;
        ApplyPipeline::Control control;
        pipeline.applyLayer(img.view, block, source.view, control);
        QCOMPARE(steps.faceCalls, 2);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inFace = QRect(5, 4, 10, 6).contains(x, y) || QRect(35, 25, 5, 5).contains(x, y);
                QCOMPARE(img.at(x, y, 1), inFace ? 255 : source.at(x, y, 1));
            }
    }

    void failedStepIsReportedAndLeavesTheImage()
    {
        StepsDouble steps;
        steps.engineFails = true;
        ApplyPipeline pipeline(m_luts, steps);
        Image img(16, 8);
        const Image source = img;
        ApplyPipeline::Control control;
        pipeline.applyLayer(img.view, engineBlock(), source.view, control);
        // A failed engine ends in the source picture, not in a half-corrected one; the reason is
        // found in the failure list and not in the samples.
        QVERIFY(img.bytes == source.bytes);
        QVERIFY(pipeline.takeFailures().contains(QStringLiteral("correction engine failed")));
        // Taking the failures also empties the list, so the second call finds nothing and a later
        // apply does not report old failures again.
        QVERIFY(pipeline.takeFailures().isEmpty());
    }

    void missingLutIsReported()
    {
        StepsDouble steps;
        ApplyPipeline pipeline(m_luts, steps);
        Image img(8, 8);
        const Image source = img;
        LayerApplyBlock block;
        // An identifier that the scanned folder is expected not to hold. The failure text must
        // name it in the same hexadecimal form, so that a user can tell which table is absent.
        block.outputLut = guidFromHex(QByteArray("00112233445566778899aabbccddeeff"));
        ApplyPipeline::Control control;
        pipeline.applyLayer(img.view, block, source.view, control);
        QVERIFY(img.bytes == source.bytes);
        const QStringList failures = pipeline.takeFailures();
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures.first().contains(QLatin1String("00112233445566778899aabbccddeeff")));
    }

    void finishingColourUsesTheTableForItsSign()
    {
        StepsDouble steps;
        ApplyPipeline pipeline(m_luts, steps);
        Image img(32, 16);
        const Image source = img;
        LayerApplyBlock block;
        block.colourOn[LayerApplyBlock::Saturation] = true;
        block.colourValue[LayerApplyBlock::Saturation] = -100; // the "below 1" table at 100: grey
        ApplyPipeline::Control control;
        pipeline.applyLayer(img.view, block, source.view, control);
        for (int x = 0; x < 32; ++x) {
            // Grey means that the three channels agree. Each is compared with the third and may
            // differ by 1, for the rounding of the table's values.
            QVERIFY(std::abs(img.at(x, 5, 0) - img.at(x, 5, 2)) <= 1);
            QVERIFY(std::abs(img.at(x, 5, 1) - img.at(x, 5, 2)) <= 1);
        }
        // A value of 0 uses the same table at strength 0: nothing changes.
        Image zero(32, 16);
        block.colourValue[LayerApplyBlock::Saturation] = 0;
        pipeline.applyLayer(zero.view, block, source.view, control);
        QVERIFY(zero.bytes == source.bytes);
        QVERIFY(pipeline.takeFailures().isEmpty());
    }

    void cancelledApplyStopsAtTheNextCheck()
    {
        StepsDouble steps;
        ApplyPipeline pipeline(m_luts, steps);
        Image img(16, 8);
        const Image source = img;
        std::atomic<bool> busy{true};
        ApplyPipeline::Control control;
        control.asynchronous = true;
        control.busy = &busy;
        // A flag that is already true stops the apply at a check before the engine. The engine
        // count of 0 matters as much as the outcome, since a real engine call is the costly part.
        QCOMPARE(pipeline.applyLayer(img.view, engineBlock(), source.view, control),
                 ApplyPipeline::Outcome::Cancelled);
        QCOMPARE(steps.engineCalls, 0);
        busy = false;
        int calls = 0;
        // A fresh Control drops the pointer to the flag, so the second cancellation can come from
        // the progress callback alone: returning true from it asks for a stop.
        control = ApplyPipeline::Control();
        control.asynchronous = true;
        control.progress = [&](int, int) { return ++calls == 3; };
        QCOMPARE(pipeline.applyLayer(img.view, engineBlock(), source.view, control),
                 ApplyPipeline::Outcome::Cancelled);
        QCOMPARE(steps.engineCalls, 0); // the third check comes right before the engine
    }

    void identicalSecondApplyIsSkipped()
    {
        StepsDouble steps;
        ApplyRunner runner(m_luts, steps);
        Image img(24, 16);
        PixelBlock after;
        ApplyPipeline::Control control;
        ApplyRunner::Detection detection;
        const ParamSet set = engineSet();
        QCOMPARE(runner.run(set, img.view, after, false, control, &detection), ApplyRunner::Result::Applied);
        QCOMPARE(steps.engineCalls, 1);
        QCOMPARE(int(after.get()[0]), img.bytes[0] + 50);
        QVERIFY(detection.processed);
        QCOMPARE(detection.automaticStrength, 42);
        // Clears the finished picture so that a second write would show. An unchanged run has to
        // leave the zeros standing.
        std::fill(after.get(), after.get() + after.size(), 0);
        ApplyRunner::Detection cached;
        QCOMPARE(runner.run(set, img.view, after, false, control, &cached), ApplyRunner::Result::Unchanged);
        QCOMPARE(steps.engineCalls, 1);
        QCOMPARE(int(after.get()[0]), 0); // the after image was not touched
        // The detection is answered from what the first run recorded: the engine was not called
        // again, yet its 42 is still given.
        QCOMPARE(cached.automaticStrength, 42);
        // The other size has its own record.
        QCOMPARE(runner.run(set, img.view, after, true, control, nullptr), ApplyRunner::Result::Applied);
        // Faces to retouch always run again.
        const ParamSet withFaces = engineSet(true);
        QCOMPARE(runner.run(withFaces, img.view, after, false, control, nullptr),
                 ApplyRunner::Result::Applied);
        QCOMPARE(runner.run(withFaces, img.view, after, false, control, nullptr),
                 ApplyRunner::Result::Applied);
        // One call for the first run, none for the unchanged one, one for the other size and two
        // for the set with faces make four. The double lists no faces here, so it is the setting
        // and not a face found that forces the new run.
        QCOMPARE(steps.engineCalls, 4);
    }

    void failedApplyIsReportedAndTriedAgain()
    {
        StepsDouble steps;
        steps.engineFails = true;
        ApplyRunner runner(m_luts, steps);
        Image img(24, 16);
        PixelBlock after;
        ApplyPipeline::Control control;
        const ParamSet set = engineSet();
        QCOMPARE(runner.run(set, img.view, after, false, control, nullptr), ApplyRunner::Result::Failed);
        QVERIFY(runner.failures().contains(QStringLiteral("correction engine failed")));
        // A failure leaves no record that could make the same set count as unchanged. The second
        // run therefore calls the engine again, and once the engine works the third run succeeds
        // and clears the failure list.
        QCOMPARE(runner.run(set, img.view, after, false, control, nullptr), ApplyRunner::Result::Failed);
        QCOMPARE(steps.engineCalls, 2);
        steps.engineFails = false;
        QCOMPARE(runner.run(set, img.view, after, false, control, nullptr), ApplyRunner::Result::Applied);
        QVERIFY(runner.failures().isEmpty());
    }

    void cancelledApplyLeavesTheAfterImage()
    {
        StepsDouble steps;
        ApplyRunner runner(m_luts, steps);
        Image img(24, 16);
        // A size of 3 fits no result of this photo, so a buffer that was allocated again for the
        // run would show in its size, and one that was written to would show in the sevens.
        PixelBlock after(3);
        std::fill(after.get(), after.get() + after.size(), 7);
        std::atomic<bool> busy{true};
        ApplyPipeline::Control control;
        control.asynchronous = true;
        control.busy = &busy;
        QCOMPARE(runner.run(engineSet(), img.view, after, false, control, nullptr),
                 ApplyRunner::Result::Cancelled);
        QCOMPARE(after.size(), size_t(3));
        QVERIFY(std::all_of(after.get(), after.get() + after.size(), [](uint8_t v) { return v == 7; }));
        busy = false;
        std::vector<std::pair<int, int>> reports;
        control.progress = [&](int current, int total) {
            reports.emplace_back(current, total);
            return false;
        };
        QCOMPARE(runner.run(engineSet(), img.view, after, false, control, nullptr),
                 ApplyRunner::Result::Applied);
        // Reports run from 0 to the total, both ends included, so a progress display can open at
        // the first and close at the last.
        QCOMPARE(reports.front(), std::make_pair(0, 10));
        QCOMPARE(reports.back(), std::make_pair(10, 10));
    }

    void resultIsPublishedBeforeTheLastReportAndFailuresEndWithoutIt()
    {
        StepsDouble steps;
        ApplyRunner runner(m_luts, steps);
        Image img(24, 16);
        PixelBlock after;
        std::vector<std::pair<int, int>> reports;
        ApplyPipeline::Control control;
        control.asynchronous = true;
        control.progress = [&](int current, int total) {
            reports.emplace_back(current, total);
            return false;
        };
        // The result is handed on while the last report is still to come.
        int publishedAfterReports = -1;
        // Notes how many reports had been made when the result was handed on. Exactly one more
        // must follow: whoever waits for the last report can then count on the result being there.
        const auto publish = [&](PixelBlock &result, QString *) {
            publishedAfterReports = int(reports.size());
            return result.size() == img.bytes.size();
        };
        QCOMPARE(runner.run(engineSet(), img.view, after, true, control, nullptr, publish),
                 ApplyRunner::Result::Applied);
        QVERIFY(publishedAfterReports > 0);
        QCOMPARE(reports.size(), size_t(publishedAfterReports) + 1);
        QCOMPARE(reports.back(), std::make_pair(10, 10));

        // A failed step: no last report, and the set is tried again next time.
        reports.clear();
        steps.engineFails = true;
        // Another opacity makes this a different set from the one just recorded. With the same set
        // the runner would answer that nothing changed and the failing engine would not be
        // reached.
        const ParamSet other = engineSet(false, 60);
        QCOMPARE(runner.run(other, img.view, after, true, control, nullptr, publish),
                 ApplyRunner::Result::Failed);
        QVERIFY(!reports.empty());
        QVERIFY(reports.back().first < reports.back().second);

        // The result could not be handed on: failed, not recorded.
        steps.engineFails = false;
        const auto refuse = [](PixelBlock &, QString *error) {
            *error = QStringLiteral("no memory for the after image");
            return false;
        };
        // Refusing the result counts as a failure even though all steps succeeded. The next run
        // with the same set must come out as applied, and only the one after that as unchanged.
        QCOMPARE(runner.run(other, img.view, after, true, control, nullptr, refuse),
                 ApplyRunner::Result::Failed);
        QVERIFY(runner.failures().contains(QStringLiteral("no memory for the after image")));
        QCOMPARE(runner.run(other, img.view, after, true, control, nullptr, publish),
                 ApplyRunner::Result::Applied);
        QCOMPARE(runner.run(other, img.view, after, true, control, nullptr, publish),
                 ApplyRunner::Result::Unchanged);
        // An unchanged run ends with a count one past the total, 11 of 10, which a progress
        // callback can tell from a finished apply at 10 of 10. Callbacks must therefore cope with
        // a current value above the total.
        QCOMPARE(reports.back(), std::make_pair(11, 10));
    }
};

// The test class is declared in this source file, so the generated meta-object code has to be
// included after it.
QTEST_GUILESS_MAIN(ApplyPipelineTest)
#include "tst_applypipeline.moc"
