// Skin smoothing at the top of its slider, as the platform runs it (the engine's
// smoothing, then the pass held to keep part of the skin's fine texture and its
// hue): on a synthetic portrait whose skin has pores and fine noise, the cheeks'
// fine detail is reduced but not erased, and their mean colour keeps its hue.

#include "faceplanes.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/faceimage.h"
#include "platform/faces/facepasses.h"
#include "syntheticface.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace
{

struct Lab {
    double L, a, b;
};

double toLinear(double v)
{
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double labF(double t)
{
    return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
}

Lab labOf(const uint8_t *p)
{
    const double r = toLinear(p[0]), g = toLinear(p[1]), b = toLinear(p[2]);
    const double fx = labF((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
    const double fy = labF(0.2126 * r + 0.7152 * g + 0.0722 * b);
    const double fz = labF((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

PlatformImage viewOf(std::vector<uint8_t> &rgb, int w, int h)
{
    PlatformImage v;
    v.width = w;
    v.height = h;
    v.stride = w * 3;
    v.bytesPerPixel = 3;
    for (int c = 0; c < 3; ++c)
        v.channels[c] = rgb.data() + c;
    return v;
}

std::vector<uint8_t> lumaOf(const std::vector<uint8_t> &rgb)
{
    std::vector<uint8_t> out(rgb.size() / 3);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(std::lround(0.299 * rgb[3 * i] + 0.587 * rgb[3 * i + 1] + 0.114 * rgb[3 * i + 2]));
    return out;
}

// Mean a* and b* over the mask.
QPointF meanChroma(const std::vector<uint8_t> &rgb, const std::vector<uint8_t> &mask)
{
    double a = 0, b = 0;
    int n = 0;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) {
            const Lab c = labOf(&rgb[3 * i]);
            a += c.a;
            b += c.b;
            ++n;
        }
    return n ? QPointF(a / n, b / n) : QPointF();
}

} // namespace

class TestFaceSmoothingTexture : public QObject
{
    Q_OBJECT

  private slots:
    void smoothingAtTheTopKeepsTextureAndHue_data();
    void smoothingAtTheTopKeepsTextureAndHue();
};

void TestFaceSmoothingTexture::smoothingAtTheTopKeepsTextureAndHue_data()
{
    QTest::addColumn<uint32_t>("type");
    // The engine's three kinds (the slider's Default, Smooth and Super Smooth).
    QTest::newRow("type 1") << 1u;
    QTest::newRow("type 2") << 2u;
    QTest::newRow("type 3") << 3u;
}

void TestFaceSmoothingTexture::smoothingAtTheTopKeepsTextureAndHue()
{
    QFETCH(uint32_t, type);
    SyntheticPortrait p(640, 560);
    SyntheticFaceOptions face;
    face.cx = 300;
    face.cy = 270;
    face.faceWidth = 230;
    p.addFace(face);
    const int w = p.width(), h = p.height();
    std::vector<uint8_t> rgb = p.rgb();
    const PlatformImage view = viewOf(rgb, w, h);

    FaceImage before, after;
    QVERIFY(before.fromRgb(view, false, FaceImage::Chroma::Averaged));
    QVERIFY(after.copyOf(before));
    SFBConfiguration config{};
    config.skinSmoothingLevel = 255;
    config.skinSmoothingType = type;
    config.skinSmoothingMode = 1;
    config.skinToningMode = 1;
    config.skinToningType = 1;
    config.catchlightMode = 1;
    SFBEngine *engine = nullptr;
    QCOMPARE(SFB_Create(&engine), SFB_OK);
    std::vector<SFBFaceRecord> faces = p.faces();
    const SFBResult applied = engine->ops->applyConfigurations(engine, after.descriptor(), faces.data(),
                                                               int32_t(faces.size()), &config);
    engine->ops->destroy(engine);
    QVERIFY(applied >= 0);
    FacePasses::confine({FacePasses::Kind::Smoothing, config}, before, after, nullptr, 0);
    after.addChanges(before, view, false, 0);

    const std::vector<uint8_t> &cheeks = p.masks().cheeks;
    const double was = highFrequencyEnergy(lumaOf(p.rgb()), w, h, cheeks);
    const double now = highFrequencyEnergy(lumaOf(rgb), w, h, cheeks);
    // The fine detail's amplitude (the root of its energy) as a share of what it was.
    const double kept = std::sqrt(now / was);
    const QPointF moved = meanChroma(rgb, cheeks) - meanChroma(p.rgb(), cheeks);
    const double hueShift = std::hypot(moved.x(), moved.y());
    qInfo("fine detail kept %.0f %% (energy %.0f %%), mean a*b* moved by %.2f", 100 * kept, 100 * now / was,
          hueShift);
    // Every kind keeps well over a third of the pores' contrast: less reads as plastic.
    QVERIFY2(kept >= 0.4, "the skin's fine texture is erased");
    QVERIFY2(kept <= 0.7, "smoothing at its strongest barely smooths");
    QVERIFY2(hueShift < 1.5, "smoothing moves the skin's hue");
}

QTEST_GUILESS_MAIN(TestFaceSmoothingTexture)
#include "tst_facesmoothingtexture.moc"
