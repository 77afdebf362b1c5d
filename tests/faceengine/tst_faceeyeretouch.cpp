// Eye retouching on the synthetic portrait through the apply entry (eye
// enhancement, eye circles, catchlight, enlargement) as a photographer would
// check it, and the edge cases of each step on small fixtures.

#include <QtTest>

#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "eyeretouchrun.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbeyeenhance.h"
#include "faceengine/pipeline/bfbeyesteps.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceplanes.h"
#include "syntheticface.h"

namespace
{

SyntheticPortrait portrait(double faceWidth = 260)
{
    SyntheticPortrait p(640, 560);
    SyntheticFaceOptions f;
    f.cx = 320;
    f.cy = 280;
    f.faceWidth = faceWidth;
    p.addFace(f);
    return p;
}

EyeRun runOnPortrait(const SyntheticPortrait &p, const SFBConfiguration &c)
{
    EnginePlanes img(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
    EyeRun run = runEyeFeature(img.image(), p.faces(), c);
    if (!img.guardsIntact())
        run.result = -1000;
    return run;
}

// A core over an image for the steps called on their own.
struct Rig {
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    std::vector<uint8_t> rgb;
    EnginePlanes img;
    Rig(int w, int h, SFBPixelFormat format, uint8_t value = 120)
        : rgb(size_t(w) * size_t(h) * 3, value), img(rgb, w, h, format)
    {
        SFB_CreateWithAllocator(alloc.get(), &engine);
        BFBCore *c = engine->core;
        c->image = *img.image();
        c->width = c->imageWidth = w;
        c->height = c->imageHeight = h;
        c->analysisWidth = uint32_t(w);
        c->analysisHeight = uint32_t(h);
        c->scale[0] = c->scale[1] = 1024;
    }
    ~Rig() { SFB_Destroy(engine); }
    BFBCore *core() { return engine->core; }
};

} // namespace

class FaceEyeRetouchTest : public QObject
{
    Q_OBJECT

  private slots:
    void enlargementGrowsTheIrisesAsTheLensPredicts()
    {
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
};

QTEST_APPLESS_MAIN(FaceEyeRetouchTest)
#include "tst_faceeyeretouch.moc"
