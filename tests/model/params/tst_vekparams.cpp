/*
 * Fixes the behaviour of the correction record and its helpers: default values, equality, tool
 * group state, LUT ids, and the table that describes each field. Most data-driven tests start from
 * defaultParams(), apply a small edit and check one answer, so a row's meaning depends on which
 * switches are on by default. Two rules are easily confused: equality looks at a switch together
 * with its group switch, while toolGroupActive() looks at the tool switches and ignores the
 * group's own. The later tests treat the field table as the link between names, stored numbers and
 * the whole numbers a control shows.
 */
#include "model/params/vekparams.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using Edit = std::function<void(VEKParams &)>;
// QTest stores column values as QVariant, so Edit has to be a known metatype before
// addColumn<Edit>() and QFETCH can use it.
Q_DECLARE_METATYPE(Edit)

class TestVekParams : public QObject
{
    Q_OBJECT

  private slots:
    void defaultsTurnOnToneDetailsEyesSkin();
    void defaultFieldValues();
    void defaultFoliageIdPrintsItsDigits();
    void equalityFollowsToolGroupRule_data();
    void equalityFollowsToolGroupRule();
    void blockHoldingNaNDiffersFromItself();
    void clearingGroupsTouchesNothingElse();
    void toolGroupActive_data();
    void toolGroupActive();
    void fieldMaximum_data();
    void fieldMaximum();
    void guidFromHex_data();
    void guidFromHex();
    void guidTextRoundTrips();
    void fieldTableDescribesRecord();
    void shownValue_data();
    void shownValue();
    void shownValuesRoundTrip();
    void labelledFieldsAreNumbers();
};

void TestVekParams::defaultsTurnOnToneDetailsEyesSkin()
{
    const VEKParams p = defaultParams();
    QVERIFY(p.bGroupTone);
    QVERIFY(p.bGroupDetails);
    QVERIFY(p.bGroupEyes);
    QVERIFY(p.bGroupSkin);
    QVERIFY(!p.bGroupColor);
    QVERIFY(!p.bGroupFace);
    QVERIFY(!p.bGroupMakeup);
    QVERIFY(!p.bGroupLooks);
    QVERIFY(!p.bGroupPreprocess);
    QVERIFY(!p.bGroupQuickCorrect);
    QVERIFY(!p.bGroupFinishing);
}

void TestVekParams::defaultFieldValues()
{
    VEKParams p;
    std::memset(static_cast<void *>(&p), 0x5a, sizeof p); // every byte must be written
    // Starting from a filled block makes a forgotten field visible: an int left unwritten would
    // read 0x5a5a5a5a, where fresh memory might happen to hold the right zero.
    initDefaultParams(p);
    QCOMPARE(p.ASSOn, true);
    QCOMPARE(p.tintMethod, 1);
    QCOMPARE(p.contrast, 0.5f);
    QCOMPARE(p.noiseReserved, -1);
    QCOMPARE(p.redeye, 1);
    QCOMPARE(p.skinDepthBias, 2);
    QCOMPARE(p.fbSkinToningType, 2);
    QCOMPARE(p.iDynamicRangeMode, 1);
    QCOMPARE(p.colorSkinToning, VekArgb(0xFFF5BCA9));
    QCOMPARE(p.colorLipliner, VekArgb(0xFF960000));
    QCOMPARE(p.iBlackEnhance, 12);
    QCOMPARE(p.iNeutralDensity, 70);
    QCOMPARE(p.iBuiltinOutLutVibrancy, 10);
    QCOMPARE(p.bFAE, true);
    QVERIFY(guidEqual(p.inLUT, zeroGuid()));
    QVERIFY(guidEqual(p.guidBuiltinInlutSky, zeroGuid()));
    QCOMPARE(p.iFinishContrast, 0);
    QCOMPARE(p.bFinishContrast, false);
    // Covers the remaining compared fields in one go. It cannot vouch for those that equality
    // skips, such as noiseReserved, which is why that one is checked by value above.
    QVERIFY(paramsEqual(p, defaultParams()));
}

void TestVekParams::defaultFoliageIdPrintsItsDigits()
{
    // Both ids need their own check, because foliage is off by default and paramsEqual() then
    // ignores them.
    const VEKParams p = defaultParams();
    QCOMPARE(guidToHex(p.guidBuiltinInlutFoliageGreen), QByteArray("7215dd55be396c262099798f7d37f084"));
    QCOMPARE(guidToHex(p.guidBuiltinInlutFoliageBrown), QByteArray("a5dc5b180d3e730407cdf780dd7e3a8c"));
}

void TestVekParams::equalityFollowsToolGroupRule_data()
{
    QTest::addColumn<Edit>("editA");
    QTest::addColumn<Edit>("editB");
    QTest::addColumn<bool>("equal");

    const Edit nothing = [](VEKParams &) {};
    QTest::newRow("defaults") << nothing << nothing << true;
    // While ASSOn is on, strength has no say and governor does; with ASSOn off it is the other way
    // round. The next rows try both fields in both states.
    QTest::newRow("strength ignored while automatic strength is on")
        << nothing << Edit([](VEKParams &p) { p.strength = 30; }) << true;
    QTest::newRow("strength counts once automatic strength is off")
        << Edit([](VEKParams &p) { p.ASSOn = false; }) << Edit([](VEKParams &p) {
               p.ASSOn = false;
               p.strength = 30;
           })
        << false;
    QTest::newRow("governor counts while automatic strength is on")
        << nothing << Edit([](VEKParams &p) { p.governor = 70; }) << false;
    QTest::newRow("governor ignored while automatic strength is off")
        << Edit([](VEKParams &p) { p.ASSOn = false; }) << Edit([](VEKParams &p) {
               p.ASSOn = false;
               p.aggressive = 2;
               p.governor = 70;
           })
        << true;
    QTest::newRow("automatic strength itself")
        << nothing << Edit([](VEKParams &p) { p.ASSOn = false; }) << false;
    // A gated switch counts as on only when its group is on too. With Details off on both sides,
    // sharpenOn true and false both come out as off, so the blocks are equal.
    QTest::newRow("sharpen switch ignored while Details is off")
        << Edit([](VEKParams &p) { p.bGroupDetails = false; }) << Edit([](VEKParams &p) {
               p.bGroupDetails = false;
               p.sharpenOn = false;
           })
        << true;
    QTest::newRow("sharpen switch counts while Details is on")
        << nothing << Edit([](VEKParams &p) { p.sharpenOn = false; }) << false;
    QTest::newRow("group switch itself")
        << nothing << Edit([](VEKParams &p) { p.bGroupFace = true; }) << false;
    // redeye is an int used as a switch, and only the value 1 means on. Comparing the raw numbers
    // would wrongly tell 2 and 0 apart.
    QTest::newRow("redeye 2 and 0 are both off")
        << Edit([](VEKParams &p) { p.redeye = 2; }) << Edit([](VEKParams &p) { p.redeye = 0; }) << true;
    QTest::newRow("redeye 1 and 0 differ while Eyes is on")
        << nothing << Edit([](VEKParams &p) { p.redeye = 0; }) << false;
    QTest::newRow("redeye ignored while Eyes is off")
        << Edit([](VEKParams &p) { p.bGroupEyes = false; }) << Edit([](VEKParams &p) {
               p.bGroupEyes = false;
               p.redeye = 0;
           })
        << true;
    // Preprocess is off by default, so turning on the switch inside it changes nothing that takes
    // effect.
    QTest::newRow("neutral density gated by Preprocess")
        << nothing << Edit([](VEKParams &p) { p.bNeutralDensity = true; }) << true;
    // Gating applies to switches, not to levels: a changed level makes the blocks differ even
    // where it has no effect at the moment.
    QTest::newRow("level differs even when its switch is off")
        << nothing << Edit([](VEKParams &p) { p.TCC = 40; }) << false;
    // The two reserved fields are treated differently, as the next row shows, so they cannot be
    // handled by one common rule.
    QTest::newRow("noiseReserved is not compared")
        << nothing << Edit([](VEKParams &p) { p.noiseReserved = 7; }) << true;
    QTest::newRow("skinToneReserved is compared")
        << nothing << Edit([](VEKParams &p) { p.skinToneReserved = 7; }) << false;
    // Makeup is off by default, yet its colours and levels still count.
    QTest::newRow("makeup colour is compared")
        << nothing << Edit([](VEKParams &p) { p.colorLipstick = 0xFF000000; }) << false;
    QTest::newRow("makeup level is compared")
        << nothing << Edit([](VEKParams &p) { p.iEyeliner = 3; }) << false;
    QTest::newRow("deltas compare raw while Quick-correct is off")
        << nothing << Edit([](VEKParams &p) { p.iDeltaG = 4; }) << false;
    // Unlike bNeutralDensity above, this switch is not gated: it counts although its group is off
    // on both sides.
    QTest::newRow("finishing switch compares raw while Finishing is off")
        << nothing << Edit([](VEKParams &p) { p.bFinishTint = true; }) << false;
    QTest::newRow("finishing value compares raw")
        << nothing << Edit([](VEKParams &p) { p.iFinishWhites = 9; }) << false;
    // Changes the last of the 16 bytes, so a comparison that stops early would be caught.
    QTest::newRow("output LUT compares byte for byte")
        << nothing << Edit([](VEKParams &p) { p.outLUT.bytes[15] = 1; }) << false;
    QTest::newRow("foliage id ignored while a's foliage is off")
        << nothing << Edit([](VEKParams &p) { p.guidBuiltinInlutFoliageGreen = zeroGuid(); }) << true;
    // Color is off in both blocks, so the ids depend on the foliage switch alone and not on the
    // group that gates that switch.
    QTest::newRow("foliage id counts while a's foliage is on, whatever its group")
        << Edit([](VEKParams &p) { p.bBuiltinInLutFoliage = true; }) << Edit([](VEKParams &p) {
               p.bBuiltinInLutFoliage = true;
               p.guidBuiltinInlutFoliageBrown = zeroGuid();
           })
        << false;
    // Makes the argument order matter. The foliage switches differ but are both gated off by
    // Color, and the ids are skipped because a's switch is off. With a and b exchanged, the brown
    // id would be compared and the result would be false.
    QTest::newRow("foliage id: only a's switch decides") << nothing << Edit([](VEKParams &p) {
        p.bBuiltinInLutFoliage = true;
        p.guidBuiltinInlutFoliageBrown = zeroGuid();
    }) << true;
    // nextafter gives the closest float above 0.5, about 0.00000006 away, so any tolerance in the
    // comparison would fail this row.
    QTest::newRow("float compares exactly")
        << nothing << Edit([](VEKParams &p) { p.contrast = std::nextafter(0.5f, 1.0f); }) << false;
}

void TestVekParams::equalityFollowsToolGroupRule()
{
    QFETCH(Edit, editA);
    QFETCH(Edit, editB);
    QFETCH(bool, equal);
    VEKParams a = defaultParams();
    VEKParams b = defaultParams();
    editA(a);
    editB(b);
    // Both functions are asked about the same pair, so they must stay exact opposites.
    QCOMPARE(paramsEqual(a, b), equal);
    QCOMPARE(paramsDiffer(a, b), !equal);
}

void TestVekParams::blockHoldingNaNDiffersFromItself()
{
    VEKParams p = defaultParams();
    p.shrp_scal_1 = std::numeric_limits<float>::quiet_NaN();
    // Passes the same object twice on purpose. NaN is unequal to itself, so a shortcut on equal
    // addresses or a byte comparison would give the wrong answer here.
    QVERIFY(paramsDiffer(p, p));
}

void TestVekParams::clearingGroupsTouchesNothingElse()
{
    VEKParams p = defaultParams();
    p.bGroupFinishing = true;
    p.bGroupColor = true;
    // Clears all eleven group switches, not only the ones in its name; Color is set above to prove
    // it.
    clearTonePreprocessFinishingGroups(p);
    VEKParams expected = defaultParams();
    expected.bGroupTone = expected.bGroupDetails = expected.bGroupEyes = expected.bGroupSkin = false;
    QVERIFY(paramsEqual(p, expected));
    // Needs its own check: with Details off, paramsEqual() ignores sharpenOn and would not notice
    // if it had been cleared as well.
    QCOMPARE(p.sharpenOn, true); // the switch stays, only its group is off
    for (VekGroup g : {VekGroup::Tone, VekGroup::Color, VekGroup::Details, VekGroup::Face, VekGroup::Eyes,
                       VekGroup::Skin, VekGroup::Makeup, VekGroup::Looks, VekGroup::Preprocess,
                       VekGroup::QuickCorrect, VekGroup::Finishing})
        QVERIFY(!groupSwitch(p, g));
}

void TestVekParams::toolGroupActive_data()
{
    QTest::addColumn<QByteArray>("tool");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("active");

    const Edit nothing = [](VEKParams &) {};
    QTest::newRow("Tone by default") << QByteArray("Tone") << nothing << true;
    // Tool names are matched with their exact case, and a name that does not match counts as
    // inactive instead of as an error.
    QTest::newRow("tone in lower case") << QByteArray("tone") << nothing << false;
    QTest::newRow("Color by default") << QByteArray("Color") << nothing << false;
    // bGroupColor is still off here. One switch inside the tool is enough to make it active.
    QTest::newRow("Color by foliage")
        << QByteArray("Color") << Edit([](VEKParams &p) { p.bBuiltinInLutFoliage = true; }) << true;
    QTest::newRow("Tone ignores its own group switch")
        << QByteArray("Tone") << Edit([](VEKParams &p) { p.bGroupTone = false; }) << true;
    // Exposure and contrast are the switches that keep Tone active by default, so both have to go
    // off before the answer changes.
    QTest::newRow("Tone off when all its switches are off")
        << QByteArray("Tone") << Edit([](VEKParams &p) { p.exposureOn = p.contrastOn = false; }) << false;
    // A delta counts when it is not zero, so a test for values above zero would miss this one.
    QTest::newRow("QuickCorrect by a negative delta")
        << QByteArray("QuickCorrect") << Edit([](VEKParams &p) { p.iDeltaB = -5; }) << true;
    QTest::newRow("QuickCorrect by default") << QByteArray("QuickCorrect") << nothing << false;
    QTest::newRow("Eyes with redeye 2")
        << QByteArray("Eyes") << Edit([](VEKParams &p) { p.redeye = 2; }) << false;
    QTest::newRow("Eyes with redeye 1") << QByteArray("Eyes") << nothing << true;
    // redeye alone makes Eyes active by default, so it is set to 0 first; otherwise the row would
    // pass without the catchlight switch.
    QTest::newRow("Eyes by catchlight") << QByteArray("Eyes") << Edit([](VEKParams &p) {
        p.redeye = 0;
        p.fbCatchlightOn = true;
    }) << true;
    QTest::newRow("Preprocess by neutral density")
        << QByteArray("Preprocess") << Edit([](VEKParams &p) { p.bNeutralDensity = true; }) << true;
    QTest::newRow("Looks by output LUT")
        << QByteArray("Looks") << Edit([](VEKParams &p) { p.boutLUT = true; }) << true;
    QTest::newRow("Makeup ignores mascara")
        << QByteArray("Makeup") << Edit([](VEKParams &p) { p.bMascara = true; }) << false;
    QTest::newRow("Face by lip sharpening")
        << QByteArray("Face") << Edit([](VEKParams &p) { p.fbLipSharpOn = true; }) << true;
    // Finishing stays inactive even with one of its switches on, so this function cannot tell
    // whether finishing is in use.
    QTest::newRow("Finishing has no derived state")
        << QByteArray("Finishing") << Edit([](VEKParams &p) { p.bFinishTemp = true; }) << false;
    QTest::newRow("unknown name") << QByteArray("Crop") << nothing << false;
    QTest::newRow("empty name") << QByteArray() << nothing << false;
}

void TestVekParams::toolGroupActive()
{
    QFETCH(QByteArray, tool);
    QFETCH(Edit, edit);
    QFETCH(bool, active);
    VEKParams p = defaultParams();
    edit(p);
    // The slot has the same name as the function under test, so the leading :: is needed to reach
    // the free function. The tests for vekParamsMaximum() and guidFromHex() write it too.
    QCOMPARE(::toolGroupActive(tool, p), active);
}

void TestVekParams::fieldMaximum_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<float>("value");
    QTest::newRow("strength") << QByteArray("strength") << 150.0f;
    QTest::newRow("TCC") << QByteArray("TCC") << 200.0f;
    QTest::newRow("tintScale") << QByteArray("tintScale") << 1.5f;
    QTest::newRow("noiseStrength") << QByteArray("noiseStrength") << 30.0f;
    QTest::newRow("skinToneScale") << QByteArray("skinToneScale") << 1.0f;
    QTest::newRow("contrast") << QByteArray("contrast") << 1.0f;
    QTest::newRow("shrp_scal_1") << QByteArray("shrp_scal_1") << 2.0f;
    QTest::newRow("iBlackEnhance") << QByteArray("iBlackEnhance") << 25.0f;
    QTest::newRow("iLipstick") << QByteArray("iLipstick") << 100.0f;
    // A name without a maximum of its own falls back to 100, so a misspelt field name gives a
    // plausible number and no sign of failure.
    QTest::newRow("empty") << QByteArray() << 100.0f;
}

void TestVekParams::fieldMaximum()
{
    QFETCH(QByteArray, name);
    QFETCH(float, value);
    QCOMPARE(::vekParamsMaximum(name.constData()), value);
}

void TestVekParams::guidFromHex_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("hex");
    // Text that cannot be read gives the zero id, which prints as 32 zeros. A caller therefore
    // cannot tell a failed read from a real zero id.
    const QByteArray zero(32, '0');
    QTest::newRow("lower case") << QByteArray("7215dd55be396c262099798f7d37f084")
                                << QByteArray("7215dd55be396c262099798f7d37f084");
    QTest::newRow("upper case") << QByteArray("7215DD55BE396C262099798F7D37F084")
                                << QByteArray("7215dd55be396c262099798f7d37f084");
    // Only the first 32 digits are read, so an id can be taken from the front of a file name with
    // its extension still attached.
    QTest::newRow("trailing text ignored") << QByteArray("a5dc5b180d3e730407cdf780dd7e3a8c.cube")
                                           << QByteArray("a5dc5b180d3e730407cdf780dd7e3a8c");
    // One byte short gives the zero id as a whole; the 15 readable bytes are not kept.
    QTest::newRow("30 digits") << QByteArray("7215dd55be396c262099798f7d37f0") << zero;
    QTest::newRow("empty") << QByteArray() << zero;
    QTest::newRow("not hexadecimal") << QByteArray("zz15dd55be396c262099798f7d37f084") << zero;
}

void TestVekParams::guidFromHex()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, hex);
    QCOMPARE(guidToHex(::guidFromHex(text)), hex);
}

void TestVekParams::guidTextRoundTrips()
{
    const LutId id = ::guidFromHex(QByteArray("7215dd55be396c262099798f7d37f084"));
    // Bytes lie in the order of the text, first pair first. No group of them is swapped, as the
    // mixed-endian GUID layout would do.
    QCOMPARE(int(id.bytes[0]), 0x72);
    QCOMPARE(int(id.bytes[1]), 0x15);
    QCOMPARE(int(id.bytes[2]), 0xdd);
    QCOMPARE(int(id.bytes[15]), 0x84);
    QVERIFY(guidEqual(id, defaultParams().guidBuiltinInlutFoliageGreen));
    QCOMPARE(guidToHex(zeroGuid()), QByteArray(32, '0'));
    QVERIFY(!guidEqual(id, zeroGuid()));
    QVERIFY(guidEqual(::guidFromHex(QStringLiteral("7215DD55BE396C262099798F7D37F084")), id));
}

void TestVekParams::fieldTableDescribesRecord()
{
    // Adding or removing a field changes this count and the last index below, so both have to be
    // updated together with the record.
    QCOMPARE(vekParamsFieldCount(), 142);
    const VekFieldInfo *fields = vekParamsFields();
    QCOMPARE(QByteArray(fields[0].name), QByteArray("ASSOn"));
    QCOMPARE(QByteArray(fields[141].name), QByteArray("bFinishContrast"));
    // Makeup fields have no XML element; everything gated has a group.
    int withoutXml = 0;
    for (int i = 0; i < vekParamsFieldCount(); ++i) {
        if (!fields[i].xmlName)
            ++withoutXml;
        // Strictly rising offsets mean that the table follows the record's order and lists no
        // field twice. Code that takes a field's size from the next offset depends on this.
        if (i > 0)
            QVERIFY(fields[i].offset > fields[i - 1].offset);
    }
    QCOMPARE(withoutXml, 21); // 19 makeup fields and the two reserved ones
}

void TestVekParams::shownValue_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("shown");
    // tintScale runs to 1.5 and is shown up to 100, so 0.61 / 1.5 * 100 = 40.67 is shown as 41.
    // Going through 0.61f gives the value the record's float would really hold.
    QTest::newRow("tint 0.61") << QByteArray("tintScale") << double(0.61f) << 41;
    QTest::newRow("tint 0.5") << QByteArray("tintScale") << 0.5 << 33;
    QTest::newRow("tint 1.5") << QByteArray("tintScale") << 1.5 << 100;
    QTest::newRow("depth 0.51") << QByteArray("contrast") << double(0.51f) << 51;
    QTest::newRow("sharpen 1.02") << QByteArray("shrp_scal_1") << double(1.02f) << 102;
    // 0.375 can be held exactly and maps to exactly 37.5, so this row tests the rule for halves
    // and not a rounding error.
    QTest::newRow("sharpen 0.375 rounds away from zero") << QByteArray("shrp_scal_1") << 0.375 << 38;
    QTest::newRow("exposure as stored") << QByteArray("strength") << 87.0 << 87;
    // noiseStrength ends at 30, but a stored 40 is shown as 40: the mapping does not clamp, so a
    // control has to limit its own range.
    QTest::newRow("outside the range the mapping goes on") << QByteArray("noiseStrength") << 40.0 << 40;
    QTest::newRow("unranged as stored") << QByteArray("iPreprocessEV") << -82.0 << -82;
    // NaN needs a case of its own, because converting it to an int is undefined in C++.
    QTest::newRow("not a number") << QByteArray("contrast") << std::nan("") << 0;
}

void TestVekParams::shownValue()
{
    QFETCH(QByteArray, field);
    QFETCH(double, stored);
    QFETCH(int, shown);
    const VekFieldInfo *info = vekParamsField(field);
    QVERIFY(info);
    QCOMPARE(vekShownValue(*info, stored), shown);
}

// Every value a control can show is stored (at the field's own precision) and
// shown again unchanged, so a panel never drifts a value it did not touch.
void TestVekParams::shownValuesRoundTrip()
{
    const VekFieldInfo *fields = vekParamsFields();
    for (int i = 0; i < vekParamsFieldCount(); ++i) {
        const VekFieldInfo &f = fields[i];
        // A field without a range has no shown limits to walk through; its value is shown as
        // stored.
        if (!f.range.ranged)
            continue;
        for (int shown = int(f.range.shownLo); shown <= int(f.range.shownHi); ++shown) {
            double stored = vekStoredValue(f, shown);
            // Narrows the value as storing it in the record would. Shown 35 for tintScale becomes
            // 0.525, which a float holds only nearly, and rounding has to bring it back to 35.
            if (f.type == VekFieldType::Float)
                stored = double(float(stored));
            QVERIFY2(vekShownValue(f, stored) == shown,
                     qPrintable(QStringLiteral("%1 at %2").arg(f.name).arg(shown)));
        }
    }
    // One shown step of tintScale is 1.5 / 100 = 0.015. Both sides are narrowed to float, so the
    // check is made at the precision of the field.
    QCOMPARE(float(vekStoredValue(*vekParamsField("tintScale"), 35)), float(35 * 0.015));
    QCOMPARE(float(vekStoredValue(*vekParamsField("contrast"), 0)), 0.0f);
}

// A panel binds a control by the field's name: a labelled field is a number
// that a slider or spin box can show.
void TestVekParams::labelledFieldsAreNumbers()
{
    const VekFieldInfo *fields = vekParamsFields();
    for (int i = 0; i < vekParamsFieldCount(); ++i) {
        // Fields without a label may have any type, since no control is bound to them.
        if (fields[i].label && fields[i].type != VekFieldType::Int && fields[i].type != VekFieldType::Float)
            QFAIL(fields[i].name);
    }
    QCOMPARE(QByteArray(vekParamsField("strength")->label), QByteArray("Exposure"));
    QCOMPARE(vekParamsField("strength")->range.hi, 150.0f);
    QCOMPARE(vekParamsField("iNeutralDensity")->range.hi, 200.0f);
    // An unknown name gives nullptr, so a caller must check the result before using it.
    QCOMPARE(vekParamsField("nonsense"), nullptr);
}

QTEST_APPLESS_MAIN(TestVekParams)
#include "tst_vekparams.moc"
