// Skin smoothing as a photographer sees it: on a synthetic portrait (and on the
// astronaut photo) cheeks lose texture while irises, chroma and the background
// keep their values, and skin away from the faces is left alone in face mode.

#include <QtTest>

#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbskinsmoothing.h"
#include "faceengine/sfbengine.h"
#include "faceplanes.h"
#include "syntheticface.h"

namespace
{

// In these tests mode 1 smooths the skin of the faces and mode 2 all skin. The toning level stays
// 0, so the toning fields below ask for no toning.
SFBConfiguration smoothing(uint32_t level, uint32_t type, uint32_t mode)
{
    SFBConfiguration c{};
    c.skinSmoothingLevel = level;
    c.skinSmoothingType = type;
    c.skinSmoothingMode = mode;
    c.skinToningMode = 1;
    c.skinToningType = 1;
    c.catchlightMode = 1;
    return c;
}

// What one engine run did: texture energy on the cheeks before and after, and the largest luma
// change found in a region. The moves are maxima, so a single stray pixel is enough to break a
// limit.
struct Outcome {
    SFBResult result = 0;
    double cheeksBefore = 0, cheeksAfter = 0;
    int irisMove = 0, backgroundMove = 0, patchMove = 0;
    bool chromaSame = false, guards = false;
};

// Runs one configuration on new planes made from the portrait and measures the result against the
// portrait's own masks. Callers can therefore compare several runs on one portrait, as none sees
// another's output.
Outcome run(const SyntheticPortrait &p, const SFBConfiguration &config,
            SFBPixelFormat format = SFB_FORMAT_YCBCR420_PLANAR, bool passFaces = true)
{
    Outcome o;
    EnginePlanes img(p.rgb(), p.width(), p.height(), format);
    // Luma and chroma have to be copied before the engine runs, because it changes the image in
    // place.
    const std::vector<uint8_t> before = img.lumaPlane();
    const std::vector<uint8_t> chroma = img.chromaBytes();
    SFBEngine *e = nullptr;
    SFB_Create(&e);
    std::vector<SFBFaceRecord> faces = p.faces();
    // Pointer and count go together: without faces the engine gets null and 0, even though the
    // portrait still contains a face and its masks still apply.
    o.result = e->ops->applyConfigurations(e, img.image(), passFaces ? faces.data() : nullptr,
                                           passFaces ? int32_t(faces.size()) : 0, &config);
    e->ops->destroy(e);
    const std::vector<uint8_t> after = img.lumaPlane();
    const int w = p.width(), h = p.height();
    o.cheeksBefore = highFrequencyEnergy(before, w, h, p.masks().cheeks);
    o.cheeksAfter = highFrequencyEnergy(after, w, h, p.masks().cheeks);
    // Skin is widened by 8 pixels before the rest counts as background, so a change that spills
    // slightly over the edge of the skin is not held against the run.
    const std::vector<uint8_t> nearSkin = grownMask(p.masks().skin, w, h, 8);
    for (size_t i = 0; i < before.size(); ++i) {
        const int d = std::abs(int(after[i]) - int(before[i]));
        if (p.masks().irises[i])
            o.irisMove = std::max(o.irisMove, d);
        if (!nearSkin[i])
            o.backgroundMove = std::max(o.backgroundMove, d);
    }
    // Compares the raw bytes with no tolerance: smoothing may touch luma and nothing else.
    o.chromaSame = img.chromaBytes() == chroma;
    o.guards = img.guardsIntact();
    return o;
}

// The face spans x 185 to 415 (300 plus or minus 115). The optional patch starts at x 500, so it
// is skin that clearly belongs to no face.
SyntheticPortrait portrait(bool withPatch = false)
{
    SyntheticPortrait p(640, 560);
    SyntheticFaceOptions f;
    f.cx = 300;
    f.cy = 270;
    f.faceWidth = 230;
    p.addFace(f);
    if (withPatch)
        p.addSkinPatch(500, 420, 120, 120, 99);
    return p;
}

} // namespace

// A core set up by hand for the blend alone: a 200 x 200 working image at 100 x 100
// processing size (each processing pixel covers 2 x 2), weights 128, targets 0.
struct BlendRig {
    // Declared first and so destroyed last; the destructor still needs it to free the two images.
    CountingAllocator alloc;
    BFBCore core{};
    // An even grey, so a luma that differs afterwards can only come from the blend. It must stay
    // declared before img, which is built from it.
    std::vector<uint8_t> rgb = std::vector<uint8_t>(200 * 200 * 3, 180);
    EnginePlanes img{rgb, 200, 200, SFB_FORMAT_YCBCR420_PLANAR};
    SFBImage weights{};
    BFBFaceEntry entry{};
    std::vector<uint8_t> row = std::vector<uint8_t>(200 * 4);
    // The counter is raised before it is compared and so is at least 1, which means a stopAt of 0
    // never stops the blend.
    int stopAt = 0, calls = 0;
    BlendRig()
    {
        core.allocator = alloc.get();
        // Copies the image's description, while the pixels remain those of img; that is why
        // changedRows can read the blend's output there.
        core.image = *img.image();
        core.width = core.height = 200;
        core.analysisWidth = core.analysisHeight = 200;
        core.smallWidth = core.smallHeight = 200;
        core.processWidth = core.processHeight = 100;
        core.processedBox = {0, 0, 100, 100};
        core.smoothingLevel = 128;
        core.smoothingType = 2;
        core.mode = 3;
        core.entryCount = 1;
        core.rowBuffer = row.data();
        // The core now holds the rig's own address as well as a pointer into row, so a rig must
        // not be copied or moved once built.
        core.progressUser = intptr_t(this);
        // The callback captures nothing and finds its rig through the user value. It returns 1,
        // the request to stop, on call number stopAt and 0 on the others.
        core.progress = [](intptr_t u, int32_t, int32_t) {
            auto *r = reinterpret_cast<BlendRig *>(u);
            return ++r->calls == r->stopAt ? int32_t(1) : int32_t(0);
        };
        BFB_AllocGrayImage(alloc.get(), &weights, 100, 100);
        BFB_AllocGrayImage(alloc.get(), &core.scratch[1], 100, 100);
        // Both images are filled as one run of 10,000 bytes, which relies on their rows following
        // each other without padding.
        std::fill_n(weights.planes[0].data, 100 * 100, 128);
        std::fill_n(core.scratch[1].planes[0].data, 100 * 100, 0);
        entry.face.rect = {40, 40, 100, 100};
        entry.brightnessRef = 150;
    }
    ~BlendRig()
    {
        BFB_FreeImage(alloc.get(), &weights);
        BFB_FreeImage(alloc.get(), &core.scratch[1]);
    }
    // Compares with the converted luma of the grey, not with 180 itself. The break lists a row
    // once however many of its pixels changed, and the rows come out in ascending order.
    std::vector<int> changedRows() const
    {
        std::vector<int> rows;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (img.luma(x, y) != BFB_ColourY(180, 180, 180)) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
};

class FaceSkinSmoothingTest : public QObject
{
    Q_OBJECT

  private slots:
    // The full run shows which rows the blend reaches; the second is stopped at the first progress
    // call. Expecting exactly the first two of those rows means that progress is asked after a
    // processing row has been written and before the next one starts.
    void blendStoppedAfterTheFirstRowChangesExactlyThatRow()
    {
        BlendRig whole;
        BFBBlendBounds bounds;
        QCOMPARE(BFB_BlendSmoothedLuma(&whole.core, whole.entry, whole.weights, &bounds), SFB_OK);
        const std::vector<int> all = whole.changedRows();
        // More than four rows must change in the full run, or stopping after two would prove
        // little.
        QVERIFY(all.size() > 4);
        BlendRig stopped;
        stopped.stopAt = 1;
        QCOMPARE(BFB_BlendSmoothedLuma(&stopped.core, stopped.entry, stopped.weights, &bounds),
                 SFB_CANCELLED);
        // The first processing row covers two working rows.
        QCOMPARE(stopped.changedRows(), (std::vector<int>{all[0], all[0] + 1}));
        QVERIFY(stopped.img.guardsIntact());
    }

    void blendRegionOutsideItsBoxFails()
    {
        BlendRig rig;
        // Narrows the box after the constructor had set it to the full processing size, so the
        // blend's region now reaches outside it.
        rig.core.processedBox = {30, 30, 40, 40};
        BFBBlendBounds bounds;
        QCOMPARE(BFB_BlendSmoothedLuma(&rig.core, rig.entry, rig.weights, &bounds), SFB_ERROR);
        // An error must leave the picture whole, so the box has to be checked before the first
        // pixel is written.
        QVERIFY(rig.changedRows().empty());
    }

    void defaultSmoothingSoftensCheeksOnly()
    {
        const SyntheticPortrait p = portrait();
        const Outcome o = run(p, smoothing(128, 1, 1));
        QCOMPARE(o.result, SFB_OK);
        qInfo("cheek energy %.0f -> %.0f", o.cheeksBefore, o.cheeksAfter);
        // At least a quarter of the fine texture has to go: an energy of 1000 may leave 750 at
        // most.
        QVERIFY(o.cheeksAfter <= 0.75 * o.cheeksBefore);
        QVERIFY(o.irisMove <= 1);
        QVERIFY(o.backgroundMove <= 1);
        QVERIFY(o.chromaSame);
        QVERIFY(o.guards);
    }

    // All three runs start from the same portrait. Full differs from base in level alone and plain
    // in type alone, so each comparison tests one setting.
    void strongerSettingsSmoothMore()
    {
        const SyntheticPortrait p = portrait();
        const Outcome base = run(p, smoothing(128, 1, 1));
        const Outcome full = run(p, smoothing(255, 1, 1));
        const Outcome plain = run(p, smoothing(128, 2, 1));
        QVERIFY(full.cheeksAfter < base.cheeksAfter);
        QVERIFY(plain.cheeksAfter < base.cheeksAfter);
        // The shadow-lifting kernels of type 1 keep dark features at any level.
        QVERIFY(full.irisMove <= 1);
        QVERIFY(full.backgroundMove <= 1);
        QVERIFY(full.chromaSame && plain.chromaSame);
    }

    void everyProcessedFormatSmoothsTheSame_data()
    {
        // The column's name and type must match the QFETCH in the test, which is why each format
        // is cast to uint32_t.
        QTest::addColumn<uint32_t>("format");
        QTest::newRow("I420") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR);
        QTest::newRow("NV12") << uint32_t(SFB_FORMAT_NV12);
        QTest::newRow("NV21") << uint32_t(SFB_FORMAT_NV21);
        QTest::newRow("I422") << uint32_t(SFB_FORMAT_YCBCR422_PLANAR);
        QTest::newRow("I444") << uint32_t(SFB_FORMAT_YCBCR444_PLANAR);
        QTest::newRow("YUYV") << uint32_t(SFB_FORMAT_YUYV);
        QTest::newRow("UYVY") << uint32_t(SFB_FORMAT_UYVY);
    }
    void everyProcessedFormatSmoothsTheSame()
    {
        QFETCH(uint32_t, format);
        const SyntheticPortrait p = portrait();
        const Outcome o = run(p, smoothing(128, 1, 1), format);
        QCOMPARE(o.result, SFB_OK);
        QVERIFY(o.cheeksAfter <= 0.75 * o.cheeksBefore);
        QVERIFY(o.irisMove <= 1);
        QVERIFY(o.chromaSame);
        QVERIFY(o.guards);
    }

    void faceModeLeavesSkinAwayFromFacesAlone()
    {
        const SyntheticPortrait p = portrait(true);
        // The mask stays 10 pixels inside the patch on each side, so the patch's edge does not
        // count as texture.
        std::vector<uint8_t> patch(p.masks().skin.size(), 0);
        for (int y = 430; y < 530; ++y)
            for (int x = 510; x < 610; ++x)
                patch[size_t(y) * size_t(p.width()) + size_t(x)] = 1;
        // Returns the patch's energy after the run together with its largest luma change, and
        // hands back the energy before through the pointer.
        auto patchEnergy = [&](const SFBConfiguration &c, double *before) {
            EnginePlanes img(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
            const std::vector<uint8_t> was = img.lumaPlane();
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            std::vector<SFBFaceRecord> faces = p.faces();
            e->ops->applyConfigurations(e, img.image(), faces.data(), 1, &c);
            e->ops->destroy(e);
            *before = highFrequencyEnergy(was, p.width(), p.height(), patch);
            const std::vector<uint8_t> now = img.lumaPlane();
            int moved = 0;
            for (size_t i = 0; i < was.size(); ++i)
                if (patch[i])
                    moved = std::max(moved, std::abs(int(now[i]) - int(was[i])));
            return std::make_pair(highFrequencyEnergy(now, p.width(), p.height(), patch), moved);
        };
        double before = 0;
        const auto faceOnly = patchEnergy(smoothing(200, 1, 1), &before);
        // Exactly 0, without the tolerance of 1 used elsewhere: in face mode the patch must not be
        // touched at all.
        QCOMPARE(faceOnly.second, 0);
        // Same level and type as above, with just the mode changed. The photo is the same too, so
        // before gets the same value again.
        const auto allSkin = patchEnergy(smoothing(200, 1, 2), &before);
        QVERIFY(allSkin.first < 0.8 * before);
    }

    // The same photo smoothed twice gives the same pixels whatever the engine's
    // fresh memory held: a face cut by the bottom of a small image of odd
    // height (as the platform hands over a face's region) reaches the last
    // chroma row of the reduced copy the skin mask is read from.
    void smoothingDependsOnlyOnThePhoto_data()
    {
        QTest::addColumn<int>("height");
        // With 273 rows the last 4:2:0 chroma row covers one luma row instead of two; 272 divides
        // evenly and serves as the comparison.
        QTest::newRow("odd height") << 273;
        QTest::newRow("even height") << 272;
    }
    void smoothingDependsOnlyOnThePhoto()
    {
        QFETCH(int, height);
        SyntheticPortrait p(300, height);
        SyntheticFaceOptions f;
        f.cx = 150;
        f.cy = 215;
        f.faceWidth = 170;
        p.addFace(f);
        // Each call gets its own planes, allocator and engine, so the fill value is all that
        // differs between calls. An empty vector stands for a failed run.
        auto smoothed = [&](int fill) {
            EnginePlanes img(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
            CountingAllocator alloc;
            // Has to be set before the engine is created, so that the engine's own blocks are
            // filled too.
            alloc.fillNewBlocks(fill);
            SFBEngine *e = nullptr;
            if (SFB_CreateWithAllocator(alloc.get(), &e) != SFB_OK)
                return std::vector<uint8_t>();
            std::vector<SFBFaceRecord> faces = p.faces();
            const SFBConfiguration c = smoothing(200, 1, 1);
            const SFBResult r = e->ops->applyConfigurations(e, img.image(), faces.data(), 1, &c);
            // The engine's memory comes from alloc, so it must be gone before alloc leaves scope.
            e->ops->destroy(e);
            return r == SFB_OK ? img.lumaPlane() : std::vector<uint8_t>();
        };
        const std::vector<uint8_t> first = smoothed(0x00);
        // Without this check, runs that all failed would compare equal as empty vectors and pass.
        QVERIFY(!first.empty());
        for (const int fill : {0x60, 0x80, 0x98, 0xB0, 0xFF})
            QCOMPARE(smoothed(fill), first);
    }

    void withoutFacesTheFacelessRunSmoothsSkin()
    {
        // Count 0 with the faceless flag (as the apply entry sets it): all-skin mode
        // reaches the skin of the whole photo.
        const SyntheticPortrait p = portrait();
        const Outcome o = run(p, smoothing(160, 1, 2), SFB_FORMAT_YCBCR420_PLANAR, false);
        QVERIFY(o.result == SFB_OK || o.result == SFB_PARTLY_DONE);
        // Any drop is enough here; the limit of 0.75 belongs to the runs that are told where the
        // face is.
        QVERIFY(o.cheeksAfter < o.cheeksBefore);
        QVERIFY(o.chromaSame);
    }
};

// No application object is created; these tests work on pixel buffers in memory and need no event
// loop.
QTEST_APPLESS_MAIN(FaceSkinSmoothingTest)
#include "tst_faceskinsmoothing.moc"
