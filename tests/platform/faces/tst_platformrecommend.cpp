// The engine's recommended settings through the platform: astronaut opened with
// the real face kit and engine, an engine spy between the platform and the
// engine recording what it recommends and what it is asked to apply. The
// recommendation of the face's class reaches the engine, combined with the
// face panels' sliders as relative levels.

#include "faceengine/core/sfbengineops.h"
#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "platform/facade/qvekplatform.h"
#include "platform/facade/vekplatformwin.h"
#include "platform/faces/faceconfiguration.h"
#include "tests/platform/faces/facadekit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <mutex>
#include <vector>

namespace
{

// The real engine with recommendation and apply recorded on the way through.
namespace EngineSpy
{
SFBEngineOps ops;
std::mutex mutex;
std::vector<SFBConfiguration> recommended;
std::vector<int32_t> classes;
std::vector<SFBConfiguration> applied; // one per apply with faces

SFBResult recommend(SFBEngine *e, const SFBImage *image, SFBFaceRecord *faces, int32_t count,
                    SFBConfiguration *configurations)
{
    const SFBResult r = SFB_GetRecommendedConfigurations(e, image, faces, count, configurations);
    std::lock_guard<std::mutex> lock(mutex);
    if (r == SFB_OK) {
        recommended.assign(configurations, configurations + count);
        classes.clear();
        for (int32_t i = 0; i < count; ++i)
            classes.push_back(SFB_GetFaceClassValue(e, &faces[i]));
    }
    return r;
}

SFBResult apply(SFBEngine *e, const SFBImage *image, SFBFaceRecord *faces, int32_t count,
                const SFBConfiguration *configuration)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (count > 0)
            applied.push_back(*configuration);
    }
    return SFB_ApplyConfigurations(e, image, faces, count, configuration);
}

SFBResult create(SFBEngine **engine)
{
    const SFBResult r = SFB_Create(engine);
    if (r != SFB_OK)
        return r;
    ops = *(*engine)->ops;
    ops.getRecommendedConfigurations = recommend;
    ops.applyConfigurations = apply;
    (*engine)->ops = &ops;
    return SFB_OK;
}
} // namespace EngineSpy

// The face features whose panel level is relative to the recommendation.
struct Relative {
    const char *name;
    uint32_t SFBConfiguration::*field;
};
const Relative kRelative[] = {
    {"smoothing", &SFBConfiguration::skinSmoothingLevel},
    {"eye enhancement", &SFBConfiguration::eyesEnhancementLevel},
    {"teeth", &SFBConfiguration::teethWhiteningLevel},
    {"toning", &SFBConfiguration::skinToningLevel},
    {"eye enlargement", &SFBConfiguration::eyesEnlargementLevel},
    {"deflash", &SFBConfiguration::deflashLevel},
    {"slimming", &SFBConfiguration::faceSlimmingLevel},
    {"eye circles", &SFBConfiguration::eyeCirclesLevel},
    {"blemish", &SFBConfiguration::blemishLevel},
};

// Every relative face feature on at the slider value, with its tool group.
QVEKParams panels(int value)
{
    QVEKParams p;
    VEKParams &l = p.layerParams(0);
    l.bGroupSkin = l.bGroupEyes = l.bGroupFace = l.bGroupMakeup = true;
    l.fbSmoothOn = l.fbEyeEnhanceOn = l.fbTeethOn = l.fbSkinToningOn = l.fbEyeEnlargeOn = l.fbDeflashOn =
        l.fbFaceSlimOn = l.fbEyeCirclesOn = l.fbBlemishOn = true;
    l.fbSmooth = l.fbEyeEnhance = l.fbTeeth = l.fbSkinToning = l.fbEyeEnlarge = l.fbDeflash = l.fbFaceSlim =
        l.fbEyeCircles = l.fbBlemish = value;
    l.fbSmoothMode = 0; // the faces
    l.fbSkinToningMode = 0;
    return p;
}

} // namespace

class TestPlatformRecommend : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void recommendationReachesTheEngine_data();
    void recommendationReachesTheEngine();

  private:
    QTemporaryDir m_dir;
    QString m_plugins;
};

void TestPlatformRecommend::initTestCase()
{
    if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
        QSKIP("the landmark model (libdlib-data) is not installed");
    QVERIFY(m_dir.isValid());
    m_plugins = m_dir.filePath(QStringLiteral("plugins"));
    QVERIFY(linkPlugins(m_plugins));
}

void TestPlatformRecommend::recommendationReachesTheEngine_data()
{
    QTest::addColumn<int>("slider"); // -1: the default correction
    QTest::newRow("default correction") << -1;
    QTest::newRow("panels at 0: nothing applied") << 0;
    QTest::newRow("panels at 25") << 25;
    QTest::newRow("panels at 50 keep the recommendation") << 50;
    QTest::newRow("panels at 80") << 80;
    QTest::newRow("panels at 100") << 100;
}

void TestPlatformRecommend::recommendationReachesTheEngine()
{
    QFETCH(int, slider);
    {
        std::lock_guard<std::mutex> lock(EngineSpy::mutex);
        EngineSpy::recommended.clear();
        EngineSpy::applied.clear();
    }
    const QString photo = QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png");
    QVEKPlatform facade("Lumetta", m_plugins, m_dir.filePath(QStringLiteral("temp")),
                        m_dir.filePath(QStringLiteral("looks")), 0);
    QVERIFY(facade.isValid());
    dynamic_cast<VEKPlatformWin *>(facade.platform())->setFaceEngineCreator(&EngineSpy::create);
    QCOMPARE(facade.openImage(photo, 1200, nullptr, nullptr, nullptr, {}), 0);
    QList<VEK_FACE> faces;
    QCOMPARE(facade.getFaces(&faces), 0);
    QCOMPARE(faces.size(), 1);

    SFBConfiguration rec{};
    {
        std::lock_guard<std::mutex> lock(EngineSpy::mutex);
        QCOMPARE(EngineSpy::recommended.size(), size_t(1));
        rec = EngineSpy::recommended[0];
        // The face kit sees a woman: the class-2 recommendation.
        QCOMPARE(EngineSpy::classes[0], 2);
    }
    qInfo("recommended: smoothing %u type %u, eye enhancement %u, toning %u, enlargement %u, slimming %u, "
          "circles %u, blemish %u",
          rec.skinSmoothingLevel, rec.skinSmoothingType, rec.eyesEnhancementLevel, rec.skinToningLevel,
          rec.eyesEnlargementLevel, rec.faceSlimmingLevel, rec.eyeCirclesLevel, rec.blemishLevel);
    QCOMPARE(rec.skinSmoothingType, 3u);
    QCOMPARE(rec.blemishLevel, 190u);
    QCOMPARE(rec.skinToningLevel, 36u);
    QCOMPARE(rec.eyesEnhancementLevel, 100u);
    QCOMPARE(rec.eyeCirclesLevel, 120u);
    QVERIFY(rec.faceSlimmingLevel == 25u || rec.faceSlimmingLevel == 68u || rec.faceSlimmingLevel == 0u);
    QVERIFY(rec.skinSmoothingLevel >= 50 && rec.skinSmoothingLevel <= 150);

    QVEKParams params = slider < 0 ? QVEKParams() : panels(slider);
    VEKDetector detector;
    QCOMPARE(facade.process(&params, &detector, false), 0);
    std::vector<SFBConfiguration> applied;
    {
        std::lock_guard<std::mutex> lock(EngineSpy::mutex);
        applied = EngineSpy::applied;
    }
    // Every panel at 0 leaves no face feature on: the engine is not asked to apply.
    QCOMPARE(applied.empty(), slider == 0);
    const VEKParams &l = params.layerParams(0);
    // A face is retouched pass by pass, each pass carrying its own features:
    // every level reaches the engine, and only ever at its expected value.
    for (const Relative &f : kRelative) {
        const uint32_t r = rec.*(f.field);
        uint32_t expected = 0;
        if (slider < 0) {
            // The default correction: only smoothing, at its slider's level.
            if (f.field == &SFBConfiguration::skinSmoothingLevel)
                expected = FaceConfiguration::relativeLevel(r, FaceConfiguration::level(true, l.fbSmooth));
        } else {
            // 0 gives 0, 128 keeps the recommendation, 255 reaches 255; teeth
            // whitening starts from the middle level at least.
            const uint32_t v = uint32_t(slider * 255 / 100);
            const uint32_t s = f.field == &SFBConfiguration::teethWhiteningLevel ? std::max(r, 128u) : r;
            expected = v <= 128 ? s * v / 128 : s + (255 - s) * (v - 128) / 128;
        }
        bool reached = false;
        for (const SFBConfiguration &c : applied) {
            const uint32_t got = c.*(f.field);
            reached |= got != 0;
            QVERIFY2(got == 0 || got == expected,
                     qPrintable(QStringLiteral("%1: recommended %2, applied %3, expected %4")
                                    .arg(QLatin1String(f.name))
                                    .arg(r)
                                    .arg(got)
                                    .arg(expected)));
        }
        QVERIFY2(reached == (expected != 0), qPrintable(QStringLiteral("%1: expected %2, %3")
                                                            .arg(QLatin1String(f.name))
                                                            .arg(expected)
                                                            .arg(reached ? "applied" : "never applied")));
    }
    if (slider == 50)
        QVERIFY(std::any_of(applied.begin(), applied.end(),
                            [](const SFBConfiguration &c) { return c.blemishLevel == 190u * 127 / 128; }));
}

QTEST_MAIN(TestPlatformRecommend)
#include "tst_platformrecommend.moc"
