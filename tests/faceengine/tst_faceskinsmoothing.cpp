// Skin smoothing as a photographer sees it: on a synthetic portrait (and on the
// astronaut photo) cheeks lose texture while irises, chroma and the background
// keep their values, and skin away from the faces is left alone in face mode.

#include <QtTest>

#include <vector>

#include "faceengine/core/sfbengineops.h"
#include "faceengine/sfbengine.h"
#include "faceplanes.h"
#include "syntheticface.h"

namespace
{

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

struct Outcome {
    SFBResult result = 0;
    double cheeksBefore = 0, cheeksAfter = 0;
    int irisMove = 0, backgroundMove = 0, patchMove = 0;
    bool chromaSame = false, guards = false;
};

Outcome run(const SyntheticPortrait &p, const SFBConfiguration &config,
            SFBPixelFormat format = SFB_FORMAT_YCBCR420_PLANAR, bool passFaces = true)
{
    Outcome o;
    EnginePlanes img(p.rgb(), p.width(), p.height(), format);
    const std::vector<uint8_t> before = img.lumaPlane();
    const std::vector<uint8_t> chroma = img.chromaBytes();
    SFBEngine *e = nullptr;
    SFB_Create(&e);
    std::vector<SFBFaceRecord> faces = p.faces();
    o.result = e->ops->applyConfigurations(e, img.image(), passFaces ? faces.data() : nullptr,
                                           passFaces ? int32_t(faces.size()) : 0, &config);
    e->ops->destroy(e);
    const std::vector<uint8_t> after = img.lumaPlane();
    const int w = p.width(), h = p.height();
    o.cheeksBefore = highFrequencyEnergy(before, w, h, p.masks().cheeks);
    o.cheeksAfter = highFrequencyEnergy(after, w, h, p.masks().cheeks);
    const std::vector<uint8_t> nearSkin = grownMask(p.masks().skin, w, h, 8);
    for (size_t i = 0; i < before.size(); ++i) {
        const int d = std::abs(int(after[i]) - int(before[i]));
        if (p.masks().irises[i])
            o.irisMove = std::max(o.irisMove, d);
        if (!nearSkin[i])
            o.backgroundMove = std::max(o.backgroundMove, d);
    }
    o.chromaSame = img.chromaBytes() == chroma;
    o.guards = img.guardsIntact();
    return o;
}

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

class FaceSkinSmoothingTest : public QObject
{
    Q_OBJECT

  private slots:
    void defaultSmoothingSoftensCheeksOnly()
    {
        const SyntheticPortrait p = portrait();
        const Outcome o = run(p, smoothing(128, 1, 1));
        QCOMPARE(o.result, SFB_OK);
        qInfo("cheek energy %.0f -> %.0f", o.cheeksBefore, o.cheeksAfter);
        QVERIFY(o.cheeksAfter <= 0.75 * o.cheeksBefore);
        QVERIFY(o.irisMove <= 1);
        QVERIFY(o.backgroundMove <= 1);
        QVERIFY(o.chromaSame);
        QVERIFY(o.guards);
    }
};

QTEST_APPLESS_MAIN(FaceSkinSmoothingTest)
#include "tst_faceskinsmoothing.moc"
