// Skin toning, deflash and blemish removal through the engine on the synthetic
// portrait: each does its job on the skin and leaves irises and background alone.

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/bfbparams.h"
#include "faceengine/core/bfbstatus.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/sfbengine.h"
#include "faceplanes.h"
#include "syntheticface.h"

namespace
{

SFBConfiguration base()
{
    SFBConfiguration c{};
    c.skinSmoothingMode = 1;
    c.skinSmoothingType = 1;
    c.skinToningMode = 1;
    c.skinToningType = 1;
    c.catchlightMode = 1;
    return c;
}

SFBConfiguration toning(uint32_t level, uint32_t type, uint32_t mode, SFBColor colour = {128, 128, 128, 0})
{
    SFBConfiguration c = base();
    c.skinToningLevel = level;
    c.skinToningType = type;
    c.skinToningMode = mode;
    c.skinToningColor = colour;
    return c;
}

SyntheticPortrait portrait(double faceWidth = 230, bool withPatch = false)
{
    SyntheticPortrait p(640, 560);
    SyntheticFaceOptions f;
    f.cx = 300;
    f.cy = 270;
    f.faceWidth = faceWidth;
    p.addFace(f);
    if (withPatch)
        p.addSkinPatch(500, 420, 120, 120, 99);
    return p;
}

// One run through the application's entry, with what moved where.
struct Run {
    SFBResult result = 0;
    std::vector<uint8_t> lumaBefore, lumaAfter;
    std::vector<int> cbBefore, cbAfter, crBefore, crAfter;
    int irisMove = 0, backgroundMove = 0;
    bool guards = false, unchanged = false;
};

Run run(const SyntheticPortrait &p, const SFBConfiguration &c,
        SFBPixelFormat format = SFB_FORMAT_YCBCR420_PLANAR, bool passFaces = true,
        const std::vector<uint8_t> *rgb = nullptr)
{
    Run r;
    EnginePlanes img(rgb ? *rgb : p.rgb(), p.width(), p.height(), format);
    const int w = p.width(), h = p.height();
    auto chroma = [&](std::vector<int> &cb, std::vector<int> &cr) {
        cb.resize(size_t(w) * size_t(h));
        cr.resize(cb.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                cb[size_t(y) * size_t(w) + size_t(x)] = img.cb(x, y);
                cr[size_t(y) * size_t(w) + size_t(x)] = img.cr(x, y);
            }
    };
    r.lumaBefore = img.lumaPlane();
    chroma(r.cbBefore, r.crBefore);
    const std::vector<uint8_t> chromaBytes = img.chromaBytes();
    SFBEngine *e = nullptr;
    SFB_Create(&e);
    std::vector<SFBFaceRecord> faces = p.faces();
    r.result = e->ops->applyConfigurations(e, img.image(), passFaces ? faces.data() : nullptr,
                                           passFaces ? int32_t(faces.size()) : 0, &c);
    e->ops->destroy(e);
    r.lumaAfter = img.lumaPlane();
    chroma(r.cbAfter, r.crAfter);
    r.unchanged = r.lumaAfter == r.lumaBefore && img.chromaBytes() == chromaBytes;
    // Background: over 8 pixels from skin, and from any pixel sharing a chroma
    // sample with skin in 4:2:0 (the blends work on whole chroma samples).
    const int reach = SFB_FormatFamily(format) == 3 ? 10 : 8;
    const std::vector<uint8_t> nearSkin = grownMask(p.masks().skin, w, h, reach);
    for (size_t i = 0; i < r.lumaBefore.size(); ++i) {
        const int d =
            std::max({std::abs(int(r.lumaAfter[i]) - int(r.lumaBefore[i])),
                      std::abs(r.cbAfter[i] - r.cbBefore[i]), std::abs(r.crAfter[i] - r.crBefore[i])});
        if (p.masks().irises[i])
            r.irisMove = std::max(r.irisMove, d);
        if (!nearSkin[i])
            r.backgroundMove = std::max(r.backgroundMove, d);
    }
    r.guards = img.guardsIntact();
    return r;
}

double meanOver(const std::vector<int> &v, const std::vector<uint8_t> &mask)
{
    double s = 0;
    int n = 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (mask[i]) {
            s += v[i];
            ++n;
        }
    return n ? s / n : 0;
}

std::vector<int> widen(const std::vector<uint8_t> &v)
{
    return std::vector<int>(v.begin(), v.end());
}

std::vector<uint8_t> patchMask(const SyntheticPortrait &p)
{
    std::vector<uint8_t> m(size_t(p.width()) * size_t(p.height()), 0);
    for (int y = 440; y < 520; ++y)
        for (int x = 520; x < 600; ++x)
            m[size_t(y) * size_t(p.width()) + size_t(x)] = 1;
    return m;
}

int largestMove(const Run &r, const std::vector<uint8_t> &mask)
{
    int moved = 0;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i])
            moved =
                std::max({moved, std::abs(int(r.lumaAfter[i]) - int(r.lumaBefore[i])),
                          std::abs(r.cbAfter[i] - r.cbBefore[i]), std::abs(r.crAfter[i] - r.crBefore[i])});
    return moved;
}

// Small red spots on the cheeks (5 x 5 without corners), with the ring around
// each (radii 6 to 9) as the skin they should blend into.
const BFBPoint kSpots[] = {{240, 285}, {258, 300}, {348, 288}, {362, 302}};

// Red spots on the cheeks, red raised by `red` (green and blue lowered by two
// thirds and four ninths of it).
std::vector<uint8_t> withSpots(const SyntheticPortrait &p, int red = 18)
{
    std::vector<uint8_t> rgb = p.rgb();
    for (const BFBPoint &c : kSpots)
        for (int y = c.y - 2; y <= c.y + 2; ++y)
            for (int x = c.x - 2; x <= c.x + 2; ++x)
                if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= 5) {
                    uint8_t *q = &rgb[(size_t(y) * size_t(p.width()) + size_t(x)) * 3];
                    q[0] = uint8_t(std::min(255, q[0] + red));
                    q[1] = uint8_t(std::max(0, q[1] - red * 2 / 3));
                    q[2] = uint8_t(std::max(0, q[2] - red * 4 / 9));
                }
    return rgb;
}

// Mean over the spots' discs of (Cr minus the mean Cr of the ring around each).
double spotDeviation(const std::vector<int> &cr, int width)
{
    double total = 0;
    for (const BFBPoint &c : kSpots) {
        double in = 0, ring = 0;
        int nIn = 0, nRing = 0;
        for (int y = c.y - 9; y <= c.y + 9; ++y)
            for (int x = c.x - 9; x <= c.x + 9; ++x) {
                const int d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
                const int v = cr[size_t(y) * size_t(width) + size_t(x)];
                if (d2 <= 2) {
                    in += v;
                    ++nIn;
                } else if (d2 >= 36 && d2 <= 81) {
                    ring += v;
                    ++nRing;
                }
            }
        total += in / nIn - ring / nRing;
    }
    return total / 4;
}

// Bright shine blobs on the forehead and a cheek: a soft disc lifting luma
// toward white, as a flash leaves on oily skin.
const BFBPoint kShine[] = {{300, 180}, {350, 300}};

std::vector<uint8_t> withShine(const SyntheticPortrait &p)
{
    std::vector<uint8_t> rgb = p.rgb();
    for (const BFBPoint &c : kShine)
        for (int y = c.y - 5; y <= c.y + 5; ++y)
            for (int x = c.x - 5; x <= c.x + 5; ++x) {
                const double d = std::sqrt(double((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y))) / 5.0;
                if (d >= 1)
                    continue;
                const double w = 0.85 * (1 - d * d);
                uint8_t *q = &rgb[(size_t(y) * size_t(p.width()) + size_t(x)) * 3];
                for (int k = 0; k < 3; ++k)
                    q[k] = uint8_t(std::lround(q[k] + (250 - q[k]) * w));
            }
    return rgb;
}

// Mean over the blobs' cores (radius 3) of luma minus the mean luma of the
// ring of skin around each (radii 18 to 24).
double shineExcess(const std::vector<uint8_t> &luma, int width)
{
    double total = 0;
    for (const BFBPoint &c : kShine) {
        double in = 0, ring = 0;
        int nIn = 0, nRing = 0;
        for (int y = c.y - 24; y <= c.y + 24; ++y)
            for (int x = c.x - 24; x <= c.x + 24; ++x) {
                const int d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
                const int v = luma[size_t(y) * size_t(width) + size_t(x)];
                if (d2 <= 2) {
                    in += v;
                    ++nIn;
                } else if (d2 >= 324 && d2 <= 576) {
                    ring += v;
                    ++nRing;
                }
            }
        total += in / nIn - ring / nRing;
    }
    return total / 2;
}

} // namespace

class FaceSkinStepsTest : public QObject
{
    Q_OBJECT

  private slots:
    // Blemish removal pulls the spots' chroma toward the skin around them and
    // leaves irises and background alone.
    void blemishRemovalFadesRedSpots_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::addColumn<int>("red");
        QTest::newRow("I420") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << 18;
        QTest::newRow("NV12") << uint32_t(SFB_FORMAT_NV12) << 18;
        QTest::newRow("I444") << uint32_t(SFB_FORMAT_YCBCR444_PLANAR) << 18;
        QTest::newRow("I422") << uint32_t(SFB_FORMAT_YCBCR422_PLANAR) << 18;
        QTest::newRow("UYVY") << uint32_t(SFB_FORMAT_UYVY) << 18;
        // A pimple redder than any skin the colour model knows: it once left a
        // hole in the skin mask and was never looked for.
        QTest::newRow("I420, pimples") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR) << 45;
        QTest::newRow("NV12, pimples") << uint32_t(SFB_FORMAT_NV12) << 45;
    }
    void blemishRemovalFadesRedSpots()
    {
        QFETCH(uint32_t, format);
        QFETCH(int, red);
        const SyntheticPortrait p = portrait();
        const std::vector<uint8_t> rgb = withSpots(p, red);
        SFBConfiguration c = base();
        c.blemishLevel = 190;
        const Run r = run(p, c, format, true, &rgb);
        QCOMPARE(r.result, SFB_OK);
        const double before = spotDeviation(r.crBefore, p.width()),
                     after = spotDeviation(r.crAfter, p.width());
        qInfo("spot Cr deviation %.1f -> %.1f; iris %d background %d", before, after, r.irisMove,
              r.backgroundMove);
        QVERIFY(before > 8);
        // The repair target is the skin blurred over a window that still holds
        // part of the spot, lifted by the Cr gain (2.4 %): at level 190 about
        // 60 % of the deviation is what the blend can leave.
        QVERIFY(std::abs(after) <= 0.7 * before);
        QVERIFY(r.irisMove <= 1);
        QVERIFY(r.backgroundMove <= 1);
        QVERIFY(r.guards);
    }

    // An even face without spots (and a level of 0) changes nothing.
    void blemishRemovalLeavesUniformSkin()
    {
        SyntheticPortrait p(320, 320);
        SFBFaceRecord f{};
        f.id = 1;
        f.x = 60;
        f.y = 60;
        f.width = 200;
        f.height = 200;
        std::vector<uint8_t> rgb(size_t(320 * 320 * 3));
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = 200;
            rgb[i + 1] = 150;
            rgb[i + 2] = 122;
        }
        EnginePlanes img(rgb, 320, 320, SFB_FORMAT_YCBCR420_PLANAR);
        const std::vector<uint8_t> luma = img.lumaPlane(), chroma = img.chromaBytes();
        SFBEngine *e = nullptr;
        SFB_Create(&e);
        SFBConfiguration c = base();
        c.blemishLevel = 255;
        e->ops->applyConfigurations(e, img.image(), &f, 1, &c);
        e->ops->destroy(e);
        QVERIFY(img.lumaPlane() == luma);
        QVERIFY(img.chromaBytes() == chroma);
    }

    // Deflash lowers the shine's excess luma by at least half, never raises a
    // luma anywhere, and leaves irises and background alone.
    void deflashTonesShineDown_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::newRow("I420") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR);
        QTest::newRow("NV12") << uint32_t(SFB_FORMAT_NV12);
        QTest::newRow("I444") << uint32_t(SFB_FORMAT_YCBCR444_PLANAR);
        QTest::newRow("YUYV") << uint32_t(SFB_FORMAT_YUYV);
    }
    void deflashTonesShineDown()
    {
        QFETCH(uint32_t, format);
        const SyntheticPortrait p = portrait();
        const std::vector<uint8_t> rgb = withShine(p);
        SFBConfiguration c = base();
        c.deflashLevel = 200;
        const Run r = run(p, c, format, true, &rgb);
        QCOMPARE(r.result, SFB_OK);
        const double before = shineExcess(r.lumaBefore, p.width()),
                     after = shineExcess(r.lumaAfter, p.width());
        int risen = 0;
        for (size_t i = 0; i < r.lumaBefore.size(); ++i)
            risen = std::max(risen, int(r.lumaAfter[i]) - int(r.lumaBefore[i]));
        qInfo("shine excess %.1f -> %.1f; iris %d background %d", before, after, r.irisMove,
              r.backgroundMove);
        QVERIFY(before > 40);
        // Level 200 allows at most 150/256 of the way to the target, and the
        // target (skin blurred over a sixteenth of the face) still holds part
        // of the blob: 0.41 of the excess is the floor.
        QVERIFY(after <= 0.6 * before);
        QCOMPARE(risen, 0);
        QVERIFY(r.irisMove <= 1);
        QVERIFY(r.backgroundMove <= 1);
        QVERIFY(r.guards);
    }

    // Even skin has no pixel above its own brightest blurred skin: no shine,
    // nothing changes.
    void deflashLeavesEvenSkinAlone()
    {
        SyntheticPortrait p(640, 560);
        SyntheticFaceOptions f;
        f.cx = 300;
        f.cy = 270;
        f.faceWidth = 230;
        f.skinNoise = 0;
        p.addFace(f);
        SFBConfiguration c = base();
        c.deflashLevel = 255;
        const Run r = run(p, c);
        QCOMPARE(r.result, SFB_OK);
        QVERIFY(r.unchanged);
    }

    // On a very bright face the shine threshold stops at 230: every skin pixel
    // above it is shine and comes down, though none is above the face's own
    // brightest blurred skin.
    void deflashThresholdIsCappedAt230()
    {
        SyntheticPortrait p(640, 560);
        SyntheticFaceOptions f;
        f.cx = 300;
        f.cy = 270;
        f.faceWidth = 230;
        f.skinNoise = 4;
        p.addFace(f);
        std::vector<uint8_t> rgb = p.rgb();
        for (size_t i = 0; i < p.masks().skin.size(); ++i)
            if (p.masks().skin[i]) {
                uint8_t *q = &rgb[i * 3];
                const int lift = 245 - (q[0] * 77 + q[1] * 150 + q[2] * 29) / 256;
                for (int k = 0; k < 3; ++k)
                    q[k] = uint8_t(std::clamp(q[k] + lift, 0, 255));
            }
        SFBConfiguration c = base();
        c.deflashLevel = 255;
        const Run r = run(p, c, SFB_FORMAT_YCBCR420_PLANAR, true, &rgb);
        QCOMPARE(r.result, SFB_OK);
        double before = 0, after = 0;
        int n = 0;
        for (size_t i = 0; i < r.lumaBefore.size(); ++i)
            if (p.masks().cheeks[i] && r.lumaBefore[i] > 230) {
                before += r.lumaBefore[i];
                after += r.lumaAfter[i];
                ++n;
            }
        qInfo("%d cheek pixels above 230: mean %.1f -> %.1f", n, before / std::max(n, 1),
              after / std::max(n, 1));
        QVERIFY(n > 1000);
        QVERIFY(after < before - 1.0 * n);
    }

    // A face without eye boxes is never repaired: with only such faces deflash
    // has nothing to do and the photo keeps every byte.
    void deflashNeedsBothEyeBoxes()
    {
        const SyntheticPortrait p = portrait();
        const std::vector<uint8_t> rgb = withShine(p);
        EnginePlanes img(rgb, p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
        const std::vector<uint8_t> luma = img.lumaPlane(), chroma = img.chromaBytes();
        SFBEngine *e = nullptr;
        SFB_Create(&e);
        SFBConfiguration c = base();
        c.deflashLevel = 255;
        const BFBParams params = SFB_ParamsFromConfiguration(&c);
        BFBCore *core = e->core;
        QCOMPARE(core->ops->setParams(core, &params), SFB_OK);
        BFBFace face;
        SFBFaceRecord record = p.faces()[0];
        BFB_FaceFromRecord(&record, p.width(), p.height(), &face);
        face.leftEyeBox = BFBRect{0, 0, 0, 0};
        BFBStatus *status = nullptr;
        core->ops->process(core, nullptr, nullptr, img.image(), &face, 1, &status, nullptr, 0);
        QVERIFY(status);
        QCOMPARE(status->ops->getCode(status, BFB_FEATURE_DEFLASH), SFB_NOTHING_TO_DO);
        status->ops->destroy(status);
        e->ops->destroy(e);
        QVERIFY(img.lumaPlane() == luma);
        QVERIFY(img.chromaBytes() == chroma);
    }

    // Toning type 5 toward a warm colour moves the cheeks' chroma toward it.
    void tintMovesTheCheeksTowardTheColour_data()
    {
        QTest::addColumn<uint32_t>("format");
        QTest::newRow("I420") << uint32_t(SFB_FORMAT_YCBCR420_PLANAR);
        QTest::newRow("NV12") << uint32_t(SFB_FORMAT_NV12);
        QTest::newRow("I444") << uint32_t(SFB_FORMAT_YCBCR444_PLANAR);
        QTest::newRow("YUYV") << uint32_t(SFB_FORMAT_YUYV);
    }
    void tintMovesTheCheeksTowardTheColour()
    {
        QFETCH(uint32_t, format);
        const SyntheticPortrait p = portrait();
        const SFBColor warm = {240, 150, 90, 0};
        const int cb = BFB_ColourCb(warm.r, warm.g, warm.b), cr = BFB_ColourCr(warm.r, warm.g, warm.b);
        const Run r = run(p, toning(200, 5, 1, warm), format);
        QCOMPARE(r.result, SFB_OK);
        const auto &cheeks = p.masks().cheeks;
        const double cb0 = meanOver(r.cbBefore, cheeks), cb1 = meanOver(r.cbAfter, cheeks);
        const double cr0 = meanOver(r.crBefore, cheeks), cr1 = meanOver(r.crAfter, cheeks);
        qInfo("cheeks Cb %.1f -> %.1f, Cr %.1f -> %.1f, target %d %d; iris %d background %d", cb0, cb1, cr0,
              cr1, cb, cr, r.irisMove, r.backgroundMove);
        QVERIFY(std::abs(cb1 - cb) < std::abs(cb0 - cb) - 1);
        QVERIFY(std::abs(cr1 - cr) < std::abs(cr0 - cr) - 1);
        // Type 5 leaves luma alone.
        QCOMPARE(meanOver(widen(r.lumaAfter), cheeks), meanOver(widen(r.lumaBefore), cheeks));
        QVERIFY(r.irisMove <= 1);
        QVERIFY(r.backgroundMove <= 1);
        QVERIFY(r.guards);
    }

    void neutralTintChangesNothing()
    {
        const Run r = run(portrait(), toning(255, 5, 2, {128, 128, 128, 0}));
        QCOMPARE(r.result, SFB_OK);
        QVERIFY(r.unchanged);
    }

    // Face mode leaves skin away from the face alone, unless the face covers
    // more than about 38 % of the longer side: then all skin is toned, even for
    // type 5, which otherwise always tones the faces only.
    void largeFacesToneAllSkin_data()
    {
        QTest::addColumn<double>("faceWidth");
        QTest::addColumn<uint32_t>("type");
        QTest::addColumn<uint32_t>("mode");
        QTest::addColumn<bool>("patchToned");
        QTest::newRow("small face, face mode") << 230.0 << 2u << 1u << false;
        QTest::newRow("small face, all skin") << 230.0 << 2u << 2u << true;
        QTest::newRow("small face, type 5 all skin") << 230.0 << 5u << 2u << false;
        QTest::newRow("large face, type 5 face mode") << 330.0 << 5u << 1u << true;
    }
    void largeFacesToneAllSkin()
    {
        QFETCH(double, faceWidth);
        QFETCH(uint32_t, type);
        QFETCH(uint32_t, mode);
        QFETCH(bool, patchToned);
        const SyntheticPortrait p = portrait(faceWidth, true);
        const Run r = run(p, toning(255, type, mode, {240, 150, 90, 0}));
        QCOMPARE(r.result, SFB_OK);
        const int moved = largestMove(r, patchMask(p));
        qInfo("patch moved by %d", moved);
        if (patchToned)
            QVERIFY(moved >= 3);
        else
            QCOMPARE(moved, 0);
    }

    // Without faces the step runs only when parameter flag bit 0 allows it; the
    // toning mode the caller set stays in the core after the run.
    void facelessToningNeedsTheFlag()
    {
        const SyntheticPortrait p = portrait();
        for (uint32_t flags : {0u, 1u}) {
            EnginePlanes img(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
            const std::vector<uint8_t> before = img.lumaPlane();
            SFBEngine *e = nullptr;
            SFB_Create(&e);
            const SFBConfiguration c = toning(255, 2, 1);
            BFBParams params = SFB_ParamsFromConfiguration(&c);
            params.header.flags = flags;
            BFBCore *core = e->core;
            QCOMPARE(core->ops->setParams(core, &params), SFB_OK);
            BFBStatus *status = nullptr;
            core->ops->process(core, nullptr, nullptr, img.image(), nullptr, 0, &status, nullptr, 0);
            QVERIFY(status);
            const int32_t code = status->ops->getCode(status, BFB_FEATURE_SKIN_TONING);
            status->ops->destroy(status);
            QCOMPARE(core->toningMode, 1);
            e->ops->destroy(e);
            if (flags == 0) {
                QCOMPARE(code, SFB_NOTHING_TO_DO);
                QVERIFY(img.lumaPlane() == before);
            } else {
                QCOMPARE(code, SFB_OK);
                QVERIFY(img.lumaPlane() != before);
            }
        }
    }

    // A large face switches this run to all skin; the caller's mode holds for the next.
    void theRunsModeIsNotKept()
    {
        const SyntheticPortrait p = portrait(330, false);
        EnginePlanes img(p.rgb(), p.width(), p.height(), SFB_FORMAT_YCBCR420_PLANAR);
        SFBEngine *e = nullptr;
        SFB_Create(&e);
        std::vector<SFBFaceRecord> faces = p.faces();
        const SFBConfiguration c = toning(200, 2, 1);
        QCOMPARE(e->ops->applyConfigurations(e, img.image(), faces.data(), 1, &c), SFB_OK);
        QCOMPARE(e->core->toningMode, 1);
        e->ops->destroy(e);
    }
};

QTEST_APPLESS_MAIN(FaceSkinStepsTest)
#include "tst_faceskinsteps.moc"
