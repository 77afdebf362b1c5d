/*
 * Checks how parameter records become engine blocks and when two parameter sets count as equal.
 * One path converts a single record with LayerEngineParams::fromParams and reads its switches,
 * values or wire block. The other fills a ParamSet from a View and compares sets with sameAs() or
 * reads their blocks, masks, crop and faces. The tests share no state, since each builds its own
 * records from the defaults.
 */
#include "model/params/platformparams.h"
#include "model/params/vekparams.h"
#include "platform/apply/paramset.h"
#include "plugins/engine/vekengineapi.h"

#include <QtTest>

#include <cmath>
#include <cstring>

namespace
{

// A layered view over `layers` blocks with masks and crop, as the application hands it over.
struct View {
    std::vector<VEKParams> layers;
    std::vector<VEKLayerMask> masks;
    VEKCropParams crop;
    // Holds pointers into the three members above, so a copied View would still point at the data
    // of the one it was copied from.
    PlatformParams params;

    explicit View(int count) : layers(size_t(count), defaultParams()), masks(size_t(count))
    {
        // Needs a count of at least 1. The other masks stay as constructed, so only layer 0 is
        // active until a test gives another mask a type.
        masks[0].type = MASK_ALL;
        params.layerCount = count;
        params.layers = layers.data();
        params.masks = masks.data();
        params.crop = &crop;
    }
};

// The size of the set is independent of the view's layer count: a view of one layer needs layers =
// 1 here if the set is to have no extra blocks.
ParamSet setFrom(const View &view, int layers = 4)
{
    ParamSet set(layers);
    set.fill(view.params);
    return set;
}

LayerEngineParams convert(const VEKParams &params)
{
    return LayerEngineParams::fromParams(params);
}

} // namespace

class TestParamSet : public QObject
{
    Q_OBJECT

  private slots:
    void switchesFollowTheirToolGroup_data();
    void switchesFollowTheirToolGroup();
    void lutIdentifiersNeedSwitchAndGroup();
    void applyBlockCarriesTheWireValues();
    void dynamicRangeSwitch_data();
    void dynamicRangeSwitch();
    void freshSetsNeverMatch();
    void automaticStrengthDecidesWhatCompares();
    void cropCountsOnlyWithMaskLayers();
    void floatsCompareAsNumbers();
    void newSetHasDefaultMasksAndCrop();
    void viewIsCopiedNotKept();
    void stepTests();
};

void TestParamSet::switchesFollowTheirToolGroup_data()
{
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<int>("expected");
    QTest::newRow("tint without colour group") << "tint" << 0;
    QTest::newRow("tint with colour group") << "tintOn" << 1;
    QTest::newRow("vibrancy with negative level") << "tccNegative" << 0;
    QTest::newRow("red-eye value 2") << "redeye2" << 0;
    QTest::newRow("red-eye value 1") << "redeye1" << 1;
    QTest::newRow("finishing value without its group") << "finishing" << 0;
    // This row expects the value itself, 7, where the switch rows expect 0 or 1.
    QTest::newRow("delta with quick correct") << "delta" << 7;
}

void TestParamSet::switchesFollowTheirToolGroup()
{
    QFETCH(QString, caseName);
    QFETCH(int, expected);
    VEKParams p = defaultParams();
    // No row expects -1, so a case name that matches no branch below fails instead of passing
    // unnoticed.
    int got = -1;
    if (caseName == "tint") {
        p.tintOn = true;
        p.bGroupColor = false;
        got = convert(p).bAbnormalTintRemoval;
    } else if (caseName == "tintOn") {
        p.tintOn = true;
        p.bGroupColor = true;
        got = convert(p).bAbnormalTintRemoval;
    } else if (caseName == "tccNegative") {
        p.TCCOn = true;
        p.bGroupColor = true;
        p.TCC = -20;
        const LayerEngineParams b = convert(p);
        QCOMPARE(b.iVibrancy, -20); // the level keeps its value
        // With switch and group both on, the level of -20 alone makes the vibrancy switch come out
        // as 0.
        got = b.bVibrancy;
    } else if (caseName.startsWith("redeye")) {
        // The eyes group is on for both values, so the result depends on the number: 1 enables, 2
        // does not.
        p.redeye = caseName == "redeye2" ? 2 : 1;
        p.bGroupEyes = true;
        got = convert(p).reEnabled;
    } else if (caseName == "finishing") {
        p.bFinishTemp = true;
        p.iFinishTemp = 30;
        p.bGroupFinishing = false;
        const LayerEngineParams b = convert(p);
        QCOMPARE(int(b.finishTempOn), 0);
        // The value is dropped along with the switch: 30 goes in and 0 comes out while the group
        // is off.
        got = b.finishTemp;
    } else if (caseName == "delta") {
        p.iDeltaR = 7;
        p.bGroupQuickCorrect = true;
        got = convert(p).deltaR;
    }
    QCOMPARE(got, expected);
}

void TestParamSet::lutIdentifiersNeedSwitchAndGroup()
{
    VEKParams p = defaultParams();
    p.inLUT = lutIdLiteral("00112233445566778899aabbccddeeff");
    p.binLUT = true;
    p.bGroupPreprocess = false;
    QVERIFY(guidEqual(convert(p).lutInputCorrective, LutId{}));
    p.bGroupPreprocess = true;
    QVERIFY(guidEqual(convert(p).lutInputCorrective, p.inLUT));
    // The output LUT reuses the input's identifier, so the comparisons below can still be made
    // against p.inLUT.
    p.outLUT = p.inLUT;
    p.boutLUT = true;
    p.bGroupLooks = true;
    QVERIFY(guidEqual(convert(p).lutOutput, p.inLUT));
    p.boutLUT = false;
    QVERIFY(guidEqual(convert(p).lutOutput, LutId{}));
}

void TestParamSet::applyBlockCarriesTheWireValues()
{
    VEKParams p = defaultParams();
    // The wire value is a whole percentage cut off, not rounded: 0.257 becomes 25.7 and is sent as
    // 25.
    p.contrast = 0.257f;
    p.contrastOn = true;
    p.bGroupTone = true;
    p.skinDepthOn = true;
    // Percentages of this kind are sent as fractions: 50 gives a biasScale of 0.5, and below 40
    // gives 0.4 and 25 gives 0.25.
    p.skinDepth = 50;
    p.skinDepthBias = 3;
    p.ASSOn = false;
    p.exposureOn = true;
    p.strength = 80;
    p.iLightDiffusion = 40;
    p.iFidelity = 25;
    const VEKApplyBlock b = convert(p).applyBlock();
    QCOMPARE(b.version, 1);
    QCOMPARE(b.contrast, 25);
    QCOMPARE(b.biasScale, 0.5f);
    QCOMPARE(b.biasMode, 3);
    QCOMPARE(b.strength, 80);
    QCOMPARE(b.autoStrength, 0);
    QCOMPARE(b.lightDiffusion, 0.4f);
    QCOMPARE(b.fidelity, 0.25f);
    // Everything past the last field is zero.
    const auto *bytes = reinterpret_cast<const uint8_t *>(&b);
    // The tail has no fields to name, so it is read as raw bytes. The start, 108, has to move if a
    // field is added at the end.
    for (size_t i = 108; i < sizeof b; ++i)
        QCOMPARE(int(bytes[i]), 0);

    // p.strength is still 80, yet automatic strength sends 0 with autoStrength set to 1. Likewise
    // the bias of 3 and the depth of 50 are sent as 0 once skin depth is off.
    p.ASSOn = true;
    p.skinDepthOn = false;
    const VEKApplyBlock automatic = convert(p).applyBlock();
    QCOMPARE(automatic.strength, 0);
    QCOMPARE(automatic.autoStrength, 1);
    QCOMPARE(automatic.biasMode, 0);
    QCOMPARE(automatic.biasScale, 0.0f);
}

void TestParamSet::dynamicRangeSwitch_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("exposure");
    QTest::addColumn<bool>("contrast");
    QTest::addColumn<int>("expected");
    QTest::newRow("mode 1, exposure on") << 1 << true << false << 1;
    QTest::newRow("mode 1, contrast on") << 1 << false << true << 1;
    QTest::newRow("mode 1, both off") << 1 << false << false << 0;
    QTest::newRow("mode 2") << 2 << true << true << 0;
    // Mode 0 gives 1 even with both switches off, mode 1 needs either of them, and mode 2 gives 0
    // even with both on.
    QTest::newRow("mode 0") << 0 << false << false << 1;
}

void TestParamSet::dynamicRangeSwitch()
{
    QFETCH(int, mode);
    QFETCH(bool, exposure);
    QFETCH(bool, contrast);
    QFETCH(int, expected);
    VEKParams p = defaultParams();
    p.bGroupTone = true;
    p.iDynamicRangeMode = mode;
    p.exposureOn = exposure;
    p.contrastOn = contrast;
    QCOMPARE(convert(p).applyBlock().dynamicRange, expected);
}

void TestParamSet::freshSetsNeverMatch()
{
    View view(4);
    const ParamSet applied = setFrom(view);
    // Two sets filled from the same view match, so the mismatches below come from freshness and
    // not from the values.
    QVERIFY(applied.sameAs(setFrom(view)));
    const ParamSet fresh(4);
    QVERIFY(!fresh.sameAs(applied));
    QVERIFY(!fresh.sameAs(ParamSet(4)));
    ParamSet copy(4);
    copy.copyFrom(fresh); // a copy is never fresh, even of defaults
    QCOMPARE(int(copy.block(0).fresh), 0);
}

void TestParamSet::automaticStrengthDecidesWhatCompares()
{
    View a(4), b(4);
    a.layers[0].ASSOn = b.layers[0].ASSOn = true;
    b.layers[0].strength = a.layers[0].strength + 30;
    QVERIFY(setFrom(a).sameAs(setFrom(b)));
    // The strengths still differ by 30 here and go on being ignored; the aggressiveness is what
    // breaks the match.
    b.layers[0].aggressive = a.layers[0].aggressive + 1;
    QVERIFY(!setFrom(a).sameAs(setFrom(b)));
    a.layers[0].ASSOn = b.layers[0].ASSOn = false;
    QVERIFY(!setFrom(a).sameAs(setFrom(b))); // now the strength counts
    b.layers[0].strength = a.layers[0].strength;
    QVERIFY(setFrom(a).sameAs(setFrom(b))); // and the aggressiveness does not
}

void TestParamSet::cropCountsOnlyWithMaskLayers()
{
    View a(4), b(4);
    b.crop.angle = 12.0f;
    QVERIFY(setFrom(a).sameAs(setFrom(b)));
    // The angles still differ by 12 degrees. Giving layer 1 a mask in both views is what makes the
    // crop count.
    a.masks[1].type = b.masks[1].type = MASK_RADIAL;
    QCOMPARE(setFrom(a).activeLayerCount(), 2);
    QVERIFY(!setFrom(a).sameAs(setFrom(b)));
}

void TestParamSet::floatsCompareAsNumbers()
{
    View a(1), b(1);
    // NaN is unequal even to itself, so these sets differ although their bits agree. A bytewise
    // comparison would get this wrong, and also the next case, where 0.0 and -0.0 are equal
    // numbers with different bits.
    a.layers[0].tintScale = b.layers[0].tintScale = std::nanf("");
    QVERIFY(!setFrom(a, 1).sameAs(setFrom(b, 1)));
    a.layers[0].tintScale = 0.0f;
    b.layers[0].tintScale = -0.0f;
    QVERIFY(setFrom(a, 1).sameAs(setFrom(b, 1)));
}

void TestParamSet::newSetHasDefaultMasksAndCrop()
{
    const ParamSet set(4);
    QCOMPARE(set.layerCount(), 4);
    QCOMPARE(set.mask(0).type, int(MASK_ALL));
    QCOMPARE(set.mask(3).type, int(MASK_NONE));
    QCOMPARE(set.mask(2).centerX, 0.5f);
    QCOMPARE(set.mask(2).feather, 0.0f);
    QCOMPARE(set.crop().width, 1.0f);
    QCOMPARE(set.activeLayerCount(), 1);
    QVERIFY(set.faces().empty());
    const LayerEngineParams &b = set.block(0);
    QCOMPARE(int(b.fresh), 1);
    QCOMPARE(b.iVibrancy, 5);
    QCOMPARE(b.noiseReserved, -1);
    QCOMPARE(b.noiseMetadataInt, -1);
    QCOMPARE(b.makeupColour5, 0xFF960000u);
    QCOMPARE(b.skinToningColour, 0xFFF5BCA9u);
    QCOMPARE(ParamSet(1).activeLayerCount(), 1);
}

void TestParamSet::viewIsCopiedNotKept()
{
    View view(2);
    uint8_t faces[2][ParamSet::kFaceRecordBytes];
    std::memset(faces, 7, sizeof faces);
    view.params.faces = reinterpret_cast<const VEK_FACE *>(faces);
    view.params.faceCount = 2;
    view.layers[1].strength = 42;
    view.masks[1].type = MASK_TOP;
    ParamSet set(4);
    set.fill(view.params);
    // The sources are overwritten after fill(), so finding 42 and 7 below shows that the set holds
    // its own copies of layers and faces.
    std::memset(faces, 0, sizeof faces);
    view.layers[1].strength = 1;
    QCOMPARE(set.block(1).iStrength, 42);
    QCOMPARE(set.mask(1).type, int(MASK_TOP));
    QCOMPARE(int(set.faces().size()), 2);
    QCOMPARE(int(set.faces()[1][79]), 7);
    QCOMPARE(int(set.block(2).fresh), 1); // layers the view does not have stay fresh
}

void TestParamSet::stepTests()
{
    VEKParams p = defaultParams();
    // With these four groups off no core step remains. Each later step turns on one group together
    // with its switch.
    p.bGroupTone = p.bGroupColor = p.bGroupDetails = p.bGroupSkin = false;
    QVERIFY(!convert(p).needsCoreEngine());
    p.bGroupTone = true;
    p.contrastOn = true;
    QVERIFY(convert(p).needsCoreEngine());

    p.bGroupSkin = true;
    p.fbSmoothOn = true;
    // A switch and group that are on do not suffice: level 0 needs no retouching, level 1 does.
    p.fbSmooth = 0;
    QVERIFY(!convert(p).needsFaceRetouching());
    p.fbSmooth = 1;
    QVERIFY(convert(p).needsFaceRetouching());

    QVERIFY(!convert(p).needsBuiltinInputLut());
    p.bGroupColor = true;
    p.bBuiltinInLutSky = true;
    QVERIFY(convert(p).needsBuiltinInputLut());
}

QTEST_GUILESS_MAIN(TestParamSet)
#include "tst_paramset.moc"
