/*
 * Checks how a parameter block is reduced to what the API takes, and how presets are summarised
 * for metrics. apiGatedParams writes a copy in which the switches have been applied and returns
 * whether the block does without newer features. The gating tests change a few fields of a default
 * block and look at the copy or the result; the payload tests work on a Preset and read the text
 * by field position.
 */
#include "model/params/metricspayload.h"
#include "model/params/qvekparams.h"
#include "model/presets/paramsgating.h"
#include "model/presets/presetgroup.h"

#include <QtTest>

#include <cstring>

class TestParamsGating : public QObject
{
    Q_OBJECT

  private slots:
    void defaultBlockIsItsOwnGatedCopy();
    void switchesCombineWithTheirGroup();
    void redeyeBecomesZeroOrOne_data();
    void redeyeBecomesZeroOrOne();
    void finishingValuesFollowTheirOwnSwitch();
    void newerFeaturesMakeTheTestFail_data();
    void newerFeaturesMakeTheTestFail();
    void faceTests();
    void disableV3AdjustmentsKeepsOnlyLayerZero();
    void strengthBucket_data();
    void strengthBucket();
    void payloadOfTheDefaultBlock();
    void payloadIdentifierField();
};

void TestParamsGating::defaultBlockIsItsOwnGatedCopy()
{
    const VEKParams source = defaultParams();
    VEKParams gated;
    QVERIFY(apiGatedParams(gated, source));
    // memcmp also covers padding and fields that no test names, so the copy has to be complete.
    QVERIFY(std::memcmp(&gated, &source, sizeof gated) == 0);
}

void TestParamsGating::switchesCombineWithTheirGroup()
{
    VEKParams source = defaultParams();
    // The group switch turns off sharpening and noise removal in the copy, while the group flag
    // itself is copied as it is.
    source.bGroupDetails = false;
    source.bNeutralDensity = true; // group Preprocess off, but not combined
    VEKParams gated;
    QVERIFY(apiGatedParams(gated, source));
    QVERIFY(!gated.sharpenOn);
    QVERIFY(!gated.noiseRemovalOn);
    QVERIFY(source.sharpenOn); // the source stays as it was
    QVERIFY(gated.bNeutralDensity);
    QVERIFY(!gated.bGroupDetails);
}

void TestParamsGating::redeyeBecomesZeroOrOne_data()
{
    QTest::addColumn<int>("redeye");
    QTest::addColumn<bool>("group");
    QTest::addColumn<int>("expected");
    // 2 does not count as on: it becomes 0, whereas 1 stays 1 as long as the Eyes group is on.
    QTest::newRow("2, group on") << 2 << true << 0;
    QTest::newRow("1, group on") << 1 << true << 1;
    QTest::newRow("1, group off") << 1 << false << 0;
}

void TestParamsGating::redeyeBecomesZeroOrOne()
{
    QFETCH(int, redeye);
    QFETCH(bool, group);
    QFETCH(int, expected);
    VEKParams source = defaultParams();
    source.redeye = redeye;
    source.bGroupEyes = group;
    VEKParams gated;
    apiGatedParams(gated, source);
    QCOMPARE(gated.redeye, expected);
}

void TestParamsGating::finishingValuesFollowTheirOwnSwitch()
{
    VEKParams source = defaultParams();
    source.bFinishExposure = true;
    source.iFinishExposure = 20;
    source.bFinishBlacks = false;
    source.iFinishBlacks = 30;
    source.iFinishTemp = -7;
    // The group being off does not matter to exposure, which keeps 20 through its own switch.
    // Blacks drop from 30 to 0 with their switch off, and temp drops from -7 to 0 because nothing
    // here turns it on.
    source.bGroupFinishing = false;
    VEKParams gated;
    apiGatedParams(gated, source);
    QCOMPARE(gated.iFinishExposure, 20);
    QCOMPARE(gated.iFinishBlacks, 0);
    QCOMPARE(gated.iFinishTemp, 0);
}

void TestParamsGating::newerFeaturesMakeTheTestFail_data()
{
    // plain is the expected return value. A look counts as a newer feature only with its group on,
    // and neutral density does not make the test fail.
    QTest::addColumn<QByteArray>("feature");
    QTest::addColumn<bool>("groupOn");
    QTest::addColumn<bool>("plain");
    QTest::newRow("look, Looks on") << QByteArray("boutLUT") << true << false;
    QTest::newRow("look, Looks off") << QByteArray("boutLUT") << false << true;
    QTest::newRow("pre-correction") << QByteArray("bPreprocessEV") << true << false;
    QTest::newRow("sky") << QByteArray("bBuiltinInLutSky") << true << false;
    QTest::newRow("neutral density") << QByteArray("bNeutralDensity") << true << true;
}

void TestParamsGating::newerFeaturesMakeTheTestFail()
{
    QFETCH(QByteArray, feature);
    QFETCH(bool, groupOn);
    QFETCH(bool, plain);
    VEKParams p = defaultParams();
    if (feature == "boutLUT") {
        p.boutLUT = true;
        p.bGroupLooks = groupOn;
    } else if (feature == "bPreprocessEV") {
        p.bPreprocessEV = true;
        p.bGroupPreprocess = groupOn;
    } else if (feature == "bBuiltinInLutSky") {
        p.bBuiltinInLutSky = true;
        p.bGroupColor = groupOn;
    } else {
        // This branch takes every name not tested above, so a new row needs its own branch or it
        // would set neutral density.
        p.bNeutralDensity = true;
        p.bGroupPreprocess = groupOn;
    }
    VEKParams gated;
    QCOMPARE(apiGatedParams(gated, p), plain);
}

void TestParamsGating::faceTests()
{
    VEKParams p = defaultParams();
    QVERIFY(faceFeaturesActive(p));
    QVERIFY(usesFaceBeautification(p));
    // The Skin group gates usesFaceBeautification but not faceFeaturesActive.
    p.bGroupSkin = false;
    QVERIFY(faceFeaturesActive(p));
    QVERIFY(!usesFaceBeautification(p));
    // Lipstick counts without the Skin group, but it needs a level as well as its switch: 10 is
    // enough, 0 is not.
    p.bLipstick = true;
    p.iLipstick = 10;
    QVERIFY(usesFaceBeautification(p));
    p.iLipstick = 0;
    QVERIFY(!usesFaceBeautification(p));
    p.fbSmoothOn = false;
    QVERIFY(!faceFeaturesActive(p));
}

void TestParamsGating::disableV3AdjustmentsKeepsOnlyLayerZero()
{
    QVEKParams p;
    p.layerMask(1).type = MASK_TOP;
    p.setLayersEnabled(true);
    VEKParams &b = p.layerParams(0);
    b.boutLUT = true;
    b.bGroupLooks = true;
    b.outLUT = guidFromHex(QByteArray("7215dd55be396c262099798f7d37f084"));
    b.bNeutralDensity = true;
    b.iNeutralDensity = 40;
    // Copied before the call, so the comparison shows whether the mask was touched. b, by
    // contrast, is a reference and shows the state after the call.
    const VEKLayerMask mask0 = p.layerMask(0);
    p.disableV3Adjustments();
    QCOMPARE(p.layerMask(0), mask0);
    for (int layer = 1; layer < 4; ++layer)
        QCOMPARE(p.layerMask(layer).type, int(MASK_NONE));
    for (int layer = 0; layer < 4; ++layer)
        QVERIFY(!p.layerParams(layer).bGroupLooks);
    // For the look the group flag alone is cleared, and its switch and guid stay; for neutral
    // density the switch is cleared and the value 40 stays.
    QVERIFY(b.boutLUT);
    QCOMPARE(guidToHex(b.outLUT), QByteArray("7215dd55be396c262099798f7d37f084"));
    QVERIFY(!b.bNeutralDensity);
    QCOMPARE(b.iNeutralDensity, 40);
    // The enabled flag stays set, but with the masks of layers 1 to 3 reset to none, one active
    // layer remains.
    QVERIFY(p.layersEnabled());
    QCOMPARE(p.activeLayerCount(), 1);
    const QVEKParams once = p;
    p.disableV3Adjustments();
    QVERIFY(p == once);
}

void TestParamsGating::strengthBucket_data()
{
    QTest::addColumn<float>("level");
    QTest::addColumn<bool>("on");
    QTest::addColumn<float>("reference");
    QTest::addColumn<QByteArray>("bucket");
    QTest::newRow("off") << 50.0f << false << 100.0f << QByteArray("off");
    QTest::newRow("zero") << 0.0f << true << 100.0f << QByteArray("off");
    QTest::newRow("32") << 32.0f << true << 100.0f << QByteArray("1-32");
    QTest::newRow("33") << 33.0f << true << 100.0f << QByteArray("33-66");
    QTest::newRow("66") << 66.0f << true << 100.0f << QByteArray("33-66");
    QTest::newRow("67") << 67.0f << true << 100.0f << QByteArray("67-99");
    QTest::newRow("99") << 99.0f << true << 100.0f << QByteArray("67-99");
    QTest::newRow("100") << 100.0f << true << 100.0f << QByteArray("100");
    QTest::newRow("above") << 180.0f << true << 100.0f << QByteArray("100");
    QTest::newRow("negative") << -5.0f << true << 100.0f << QByteArray("1-32");
    // The level is taken as a percentage of reference and cut, not rounded: 100 / 150 is 66.67,
    // where rounding would give 67 and the next bucket, and 49 / 150 is 32.67 and stays in 1-32.
    QTest::newRow("100 of 150") << 100.0f << true << 150.0f << QByteArray("33-66");
    QTest::newRow("49 of 150") << 49.0f << true << 150.0f << QByteArray("1-32");
}

void TestParamsGating::strengthBucket()
{
    QFETCH(float, level);
    QFETCH(bool, on);
    QFETCH(float, reference);
    QFETCH(QByteArray, bucket);
    // The leading :: reaches the tested function, as the slot of the same name hides it here.
    QCOMPARE(::strengthBucket(level, on, reference), bucket);
}

void TestParamsGating::payloadOfTheDefaultBlock()
{
    PresetGroup group("g");
    QSharedPointer<Preset> p(new Preset);
    p->uid = 101;
    group.addPreset(p);
    QCOMPARE(
        metricsPresetPayload(p, false),
        QByteArray(
            "file|101|33-66|off|off|off|off|33-66|off|off|off|off|off|100|33-66|0|off|2|off|0|off|off|off|"
            "off|1|1|1-32|off|off|1|2|off|off|off|off|off|off|off|off|off|off|off|off|off|off|off|off|off|"));
    // In a group a uid of 0 is reported as 1, while the preset without a group below is reported
    // as 0 even though its uid is 55.
    p->uid = 0;
    QVERIFY(metricsPresetPayload(p, true).startsWith("file|1|"));
    QVERIFY(metricsPresetPayload(p, true).endsWith("|on|off|off|"));
    QSharedPointer<Preset> loose(new Preset);
    loose->uid = 55;
    QVERIFY(metricsPresetPayload(loose, false).startsWith("file|0|"));
    // Each of the 48 fields is closed by a bar, so splitting the payload gives an empty last
    // entry.
    QCOMPARE(metricsPresetPayload(loose, false).count('|'), 48);
}

void TestParamsGating::payloadIdentifierField()
{
    QSharedPointer<Preset> p(new Preset);
    VEKParams &b = *p->layerParams(0);
    b.boutLUT = true;
    b.iOutLUTstrength = 70;
    b.outLUT = guidFromHex(QByteArray("a5dc5b180d3e730407cdf780dd7e3a8c"));
    QList<QByteArray> fields = metricsPresetPayload(p, false).split('|');
    // Field 39, counted from 0, is the bucket of the look's strength and field 40 its guid.
    QCOMPARE(fields.at(39), QByteArray("off")); // Looks group off
    QCOMPARE(fields.at(40), QByteArray("off"));
    // b refers into the preset, so the next payload sees the change, and strength 70 falls into
    // 67-99.
    b.bGroupLooks = true;
    fields = metricsPresetPayload(p, false).split('|');
    QCOMPARE(fields.at(39), QByteArray("67-99"));
    QCOMPARE(fields.at(40), QByteArray("a5dc5b180d3e730407cdf780dd7e3a8c"));
}

QTEST_MAIN(TestParamsGating)
#include "tst_paramsgating.moc"
