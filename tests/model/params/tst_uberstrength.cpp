/*
 * Checks how one overall strength from 0 to 200 moves a whole correction block between its
 * minimum, its stored levels and its maximum. Each test edits or takes the block from
 * storedBlock(), sends it through scaled() and compares the result with fixed numbers or with the
 * input. The sweeping tests walk kScaledFields and find each field's place in the record through
 * the field table, so they reach fields by name and offset instead of by member. The stored levels
 * belong to the strength 100 + offset, and at that point the block must come back unchanged.
 */
#include "model/params/uberparams.h"

#include <QtTest>

#include <cstring>

namespace
{

// A stored block with levels away from both ends of their ranges.
VEKParams storedBlock()
{
    VEKParams p = defaultParams();
    p.strength = 100;
    p.TCC = 50;
    p.tintScale = 0.5f;
    p.iBlackEnhance = 12;
    p.fbSmooth = 50;
    p.iLipstick = 40;
    p.noiseStrength = 10;
    p.noiseDetail = 1;
    return p;
}

// Takes the offset before the strength, like the first two columns of the scaling table. Both are
// ints, so swapped arguments would still compile and merely test another case.
VEKParams scaled(int uberOffset, int uber, const VEKParams &params = storedBlock())
{
    UberParams u;
    u.params = params;
    u.uber = uber;
    u.uberOffset = uberOffset;
    return applyUberStrength(u);
}

// The levels the overall strength moves, with the maximum each moves towards.
struct ScaledField {
    const char *name;
    float max;
};
const ScaledField kScaledFields[] = {
    {"tintScale", 1.5f},      {"TCC", 200},
    {"strength", 150},        {"contrast", 1.0f},
    {"shrp_scal_1", 2.0f},    {"skinToneScale", 1.0f},
    {"iBlackEnhance", 25},    {"skinDepth", 100},
    {"fbSmooth", 100},        {"fbTeeth", 100},
    {"fbFaceSlim", 100},      {"fbEyeEnhance", 100},
    {"fbEyeEnlarge", 100},    {"fbEyeCircles", 100},
    {"fbCatchlight", 100},    {"fbBlemish", 100},
    {"fbDeflash", 100},       {"fbSkinToning", 100},
    {"fbBlush", 100},         {"fbLipSharp", 100},
    {"iMascara", 100},        {"iEyeshadow", 100},
    {"iEyeliner", 100},       {"iLipstick", 100},
    {"iLipliner", 100},       {"iFidelity", 100},
    {"iLightDiffusion", 100}, {"iBuiltinOutLutVibrancy", 100},
};

// Gives nullptr for a name the field table does not hold, which is how a misspelt entry in
// kScaledFields shows up in the full strength test.
const VekFieldInfo *fieldNamed(const char *name)
{
    for (int i = 0; i < vekParamsFieldCount(); ++i) {
        if (std::strcmp(vekParamsFields()[i].name, name) == 0)
            return &vekParamsFields()[i];
    }
    return nullptr;
}

float levelOf(const VEKParams &p, const VekFieldInfo &f)
{
    // Reads through memcpy because the field is known only by its byte offset. Whatever is not
    // Float is read as an int, so the caller must pass a number field; a one-byte switch would
    // pull in the bytes after it.
    const char *at = reinterpret_cast<const char *>(&p) + f.offset;
    if (f.type == VekFieldType::Float) {
        float v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    int v;
    std::memcpy(&v, at, sizeof v);
    return float(v);
}

bool isScaledOrNoise(const char *name)
{
    // These three change too but do not fit kScaledFields: the noise levels do not have zero as
    // their minimum, and ASSOn is a switch that goes off instead of a level that grows.
    if (!std::strcmp(name, "noiseStrength") || !std::strcmp(name, "noiseDetail") ||
        !std::strcmp(name, "ASSOn"))
        return true;
    for (const ScaledField &s : kScaledFields) {
        if (!std::strcmp(s.name, name))
            return true;
    }
    return false;
}

} // namespace

class TestUberStrength : public QObject
{
    Q_OBJECT

  private slots:
    void scalingTable_data();
    void scalingTable();
    void fullStrengthReachesEveryMaximum();
    void zeroStrengthReachesEveryMinimum();
    void storedStrengthGivesBlockUnchanged_data();
    void storedStrengthGivesBlockUnchanged();
    void automaticStrengthKeptWithoutExposure();
};

void TestUberStrength::scalingTable_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("uber");
    QTest::addColumn<int>("strength");
    QTest::addColumn<int>("tcc");
    QTest::addColumn<float>("tintScale");
    QTest::addColumn<int>("blackEnhance");
    QTest::addColumn<int>("smooth");
    QTest::addColumn<int>("lipstick");
    QTest::addColumn<int>("noiseStrength");
    QTest::addColumn<int>("noiseDetail");
    QTest::addColumn<bool>("asso");

    //                                     off  uber  str  TCC  tint   black sm  lip  nStr nDet ASSOn
    QTest::newRow("stored strength") << 0 << 100 << 100 << 50 << 0.5f << 12 << 50 << 40 << 10 << 1 << true;
    // noiseDetail runs the other way from the rest: full strength takes it down to -5 and zero
    // strength up to 5.
    QTest::newRow("full strength") << 0 << 200 << 150 << 200 << 1.5f << 25 << 100 << 100 << 30 << -5 << false;
    QTest::newRow("zero strength") << 0 << 0 << 0 << 0 << 0.0f << 0 << 0 << 0 << -30 << 5 << false;
    QTest::newRow("halfway up") << 0 << 150 << 125 << 125 << 1.0f << 18 << 75 << 70 << 20 << -2 << false;
    QTest::newRow("halfway down") << 0 << 50 << 50 << 25 << 0.25f << 6 << 25 << 20 << -10 << 3 << false;
    // 33 of the 100 steps up, with fractions cut off, not rounded: strength 100 + 50 * 0.33 =
    // 116.5 gives 116, and lipstick 40 + 60 * 0.33 = 59.8 gives 59.
    QTest::newRow("truncated up") << 0 << 133 << 116 << 99 << 0.83f << 16 << 66 << 59 << 16 << 0 << false;
    QTest::newRow("stored at 120") << 20 << 120 << 100 << 50 << 0.5f << 12 << 50 << 40 << 10 << 1 << true;
    // The way up is measured from the stored 120 to 200, so 160 is 40 of 80 steps, or half: TCC
    // becomes 50 + 150 / 2 = 125.
    QTest::newRow("120: halfway up") << 20 << 160 << 125 << 125 << 1.0f << 18 << 75 << 70 << 20 << -2
                                     << false;
    QTest::newRow("120: halfway down") << 20 << 60 << 50 << 25 << 0.25f << 6 << 25 << 20 << -10 << 3 << false;
    // s = 4000 / 70 - 100 = -43 (integer division)
    QTest::newRow("stored at 70, 40") << -30 << 40 << 57 << 28 << 0.285f << 6 << 28 << 22 << -7 << 2 << false;
    // With the offset held at 99 the stored strength is 199, which leaves one step up to 200. An
    // offset of 100 taken as it is would leave no distance to divide by.
    QTest::newRow("offset 100 as 99")
        << 100 << 200 << 150 << 200 << 1.5f << 25 << 100 << 100 << 30 << -5 << false;
    QTest::newRow("offset -100 as -99") << -100 << 0 << 0 << 0 << 0.0f << 0 << 0 << 0 << -30 << 5 << false;
    QTest::newRow("beyond 200 is capped")
        << 0 << 400 << 150 << 200 << 1.5f << 25 << 100 << 100 << 30 << -5 << false;
}

void TestUberStrength::scalingTable()
{
    QFETCH(int, offset);
    QFETCH(int, uber);
    const VEKParams r = scaled(offset, uber);
    QTEST(r.strength, "strength");
    QTEST(r.TCC, "tcc");
    QFETCH(float, tintScale);
    QVERIFY2(qAbs(r.tintScale - tintScale) < 1e-5f, qPrintable(QString::number(r.tintScale)));
    QTEST(r.iBlackEnhance, "blackEnhance");
    QTEST(r.fbSmooth, "smooth");
    QTEST(r.iLipstick, "lipstick");
    QTEST(r.noiseStrength, "noiseStrength");
    QTEST(r.noiseDetail, "noiseDetail");
    QTEST(r.ASSOn, "asso");
}

void TestUberStrength::fullStrengthReachesEveryMaximum()
{
    const VEKParams stored = storedBlock();
    const VEKParams r = scaled(0, 200, stored);
    for (const ScaledField &s : kScaledFields) {
        const VekFieldInfo *f = fieldNamed(s.name);
        QVERIFY2(f, s.name);
        // The relative comparison works because no maximum is zero. The zero strength test has to
        // compare exactly instead.
        QVERIFY2(qFuzzyCompare(levelOf(r, *f), s.max), s.name);
    }
    // Everything else, switches and group switches included, is copied.
    for (int i = 0; i < vekParamsFieldCount(); ++i) {
        const VekFieldInfo &f = vekParamsFields()[i];
        if (isScaledOrNoise(f.name))
            continue;
        // A field's size is taken as the distance to the next field's offset, padding included,
        // which relies on the table being in record order. The last field has no successor and
        // counts as one byte.
        const std::size_t size =
            i + 1 < vekParamsFieldCount() ? vekParamsFields()[i + 1].offset - f.offset : 1;
        QVERIFY2(std::memcmp(reinterpret_cast<const char *>(&r) + f.offset,
                             reinterpret_cast<const char *>(&stored) + f.offset, size) == 0,
                 f.name);
    }
}

void TestUberStrength::zeroStrengthReachesEveryMinimum()
{
    const VEKParams r = scaled(0, 0);
    for (const ScaledField &s : kScaledFields)
        QVERIFY2(levelOf(r, *fieldNamed(s.name)) == 0.0f, s.name);
}

void TestUberStrength::storedStrengthGivesBlockUnchanged_data()
{
    QTest::addColumn<int>("offset");
    for (int offset : {-99, -55, -1, 0, 1, 37, 99})
        QTest::newRow(qPrintable(QString::number(offset))) << offset;
}

void TestUberStrength::storedStrengthGivesBlockUnchanged()
{
    QFETCH(int, offset);
    VEKParams stored = storedBlock();
    stored.contrast = 0.3f; // a float that does not survive x100/100 in every case
    stored.shrp_scal_1 = 0.7f;
    const int uber = offset + 100;
    const VEKParams r = scaled(offset, uber, stored);
    // Compares raw bytes, so even a last-bit change in a float fails, as would a switch such as
    // ASSOn being turned off.
    QVERIFY(std::memcmp(&r, &stored, sizeof r) == 0);
}

// Moving the strength turns ASSOn off only while exposure is in effect. Either its own switch or
// the Tone group being off is enough to keep ASSOn, so each is tried alone on a fresh block.
void TestUberStrength::automaticStrengthKeptWithoutExposure()
{
    VEKParams p = storedBlock();
    p.exposureOn = false;
    QVERIFY(scaled(0, 150, p).ASSOn);
    p = storedBlock();
    p.bGroupTone = false;
    QVERIFY(scaled(0, 150, p).ASSOn);
}

QTEST_APPLESS_MAIN(TestUberStrength)
#include "tst_uberstrength.moc"
