// The make-up building blocks and steps on small fixtures: the eye rings and
// meshes, the template records, the mesh painter, the luma percentile, and the
// rules of the six steps (tables, styles, options, the mirrored second eye, lip
// bands, blush sizes and regions).

#include <QtTest>

#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/analysis/bfbeyerings.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/analysis/bfbsplines.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbmeshrender.h"
#include "faceengine/image/bfbtemplate.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbmakeuprecords.h"
#include "faceengine/pipeline/bfbmakeupsteps.h"
#include "ownedimage.h"
#include "steprig.h"

namespace
{

// A grey image owned by the test's allocator.
struct Grey {
    CountingAllocator &alloc;
    SFBImage img{};
    Grey(CountingAllocator &a, int w, int h, uint8_t v) : alloc(a)
    {
        BFB_AllocGrayImage(alloc.get(), &img, w, h);
        std::memset(img.planes[0].data, v, size_t(w) * size_t(h));
    }
    ~Grey() { BFB_FreeImage(alloc.get(), &img); }
    uint8_t &at(int x, int y) { return img.planes[0].data[y * img.planes[0].stride + x]; }
};

// A hand-made record: one template image, a ring naming landmarks 0..n-1 and
// triangles of ring positions; template point i is given with landmark i.
struct HandRecord {
    CountingAllocator &alloc;
    BFBMakeupTemplate r{};
    std::vector<BFBPoint> landmarks = std::vector<BFBPoint>(250, BFBPoint{0, 0});
    HandRecord(CountingAllocator &a, int tw, int th, uint8_t value,
               const std::vector<std::pair<BFBPoint, BFBPoint>> &points, const std::vector<uint32_t> &tri)
        : alloc(a)
    {
        SFBAllocator *al = alloc.get();
        BFB_AllocGrayImage(al, &r.image, tw, th);
        std::memset(r.image.planes[0].data, value, size_t(tw) * size_t(th));
        r.points = static_cast<BFBPoint *>(al->ops->allocate(al, 250 * sizeof(BFBPoint)));
        std::memset(r.points, 0, 250 * sizeof(BFBPoint));
        r.indices = static_cast<uint8_t *>(al->ops->allocate(al, 32));
        for (size_t i = 0; i < points.size(); ++i) {
            landmarks[i] = points[i].first;
            r.points[i] = points[i].second;
            r.indices[i] = uint8_t(i);
        }
        r.indexCount = uint8_t(points.size());
        r.triangles = static_cast<uint32_t *>(al->ops->allocate(al, uint32_t(tri.size() * 4 + 4)));
        if (!tri.empty())
            std::memcpy(r.triangles, tri.data(), tri.size() * 4);
        r.triangleCount = uint8_t(tri.size() / 3);
    }
    ~HandRecord()
    {
        SFBAllocator *al = alloc.get();
        BFB_FreeMakeupTemplate(&al, &r);
    }
    SFBResult paint(SFBImage *img, uint8_t a, uint32_t strength)
    {
        SFBAllocator *al = alloc.get();
        return BFB_RenderMeshTemplate(&al, img, &r, landmarks.data(), a, strength);
    }
};

// The engine's landmarks of a drawn eye pair: first eye corners 15 (outer) and
// 12 (inner), lids 16, 17 and 14, 13; second eye 18 (inner), 21 (outer).
std::vector<BFBPoint> eyePair(int cx1, int cx2, int cy, int half)
{
    std::vector<BFBPoint> L(250, BFBPoint{0, 0});
    auto eye = [&](int cx, bool second) {
        const int l = second ? 18 : 15, r = second ? 21 : 12;
        L[l] = {cx - half, cy};
        L[r] = {cx + half, cy};
        const int up1 = second ? 19 : 16, up2 = second ? 20 : 17, lo1 = second ? 23 : 14,
                  lo2 = second ? 22 : 13;
        L[up1] = {cx - half / 3, cy - half / 2};
        L[up2] = {cx + half / 3, cy - half / 2};
        L[lo1] = {cx - half / 3, cy + half / 3};
        L[lo2] = {cx + half / 3, cy + half / 3};
    };
    eye(cx1, false);
    eye(cx2, true);
    return L;
}

void setEyesRig(Rig &rig, const std::vector<BFBPoint> &L, BFBRect box, BFBRect le, BFBRect re)
{
    rig.addFace(box, le, re);
    std::copy(L.begin(), L.end(), rig.landmarks.back().begin());
}

// The eye opening a record holds (a corner, the upper lid, the other corner,
// the lower lid back), as points.
std::vector<QPointF> openingOf(const BFBMakeupTemplate &r, bool second)
{
    const BFBPoint *P = r.points;
    const int n = r.image.width > 200 ? 6 : 3, upper = second ? 150 : 100;
    std::vector<QPointF> o{QPointF(P[second ? 18 : 15].x, P[second ? 18 : 15].y)};
    for (int i = 0; i < n; ++i)
        o.emplace_back(P[upper + i].x, P[upper + i].y);
    o.emplace_back(P[second ? 21 : 12].x, P[second ? 21 : 12].y);
    for (int i = n - 1; i >= 0; --i)
        o.emplace_back(P[upper + n + i].x, P[upper + n + i].y);
    return o;
}

// The even-odd rule, one point at a time.
bool insideOf(const std::vector<QPointF> &o, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = o.size() - 1; i < o.size(); j = i++)
        if ((o[i].y() > y) != (o[j].y() > y) &&
            x < (o[j].x() - o[i].x()) * (y - o[i].y()) / (o[j].y() - o[i].y()) + o[i].x())
            in = !in;
    return in;
}

// Pixel (x, y) inside the opening or within a pixel and a half of it, across or
// up and down: where a spread never reaches.
bool besideOpening(const std::vector<QPointF> &o, int x, int y)
{
    const double cx = x + 0.5, cy = y + 0.5;
    return insideOf(o, cx, cy) || insideOf(o, cx - 1.5, cy) || insideOf(o, cx + 1.5, cy) ||
           insideOf(o, cx, cy - 1.5) || insideOf(o, cx, cy + 1.5);
}

// A record of `kind` (0 and 1 the lash records of the first and second eye, 2
// the first eye's eyeshadow record) with its mask cleared and a square of
// 2 half + 1 pixels of `value` drawn round (cx, cy).
void squareRecord(Rig &rig, int kind, int cx, int cy, int half, uint8_t value, BFBMakeupTemplate *r)
{
    if (kind == 0)
        BFB_LoadTemplate(rig.core(), r, 0);
    else if (kind == 1)
        BFB_MascaraTemplate(rig.core(), r, 0);
    else
        BFB_EyeshadowTemplateLeft(rig.core(), r, 0);
    SFBImage &m = r->image;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            m.planes[0].data[y * m.planes[0].stride + x] =
                std::abs(x - cx) <= half && std::abs(y - cy) <= half ? value : 0;
}

} // namespace

class FaceMakeupTest : public QObject
{
    Q_OBJECT

  private slots:
    // ---- rings and meshes ----------------------------------------------------
    void eyeLineGeometryOfALevelEye_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("119 above the inner corner") << 119 << 160 << 166;
        QTest::newRow("112 above and beyond the outer corner") << 112 << 87 << 166;
        QTest::newRow("120 beyond the outer corner") << 120 << 87 << 200;
        QTest::newRow("121 below and beyond") << 121 << 87 << 221;
        QTest::newRow("128 below the inner corner") << 128 << 160 << 221;
        QTest::newRow("113 a seventh along the upper line") << 113 << 97 << 166;
        // The second eye (corners 200 and 260) reaches beyond its outer corner 21.
        QTest::newRow("162 above the inner corner") << 162 << 200 << 166;
        QTest::newRow("170 beyond the outer corner") << 170 << 273 << 200;
        QTest::newRow("178 below and beyond") << 178 << 273 << 221;
    }
    void eyeLineGeometryOfALevelEye()
    {
        QFETCH(int, slot);
        QFETCH(int, x);
        QFETCH(int, y);
        std::vector<BFBPoint> L(250, BFBPoint{0, 0});
        L[15] = {100, 200};
        L[12] = {160, 200};
        L[18] = {200, 200};
        L[21] = {260, 200};
        BFB_SetupEyeLineGeometry(L.data());
        QCOMPARE(L[size_t(slot)].x, x);
        QCOMPARE(L[size_t(slot)].y, y);
    }

    void eyeLineGeometryTurnsWithTheEye()
    {
        // The same eye turned a quarter: the upper line lies on the eye's upper side.
        std::vector<BFBPoint> L(250, BFBPoint{0, 0});
        L[15] = {200, 100};
        L[12] = {200, 160};
        L[18] = {200, 200};
        L[21] = {200, 260};
        BFB_SetupEyeLineGeometry(L.data());
        QCOMPARE(L[119].y, 160);
        QVERIFY(std::abs(std::abs(L[119].x - 200) - 34) <= 1);
        QVERIFY(std::abs(L[120].y - 87) <= 1);
        QCOMPARE(L[120].x, 200);
    }

    void templateFrames()
    {
        CountingAllocator alloc;
        BFBMakeupTemplate t{};
        BFB_AllocGrayImage(alloc.get(), &t.image, 415, 310);
        std::vector<BFBPoint> P(250, BFBPoint{-1, -1});
        t.points = P.data();
        BFB_SetupLeftEyeMakeup(&t);
        const int xs[8] = {0, 59, 118, 177, 237, 296, 355, 414};
        for (int j = 0; j < 8; ++j) {
            QCOMPARE(P[size_t(112 + j)].x, xs[j]);
            QCOMPARE(P[size_t(112 + j)].y, 0);
            QCOMPARE(P[size_t(121 + j)].x, xs[j]);
            QCOMPARE(P[size_t(121 + j)].y, 309);
        }
        QCOMPARE(P[120].x, 0);
        QCOMPARE(P[120].y, 155);
        BFB_SetupRightEyeMakeup(&t);
        QCOMPARE(P[165].x, xs[3]);
        QCOMPARE(P[177].y, 309);
        QCOMPARE(P[170].x, 414);
        QCOMPARE(P[170].y, 155);
        QCOMPARE(P[111].x, -1); // nothing else written
        t.points = nullptr;
        BFB_FreeImage(alloc.get(), &t.image);
    }

    void ringsAndMeshes()
    {
        CountingAllocator alloc;
        uint8_t *list = nullptr, count = 0;
        QCOMPARE(BFB_LeftEyeRingIndices(alloc.get(), &list, &count), SFB_OK);
        QCOMPARE(int(count), 31);
        QCOMPARE(int(list[8]), 120);
        QCOMPARE(int(list[9]), 15);
        QCOMPARE(int(list[16]), 12);
        alloc.get()->ops->free(alloc.get(), list);
        uint32_t *tri = nullptr;
        QCOMPARE(BFB_RightEyeMesh(alloc.get(), &tri, &count), SFB_OK);
        QCOMPARE(int(count), 42);
        // Every triangle names ring positions, the last one 16-8-30.
        for (int i = 0; i < 126; ++i)
            QVERIFY(tri[i] <= 30);
        QCOMPARE(tri[123], 16u);
        QCOMPARE(tri[125], 30u);
        alloc.get()->ops->free(alloc.get(), tri);
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    void aFailedAllocationGivesNoListAndKeepsTheCount()
    {
        CountingAllocator alloc;
        for (int which = 0; which < 4; ++which) {
            alloc.failAt(1);
            uint8_t *list = reinterpret_cast<uint8_t *>(&alloc);
            uint32_t *tri = reinterpret_cast<uint32_t *>(&alloc);
            uint8_t count = 7;
            const SFBResult r = which == 0   ? BFB_LeftEyeRingIndices(alloc.get(), &list, &count)
                                : which == 1 ? BFB_RightEyeRingIndices(alloc.get(), &list, &count)
                                : which == 2 ? BFB_LeftEyeMesh(alloc.get(), &tri, &count)
                                             : BFB_RightEyeMesh(alloc.get(), &tri, &count);
            QCOMPARE(r, SFB_OUT_OF_MEMORY);
            QVERIFY(which < 2 ? list == nullptr : tri == nullptr);
            QCOMPARE(int(count), 7);
        }
        QCOMPARE(alloc.liveBlocks(), 0);
    }

    // ---- template records ----------------------------------------------------
    void secondEyeRecordsHoldTheMirroredTemplate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("mascara") << 0;
        QTest::newRow("eyeshadow") << 1;
    }
    void secondEyeRecordsHoldTheMirroredTemplate()
    {
        QFETCH(int, kind);
        Rig rig(64, 64, SFB_FORMAT_YCBCR420_PLANAR);
        BFBMakeupTemplate first{}, second{};
        if (kind == 0) {
            BFB_LoadTemplate(rig.core(), &first, 4);
            BFB_MascaraTemplate(rig.core(), &second, 4);
        } else {
            BFB_EyeshadowTemplateLeft(rig.core(), &first, 7);
            BFB_EyeshadowTemplateRight(rig.core(), &second, 7);
        }
        QVERIFY(BFB_MakeupRecordComplete(&first) && BFB_MakeupRecordComplete(&second));
        const int w = first.image.width, h = first.image.height;
        QCOMPARE(second.image.width, w);
        bool asymmetric = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t a = first.image.planes[0].data[y * w + x];
                QCOMPARE(second.image.planes[0].data[y * w + (w - 1 - x)], a);
                asymmetric |= a != first.image.planes[0].data[y * w + (w - 1 - x)];
            }
        QVERIFY(asymmetric); // the mirror is a real change
        // The eye points are the mirrored ones too: outer corners 15 and 21 on opposite sides.
        QVERIFY(first.points[15].x < first.points[12].x);
        QVERIFY(second.points[21].x > second.points[18].x);
        QCOMPARE(int(first.indexCount), kind == 0 ? 31 : 19);
        QCOMPARE(int(second.triangleCount), kind == 0 ? 42 : 25);
        SFBAllocator *a = rig.alloc.get();
        BFB_FreeMakeupTemplate(&a, &first);
        BFB_FreeMakeupTemplate(&a, &second);
    }

    void recordIndicesAreClampedOrRefused()
    {
        Rig rig(64, 64, SFB_FORMAT_YCBCR420_PLANAR);
        SFBAllocator *a = rig.alloc.get();
        BFBMakeupTemplate r{};
        BFB_LoadTemplate(rig.core(), &r, 200);
        SFBImage eleven{};
        QCOMPARE(BFB_TemplateImage(a, &BFB_MascaraTemplates, 11, &eleven), SFB_OK);
        QCOMPARE(std::memcmp(r.image.planes[0].data, eleven.planes[0].data, size_t(415 * 310)), 0);
        BFB_FreeImage(a, &eleven);
        BFB_FreeMakeupTemplate(&a, &r);
        // Past the eyeshadow set: an empty record that paints nothing.
        BFB_EyeshadowTemplateLeft(rig.core(), &r, 12);
        QVERIFY(!BFB_MakeupRecordComplete(&r));
        QCOMPARE(int(r.indexCount), 0);
        const std::vector<uint8_t> luma = rig.img.lumaPlane();
        const std::vector<BFBPoint> L(250, BFBPoint{10, 10});
        QCOMPARE(BFB_RenderMeshChecked(&a, rig.img.image(), &r, L.data(), 0, 256), SFB_NOTHING_TO_DO);
        QVERIFY(rig.img.lumaPlane() == luma);
        BFB_FreeMakeupTemplate(&a, &r);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void aRecordBuiltWithoutMemoryStaysEmpty()
    {
        for (int n = 1; n <= 8; ++n) {
            Rig rig(64, 64, SFB_FORMAT_YCBCR420_PLANAR);
            rig.alloc.failAt(n);
            BFBMakeupTemplate r{};
            BFB_MascaraTemplate(rig.core(), &r, 0);
            const bool complete = BFB_MakeupRecordComplete(&r);
            SFBAllocator *a = rig.alloc.get();
            BFB_FreeMakeupTemplate(&a, &r);
            QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
            if (rig.alloc.allocateCalls() >= n)
                QVERIFY(!complete);
        }
    }

    // A stroke grows at the top of the slider by `grow` template pixels every
    // way, keeping off the eye opening and its rim; the dot's footprint is exactly that rectangle less the
    // opening, wherever the rectangle lies in the record.
    void spreadGrowsAStrokeByItsReach_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<int>("grow");
        QTest::addColumn<bool>("reachesOpening");
        QTest::newRow("first eye, above the lid") << 0 << 200 << 50 << 20 << false;
        QTest::newRow("first eye, by the outer corner") << 0 << 30 << 240 << 20 << false;
        QTest::newRow("first eye, over the upper lid") << 0 << 250 << 120 << 60 << true;
        QTest::newRow("first eye, under the lower lid") << 0 << 240 << 235 << 40 << true;
        QTest::newRow("first eye, round the outer corner") << 0 << 50 << 192 << 30 << true;
        QTest::newRow("second eye, over the lower lid") << 1 << 150 << 240 << 45 << true;
        QTest::newRow("eyeshadow, over the lid") << 2 << 90 << 36 << 14 << true;
    }
    void spreadGrowsAStrokeByItsReach()
    {
        QFETCH(int, kind);
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(int, grow);
        QFETCH(bool, reachesOpening);
        Rig rig(64, 64, SFB_FORMAT_YCBCR420_PLANAR);
        BFBMakeupTemplate r{};
        squareRecord(rig, kind, cx, cy, 0, 200, &r);
        QVERIFY(BFB_MakeupRecordComplete(&r));
        const std::vector<QPointF> opening = openingOf(r, kind == 1);
        QVERIFY(!besideOpening(opening, cx, cy));
        SFBAllocator *a = rig.alloc.get();
        QCOMPARE(BFB_SpreadMakeupRecord(a, &r, kind == 1, 255, grow, 0), SFB_OK);
        const SFBImage &m = r.image;
        int kept = 0;
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                const bool reached = std::abs(x - cx) <= grow && std::abs(y - cy) <= grow;
                const bool beside = besideOpening(opening, x, y);
                kept += reached && beside;
                const int want = reached && !beside ? 200 : 0;
                if (m.planes[0].data[y * m.planes[0].stride + x] != want)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2) holds %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(m.planes[0].data[y * m.planes[0].stride + x])
                                         .arg(want)));
            }
        QCOMPARE(kept > 0, reachesOpening);
        BFB_FreeMakeupTemplate(&a, &r);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    // The soft edge blurs a stroke evenly: a square far from the opening comes
    // out mirror-symmetric about its centre, across and up and down, and fades
    // to nothing within three radii.
    void spreadSoftensAStrokeEvenly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<int>("soft");
        QTest::newRow("first eye") << 0 << 200 << 60 << 12;
        QTest::newRow("first eye, nearer the lid") << 0 << 150 << 75 << 10;
        QTest::newRow("second eye, below the lid") << 1 << 120 << 262 << 10;
        QTest::newRow("eyeshadow") << 2 << 75 << 25 << 5;
    }
    void spreadSoftensAStrokeEvenly()
    {
        QFETCH(int, kind);
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(int, soft);
        Rig rig(64, 64, SFB_FORMAT_YCBCR420_PLANAR);
        BFBMakeupTemplate r{};
        squareRecord(rig, kind, cx, cy, soft, 255, &r);
        QVERIFY(BFB_MakeupRecordComplete(&r));
        SFBAllocator *a = rig.alloc.get();
        QCOMPARE(BFB_SpreadMakeupRecord(a, &r, kind == 1, 255, 0, soft), SFB_OK);
        const SFBImage &m = r.image;
        auto at = [&](int x, int y) { return int(m.planes[0].data[y * m.planes[0].stride + x]); };
        const int reach = soft + 3 * soft;
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                const int dx = x - cx, dy = y - cy;
                if (std::abs(dx) > reach || std::abs(dy) > reach) {
                    QCOMPARE(at(x, y), 0);
                    continue;
                }
                QCOMPARE(at(x, y), at(cx - dx, y));
                QCOMPARE(at(x, y), at(x, cy - dy));
            }
        QCOMPARE(at(cx, cy), 255);
        QVERIFY(at(cx + soft + 2 * soft, cy) > 0);
        QVERIFY(at(cx, cy + soft + 2 * soft) > 0);
        BFB_FreeMakeupTemplate(&a, &r);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    // ---- mesh painter --------------------------------------------------------
    void paintingRefusals()
    {
        CountingAllocator alloc;
        HandRecord rec(alloc, 8, 8, 255, {{{0, 0}, {0, 0}}, {{9, 0}, {7, 0}}, {{0, 9}, {0, 7}}}, {});
        Grey img(alloc, 16, 16, 100);
        QCOMPARE(rec.paint(&img.img, 0, 256), SFB_NOTHING_TO_DO);
        QCOMPARE(int(img.at(2, 2)), 100);
        const std::vector<uint8_t> rgb(16 * 16 * 3, 100);
        OwnedImage colour(SFB_FORMAT_RGB24, 16, 16);
        HandRecord tri(alloc, 8, 8, 255, {{{0, 0}, {0, 0}}, {{9, 0}, {7, 0}}, {{0, 9}, {0, 7}}}, {0, 1, 2});
        QCOMPARE(tri.paint(&colour.image, 0, 256), SFB_UNSUPPORTED_FORMAT);
        SFBAllocator *a = alloc.get();
        QCOMPARE(BFB_RenderMeshChecked(&a, nullptr, &tri.r, tri.landmarks.data(), 0, 256), SFB_NOTHING_TO_DO);
        QCOMPARE(BFB_RenderMeshChecked(&a, &img.img, &tri.r, nullptr, 0, 256), SFB_NOTHING_TO_DO);
        alloc.failAt(1);
        QCOMPARE(tri.paint(&img.img, 0, 256), SFB_OUT_OF_MEMORY);
        QCOMPARE(int(img.at(2, 2)), 100);
    }

    void strengthScalesTheMove_data()
    {
        QTest::addColumn<uint32_t>("strength");
        QTest::addColumn<int>("expected");
        QTest::newRow("level 0 leaves the pixel") << 0u << 200;
        // w = 255: 200 + (0 - 200) 255 / 256 = 0.78 -> 0.
        QTest::newRow("full strength moves 255/256 of the way") << 256u << 0;
        QTest::newRow("half strength") << 128u << 100;
        QTest::newRow("only the low 24 bits count") << (0x1000000u | 128u) << 100;
    }
    void strengthScalesTheMove()
    {
        QFETCH(uint32_t, strength);
        QFETCH(int, expected);
        CountingAllocator alloc;
        // One triangle over the whole 20 x 20 image, mapped onto a template of 255.
        HandRecord rec(alloc, 8, 8, 255, {{{0, 0}, {0, 0}}, {{40, 0}, {6, 0}}, {{0, 40}, {0, 6}}}, {0, 1, 2});
        Grey img(alloc, 20, 20, 200);
        QCOMPARE(rec.paint(&img.img, 0, strength), SFB_OK);
        QCOMPARE(int(img.at(5, 5)), expected);
        QCOMPARE(int(img.at(10, 3)), expected);
        // Toward a brighter target at full strength: 255/256 of the way from 200 to 255.
        if (strength == 256u) {
            Grey up(alloc, 20, 20, 200);
            QCOMPARE(rec.paint(&up.img, 255, 256), SFB_OK);
            QCOMPARE(int(up.at(5, 5)), 200 + (55 * 255) / 256);
        }
    }

    void trianglesOutsideAreClipped()
    {
        CountingAllocator alloc;
        // A triangle reaching far past every edge of a 12 x 10 luma plane with guard bytes.
        HandRecord rec(alloc, 64, 64, 255, {{{-30, -40}, {0, 0}}, {{60, 5}, {63, 0}}, {{-5, 50}, {0, 63}}},
                       {0, 1, 2});
        std::vector<uint8_t> rgb(12 * 10 * 3, 150);
        EnginePlanes planes(rgb, 12, 10, SFB_FORMAT_YCBCR420_PLANAR);
        const int before = planes.luma(3, 3);
        QCOMPARE(rec.paint(planes.image(), 0, 256), SFB_OK);
        QVERIFY(planes.guardsIntact());
        QVERIFY(planes.luma(3, 3) < before);
        QVERIFY(planes.luma(0, 0) < before);
        // A triangle wholly beside the image paints nothing, not its edge column.
        HandRecord beside(alloc, 64, 64, 255, {{{-30, 0}, {0, 0}}, {{-5, 2}, {63, 0}}, {{-20, 9}, {0, 63}}},
                          {0, 1, 2});
        EnginePlanes clean(rgb, 12, 10, SFB_FORMAT_YCBCR420_PLANAR);
        const std::vector<uint8_t> luma = clean.lumaPlane();
        QCOMPARE(beside.paint(clean.image(), 0, 256), SFB_OK);
        QVERIFY(clean.lumaPlane() == luma);
        QVERIFY(clean.guardsIntact());
    }

    void aSharedEdgeIsPaintedOnce()
    {
        CountingAllocator alloc;
        // Two triangles splitting a square along its diagonal, template all 128, half
        // strength toward 0: a pixel painted twice would move twice.
        HandRecord rec(alloc, 32, 32, 128,
                       {{{2, 2}, {0, 0}}, {{17, 2}, {30, 0}}, {{2, 17}, {0, 30}}, {{17, 17}, {30, 30}}},
                       {0, 1, 2, 1, 3, 2});
        Grey img(alloc, 20, 20, 200);
        QCOMPARE(rec.paint(&img.img, 0, 256), SFB_OK);
        // w = 128: 200 - 200 x 128 / 256 = 100 everywhere inside, the diagonal included.
        for (int y = 3; y <= 16; ++y)
            for (int x = 3; x <= 16; ++x)
                QCOMPARE(int(img.at(x, y)), 100);
        for (int i = 3; i <= 16; ++i)
            QCOMPARE(int(img.at(i, 19 - i)), 100);
        QCOMPARE(int(img.at(18, 10)), 200);
    }

    void aGapBetweenTrianglesIsFilled()
    {
        CountingAllocator alloc;
        // Two thin triangles with a gap of columns 7..12 between them on rows 2..8:
        // the painted rows run unbroken from the first to the second.
        HandRecord rec(alloc, 32, 32, 255,
                       {{{0, 0}, {0, 0}},
                        {{6, 10}, {10, 20}},
                        {{0, 10}, {0, 20}},
                        {{13, 0}, {20, 0}},
                        {{19, 0}, {30, 0}},
                        {{19, 10}, {30, 20}}},
                       {0, 1, 2, 3, 4, 5});
        Grey img(alloc, 24, 12, 200);
        QCOMPARE(rec.paint(&img.img, 0, 256), SFB_OK);
        for (int y = 2; y <= 8; ++y)
            for (int x = 7; x <= 12; ++x)
                QVERIFY2(img.at(x, y) < 200, qPrintable(QString("%1,%2").arg(x).arg(y)));
        QCOMPARE(int(img.at(22, 2)), 200);
    }

    // ---- luma percentile -----------------------------------------------------
    void lumaPercentile_data()
    {
        QTest::addColumn<int>("fill");
        QTest::addColumn<int>("brightest");
        QTest::addColumn<uint32_t>("percent");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("level");
        QTest::newRow("no percent: 0") << 90 << 90 << 0u << QRect(0, 0, 8, 8) << int(SFB_OK) << 0;
        QTest::newRow("pure black: 1") << 0 << 0 << 1u << QRect(0, 0, 8, 8) << int(SFB_OK) << 1;
        QTest::newRow("all of a rectangle up to 200: 201")
            << 40 << 200 << 100u << QRect(0, 0, 8, 8) << int(SFB_OK) << 201;
        QTest::newRow("one percent of 64 pixels: the darkest")
            << 40 << 200 << 1u << QRect(0, 0, 8, 8) << int(SFB_OK) << 41;
        QTest::newRow("one past the right edge")
            << 40 << 200 << 1u << QRect(1, 0, 8, 8) << int(SFB_INVALID_ARGUMENT) << 77;
        QTest::newRow("no width") << 40 << 200 << 1u << QRect(0, 0, 0, 8) << int(SFB_INVALID_ARGUMENT) << 77;
        QTest::newRow("left of the image")
            << 40 << 200 << 1u << QRect(-1, 0, 4, 4) << int(SFB_INVALID_ARGUMENT) << 77;
    }
    void lumaPercentile()
    {
        QFETCH(int, fill);
        QFETCH(int, brightest);
        QFETCH(uint32_t, percent);
        QFETCH(QRect, rect);
        QFETCH(int, result);
        QFETCH(int, level);
        CountingAllocator alloc;
        Grey img(alloc, 8, 8, uint8_t(fill));
        img.at(7, 7) = uint8_t(brightest);
        const BFBRect r{rect.x(), rect.y(), rect.width(), rect.height()};
        uint8_t out = 77;
        QCOMPARE(BFB_LumaPercentile(alloc.get(), &img.img, &r, percent, &out), SFBResult(result));
        QCOMPARE(int(out), level);
        QCOMPARE(alloc.liveBlocks(), 1);
    }

    void lumaPercentileFormatsAndMemory()
    {
        CountingAllocator alloc;
        const std::vector<uint8_t> rgb(8 * 8 * 3, 0);
        const BFBRect r{0, 0, 8, 8};
        uint8_t out = 77;
        // Packed 4:2:2 reads only the luma bytes: the chroma of black is 128.
        for (SFBPixelFormat f : {SFB_FORMAT_YUYV, SFB_FORMAT_UYVY, SFB_FORMAT_NV12}) {
            EnginePlanes p(rgb, 8, 8, f);
            QCOMPARE(BFB_LumaPercentile(alloc.get(), p.image(), &r, 100, &out), SFB_OK);
            QCOMPARE(int(out), 1);
        }
        OwnedImage colour(SFB_FORMAT_RGB24, 8, 8);
        QCOMPARE(BFB_LumaPercentile(alloc.get(), &colour.image, &r, 1, &out), SFB_UNSUPPORTED_FORMAT);
        EnginePlanes p(rgb, 8, 8, SFB_FORMAT_YCBCR420_PLANAR);
        alloc.failAt(1);
        QCOMPARE(BFB_LumaPercentile(alloc.get(), p.image(), &r, 1, &out), SFB_OUT_OF_MEMORY);
    }

    // ---- eyeshadow -----------------------------------------------------------
    void eyeshadowTables()
    {
        const uint8_t colours[3][3] = {{90, 100, 160}, {60, 150, 120}, {30, 110, 110}};
        uint8_t t[9][256];
        BFB_EyeshadowTables(255, 4, colours, t);
        // Style 4: graded lumas with the first colour's chroma, reached at level 255.
        QCOMPARE(int(t[0][17]), 250);
        QCOMPARE(int(t[3][17]), 175);
        QCOMPARE(int(t[6][17]), 125);
        for (int layer = 0; layer < 3; ++layer) {
            QCOMPARE(int(t[3 * layer + 1][0]), 100);
            QCOMPARE(int(t[3 * layer + 2][255]), 160);
        }
        BFB_EyeshadowTables(255, 2, colours, t);
        QCOMPARE(int(t[3][200]), 60);
        QCOMPARE(int(t[7][9]), 110);
        // Level 1: d = 16, a barely visible pull.
        BFB_EyeshadowTables(1, 1, colours, t);
        QCOMPARE(int(t[0][200]), (90 * 16 + 200 * 4080) / 4096);
        QCOMPARE(int(t[0][90]), 90);
    }

    void eyeshadowStyleIsKeptInRange_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("stored");
        QTest::newRow("0 is 1") << 0 << 1;
        QTest::newRow("7 is 4") << 7 << 4;
        QTest::newRow("3 stays") << 3 << 3;
    }
    void eyeshadowStyleIsKeptInRange()
    {
        QFETCH(int, given);
        QFETCH(int, stored);
        Rig rig(200, 120, SFB_FORMAT_YCBCR420_PLANAR);
        setEyesRig(rig, eyePair(60, 140, 60, 20), {20, 10, 160, 100}, {40, 45, 40, 30}, {120, 45, 40, 30});
        rig.core()->eyeshadowLevel = 200;
        rig.core()->eyeshadowStyle = given;
        QCOMPARE(BFB_Eyeshadow(rig.core()), SFB_OK);
        QCOMPARE(rig.core()->eyeshadowStyle, stored);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void darkPixelsTakeLittleEyeshadow()
    {
        // Under the three layers a pixel of luma 0 takes at most 50 / 256 of each
        // layer's chroma change (its weight is min(Y + 50, 255) x mask / 256); a
        // bright one nearly all of it.
        auto most = [](uint8_t value) {
            Rig rig(std::vector<uint8_t>(200 * 120 * 3, value), 200, 120, SFB_FORMAT_YCBCR444_PLANAR);
            setEyesRig(rig, eyePair(60, 140, 60, 20), {20, 10, 160, 100}, {40, 45, 40, 30},
                       {120, 45, 40, 30});
            rig.core()->eyeshadowLevel = 255;
            rig.core()->eyeshadowStyle = 1;
            for (auto &c : rig.core()->eyeshadowColours)
                c[0] = value, c[1] = 255, c[2] = 128;
            if (BFB_Eyeshadow(rig.core()) != SFB_OK)
                return -1;
            int m = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 200; ++x)
                    m = std::max(m, rig.img.cb(x, y) - 128);
            return m;
        };
        const double keep = 1.0 - 50.0 / 256.0;
        const int dark = most(0), bright = most(230);
        QVERIFY2(dark > 10 && dark <= int(127 * (1 - keep * keep * keep)) + 1,
                 qPrintable(QString::number(dark)));
        QVERIFY2(bright > 110, qPrintable(QString::number(bright)));
    }

    void eyeStepsWithoutQualifyingFacesDoNothing()
    {
        Rig rig(200, 120, SFB_FORMAT_YCBCR420_PLANAR);
        setEyesRig(rig, eyePair(60, 140, 60, 20), {20, 10, 160, 100}, {40, 45, 0, 0}, {120, 45, 40, 30});
        const std::vector<uint8_t> luma = rig.img.lumaPlane();
        BFBCore *c = rig.core();
        c->eyeshadowLevel = c->mascaraLevel = c->eyelinerLevel = c->lipstickLevel = c->blushLevel = 200;
        int k = 0;
        for (auto step : {BFB_Eyeshadow, BFB_Mascara, BFB_Eyeliner, BFB_Lipstick, BFB_Blush})
            QVERIFY2(step(c) == SFB_NOTHING_TO_DO, qPrintable(QString::number(k++)));
        QVERIFY(rig.img.lumaPlane() == luma);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    // ---- mascara and eyeliner ------------------------------------------------
    void mascaraOptionsPickTheirTemplates()
    {
        // Options 3 and 3 paint upper template 2 and lower template 8: the same as
        // painting those records by hand with the eye's own tone (at the middle
        // of the slider, where the records are painted as drawn). The noise is
        // kept light, as a lid's skin is: what is far darker than the skin
        // round the eye (an iris, a pupil) is not made up.
        std::vector<uint8_t> rgb = noise(200, 120, 3);
        for (uint8_t &v : rgb)
            v = uint8_t(120 + (v - 60) / 2);
        Rig step(rgb, 200, 120, SFB_FORMAT_YCBCR420_PLANAR), hand(rgb, 200, 120, SFB_FORMAT_YCBCR420_PLANAR);
        for (Rig *r : {&step, &hand})
            setEyesRig(*r, eyePair(60, 140, 60, 20), {20, 10, 160, 100}, {40, 45, 40, 30}, {120, 45, 40, 30});
        step.core()->mascaraLevel = 128;
        step.core()->mascaraOptions[0] = step.core()->mascaraOptions[1] = 3;
        QCOMPARE(BFB_Mascara(step.core()), SFB_OK);

        BFBCore *c = hand.core();
        SFBAllocator *a = hand.alloc.get();
        BFBPoint *L = hand.landmarks[0].data();
        BFB_SetupEyeLineGeometry(L);
        BFB_BuildEyeCurve(&a, L, 15, 16, 17, 12, 100);
        BFB_BuildEyeCurve(&a, L, 15, 14, 13, 12, 106);
        BFB_BuildEyeCurve(&a, L, 18, 19, 20, 21, 150);
        BFB_BuildEyeCurve(&a, L, 18, 23, 22, 21, 156);
        for (int eye = 0; eye < 2; ++eye) {
            BFBMakeupTemplate up{}, low{};
            auto build = eye == 0 ? BFB_LoadTemplate : BFB_MascaraTemplate;
            build(c, &up, 2);
            build(c, &low, 8);
            const int32_t w1 = 199, h1 = 119;
            BFBRect box{};
            BFB_IndexedPointsBox(&w1, &h1, up.indices, up.indexCount, L, &box);
            uint8_t v = 0;
            QCOMPARE(BFB_LumaPercentile(a, hand.img.image(), &box, 1, &v), SFB_OK);
            QCOMPARE(BFB_RenderMeshTemplate(&a, hand.img.image(), &up, L, v, 128), SFB_OK);
            QCOMPARE(BFB_RenderMeshTemplate(&a, hand.img.image(), &low, L, v, 128), SFB_OK);
            BFB_FreeMakeupTemplate(&a, &up);
            BFB_FreeMakeupTemplate(&a, &low);
        }
        // Under each eye, within the few pixels a kit's lower lid may lie off
        // the opening, the step keeps off the outline: there the strokes differ.
        std::vector<uint8_t> stepped = step.img.lumaPlane(), drawn = hand.img.lumaPlane();
        for (int y = 60; y < 70; ++y)
            for (int x : {40, 120})
                for (int i = 0; i <= 40; ++i)
                    stepped[size_t(y * 200 + x + i)] = drawn[size_t(y * 200 + x + i)] = 0;
        QVERIFY(stepped == drawn);
        QVERIFY(step.img.lumaPlane() != Rig(rgb, 200, 120, SFB_FORMAT_YCBCR420_PLANAR).img.lumaPlane());
    }

    void mascaraTakesOneToneForEachEye()
    {
        // A dark patch inside the first eye's box: its lashes go darker than the second's.
        // At the middle of the slider, where the lashes are the templates alone
        // (past it the lash line is never lighter than half the eye's median).
        std::vector<uint8_t> rgb(200 * 120 * 3, 170);
        for (int y = 44; y < 50; ++y)
            for (int x = 56; x < 64; ++x)
                for (int k = 0; k < 3; ++k)
                    rgb[size_t((y * 200 + x) * 3 + k)] = 10;
        Rig rig(rgb, 200, 120, SFB_FORMAT_YCBCR420_PLANAR);
        setEyesRig(rig, eyePair(60, 140, 60, 20), {20, 10, 160, 100}, {40, 45, 40, 30}, {120, 45, 40, 30});
        rig.core()->mascaraLevel = 128;
        rig.core()->mascaraOptions[0] = rig.core()->mascaraOptions[1] = 6;
        QCOMPARE(BFB_Mascara(rig.core()), SFB_OK);
        int darkest[2] = {255, 255};
        for (int y = 20; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                if (x >= 56 && x < 64 && y >= 44 && y < 50)
                    continue;
                int &d = darkest[x < 100 ? 0 : 1];
                d = std::min(d, rig.img.luma(x, y));
            }
        // The second eye's surroundings are all 170: its tone is 171, not the first's.
        QVERIFY2(darkest[0] < 100 && darkest[1] >= 165,
                 qPrintable(QString("%1 %2").arg(darkest[0]).arg(darkest[1])));
    }

    void eyelinerOptionsAreClamped()
    {
        const std::vector<uint8_t> rgb = noise(200, 120, 5);
        auto lined = [&](int option) {
            Rig rig(rgb, 200, 120, SFB_FORMAT_YCBCR420_PLANAR);
            setEyesRig(rig, eyePair(60, 140, 60, 20), {20, 10, 160, 100}, {40, 45, 40, 30},
                       {120, 45, 40, 30});
            rig.core()->eyelinerLevel = 200;
            rig.core()->eyelinerOption = uint8_t(option);
            const SFBResult r = BFB_Eyeliner(rig.core());
            return r == SFB_OK ? rig.img.lumaPlane() : std::vector<uint8_t>();
        };
        const std::vector<uint8_t> zero = lined(0), one = lined(1), six = lined(6), seven = lined(9);
        QVERIFY(!zero.empty());
        QVERIFY(zero == one);
        QVERIFY(six == seven);
        QVERIFY(one != six);
    }

    void theSecondEyeIsLinedWithTheMirroredTemplate()
    {
        // A grey picture with two eyes placed mirror-like: the lines come out mirrored.
        const int W = 200;
        Rig rig(W, 120, SFB_FORMAT_YCBCR444_PLANAR, 150);
        std::vector<BFBPoint> L = eyePair(60, 139, 60, 20);
        // The second eye as the mirror image of the first (18 mirrors 12, 21 mirrors 15).
        const int pairs[6][2] = {{18, 12}, {21, 15}, {19, 17}, {20, 16}, {23, 13}, {22, 14}};
        for (const auto &p : pairs)
            L[size_t(p[0])] = {W - 1 - L[size_t(p[1])].x, L[size_t(p[1])].y};
        setEyesRig(rig, L, {20, 10, 160, 100}, {40, 45, 40, 30}, {120, 45, 40, 30});
        rig.core()->eyelinerLevel = 255;
        rig.core()->eyelinerOption = 6; // winged: a one-sided shape
        QCOMPARE(BFB_Eyeliner(rig.core()), SFB_OK);
        int painted = 0, mismatched = 0, winged = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < W / 2; ++x) {
                const int a = rig.img.luma(x, y), b = rig.img.luma(W - 1 - x, y);
                painted += a < 140;
                mismatched += std::abs(a - b) > 12;
                winged += a < 140 && x < L[15].x;
            }
        QVERIFY2(painted > 40, qPrintable(QString::number(painted)));
        QVERIFY2(winged >= 4, qPrintable(QString::number(winged))); // the wing reaches past the outer corner
        QVERIFY2(mismatched * 10 <= painted, qPrintable(QString("%1 of %2").arg(mismatched).arg(painted)));
    }

    // ---- lips ------------------------------------------------------------------
    void lipstickOfTheLipsOwnColourChangesNothing()
    {
        // Uniform lips coloured exactly like the lipstick.
        std::vector<uint8_t> rgb(200 * 160 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3)
            rgb[i] = 180, rgb[i + 1] = 70, rgb[i + 2] = 80;
        Rig rig(rgb, 200, 160, SFB_FORMAT_YCBCR444_PLANAR);
        setEyesRig(rig, eyePair(70, 130, 40, 12), {40, 10, 120, 140}, {60, 34, 20, 14}, {120, 34, 20, 14});
        const int outer[12][2] = {{70, 80},  {78, 72},  {88, 68},  {100, 70}, {112, 68}, {122, 72},
                                  {130, 80}, {122, 88}, {112, 93}, {100, 95}, {88, 93},  {78, 88}};
        for (int i = 0; i < 12; ++i)
            rig.landmarks[0][size_t(32 + i)] = {outer[i][0], outer[i][1]};
        const int Y = rig.img.luma(100, 80), Cb = rig.img.cb(100, 80), Cr = rig.img.cr(100, 80);
        BFBCore *c = rig.core();
        c->lipstickLevel = 255;
        c->lipstickColour[0] = uint8_t(Y), c->lipstickColour[1] = uint8_t(Cb),
        c->lipstickColour[2] = uint8_t(Cr);
        const std::vector<uint8_t> luma = rig.img.lumaPlane(), chroma = rig.img.chromaBytes();
        QCOMPARE(BFB_Lipstick(c), SFB_OK);
        QVERIFY(rig.img.lumaPlane() == luma);
        QVERIFY(rig.img.chromaBytes() == chroma);
        // Another colour does change them.
        c->lipstickColour[1] = 60;
        QCOMPARE(BFB_Lipstick(c), SFB_OK);
        QVERIFY(rig.img.chromaBytes() != chroma);
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks);
    }

    void lipRegionAtTheBorderIsClampedAndEven()
    {
        Rig rig(201, 161, SFB_FORMAT_YCBCR420_PLANAR);
        rig.addFace({0, 0, 150, 150}, {20, 20, 20, 20}, {80, 20, 20, 20});
        // A mouth reaching past the left and bottom edges.
        const int outer[12][2] = {{-9, 150}, {3, 143},  {13, 139}, {25, 141}, {37, 139}, {47, 143},
                                  {55, 151}, {47, 159}, {37, 164}, {25, 167}, {13, 164}, {3, 159}};
        for (int i = 0; i < 12; ++i)
            rig.landmarks[0][size_t(32 + i)] = {outer[i][0], outer[i][1]};
        BFBRect R{};
        BFB_LipRegion(rig.core(), &rig.entries[0], &R);
        QCOMPARE(R.x, 0);
        QVERIFY(R.y + R.height <= 161);
        QCOMPARE(R.x % 2 + R.y % 2 + R.width % 2 + R.height % 2, 0);
        QVERIFY(R.width > 40);
        rig.core()->lipstickLevel = 200;
        rig.core()->lipstickColour[1] = 90;
        const SFBResult r = BFB_Lipstick(rig.core());
        QVERIFY(r == SFB_OK || r == SFB_NOTHING_TO_DO);
        QVERIFY(rig.img.guardsIntact());
    }

    void liplinerBands_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("level") << 0;
        QTest::newRow("turned a quarter") << 1;
        QTest::newRow("upside down") << 2;
    }
    void liplinerBands()
    {
        QFETCH(int, kind);
        // A 100 x 40 mouth: outline bands on the lips' side, the middle left alone,
        // the same shape whichever way the mouth is turned.
        auto mouth = [](int k) {
            std::vector<BFBPoint> L(250, BFBPoint{0, 0});
            const int outer[12][2] = {{55, 100},  {68, 86},   {84, 80},   {100, 83},  {116, 80}, {132, 86},
                                      {145, 100}, {132, 114}, {116, 120}, {100, 122}, {84, 120}, {68, 114}};
            for (int i = 0; i < 12; ++i) {
                const int x = outer[i][0], y = outer[i][1];
                L[size_t(32 + i)] = k == 0   ? BFBPoint{x, y}
                                    : k == 1 ? BFBPoint{200 - y, x}
                                             : BFBPoint{200 - x, 200 - y};
            }
            return L;
        };
        Rig rig(200, 200, SFB_FORMAT_YCBCR444_PLANAR, 140);
        rig.addFace({20, 20, 160, 160}, {0, 0, 0, 0}, {0, 0, 0, 0});
        const std::vector<BFBPoint> L = mouth(kind);
        std::copy(L.begin(), L.end(), rig.landmarks[0].begin());
        BFBCore *c = rig.core();
        c->liplinerLevel = 255;
        c->liplinerColour[0] = 60, c->liplinerColour[1] = 100, c->liplinerColour[2] = 200;
        QCOMPARE(BFB_Lipliner(c), SFB_OK);
        // Map an upright mouth position to this picture.
        auto at = [&](int x, int y) {
            const int px = kind == 0 ? x : kind == 1 ? 200 - y : 200 - x;
            const int py = kind == 0 ? y : kind == 1 ? x : 200 - y;
            return rig.img.cr(px, py) - 128;
        };
        const int cr0 = Rig(200, 200, SFB_FORMAT_YCBCR444_PLANAR, 140).img.cr(0, 0) - 128;
        // Thickness t = 39 / 12 = 3 at full scale (a mouth under 100 pixels): the
        // upper band lies just below the upper outline, the lower just above the lower.
        int upper = 0, lower = 0;
        for (int y = 82; y <= 87; ++y)
            upper = std::max(upper, at(100, y) - cr0);
        for (int y = 117; y <= 122; ++y)
            lower = std::max(lower, at(100, y) - cr0);
        QVERIFY2(upper > 30 && lower > 30, qPrintable(QString("%1 %2").arg(upper).arg(lower)));
        QVERIFY(std::abs(at(100, 102) - cr0) <= 1); // the lips' middle
        QVERIFY(std::abs(at(100, 70) - cr0) <= 1);  // skin above
        QVERIFY(std::abs(at(30, 100) - cr0) <= 1);  // skin beside
        // Level 255 moves chroma 3730 / 4096 of the way at full weight (luma 140: weight 190 / 256).
        const int expected = (3730 * (200 - 128 - cr0)) / 4096 * 190 / 256;
        int best = 0;
        for (int y = 80; y < 122; ++y)
            best = std::max(best, at(100, y) - cr0);
        QVERIFY2(std::abs(best - expected) <= 3, qPrintable(QString("%1 %2").arg(best).arg(expected)));
        QVERIFY(rig.img.guardsIntact());
    }

    void crossingLipCurvesDrawNothing()
    {
        // The lower outline rises above the upper one in the middle of the mouth:
        // those columns get no line, the ends still do.
        Rig rig(200, 200, SFB_FORMAT_YCBCR444_PLANAR, 140);
        rig.addFace({20, 20, 160, 160}, {0, 0, 0, 0}, {0, 0, 0, 0});
        std::vector<BFBPoint> &L = rig.landmarks[0];
        const int upper[7][2] = {{55, 100}, {65, 90}, {82, 90}, {100, 90}, {118, 90}, {135, 90}, {145, 100}};
        const int lower[5][2] = {{135, 112}, {118, 86}, {100, 86}, {82, 86}, {65, 112}}; // 39..43
        for (int i = 0; i < 7; ++i)
            L[size_t(32 + i)] = {upper[i][0], upper[i][1]};
        for (int i = 0; i < 5; ++i)
            L[size_t(39 + i)] = {lower[i][0], lower[i][1]};
        rig.core()->liplinerLevel = 255;
        rig.core()->liplinerColour[2] = 230;
        QCOMPARE(BFB_Lipliner(rig.core()), SFB_OK);
        int middle = 0, ends = 0;
        for (int y = 70; y < 130; ++y) {
            middle = std::max(middle, std::abs(rig.img.cr(100, y) - 128));
            ends = std::max(ends, rig.img.cr(62, y) - 128);
        }
        QVERIFY2(middle <= 1 && ends > 5, qPrintable(QString("%1 %2").arg(middle).arg(ends)));
        QVERIFY(rig.img.guardsIntact());
    }

    void liplinerNeverThickerThanHalfTheOpening_data()
    {
        QTest::addColumn<int>("kind"); // 0 level, 1 turned a quarter, 2 upside down
        QTest::addColumn<int>("opening");
        QTest::addColumn<int>("t");
        QTest::addColumn<int>("band"); // each band's thickness across the opening
        QTest::newRow("thin line in a wide opening") << 0 << 20 << 3 << 3;
        QTest::newRow("exactly half") << 0 << 8 << 4 << 4;
        QTest::newRow("thicker than the opening: half each") << 0 << 8 << 11 << 4;
        QTest::newRow("odd opening keeps its middle free") << 0 << 7 << 10 << 3;
        QTest::newRow("turned a quarter") << 1 << 7 << 12 << 3;
        QTest::newRow("upside down") << 2 << 6 << 9 << 3;
    }
    void liplinerNeverThickerThanHalfTheOpening()
    {
        QFETCH(int, kind);
        QFETCH(int, opening);
        QFETCH(int, t);
        QFETCH(int, band);
        // Straight outlines `opening` apart, meeting at the corners; the line's
        // thickness is given apart from the outline (the step takes it from the
        // lips' height, which keeps it far below half the opening except near the
        // corners), and the mask is read before it is softened.
        const int up = 100 - opening / 2, low = up + opening;
        std::vector<BFBPoint> L(250, BFBPoint{0, 0});
        auto put = [&](int i, int x, int y) {
            L[size_t(i)] = kind == 0   ? BFBPoint{x, y}
                           : kind == 1 ? BFBPoint{200 - y, x}
                                       : BFBPoint{200 - x, 200 - y};
        };
        put(32, 10, 100);
        put(38, 190, 100);
        for (int i = 0; i < 5; ++i) {
            put(33 + i, 40 + 30 * i, up);  // upper outline, left to right
            put(43 - i, 40 + 30 * i, low); // lower outline, left to right
        }
        Rig rig(200, 200, SFB_FORMAT_YCBCR444_PLANAR);
        Grey mask(rig.alloc, 200, 200, 0);
        QCOMPARE(BFB_LiplinerLine(rig.core(), L.data(), 1, t, &mask.img), SFB_OK);
        // The outlines across the line in this picture: a the nearer, b the further.
        const int a = kind == 0 ? up : 200 - low, b = kind == 0 ? low : 200 - up;
        // Along the straight middle every cross line holds exactly the two bands
        // [a, a + band) and [b - band, b), nothing beyond the outlines.
        for (int along = 85; along <= 115; ++along)
            for (int across = 0; across < 200; ++across) {
                const bool painted = (kind == 1 ? mask.at(across, along) : mask.at(along, across)) != 0;
                const bool inBand = (across >= a && across < a + band) || (across >= b - band && across < b);
                QVERIFY2(painted == inBand, qPrintable(QString("along %1, across %2 (outlines %3, %4): %5")
                                                           .arg(along)
                                                           .arg(across)
                                                           .arg(a)
                                                           .arg(b)
                                                           .arg(painted ? "painted" : "clear")));
            }
        QCOMPARE(rig.alloc.liveBlocks(), rig.engineBlocks + 1); // the mask only
    }

    // ---- blush -----------------------------------------------------------------
    void blushSizes_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("4000 x 3000") << 4000 << 3000 << uint32_t(SFB_FORMAT_YCBCR420_PLANAR)
                                     << QList<int>{4, 500, 374, 1000, 750};
        QTest::newRow("same in 4:4:4 keeps the odd row")
            << 4000 << 3000 << uint32_t(SFB_FORMAT_YCBCR444_PLANAR) << QList<int>{4, 500, 375, 1000, 750};
        QTest::newRow("small photos take 640")
            << 300 << 200 << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << QList<int>{1, 150, 100, 300, 200};
        QTest::newRow("1200 x 800: p 2")
            << 1200 << 800 << uint32_t(SFB_FORMAT_YUYV) << QList<int>{2, 300, 200, 600, 400};
    }
    void blushSizes()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(uint32_t, format);
        QFETCH(QList<int>, sizes);
        const BFBBlushSizes z = BFB_BlushSizesFor(w, h, format);
        QCOMPARE((QList<int>{z.p, z.skinWidth, z.skinHeight, z.maskWidth, z.maskHeight}), sizes);
    }

    void blushRegionsMerge_data()
    {
        QTest::addColumn<QList<QRect>>("boxes");
        QTest::addColumn<QList<QRect>>("result"); // the active boxes left
        QTest::newRow("apart") << QList<QRect>{{0, 0, 10, 10}, {20, 0, 10, 10}}
                               << QList<QRect>{{0, 0, 10, 10}, {20, 0, 10, 10}};
        QTest::newRow("overlapping: the union")
            << QList<QRect>{{0, 0, 10, 10}, {5, 5, 20, 10}} << QList<QRect>{{0, 0, 25, 15}};
        QTest::newRow("touching") << QList<QRect>{{0, 0, 10, 10}, {10, 0, 10, 10}}
                                  << QList<QRect>{{0, 0, 20, 10}};
        QTest::newRow("a chain of three")
            << QList<QRect>{{0, 0, 10, 10}, {40, 0, 10, 10}, {8, 0, 34, 4}} << QList<QRect>{{0, 0, 50, 10}};
    }
    void blushRegionsMerge()
    {
        QFETCH(QList<QRect>, boxes);
        QFETCH(QList<QRect>, result);
        std::vector<BFBRect> b;
        std::vector<int32_t> active;
        for (const QRect &r : boxes) {
            b.push_back({r.x(), r.y(), r.width(), r.height()});
            active.push_back(1);
        }
        BFB_MergeBlushRegions(b.data(), active.data(), int32_t(b.size()));
        QList<QRect> left;
        for (size_t i = 0; i < b.size(); ++i)
            if (active[i])
                left.append(QRect(b[i].x, b[i].y, b[i].width, b[i].height));
        QCOMPARE(left, result);
    }
};

QTEST_APPLESS_MAIN(FaceMakeupTest)
#include "tst_facemakeup.moc"
