// The deformation object: its region list, node grid sizing, weight tables,
// the kind-1 extents and the inside tests, and the displacement profile.

#include <QtTest>

#include <vector>

#include "countingallocator.h"
#include "faceengine/analysis/bfbwarp.h"
#include "faceengine/pipeline/bfbfaceslimming.h"

namespace
{

// Exercises the warp object through its ops table and checks the fields it leaves behind, then the
// free functions that size and shape a warp. The tests of a working object build a Rig, which
// creates it on a counting allocator and destroys it when the test ends. Regions come mostly from
// this helper, as kind-3 descriptors with both shifts at 0, and strength often serves as a mark
// that tells one region from another. Tests of the profile table and of failing creation hold
// their own allocator, so they can count what is still allocated.
BFBWarpRegionDesc circle(int cx, int cy, int r, int strength = 0)
{
    return {3, cx, cy, r, 0, 0, strength, 0};
}

// Owns one object for the length of a test. The allocator is a member, so it outlives the destroy
// call in the destructor body. The result of creation is not checked here; w stays null or is
// tested by the caller.
struct Rig {
    CountingAllocator alloc;
    BFBWarp *w = nullptr;
    Rig(int width = 400, int height = 300, int longer = 20)
    {
        BFBWarp_Create(alloc.get(), width, height, longer, &w);
    }
    ~Rig()
    {
        if (w)
            w->ops->destroy(w);
    }
    // Walks the next links and compares each prev with the node just visited, starting from null
    // for the head. The value -100 cannot pass for an id the tests expect, so a bad link fails the
    // comparison.
    std::vector<int> ids() const
    {
        std::vector<int> out;
        const BFBWarpRegion *prev = nullptr;
        for (const BFBWarpRegion *r = w->regions; r; r = r->next) {
            if (r->prev != prev)
                return {-100}; // broken back link
            out.push_back(r->id);
            prev = r;
        }
        return out;
    }
};

} // namespace

// The slots share no state: each builds what it needs, so they can run alone or in another order.
// A slot with a _data twin runs once for each row.
class FaceWarpTest : public QObject
{
    Q_OBJECT

  private slots:
    void newObjectHasNoRegions()
    {
        Rig rig;
        QVERIFY(rig.w);
        QVERIFY(!rig.w->regions);
        const BFBWarpRegionDesc d = circle(10, 10, 5);
        QCOMPARE(rig.w->ops->updateRegion(rig.w, 1, &d), SFB_NOTHING_TO_DO);
        QCOMPARE(rig.w->ops->removeRegion(rig.w, 1, nullptr), SFB_NOTHING_TO_DO);
        QCOMPARE(rig.w->ops->addRegion(nullptr, &d, nullptr), SFB_INVALID_ARGUMENT);
        QCOMPARE(rig.w->ops->addRegion(rig.w, nullptr, nullptr), SFB_INVALID_ARGUMENT);
    }

    // Strengths 100, 101 and 102 go with ids 1, 2 and 3, so reading back 101 proves that the
    // middle region was the one unlinked. Removing -1 then takes the head, leaving 3, unlike other
    // unknown ids, which act on the last region.
    void idsAndLinksThroughAddsAndRemovals()
    {
        Rig rig;
        int32_t id = 0;
        for (int i = 0; i < 3; ++i) {
            const BFBWarpRegionDesc d = circle(10 * i, 10, 5, 100 + i);
            QCOMPARE(rig.w->ops->addRegion(rig.w, &d, &id), SFB_OK);
            QCOMPARE(id, i + 1);
        }
        BFBWarpRegionDesc out{};
        QCOMPARE(rig.w->ops->removeRegion(rig.w, 2, &out), SFB_OK);
        QCOMPARE(out.strength, 101);
        QCOMPARE(rig.ids(), (std::vector<int>{1, 3}));
        QCOMPARE(rig.w->ops->removeRegion(rig.w, -1, nullptr), SFB_OK);
        QCOMPARE(rig.ids(), (std::vector<int>{3}));
        QVERIFY(!rig.w->regions->prev);
        QCOMPARE(rig.alloc.liveBlocks(), 4); // object, two node tables, one region
    }

    // The update replaces the descriptor of the third region but keeps its id, and renews the
    // derived square, 7 * 7 = 49. Removing 77 then hands back strength 42, which shows that it
    // reached the same region.
    void unknownIdActsOnTheLastRegion()
    {
        Rig rig;
        for (int i = 0; i < 3; ++i) {
            const BFBWarpRegionDesc d = circle(10, 10, 5, i);
            rig.w->ops->addRegion(rig.w, &d, nullptr);
        }
        const BFBWarpRegionDesc d = circle(50, 60, 7, 42);
        QCOMPARE(rig.w->ops->updateRegion(rig.w, 99, &d), SFB_OK);
        QCOMPARE(rig.w->regions->next->next->desc.strength, 42);
        QCOMPARE(rig.w->regions->next->next->id, 3);
        QCOMPARE(rig.w->regions->next->next->radiusSquared, 49);
        BFBWarpRegionDesc out{};
        QCOMPARE(rig.w->ops->removeRegion(rig.w, 77, &out), SFB_OK);
        QCOMPARE(out.strength, 42);
        QCOMPARE(rig.ids(), (std::vector<int>{1, 2}));
    }

    void everyChangeResetsEvaluated()
    {
        Rig rig;
        const BFBWarpRegionDesc d = circle(10, 10, 5);
        // Sets the flag before each change, so a 0 afterwards can only come from the change
        // itself.
        auto check = [&](const std::function<void()> &change) {
            rig.w->evaluated = 1;
            change();
            return rig.w->evaluated == 0;
        };
        QVERIFY(check([&] { rig.w->ops->addRegion(rig.w, &d, nullptr); }));
        QVERIFY(check([&] { rig.w->ops->updateRegion(rig.w, 1, &d); }));
        QVERIFY(check([&] { rig.w->ops->removeRegion(rig.w, 1, nullptr); }));
        // The removal above emptied the list; this gives clear a region to drop.
        rig.w->ops->addRegion(rig.w, &d, nullptr);
        QVERIFY(check([&] { rig.w->ops->clear(rig.w); }));
        QVERIFY(!rig.w->regions);
    }

    void weightTablesHoldTheirCheckpoints()
    {
        Rig rig;
        // Each row is an index followed by T1, T2 and T3 there. T1 and T2 mirror each other (18
        // and 6 at 64, 6 and 18 at 192), and T3 climbs to 256, one more than a byte holds.
        const int rows[][4] = {
            {0, 0, 0, 0}, {64, 18, 6, 40}, {128, 16, 16, 128}, {192, 6, 18, 216}, {255, 0, 0, 256}};
        for (const auto &r : rows) {
            QCOMPARE(rig.w->T1[r[0]], r[1]);
            QCOMPARE(rig.w->T2[r[0]], r[2]);
            QCOMPARE(rig.w->T3[r[0]], r[3]);
        }
    }

    // The longer side gets l nodes, the other its share; very elongated images
    // still get four along the short side (no division by zero in the spacing).
    void gridSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("landscape") << 400 << 300 << 20 << 15;
        QTest::newRow("portrait") << 300 << 400 << 15 << 20;
        QTest::newRow("strip") << 4000 << 100 << 20 << 4;
        // 29 * 3000 / 4000 is 21.75, which is cut to 21, not rounded up.
        QTest::newRow("4000 x 3000 at 29") << 4000 << 3000 << 29 << 21;
    }
    void gridSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, columns);
        QFETCH(int, rows);
        Rig rig(width, height, std::max(columns, rows));
        QCOMPARE(rig.w->columns, columns);
        QCOMPARE(rig.w->rows, rows);
        QVERIFY(BFB_WarpSpacingY(rig.w) > 0);
    }

    // A kind-1 region whose shift x lies below minus half its radius gets a
    // left extent of one node spacing plus the radius, and its left limits grow.
    void kindOneExtentsWidenByTheShift()
    {
        Rig rig;
        // Shift x of -6 is below -5, half the radius of 10, so only the left side widens. Extents
        // are in 1/256 pixel: 10 * 256 = 2560. Each corner limit is the product of its two extents
        // shifted back by 8, hence 25600 at the upper right.
        const BFBWarpRegionDesc d = {1, 100, 100, 10, -6, 0, 0, 0};
        rig.w->ops->addRegion(rig.w, &d, nullptr);
        BFB_WarpRefreshExtents(rig.w);
        const BFBWarpRegion &r = *rig.w->regions;
        const int sx = BFB_WarpSpacingX(rig.w);
        QCOMPARE(r.left, sx + 2560);
        QCOMPARE(r.right, 2560);
        QCOMPARE(r.up, 2560);
        QCOMPARE(r.upperLeft, int((int64_t(2560) * (sx + 2560)) >> 8));
        QCOMPARE(r.lowerLeft, int((int64_t(sx + 2560) * 2560) >> 8));
        QCOMPARE(r.upperRight, 2560 * 2560 >> 8);
    }

    void insideTestsOfACircle()
    {
        Rig rig(400, 300, 20);
        rig.w->gridWidth = 400;
        rig.w->gridHeight = 300;
        const BFBWarpRegionDesc d = circle(100, 100, 10);
        rig.w->ops->addRegion(rig.w, &d, nullptr);
        QCOMPARE(BFB_WarpInsideRegions(rig.w, 0, 399, 100), 1); // crosses the centre column
        // The end point is 5 left and 5 below the centre: 25 + 25 = 50, within the squared radius
        // of 100.
        QCOMPARE(BFB_WarpInsideRegions(rig.w, 0, 95, 105), 1);  // ends inside
        // 9 left and 7 below are each under 10, but 81 + 49 = 130 exceeds 100, so a bounding-box
        // test alone would get this wrong.
        QCOMPARE(BFB_WarpInsideRegions(rig.w, 0, 91, 107), 0);  // corner outside the circle
        QCOMPARE(BFB_WarpInsideRegions(rig.w, 0, 399, 111), 0); // below it
        QCOMPARE(BFB_WarpInsideRegionsB(rig.w, 100, 0, 299), 1);
        QCOMPARE(BFB_WarpInsideRegionsB(rig.w, 111, 0, 299), 0);
        const BFBWarpRegionDesc zero = circle(200, 200, 0);
        rig.w->ops->updateRegion(rig.w, 1, &zero);
        // The row runs straight through the centre, yet an empty circle still counts as missed.
        QCOMPARE(BFB_WarpInsideRegions(rig.w, 0, 399, 200), 0); // radius 0: never touched
    }

    void displacementProfileCheckpoints_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("s");
        QTest::addColumn<QVector<int>>("table");
        QTest::newRow("8") << 8 << 1024 << QVector<int>{0, 184, 358, 666, 881, 1024, 870, 481};
        // Every second entry equals the table for 8, so n changes the sampling and not the shape.
        // The peak of 1024 sits at 5/8 of the length in both.
        QTest::newRow("16") << 16 << 1024 << QVector<int>{0,   102, 184,  256, 358, 512, 666, 799,
                                                          881, 973, 1024, 942, 870, 758, 481, 256};
        // s is nearly 98 times larger, but the entries are only about 4/3 of those at the same
        // places in the table for 8: a short table limits the height.
        QTest::newRow("4, large s") << 4 << 100000 << QVector<int>{0, 477, 1174, 1159};
        QTest::newRow("1") << 1 << 1024 << QVector<int>{0};
    }
    void displacementProfileCheckpoints()
    {
        QFETCH(int, n);
        QFETCH(int, s);
        QFETCH(QVector<int>, table);
        CountingAllocator alloc;
        int32_t *t = BFB_BuildWeightTable(alloc.get(), n, s);
        QVERIFY(t);
        for (int k = 0; k < n; ++k)
            QCOMPARE(t[k], table[k]);
        alloc.get()->ops->free(alloc.get(), t);
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    // ---- the slimming step's sizing ---------------------------------------------------

    void slimmingNodeCount_data()
    {
        QTest::addColumn<int>("smallest");
        QTest::addColumn<int>("nodes");
        QTest::newRow("68 wide in 1024 x 768") << 68 << 50;
        QTest::newRow("600") << 600 << 21;
        // INT32_MAX stands for a minimum that no face has lowered, and gives the coarsest grid of
        // these rows.
        QTest::newRow("no active face") << int(INT32_MAX) << 20;
        QTest::newRow("0") << 0 << 50;
    }
    void slimmingNodeCount()
    {
        QFETCH(int, smallest);
        QFETCH(int, nodes);
        QCOMPARE(BFB_SlimmingNodeCount(smallest, 1024, 768), nodes);
    }

    void slimmingRadiusFromTheMappedPoints()
    {
        BFBFaceGeometry g{};
        g.points[0] = {0, 0};
        g.points[1] = {30, 0};
        g.points[2] = {0, 40};
        g.points[3] = {30, 40};
        // The points are the corners of a 30 x 40 rectangle with a diagonal of 50, so each lies 25
        // from the middle; the expected radius is one more.
        QCOMPARE(BFB_SlimmingRadius(&g), 26);
    }

    void creationFailsCleanly()
    {
        // Creation makes three allocations, the object and its two node tables, and each is made
        // to fail in turn.
        for (int n = 1; n <= 3; ++n) {
            CountingAllocator alloc;
            alloc.failAt(n);
            // Starts as a non-null marker that is never dereferenced, so the null check below
            // proves that a failed creation clears the pointer.
            BFBWarp *w = reinterpret_cast<BFBWarp *>(1);
            QCOMPARE(BFBWarp_Create(alloc.get(), 400, 300, 20, &w), SFB_OUT_OF_MEMORY);
            QVERIFY(!w);
            QCOMPARE(alloc.liveBlocks(), 0);
        }
    }
};

QTEST_APPLESS_MAIN(FaceWarpTest)
#include "tst_facewarp.moc"
