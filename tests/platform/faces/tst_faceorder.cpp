// Features used together, as the apply pipeline retouches a face's region,
// give what the engine gives for the face and its whole configuration in one
// apply: its steps in its own order, make-up placed on the face as it was
// analysed, then enlargement, then slimming. The enlarged eye keeps its lashes
// round it (not cut back to the old opening), the slimmed face its lipstick on
// the lips. The astronaut at twice its size, its face found by the kit.

#include "faceengine/core/sfbengineops.h"
#include "faceengine/sfbengine.h"
#include "model/params/vekparams.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/faceconfiguration.h"
#include "platform/faces/faceenginestate.h"
#include "platform/faces/faceimage.h"
#include "platform/faces/faceretouching.h"

#include <QFileInfo>
#include <QImage>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The real engine, its apply calls noted: the face record with its analysis
// block as the first call got it, and every level any call asked for.
namespace Noting
{
SFBEngineOps ops;
decltype(SFBEngineOps::applyConfigurations) realApply = nullptr;
int calls = 0;
SFBFaceRecord record{};
std::vector<BFBPoint> analysis, landmarks;
SFBConfiguration merged{};

SFBResult apply(SFBEngine *e, const SFBImage *image, SFBFaceRecord *faces, int32_t count,
                const SFBConfiguration *config)
{
    if (calls++ == 0 && faces && count == 1) {
        record = faces[0];
        analysis.clear();
        landmarks.clear();
        // The glue's copies of the points live only through its retouch.
        if (faces[0].analysis)
            analysis.assign(faces[0].analysis, faces[0].analysis + faces[0].landmarkCount + 1);
        if (faces[0].landmarks)
            landmarks.assign(faces[0].landmarks, faces[0].landmarks + faces[0].landmarkCount);
        merged = *config;
    }
    // A pass holds its own levels and the rest at 0; colours and choices are
    // the configuration's: word by word the largest is the whole one.
    auto *m = reinterpret_cast<uint32_t *>(&merged);
    const auto *c = reinterpret_cast<const uint32_t *>(config);
    for (size_t i = 0; i < sizeof merged / 4; ++i)
        m[i] = std::max(m[i], c[i]);
    return realApply(e, image, faces, count, config);
}

SFBResult create(SFBEngine **engine)
{
    const SFBResult r = SFB_Create(engine);
    if (r != SFB_OK)
        return r;
    ops = *(*engine)->ops;
    realApply = ops.applyConfigurations;
    ops.applyConfigurations = apply;
    (*engine)->ops = &ops;
    return SFB_OK;
}
} // namespace Noting

PlatformImage rgbViewOf(QImage &image)
{
    PlatformImage v;
    v.width = image.width();
    v.height = image.height();
    v.stride = int(image.bytesPerLine());
    v.bytesPerPixel = 3;
    for (int c = 0; c < 3; ++c)
        v.channels[c] = image.bits() + c;
    return v;
}

VEKParams noFeature()
{
    VEKParams p = defaultParams();
    p.bGroupFace = p.bGroupEyes = p.bGroupSkin = p.bGroupMakeup = true;
    p.fbSmoothOn = false;
    return p;
}

} // namespace

class TestFaceOrder : public QObject
{
    Q_OBJECT

  private slots:
    void featuresTogetherFollowTheEnginesOrder_data();
    void featuresTogetherFollowTheEnginesOrder();
};

void TestFaceOrder::featuresTogetherFollowTheEnginesOrder_data()
{
    QTest::addColumn<int>("combination");
    QTest::newRow("enlarged eyes with mascara and eyeliner") << 0;
    QTest::newRow("slimmed face with lipstick") << 1;
}

void TestFaceOrder::featuresTogetherFollowTheEnginesOrder()
{
    QFETCH(int, combination);
    if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
        QSKIP("the landmark model (libdlib-data) is not installed");
    // Smooth scaling hands back 32-bit pixels: the photo is made 3 bytes a pixel after it.
    const QImage source(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
    QImage photo = source.scaled(source.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB888);
    FaceEngineState state;
    state.create = &Noting::create;
    state.faceRetouchingEnabled = true;
    QVERIFY(FaceRetouching::runFaceAnalysis(rgbViewOf(photo), false, state));
    QCOMPARE(state.faceCount, 1);

    VEKParams params = noFeature();
    if (combination == 0) {
        params.fbEyeEnlargeOn = true, params.fbEyeEnlarge = 100;
        params.bMascara = true, params.iMascara = 100;
        params.bEyeliner = true, params.iEyeliner = 100;
    } else {
        params.fbFaceSlimOn = true, params.fbFaceSlim = 100;
        params.bLipstick = true, params.iLipstick = 100;
    }
    const std::vector<FaceRegion> regions = FaceRetouching::faceRegions(state, photo.width(), photo.height());
    QCOMPARE(int(regions.size()), 1);
    const FaceRegion &where = regions[0];
    const QImage original = photo.copy(where.area);
    QImage glued = original.copy();
    Noting::calls = 0;
    QVERIFY(FaceRetouching::retouchFaceRegion(params, rgbViewOf(glued), where, false, state));
    QVERIFY(Noting::calls >= 1);

    // The engine's own single apply of the same face and configuration on the
    // same copy of the region.
    QImage single = original.copy();
    QImage start = original.copy();
    FaceImage before, work;
    QVERIFY(before.fromRgb(rgbViewOf(start), false, FaceImage::Chroma::Averaged, &work));
    SFBFaceRecord record = Noting::record;
    std::vector<BFBPoint> analysis = Noting::analysis, landmarks = Noting::landmarks;
    record.analysis = analysis.empty() ? nullptr : analysis.data();
    record.landmarks = landmarks.empty() ? nullptr : landmarks.data();
    QVERIFY(Noting::realApply(state.engine, work.descriptor(), &record, 1, &Noting::merged) >= 0);
    work.addChanges(before, rgbViewOf(single), false, FaceRetouching::kUntouchedRows - where.area.y());

    int changed = 0, differ = 0;
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            const uchar *o = original.constScanLine(y) + 3 * x, *g = glued.constScanLine(y) + 3 * x,
                        *s = single.constScanLine(y) + 3 * x;
            int moved = 0, apart = 0;
            for (int c = 0; c < 3; ++c) {
                moved = std::max(moved, std::abs(s[c] - o[c]));
                apart = std::max(apart, std::abs(g[c] - s[c]));
            }
            changed += moved > 30;
            differ += apart > 30;
        }
    qInfo("%d engine calls; the single apply moves %d pixels by more than 30, the glue differs from it in %d",
          Noting::calls, changed, differ);
    QVERIFY2(changed > 300, "the features show: the comparison would prove nothing");
    QVERIFY(differ <= changed / 100);
}

QTEST_GUILESS_MAIN(TestFaceOrder)
#include "tst_faceorder.moc"
