// Robustness of skin toning, deflash and blemish removal: faces at every border
// in every format and odd sizes, and a refused allocation at every point; no
// leak, no write outside the planes, and an honest result each time.

#include <QtTest>

#include <vector>

#include "countingallocator.h"
#include "faceengine/sfbengine.h"
#include "faceplanes.h"
#include "sweeprows.h"
#include "syntheticface.h"

namespace
{

// Value initialisation leaves every field not set here at zero, so only the listed steps are
// requested. The toning mode is the one setting the tests vary.
SFBConfiguration skinSteps(uint32_t toningMode)
{
    SFBConfiguration c{};
    c.skinSmoothingMode = 1;
    c.skinSmoothingType = 1;
    c.skinToningLevel = 200;
    c.skinToningType = 1;
    c.skinToningMode = toningMode;
    c.skinToningColor = {220, 160, 120, 0};
    c.deflashLevel = 220;
    c.blemishLevel = 200;
    c.catchlightMode = 1;
    return c;
}

// A portrait with shine and small red marks, so every step has work.
std::vector<uint8_t> marked(const SyntheticPortrait &p, double cx, double cy, double width)
{
    // Painting goes into a local copy, so the portrait keeps its own pixels.
    std::vector<uint8_t> rgb = p.rgb();
    auto paint = [&](int x0, int y0, int r, int dr, int dg, int db) {
        for (int y = y0 - r; y <= y0 + r; ++y)
            for (int x = x0 - r; x <= x0 + r; ++x) {
                // Face centres may lie at or past a border, so the disc is clipped pixel by pixel;
                // without this the index below would leave the buffer.
                if (x < 0 || y < 0 || x >= p.width() || y >= p.height() ||
                    (x - x0) * (x - x0) + (y - y0) * (y - y0) > r * r)
                    continue;
                uint8_t *q = &rgb[(size_t(y) * size_t(p.width()) + size_t(x)) * 3];
                // The sum is clamped as an int before narrowing: 220 + 60 gives 255, where a plain
                // cast would wrap to 24 and turn shine dark.
                q[0] = uint8_t(std::clamp(q[0] + dr, 0, 255));
                q[1] = uint8_t(std::clamp(q[1] + dg, 0, 255));
                q[2] = uint8_t(std::clamp(q[2] + db, 0, 255));
            }
    };
    // The shine scales with the face: width 150 gives radius 7, centred 60 pixels above cy. The
    // red mark below keeps radius 2 at any width.
    paint(int(cx), int(cy - width * 0.4), int(width / 30) + 2, 60, 70, 70);
    paint(int(cx - width * 0.2), int(cy + width * 0.15), 2, 18, -12, -8);
    return rgb;
}

} // namespace

class FaceSkinSweepTest : public QObject
{
    Q_OBJECT

  private slots:
    void facesAtTheBorders_data()
    {
        sweeprows::addPlaceColumns();
        QTest::addColumn<uint32_t>("mode");
        std::vector<sweeprows::Place> places = sweeprows::kEdgesOf401x301;
        // A centre position joins the border ones, so a face well inside the image is covered too.
        places.push_back({200, 150});
        // An even index gets mode 1 and an odd one mode 2, so both are exercised without doubling
        // the rows.
        sweeprows::addPlaceRows(places, [](QTestData &row, int i) { row << uint32_t(1 + i % 2); });
    }
    void facesAtTheBorders()
    {
        QFETCH(double, cx);
        QFETCH(double, cy);
        QFETCH(uint32_t, format);
        QFETCH(uint32_t, mode);
        SyntheticPortrait p(401, 301); // odd sizes
        p.addFace(sweeprows::faceAt(cx, cy, 150));
        const std::vector<uint8_t> rgb = marked(p, cx, cy, 150);
        CountingAllocator alloc;
        SFBEngine *e = nullptr;
        SFB_CreateWithAllocator(alloc.get(), &e);
        EnginePlanes img(rgb, p.width(), p.height(), format);
        std::vector<SFBFaceRecord> faces = p.faces();
        const SFBConfiguration c = skinSteps(mode);
        const SFBResult r = e->ops->applyConfigurations(e, img.image(), faces.data(), 1, &c);
        // The engine goes before any check: its own blocks would otherwise count as live, and a
        // failing QCOMPARE returns from the slot at once.
        e->ops->destroy(e);
        QCOMPARE(alloc.liveBlocks(), 0);
        QVERIFY(img.guardsIntact());
        QCOMPARE(img.image()->format, format);
        // No refusal is armed here, so running out of memory counts as a failure.
        QVERIFY2(r == SFB_OK || r == SFB_PARTLY_DONE || r == SFB_NOTHING_TO_DO,
                 qPrintable(QString::number(r)));
    }

    void failureAtEveryAllocation()
    {
        SyntheticPortrait p(320, 240);
        SyntheticFaceOptions o;
        o.cx = 150;
        o.cy = 120;
        o.faceWidth = 110;
        p.addFace(o);
        const std::vector<uint8_t> rgb = marked(p, 150, 120, 110);
        for (uint32_t mode : {1u, 2u}) {
            const SFBConfiguration c = skinSteps(mode);
            bool finished = false;
            // Each turn refuses one later allocation, on a fresh allocator and engine so that no
            // state carries over. The bound of 4000 only stops a sweep that would never end.
            for (int n = 1; n < 4000 && !finished; ++n) {
                CountingAllocator alloc;
                SFBEngine *e = nullptr;
                if (SFB_CreateWithAllocator(alloc.get(), &e) != SFB_OK)
                    QFAIL("engine");
                // Armed after creation, so the refusal hits the processing call and not the
                // engine's setup.
                alloc.failAt(n);
                EnginePlanes img(rgb, p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
                std::vector<SFBFaceRecord> faces = p.faces();
                const SFBResult r = e->ops->applyConfigurations(e, img.image(), faces.data(), 1, &c);
                // If the counter reads 37, n = 37 continues the sweep and n = 38 ends it, as that
                // run never reached its refusal.
                finished = alloc.allocateCalls() < n;
                e->ops->destroy(e);
                QCOMPARE(alloc.liveBlocks(), 0);
                QVERIFY(img.guardsIntact());
                // A refused block may still allow full or partial success, but the final,
                // unrefused run may not report lack of memory.
                if (!finished)
                    QVERIFY2(r == SFB_OUT_OF_MEMORY || r == SFB_OK || r == SFB_PARTLY_DONE,
                             qPrintable(QString("allocation %1 gave %2").arg(n).arg(r)));
                else
                    QVERIFY2(r == SFB_OK || r == SFB_PARTLY_DONE, qPrintable(QString::number(r)));
            }
            // Fails if the bound ran out before one run completed without a refusal.
            QVERIFY(finished);
        }
    }
};

QTEST_APPLESS_MAIN(FaceSkinSweepTest)
#include "tst_faceskinsweep.moc"
