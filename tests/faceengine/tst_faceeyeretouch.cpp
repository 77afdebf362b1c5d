// Eye retouching on the synthetic portrait through the apply entry (eye
// enhancement, eye circles, catchlight, enlargement) as a photographer would
// check it, and the edge cases of each step on small fixtures.

#include <QImage>
#include <QtTest>

#include <cstring>
#include <random>
#include <vector>

#include "astronautface.h"
#include "countingallocator.h"
#include "eyeretouchrun.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbeyecircles.h"
#include "faceengine/pipeline/bfbeyeenhance.h"
#include "faceengine/pipeline/bfbeyesteps.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceplanes.h"
#include "steprig.h"
#include "syntheticface.h"

namespace
{

// Checks the eye corrections at two levels. The first tests raise one level in a configuration,
// run it through runEyeFeature on a synthetic portrait or a photo, and hand the result to shared
// checkers that compare before and after. The later ones fill a Rig's core and face data by hand
// and call a single step or helper, so that geometry, levels and failing allocations can be set
// exactly. There the level and faces must be in place before the step runs, and a copy of the luma
// taken in between shows whether it wrote. Many of them end by comparing live blocks with the
// rig's own count.
SyntheticPortrait portrait(double faceWidth = 260)
{
    SyntheticPortrait p(640, 560);
    SyntheticFaceOptions f;
    // The middle of the 640 x 560 canvas, which leaves skin and background around the face on each
    // side.
    f.cx = 320;
    f.cy = 280;
    f.faceWidth = faceWidth;
    p.addFace(f);
    return p;
}

// Works on a 4:2:0 planar copy of the portrait, so the portrait itself stays unchanged. The
// returned run carries the planes from before and after for the checkers.
EyeRun runOnPortrait(const SyntheticPortrait &p, const SFBConfiguration &c)
{
    EnginePlanes img(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
    EyeRun run = runEyeFeature(img.image(), p.faces(), c);
    // A write outside the planes replaces the result, so the callers' check for SFB_OK catches it
    // without a check of its own.
    if (!img.guardsIntact())
        run.result = -1000;
    return run;
}

// Looks the step up in the pipeline table by its feature and calls it directly on the core, so the
// test covers the function the pipeline would run. An unknown feature gives -1000, which matches
// none of the expected results.
SFBResult runStep(BFBCore *core, uint32_t feature)
{
    for (int i = 0; i < BFB_PIPELINE_STEP_COUNT; ++i)
        if (BFB_PipelineSteps()[i].feature == feature)
            return BFB_PipelineSteps()[i].run(core);
    return -1000;
}

} // namespace

// Lets Qt Test carry a BFBRect in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(BFBRect)

class FaceEyeRetouchTest : public QObject
{
    Q_OBJECT

  private slots:
    void enlargementGrowsTheIrisesAsTheLensPredicts()
    {
        // Starts with each retouching level off, so whatever changes in the picture comes from the
        // one level raised next.
        SFBConfiguration c = noRetouching();
        c.eyesEnlargementLevel = 255;
        const EyeRun run = runOnPortrait(portrait(), c);
        QCOMPARE(run.result, SFB_OK);
        QVERIFY(!run.leaked);
        checkEnlargement(run, 255);
        QCOMPARE(run.after.cb == run.before.cb, false); // chroma follows the luma
    }

    void catchlightBrightensTheIrisesOnly_data()
    {
        QTest::addColumn<int>("mode");
        // These are the modes the step takes; 0 and 6 are refused, as the refusal table further
        // down shows.
        for (int m = 1; m <= 5; ++m)
            QTest::addRow("mode %d", m) << m;
    }
    void catchlightBrightensTheIrisesOnly()
    {
        QFETCH(int, mode);
        SFBConfiguration c = noRetouching();
        c.catchlightLevel = 255;
        c.catchlightMode = uint32_t(mode);
        const EyeRun run = runOnPortrait(portrait(), c);
        QCOMPARE(run.result, SFB_OK);
        QVERIFY(!run.leaked);
        checkCatchlight(run, 40);
    }

    void eyeCirclesLiftTheAreaUnderTheEyes()
    {
        SFBConfiguration c = noRetouching();
        c.eyeCirclesLevel = 120;
        const EyeRun run = runOnPortrait(portrait(), c);
        QCOMPARE(run.result, SFB_OK);
        QVERIFY(!run.leaked);
        checkEyeCircles(run, 3);
    }

    void enhancementCrispensTheIrisesAndLeavesTheSkin()
    {
        SFBConfiguration c = noRetouching();
        c.eyesEnhancementLevel = 200;
        const EyeRun run = runOnPortrait(portrait(), c);
        QCOMPARE(run.result, SFB_OK);
        QVERIFY(!run.leaked);
        checkEnhancement(run);
    }

    void astronautPassesTheSameChecks_data()
    {
        QTest::addColumn<int>("feature");
        QTest::newRow("enlargement") << 0;
        QTest::newRow("catchlight") << 1;
        QTest::newRow("eye circles") << 2;
        QTest::newRow("enhancement") << 3;
    }
    void astronautPassesTheSameChecks()
    {
        QFETCH(int, feature);
        // The enlargement is measured on a copy at twice the size: the photo's
        // irises (radius 4) are too few pixels to place an edge within one.
        const int scale = feature == 0 ? 2 : 1;
        QImage photo = QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!photo.isNull());
        // The conversion to RGB888 fixes three bytes a pixel, which the row copy below relies on.
        photo = photo.scaled(photo.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB888);
        std::vector<uint8_t> rgb(size_t(photo.width()) * size_t(photo.height()) * 3);
        // Copied row by row because QImage pads its lines to a multiple of four bytes: 5 pixels
        // take 15 bytes but 16 in the image. One block copy would shift the later rows at such a
        // width.
        for (int y = 0; y < photo.height(); ++y)
            std::memcpy(&rgb[size_t(y) * size_t(photo.width()) * 3], photo.constScanLine(y),
                        size_t(photo.width()) * 3);
        EnginePlanes img(rgb, photo.width(), photo.height(), SFB_FORMAT_YCBCR420_PLANAR);
        SFBFaceRecord face = astronautFace();
        // The box and eye centres have to grow with the pixels, or at twice the size the analysis
        // would look at half the right coordinates.
        for (int32_t *v : {&face.x, &face.y, &face.width, &face.height, &face.leftEyeX, &face.leftEyeY,
                           &face.rightEyeX, &face.rightEyeY})
            *v *= scale;
        SFBConfiguration c = noRetouching();
        // The feature number raises one level and leaves the other three at 0, so a single run is
        // judged by a single checker.
        c.eyesEnlargementLevel = feature == 0 ? 255 : 0;
        c.catchlightLevel = feature == 1 ? 255 : 0;
        c.eyeCirclesLevel = feature == 2 ? 120 : 0;
        c.eyesEnhancementLevel = feature == 3 ? 200 : 0;
        const EyeRun run = runEyeFeature(img.image(), {face}, c);
        QCOMPARE(run.result, SFB_OK);
        QVERIFY(!run.leaked);
        QVERIFY(img.guardsIntact());
        // The analysis found the irises where they were measured by hand.
        QCOMPARE(run.faces.size(), size_t(1));
        // The tolerance is one pixel of the original photo: at scale 2 the centres must lie within
        // 2 of 406 and 492.
        QVERIFY(std::abs(run.faces[0].iris[0].centreX - 203 * scale) <= scale &&
                std::abs(run.faces[0].iris[1].centreX - 246 * scale) <= scale);
        switch (feature) {
        case 0:
            checkEnlargement(run, 255);
            break;
        case 1:
            // Its irises hold highlights of their own already (luma 179).
            checkCatchlight(run, 40, false);
            break;
        case 2:
            // Its right eye lies in shade: the lift there is +2.5 at this level.
            checkEyeCircles(run, 2);
            break;
        default:
            checkEnhancement(run);
        }
    }

    // ---- Eye enhancement ----

    void enhancementBoxAgainstTheWorkSize_data()
    {
        QTest::addColumn<BFBRect>("box");
        QTest::addColumn<int>("result");
        QTest::newRow("inside") << BFBRect{60, 40, 30, 20} << 0;
        // 170 + 30 = 200 and 100 + 20 = 120 meet the work size exactly and are taken. One more on
        // either axis is refused, so the far edge is exclusive.
        QTest::newRow("touching the right and bottom edge") << BFBRect{170, 100, 30, 20} << 0;
        QTest::newRow("touching the left and top edge") << BFBRect{0, 0, 30, 20} << 0;
        QTest::newRow("one past the right edge") << BFBRect{171, 100, 30, 20} << 97;
        QTest::newRow("one past the bottom edge") << BFBRect{170, 101, 30, 20} << 97;
        QTest::newRow("negative x") << BFBRect{-1, 40, 30, 20} << 97;
        QTest::newRow("empty") << BFBRect{60, 40, 0, 20} << 97;
    }
    void enhancementBoxAgainstTheWorkSize()
    {
        QFETCH(BFBRect, box);
        QFETCH(int, result);
        // Noise gives the sharpening something to change at practically any place, so unchanged
        // luma means the box was refused and not that there was nothing to do.
        Rig rig(noise(200, 120, 1), 200, 120, SFB_FORMAT_YCBCR420_PLANAR);
        rig.core()->eyeEnhancementLevel = 200;
        const std::vector<uint8_t> luma = rig.img.lumaPlane(), chroma = rig.img.chromaBytes();
        QCOMPARE(BFB_EyeEnhancement(rig.core(), &box), result);
        QCOMPARE(rig.img.lumaPlane() != luma, result == 0);
        // Chroma is compared for refusals alone, because an accepted box at a level above 0 may
        // change it. At level 0 it must stay, which the next test checks.
        if (result != 0)
            QVERIFY(rig.img.chromaBytes() == chroma);
        QVERIFY(rig.img.guardsIntact());
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void enhancementAtLevelZeroOnlySharpens()
    {
        Rig rig(noise(200, 120, 2), 200, 120, SFB_FORMAT_YCBCR420_PLANAR);
        rig.core()->eyeEnhancementLevel = 0;
        const std::vector<uint8_t> luma = rig.img.lumaPlane(), chroma = rig.img.chromaBytes();
        const BFBRect box{80, 40, 40, 30};
        QCOMPARE(BFB_EyeEnhancement(rig.core(), &box), SFB_OK);
        // Level 0 does not switch the function off: luma is still sharpened, while the colour is
        // left alone. A caller that wants no change must not call it.
        QVERIFY(rig.img.lumaPlane() != luma);
        QVERIFY(rig.img.chromaBytes() == chroma);
        // Flat skin has nothing to sharpen: unchanged at level 0.
        Rig flat(200, 120, SFB_FORMAT_YCBCR420_PLANAR, 150);
        const std::vector<uint8_t> flatLuma = flat.img.lumaPlane();
        QCOMPARE(BFB_EyeEnhancement(flat.core(), &box), SFB_OK);
        QVERIFY(flat.img.lumaPlane() == flatLuma);
    }

    void enhancementLoopKeepsAnEarlierSuccess()
    {
        // The second face's eyes reach past the work size (97): the slot stays 0.
        Rig rig(noise(200, 120, 3), 200, 120, SFB_FORMAT_YCBCR420_PLANAR);
        rig.core()->eyeEnhancementLevel = 100;
        rig.addFace({40, 20, 100, 90}, {55, 40, 25, 16}, {100, 40, 25, 16});
        // Both eye boxes cross the right edge of the 200 pixel width: 185 + 25 = 210 and 190 + 25
        // = 215.
        rig.addFace({100, 30, 100, 90}, {185, 50, 25, 16}, {190, 60, 25, 16});
        // The face that fails comes last, so this would not be SFB_OK if the loop simply returned
        // its latest result.
        QCOMPARE(runStep(rig.core(), BFB_FEATURE_EYE_ENHANCEMENT), SFB_OK);
        // With the second face alone, nothing was done.
        Rig none(noise(200, 120, 3), 200, 120, SFB_FORMAT_YCBCR420_PLANAR);
        none.addFace({100, 30, 100, 90}, {185, 50, 25, 16}, {190, 60, 25, 16});
        // The same face without a successful one before it: now the step reports that it did
        // nothing.
        QCOMPARE(runStep(none.core(), BFB_FEATURE_EYE_ENHANCEMENT), SFB_NOTHING_TO_DO);
    }

    void sharpenMaskZeroAndFull_data()
    {
        QTest::addColumn<uint32_t>("format");
        for (SFBPixelFormat f :
             {SFB_FORMAT_YCBCR444_PLANAR, SFB_FORMAT_YCBCR422_PLANAR, SFB_FORMAT_YCBCR420_PLANAR,
              SFB_FORMAT_NV12, SFB_FORMAT_YUYV, SFB_FORMAT_UYVY})
            QTest::addRow("%x", f) << uint32_t(f);
    }
    void sharpenMaskZeroAndFull()
    {
        QFETCH(uint32_t, format);
        // Luma 100 everywhere, tables sending every luma to 200 and every chroma to 50.
        const std::vector<uint8_t> rgb(64 * 48 * 3, 100);
        uint8_t ty[256], tc[256];
        std::fill_n(ty, 256, 200);
        std::fill_n(tc, 256, 50);
        // Even position and even size, so in the subsampled formats each chroma sample lies wholly
        // inside or wholly outside the rectangle.
        const BFBRect rect{8, 6, 40, 30};
        for (int m : {0, 255}) {
            EnginePlanes img(rgb, 64, 48, format);
            const std::vector<uint8_t> luma = img.lumaPlane(), chroma = img.chromaBytes();
            // The mask is 10 x 8 for a rectangle of 40 x 30, so it has to be stretched. Its single
            // value keeps the expected result independent of how the stretching interpolates.
            const std::vector<uint8_t> mask(10 * 8, uint8_t(m));
            QCOMPARE(BFB_SharpenRegion(img.image(), nullptr, &rect, ty, tc, tc, mask.data(), 10, 8, 0),
                     SFB_OK);
            QVERIFY(img.guardsIntact());
            if (m == 0) {
                QVERIFY(img.lumaPlane() == luma && img.chromaBytes() == chroma);
                continue;
            }
            // 255 applies (table - value) x 255 / 256 of the change, inside the rectangle only.
            const int y0 = luma[0], c0 = img.cb(0, 0);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    const bool in =
                        rect.x <= x && x < rect.x + rect.width && rect.y <= y && y < rect.y + rect.height;
                    // The weight is 255 / 256, so a rise falls just short of the table: from 100
                    // the step is (100 * 255) >> 8 = 99, giving 199 and not 200.
                    QCOMPARE(img.luma(x, y), in ? y0 + (((200 - y0) * 255) >> 8) : y0);
                    if (in)
                        QCOMPARE(img.cb(x, y), c0 + (((50 - c0) * 255) >> 8));
                }
        }
    }

    // ---- Eye circles ----

    void eyeCircleCorrectionOfAFlatPatch_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("segments"); // of the lift curve; 0 the identity
        QTest::newRow("level 0") << 150 << 0 << 3;
        // The curve loses its last segment once g is capped at 255. A mean of 216 still gives 254,
        // and 217 is the first to give 255.
        QTest::newRow("two segments from f = 217") << 230 << 255 << 2;
        QTest::newRow("three segments below") << 200 << 255 << 3;
        QTest::newRow("dark patch: the identity") << 1 << 255 << 0;
    }
    void eyeCircleCorrectionOfAFlatPatch()
    {
        QFETCH(int, value);
        QFETCH(int, level);
        QFETCH(int, segments);
        Rig rig(100, 80, SFB_FORMAT_YCBCR420_PLANAR, uint8_t(value));
        rig.core()->eyeCirclesLevel = level;
        QCOMPARE(rig.img.luma(0, 0), value);
        SFBImage block{}, templ{}, G1{}, G2{};
        QCOMPARE(BFB_AllocGrayImage(rig.alloc.get(), &block, 40, 20), SFB_OK);
        QCOMPARE(BFB_AllocGrayImage(rig.alloc.get(), &templ, 15, 10), SFB_OK);
        // Block and template are full at 255 throughout, so the mask adds no variation and the
        // level alone decides the strength of the correction.
        std::memset(block.planes[0].data, 255, 40 * 20);
        std::memset(templ.planes[0].data, 255, 15 * 10);
        const BFBRect rect{30, 30, 40, 20};
        // The coarse and fine blurs the correction makes (windows 40 / 9 and 3).
        QCOMPARE(BFB_AllocGrayImage(rig.alloc.get(), &G1, 40, 20), SFB_OK);
        QCOMPARE(BFB_AllocGrayImage(rig.alloc.get(), &G2, 40, 20), SFB_OK);
        // Both blurs must be made before the correction runs, because it overwrites the luma they
        // are computed from.
        QCOMPARE(BFB_RegionBlurredLuma(rig.core(), &rect, 4, &G1), SFB_OK);
        QCOMPARE(BFB_RegionBlurredLuma(rig.core(), &rect, 3, &G2), SFB_OK);
        // The lift curve: through (0, 0), (g / 2, 3 g / 4), (g, g) and (255, 255),
        // g = 1.18 times the coarse blur's mean under the block.
        int sum = 0, n = 0;
        // Only each second row and column is summed, 10 x 20 = 200 samples, and both divisions
        // below truncate.
        for (int y = 0; y < 20; y += 2)
            for (int x = 0; x < 40; x += 2, ++n)
                sum += G1.planes[0].data[y * 40 + x];
        // 77143 / 65536 is the factor 1.18 in fixed point. A mean of 200 gives 235, and 230 would
        // give 270 and is capped at 255.
        const int g = std::min(255, ((sum / n) * 77143) >> 16);
        QVector<int> xs{0, g / 2, g, 255}, ys{0, 3 * g / 4, g, 255};
        // With g at 255 the third point already is (255, 255). Keeping the fourth would add a
        // segment of zero width, by which lift would have to divide.
        if (g == 255) {
            xs.removeLast();
            ys.removeLast();
        }
        // Here g / 2 is 0, so the middle point would fall on the first one and leave a segment
        // without width. The straight line from 0 to 255 takes over and lifts nothing.
        if (g <= 1) {
            xs = {0, 255};
            ys = {0, 255};
        }
        // Makes sure that each row reaches the branch it is named for; the identity counts as one
        // segment.
        QCOMPARE(int(xs.size()) - 1, segments == 0 ? 1 : segments);
        // Finds the segment that holds v and interpolates in integers. For g = 235 the points are
        // (0, 0), (117, 176), (235, 235) and (255, 255), so 200 gives 176 + 59 * 83 / 118 = 217.
        auto lift = [&](int v) {
            int s = 0;
            while (s + 1 < xs.size() - 1 && v > xs[s + 1])
                ++s;
            return ys[s] + (ys[s + 1] - ys[s]) * (v - xs[s]) / (xs[s + 1] - xs[s]);
        };
        const std::vector<uint8_t> chroma = rig.img.chromaBytes();
        QCOMPARE(BFB_EyeCirclesApply(rig.core(), &rect, &block, &templ), SFB_OK);
        // The level as a 16-bit fraction: 255 becomes 65536, which is exactly one, and 0 switches
        // the correction off.
        const int K = level * 65536 / 255;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                int expected = value;
                if (x >= 30 && x < 70 && y >= 30 && y < 50) {
                    const int g1 = G1.planes[0].data[(y - 30) * 40 + x - 30];
                    const int g2 = G2.planes[0].data[(y - 30) * 40 + x - 30];
                    // The lifted coarse blur replaces the fine one, and what the pixel has beyond
                    // the fine blur is kept as detail. On the flat patch of 200 this is 200 + 217
                    // - 200 = 217.
                    const int N = std::clamp(value + lift(g1) - g2, 0, 255);
                    // The correction may only lighten, so a result at or below the old value
                    // leaves the pixel as it was.
                    if (N > value)
                        expected = int(std::lround(value + (N - value) * ((K * 255) >> 16) / 255.0));
                }
                // One level of rounding is allowed where a change is expected. Where none is,
                // outside the rectangle included, the pixel has to be identical.
                QVERIFY2(std::abs(rig.img.luma(x, y) - expected) <= (expected == value ? 0 : 1),
                         qPrintable(QStringLiteral("%1,%2: %3 for %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(rig.img.luma(x, y))
                                        .arg(expected)));
            }
        QVERIFY(rig.img.chromaBytes() == chroma);
        for (SFBImage *i : {&block, &templ, &G1, &G2})
            BFB_FreeImage(rig.alloc.get(), i);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void eyePatchCutAtTheBorder_data()
    {
        QTest::addColumn<BFBRect>("rect");
        QTest::addColumn<BFBRect>("clipped");
        QTest::addColumn<int>("templateWidth");
        QTest::addColumn<int>("templateHeight");
        // Block 40 x 20, template 80 x 60 over a 100 x 80 image.
        QTest::newRow("inside") << BFBRect{10, 10, 40, 20} << BFBRect{10, 10, 40, 20} << 80 << 60;
        // The template is cut in proportion to the block, here by 80 / 40 = 2 across and 60 / 20 =
        // 3 down. Ten columns lost on the left take 20 from the template, which leaves 60.
        QTest::newRow("left") << BFBRect{-10, 10, 40, 20} << BFBRect{0, 10, 30, 20} << 60 << 60;
        QTest::newRow("bottom right") << BFBRect{70, 70, 40, 20} << BFBRect{70, 70, 30, 10} << 60 << 30;
        // Five rows lost at the top take 5 x 3 = 15 from the template, so 45 remain.
        QTest::newRow("top") << BFBRect{20, -5, 40, 20} << BFBRect{20, 0, 40, 15} << 80 << 45;
    }
    void eyePatchCutAtTheBorder()
    {
        QFETCH(BFBRect, rect);
        QFETCH(BFBRect, clipped);
        QFETCH(int, templateWidth);
        QFETCH(int, templateHeight);
        Rig rig(100, 80, SFB_FORMAT_YCBCR420_PLANAR);
        SFBImage block{}, templ{};
        QCOMPARE(BFB_AllocGrayImage(rig.alloc.get(), &block, 40, 20), SFB_OK);
        QCOMPARE(BFB_AllocGrayImage(rig.alloc.get(), &templ, 80, 60), SFB_OK);
        // Changes the rectangle and both image headers in place, so the three still describe the
        // same area afterwards.
        QCOMPARE(BFB_ClipEyePatch(rig.core(), &rect, &block, &templ), SFB_OK);
        QCOMPARE(rect.x, clipped.x);
        QCOMPARE(rect.y, clipped.y);
        QCOMPARE(rect.width, clipped.width);
        QCOMPARE(rect.height, clipped.height);
        QCOMPARE(block.width, clipped.width);
        QCOMPARE(block.height, clipped.height);
        QCOMPARE(templ.width, templateWidth);
        QCOMPARE(templ.height, templateHeight);
        // The images are freed with their reduced sizes, and the count below shows that the cut
        // did not lose the blocks they were allocated with.
        BFB_FreeImage(rig.alloc.get(), &block);
        BFB_FreeImage(rig.alloc.get(), &templ);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void eyeCircleStepSkipsZeroWidthNotZeroHeight_data()
    {
        QTest::addColumn<BFBRect>("leftEye");
        QTest::addColumn<bool>("rightTreated");
        QTest::newRow("both eyes") << BFBRect{40, 40, 30, 20} << true;
        // A left eye without width stands for a face to be passed over, so the right eye is left
        // alone too. A missing height costs just the left eye its correction.
        QTest::newRow("zero width: face skipped") << BFBRect{40, 40, 0, 20} << false;
        QTest::newRow("zero height: face kept") << BFBRect{40, 40, 30, 0} << true;
    }
    void eyeCircleStepSkipsZeroWidthNotZeroHeight()
    {
        QFETCH(BFBRect, leftEye);
        QFETCH(bool, rightTreated);
        Rig rig(200, 140, SFB_FORMAT_YCBCR420_PLANAR, 120);
        rig.core()->eyeCirclesLevel = 200;
        rig.addFace({20, 10, 160, 120}, leftEye, {120, 40, 30, 20});
        const std::vector<uint8_t> before = rig.img.lumaPlane();
        // The result is SFB_OK in the skipped case as well, so it does not tell the caller whether
        // an eye was treated.
        QCOMPARE(BFB_EyeCirclesStep(rig.core()), SFB_OK);
        const std::vector<uint8_t> after = rig.img.lumaPlane();
        bool left = false, right = false;
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 200; ++x)
                if (after[size_t(y) * 200 + size_t(x)] != before[size_t(y) * 200 + size_t(x)])
                    (x < 100 ? left : right) = true;
        QCOMPARE(right, rightTreated);
        QCOMPARE(left, leftEye.width > 0 && leftEye.height > 0);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void eyeCircleStepReportsAFailedEye()
    {
        // Every allocation of the step refused in turn: the step says so, and a
        // refused eye is left as it was (the image changes at most where the other eye is).
        int calls = 0;
        {
            Rig rig(200, 140, SFB_FORMAT_YCBCR420_PLANAR, 120);
            rig.core()->eyeCirclesLevel = 200;
            rig.addFace({20, 10, 160, 120}, {40, 40, 30, 20}, {120, 40, 30, 20});
            // Building the rig allocates as well, so the calls made so far are subtracted to get
            // those of the step alone.
            const int before = rig.alloc.allocateCalls();
            QCOMPARE(BFB_EyeCirclesStep(rig.core()), SFB_OK);
            calls = rig.alloc.allocateCalls() - before;
        }
        // Keeps the loop below from passing without having tested anything, should the step
        // allocate little or nothing.
        QVERIFY(calls > 6);
        for (int n = 1; n <= calls; ++n) {
            // A new rig for each n, because a run may already have changed one eye before its
            // allocation was refused.
            Rig rig(200, 140, SFB_FORMAT_YCBCR420_PLANAR, 120);
            rig.core()->eyeCirclesLevel = 200;
            rig.addFace({20, 10, 160, 120}, {40, 40, 30, 20}, {120, 40, 30, 20});
            rig.alloc.failAt(n);
            // The failure is reported even when it hits the last allocation, so success on one eye
            // does not hide the loss of the other.
            QCOMPARE(BFB_EyeCirclesStep(rig.core()), SFB_OUT_OF_MEMORY);
            QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
        }
    }

    void eyeCircleStepStaysInsideAtTheBorder()
    {
        // Eyes on the bottom rows: the patches below them are cut to the image.
        Rig rig(200, 100, SFB_FORMAT_YCBCR420_PLANAR, 120);
        rig.core()->eyeCirclesLevel = 255;
        // The eye boxes end at row 96 of 100, which leaves four rows beneath them for a patch.
        rig.addFace({20, 20, 160, 80}, {30, 76, 30, 20}, {140, 76, 30, 20});
        QCOMPARE(BFB_EyeCirclesStep(rig.core()), SFB_OK);
        QVERIFY(rig.img.guardsIntact());
        // Column 45 is the middle of the left eye and row 99 the last of the image. It must still
        // be lifted, so the patch is cut at the border and not dropped.
        QVERIFY(rig.img.luma(45, 99) > 120);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    // ---- Catchlight ----

    void catchlightRefusals_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("ready");
        QTest::addColumn<int>("result");
        // A bad mode is an error and gives -4, while missing irises give 97, the sign that there
        // was nothing to treat. Each refused row differs from the last one in a single value.
        QTest::newRow("mode 0") << 0 << 8 << 1 << -4;
        QTest::newRow("mode 6") << 6 << 8 << 1 << -4;
        QTest::newRow("no face passed the check") << 1 << 8 << 0 << 97;
        QTest::newRow("both radii 0") << 1 << 0 << 1 << 97;
        QTest::newRow("taken") << 1 << 8 << 1 << 0;
    }
    void catchlightRefusals()
    {
        QFETCH(int, mode);
        QFETCH(int, radius);
        QFETCH(int, ready);
        QFETCH(int, result);
        Rig rig(noise(200, 140, 4), 200, 140, SFB_FORMAT_YCBCR420_PLANAR);
        rig.core()->catchlightLevel = 255;
        rig.core()->catchlightMode = mode;
        BFBFaceData &d = rig.addFace({20, 10, 160, 120}, {30, 30, 40, 30}, {120, 30, 40, 30});
        d.catchReady = ready;
        d.catchLeftEye = iris(30, 35, radius);
        d.catchRightEye = iris(130, 35, radius);
        const std::vector<uint8_t> before = rig.img.lumaPlane();
        QCOMPARE(BFB_Catchlight(rig.core()), result);
        // The luma must change exactly when the step reports success, so a refusal has to come
        // before the first write.
        QCOMPARE(rig.img.lumaPlane() != before, result == 0);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void catchlightPatchCutByTheBorderStaysInside_data()
    {
        QTest::addColumn<uint32_t>("format");
        for (SFBPixelFormat f : {SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_NV12, SFB_FORMAT_YUYV,
                                 SFB_FORMAT_UYVY, SFB_FORMAT_YCBCR444_PLANAR, SFB_FORMAT_YCBCR422_PLANAR})
            QTest::addRow("%x", f) << uint32_t(f);
    }
    void catchlightPatchCutByTheBorderStaysInside()
    {
        QFETCH(uint32_t, format);
        // The left iris sits on the image's left edge, the right one on its top edge.
        Rig rig(std::vector<uint8_t>(200 * 140 * 3, 60), 200, 140, format);
        rig.core()->catchlightLevel = 255;
        rig.core()->catchlightMode = 3;
        BFBFaceData &d = rig.addFace({0, 0, 200, 140}, {0, 0, 30, 30}, {150, 0, 30, 30});
        d.catchReady = 1;
        // With radius 12 this iris would span columns -10 to 14, and the right one rows -9 to 15.
        // Both patches lose a part to the border.
        d.catchLeftEye = iris(2, 40, 12);
        d.catchRightEye = iris(160, 3, 12);
        const std::vector<uint8_t> before = rig.img.lumaPlane();
        QCOMPARE(BFB_Catchlight(rig.core()), SFB_OK);
        QVERIFY(rig.img.guardsIntact());
        const std::vector<uint8_t> after = rig.img.lumaPlane();
        int changed = 0;
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 200; ++x)
                if (after[size_t(y) * 200 + size_t(x)] != before[size_t(y) * 200 + size_t(x)]) {
                    ++changed;
                    // The limits are the irises' bounding squares, cut to the image: centre column
                    // 2 + 12 = 14 here and centre row 3 + 12 = 15 for the right one.
                    const bool inLeft = x <= 14 && std::abs(y - 40) <= 12;
                    const bool inRight = std::abs(x - 160) <= 12 && y <= 15;
                    QVERIFY2(inLeft || inRight, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                }
        QVERIFY(changed > 0);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    // ---- Eye enlargement ----

    void enlargementStepCases_data()
    {
        QTest::addColumn<int>("leftX");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("eyesFound");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("leftChanged");
        QTest::addColumn<bool>("rightChanged");
        QTest::newRow("no irises") << 60 << 54 << 0 << 97 << false << false;
        // Radius 8 at x 10: level 54 needs 12 pixels to the left, level 1 needs 8.
        QTest::newRow("border eye skipped, partner enlarged") << 10 << 54 << 1 << 0 << false << true;
        // The lens rounds the centre to column 8, so radius 8 starts exactly at column 0 and still
        // fits, while radius 12 would start at -4.
        QTest::newRow("border eye at level 1") << 10 << 1 << 1 << 0 << true << true;
        QTest::newRow("both") << 60 << 54 << 1 << 0 << true << true;
    }
    void enlargementStepCases()
    {
        QFETCH(int, leftX);
        QFETCH(int, level);
        QFETCH(int, eyesFound);
        QFETCH(int, result);
        QFETCH(bool, leftChanged);
        QFETCH(bool, rightChanged);
        Rig rig(noise(240, 120, 5), 240, 120, SFB_FORMAT_YCBCR420_PLANAR);
        rig.core()->enlargementLevel = level;
        BFBFaceData &d = rig.addFace({0, 20, 240, 100}, {0, 20, 30, 30}, {150, 20, 30, 30});
        // Without this flag the step ignores the irises set below and returns 97.
        d.eyesFound = eyesFound;
        d.leftEye = iris(leftX, 40, 8);
        d.rightEye = iris(160, 40, 8);
        const std::vector<uint8_t> before = rig.img.lumaPlane();
        // An eye that doesn't fit is skipped and does not become the step's result, as long as its
        // partner could be enlarged.
        QCOMPARE(BFB_EyeEnlargementStep(rig.core()), result);
        const std::vector<uint8_t> after = rig.img.lumaPlane();
        bool left = false, right = false;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 240; ++x)
                if (after[size_t(y) * 240 + size_t(x)] != before[size_t(y) * 240 + size_t(x)])
                    (x < 120 ? left : right) = true;
        QCOMPARE(left, leftChanged);
        QCOMPARE(right, rightChanged);
        QVERIFY(rig.img.guardsIntact());
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void enlargementFaceOutsideTheImageFails()
    {
        Rig rig(noise(240, 120, 6), 240, 120, SFB_FORMAT_YCBCR420_PLANAR);
        rig.core()->enlargementLevel = 100;
        // The face box ends at 100 + 160 = 260, past the width of 240. Unlike an eye too close to
        // the border, this is an error for the step.
        BFBFaceData &d = rig.addFace({100, 20, 160, 100}, {110, 20, 30, 30}, {200, 20, 30, 30});
        d.eyesFound = 1;
        d.leftEye = iris(20, 40, 8);
        d.rightEye = iris(110, 40, 8);
        const std::vector<uint8_t> before = rig.img.lumaPlane();
        QCOMPARE(BFB_EyeEnlargementStep(rig.core()), SFB_INVALID_ARGUMENT);
        // The box is refused before either eye is touched, so a failed step leaves no
        // half-finished picture.
        QVERIFY(rig.img.lumaPlane() == before);
    }
};

QTEST_MAIN(FaceEyeRetouchTest)
#include "tst_faceeyeretouch.moc"
