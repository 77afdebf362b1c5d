// The robustness sweep of the four eye steps (enhancement, eye circles,
// catchlight, enlargement) through the apply entry: faces at every border and
// roll in the seven processed formats, NV21 handed back in its own order, and a
// failure at every allocation. Nothing leaks and no byte outside a plane changes.

#include <QtTest>

#include <vector>

#include "countingallocator.h"
#include "faceengine/core/sfbengineops.h"
#include "faceplanes.h"
#include "syntheticface.h"

namespace
{

// Value initialisation leaves every field not named here at zero, so a step added to the engine
// later stays off in this sweep until its level is set here.
SFBConfiguration eyes()
{
    SFBConfiguration c{};
    c.skinSmoothingMode = 1;
    c.skinSmoothingType = 1;
    c.skinToningMode = 1;
    c.skinToningType = 1;
    c.eyesEnhancementLevel = 200;
    c.eyeCirclesLevel = 200;
    c.catchlightLevel = 255;
    c.catchlightMode = 2;
    c.eyesEnlargementLevel = 200;
    return c;
}

// Applies on a fresh engine; -1000 when something leaked, strayed or the format changed.
SFBResult applyChecked(EnginePlanes &img, std::vector<SFBFaceRecord> faces, int failAt = 0,
                       int *calls = nullptr)
{
    // The allocator must outlive the engine, which is created from it and gives its blocks back to
    // it on destroy.
    CountingAllocator alloc;
    SFBEngine *e = nullptr;
    SFB_CreateWithAllocator(alloc.get(), &e);
    const SFBPixelFormat format = img.image()->format;
    // Armed after creation, so a planned failure lands inside the apply call and not in engine
    // setup. The default 0 plans no failure.
    alloc.failAt(failAt);
    const SFBConfiguration c = eyes();
    const SFBResult r = e->ops->applyConfigurations(e, img.image(), faces.data(), int32_t(faces.size()), &c);
    if (calls)
        *calls = alloc.allocateCalls();
    // The engine goes before the leak check because its own blocks would count as live. A broken
    // check replaces the apply result with -1000, which callers can tell from the results they
    // accept.
    e->ops->destroy(e);
    if (alloc.liveBlocks() != 0 || !img.guardsIntact() || img.image()->format != format)
        return -1000;
    return r;
}

const uint32_t kFormats[] = {
    SFB_FORMAT_YCBCR420_PLANAR, SFB_FORMAT_NV21,           SFB_FORMAT_NV12, SFB_FORMAT_YUYV, SFB_FORMAT_UYVY,
    SFB_FORMAT_YCBCR444_PLANAR, SFB_FORMAT_YCBCR422_PLANAR};

} // namespace

class FaceEyeSweepTest : public QObject
{
    Q_OBJECT

  private slots:
    // Seven places (centre, four edges, two opposite corners) times three rolls give 21 rows, each
    // run in seven formats. A face 170 wide centred at x = 15 reaches about 70 columns past the
    // left edge.
    void facesAtTheBordersAndRolls_data()
    {
        QTest::addColumn<double>("cx");
        QTest::addColumn<double>("cy");
        QTest::addColumn<double>("roll");
        const double places[][2] = {{200, 150}, {15, 150}, {385, 150}, {200, 10},
                                    {200, 290}, {10, 10},  {390, 290}};
        for (const auto &pl : places)
            for (double roll : {0.0, 90.0, 180.0})
                QTest::addRow("%g,%g roll %g", pl[0], pl[1], roll) << pl[0] << pl[1] << roll;
    }
    void facesAtTheBordersAndRolls()
    {
        QFETCH(double, cx);
        QFETCH(double, cy);
        QFETCH(double, roll);
        SyntheticPortrait p(401, 301); // odd sides
        SyntheticFaceOptions o;
        o.cx = cx;
        o.cy = cy;
        o.faceWidth = 170;
        o.rollDegrees = roll;
        p.addFace(o);
        for (uint32_t format : kFormats) {
            // The planes are built anew for each format because the apply call edits them in
            // place.
            EnginePlanes img(p.rgb(), p.width(), p.height(), format);
            const SFBResult r = applyChecked(img, p.faces());
            // A face cut by the border may lose some or all of its steps, so three results pass.
            // Any other result fails, -1000 included.
            QVERIFY2(r == SFB_OK || r == SFB_PARTLY_DONE || r == SFB_NOTHING_TO_DO,
                     qPrintable(QStringLiteral("format %1 gave %2").arg(format, 0, 16).arg(r)));
        }
    }

    void nv21ComesBackInItsOwnOrder()
    {
        SyntheticPortrait p(400, 300);
        SyntheticFaceOptions o;
        o.cx = 200;
        o.cy = 150;
        o.faceWidth = 200;
        p.addFace(o);
        EnginePlanes nv12(p.rgb(), p.width(), p.height(), SFB_FORMAT_NV12);
        EnginePlanes nv21(p.rgb(), p.width(), p.height(), SFB_FORMAT_NV21);
        // Taken before the apply call, which overwrites the planes. The later inequality proves
        // that chroma was really edited; without it two untouched images would also agree.
        const std::vector<uint8_t> before = nv12.chromaBytes();
        QCOMPARE(applyChecked(nv12, p.faces()), SFB_OK);
        QCOMPARE(applyChecked(nv21, p.faces()), SFB_OK);
        QVERIFY(nv12.chromaBytes() != before);
        QCOMPARE(nv21.lumaPlane(), nv12.lumaPlane());
        // Each pixel's Cb and Cr, read in each format's own order, agree.
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                if (nv21.cb(x, y) != nv12.cb(x, y) || nv21.cr(x, y) != nv12.cr(x, y))
                    QFAIL(qPrintable(QStringLiteral("chroma differs at %1,%2").arg(x).arg(y)));
    }

    void failureAtEveryAllocation_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::newRow("I420") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR);
        QTest::newRow("YUYV") << uint32_t(SFB_FORMAT_YUYV);
        QTest::newRow("NV21") << uint32_t(SFB_FORMAT_NV21);
    }
    // Fails allocation 1, then 2, and so on, each time on fresh planes and a fresh engine. If an
    // apply needs 40 allocations, runs 1 to 40 each lose one, and run 41 makes fewer calls than n,
    // so nothing failed and the result must be SFB_OK.
    void failureAtEveryAllocation()
    {
        QFETCH(uint32_t, format);
        SyntheticPortrait p(320, 240);
        SyntheticFaceOptions o;
        o.cx = 160;
        o.cy = 120;
        o.faceWidth = 150;
        p.addFace(o);
        bool finished = false;
        for (int n = 1; n < 3000 && !finished; ++n) {
            EnginePlanes img(p.rgb(), p.width(), p.height(), format);
            int calls = 0;
            const SFBResult r = applyChecked(img, p.faces(), n, &calls);
            finished = calls < n;
            QVERIFY2(r != -1000, qPrintable(QStringLiteral("allocation %1 left a fault").arg(n)));
            if (finished)
                QCOMPARE(r, SFB_OK);
            else
                QVERIFY2(r == SFB_OUT_OF_MEMORY || r == SFB_OK || r == SFB_PARTLY_DONE,
                         qPrintable(QStringLiteral("allocation %1 gave %2").arg(n).arg(r)));
        }
        // Without this, a loop that ran into its bound of 3000 would pass without having reached
        // the last allocation.
        QVERIFY(finished);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_APPLESS_MAIN(FaceEyeSweepTest)
#include "tst_faceeyesweep.moc"
