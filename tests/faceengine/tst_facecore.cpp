/*
 * Exercises the engine and its core through their tables of operations: parameter records stored
 * in the core, status codes kept per feature, face records turned into the core's own faces, and
 * the engine's handling of images and face lists. Tests that need a live engine usually take a
 * CoreFixture, whose allocator counts blocks, so a test can refuse a chosen allocation and then
 * check what is still held. Tests with a _data twin run once per row of its table, read back with
 * QFETCH. One bit number stands for a feature in the core's feature mask and for its slot in the
 * status, so several expected values are masks worked out from those positions.
 */
#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/sfbengine.h"

namespace
{

// A core with its parameters as an engine leaves them, on a counting allocator.
struct CoreFixture {
    // Outlives the engine: the destructor body destroys the engine before any member goes, so the
    // engine's frees still reach this allocator.
    CountingAllocator alloc;
    SFBEngine *engine = nullptr;
    CoreFixture() { SFB_CreateWithAllocator(alloc.get(), &engine); }
    ~CoreFixture() { SFB_Destroy(engine); }
    BFBCore *core() { return engine->core; }
};

// A valid record with each feature on. The first member of a sub-record is its size in bytes,
// which setParams checks, so a changed layout needs new numbers here. The levels differ from one
// another (40, 50, then 60 to 74), so a level stored in the wrong field shows up in
// fullRecordIsStored.
BFBParams fullRecord()
{
    BFBParams p = BFB_DefaultParamsRecord();
    // Differs from the 3 a new core has, so a mode that was not stored is noticed.
    p.header.mode = 2;
    p.smoothing = {16, 40, {}, 2, 1};
    p.toning = {20, 50, {}, 3, 2, {255, 255, 255}, 0};
    p.teethWhitening = {8, 60, {}};
    p.eyeEnhancement = {8, 61, {}};
    p.eyeEnlargement = {8, 62, {}};
    p.deflash = {8, 63, {}};
    p.faceSlimming = {8, 64, {}};
    p.catchlight = {12, 65, {}, 4};
    p.blush = {8, 66, {255, 0, 0}};
    p.mascara = {8, 67, 2, 3, 0};
    p.eyeshadow = {16, 68, 2, {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}}, 0};
    p.lipstick = {12, 69, 5, {255, 0, 0}, {}};
    p.eyeliner = {8, 70, 4, {}};
    p.lipliner = {12, 71, 9, {0, 0, 0}, {}};
    p.lipSharpening = {8, 72, 2, {}};
    p.eyeCircles = {8, 73, {}};
    p.blemishRemoval = {8, 74, {}};
    return p;
}

// Everything BFB_SetParams may store, to compare before and after a refused record.
QByteArray settingsOf(const BFBCore *c)
{
    // The usage bits are cleared in the copy because they record which calls were made, not what
    // was set. Pointers are compared as addresses; what they point to is not looked at.
    BFBCore copy = *c;
    copy.usageBits = 0;
    return QByteArray(reinterpret_cast<const char *>(&copy), sizeof copy);
}

// Builds the box around the eyes: 20 pixels out on the left, right and top, and 60 below the eye
// line. Eyes at (30, 30) and (60, 30) give x 10, y 10, width 70, height 80, so the box ends at row
// 90. Everything not set is zero, so analysis and landmarks start null.
SFBFaceRecord face(int id, int lx, int ly, int rx, int ry)
{
    SFBFaceRecord f;
    std::memset(&f, 0, sizeof f);
    f.id = id;
    f.x = lx - 20;
    f.y = ly - 20;
    f.width = rx - lx + 40;
    f.height = 80;
    f.leftEyeX = lx;
    f.leftEyeY = ly;
    f.rightEyeX = rx;
    f.rightEyeY = ry;
    return f;
}

// The image points into the caller's vector, which must outlive it and must not be resized
// meanwhile. The planes lie one after another: for 96x64 that is 6144 bytes of luma, then two
// chroma planes of 48x32, 1536 bytes each, together 9216 of the 12288 allocated. Chroma sizes
// round up for odd dimensions.
SFBImage borrowedImage(int w, int h, std::vector<uint8_t> &pixels)
{
    pixels.assign(size_t(w) * size_t(h) * 2, 128);
    const int cw = (w + 1) / 2;
    SFBImage img;
    std::memset(&img, 0, sizeof img);
    img.format = SFB_FORMAT_YCBCR420_PLANAR;
    img.width = w;
    img.height = h;
    img.planes[0] = {w, pixels.data()};
    img.planes[1] = {cw, pixels.data() + size_t(w) * h};
    img.planes[2] = {cw, pixels.data() + size_t(w) * h + size_t(cw) * ((h + 1) / 2)};
    return img;
}

} // namespace

// One object runs the slots, but it has no fields and each test builds its own allocator or
// fixture, so no test depends on another having run before it. A new test must be declared under
// the private slots, or Qt Test does not find it.
class TestFaceCore : public QObject
{
    Q_OBJECT

  private slots:
    // Parameters
    void newCoreHasEveryFeatureOff();
    void fullRecordIsStored();
    void recordSizes_data();
    void recordSizes();
    void wrongSubRecordSizeStoresNothing();
    void smoothingTypeOutOfRangeKeepsTheLevelButNotTheBit_data();
    void smoothingTypeOutOfRangeKeepsTheLevelButNotTheBit();
    void toningAndCatchlightRangesAreCheckedOnlyWhenOn();
    void optionsAreClamped_data();
    void optionsAreClamped();
    void shortRecordLeavesLaterFeaturesAlone();
    void configurationColours_data();
    void configurationColours();
    void configurationColoursMatchTheFormula();
    void faceValueWithoutAnalysis();
    // Status
    void freshStatus();
    void statusCodesBySlot_data();
    void statusCodesBySlot();
    void overallResult_data();
    void overallResult();
    // Face records
    void eyeBoxes_data();
    void eyeBoxes();
    void classValuesComeFromTheAnalysisBlock();
    void rescalingRoundsToNearest();
    void pow2Step_data();
    void pow2Step();
    // Engine
    void engineOnTheDefaultAllocator();
    void engineOnACallersAllocator();
    void creationRefusesANullOutPointer();
    void creationFailingAnyAllocationLeavesNothing_data();
    void creationFailingAnyAllocationLeavesNothing();
    void ownedAllocatorIsDestroyedLast();
    void rotationAngleRange_data();
    void rotationAngleRange();
    void setImageNeedsAtLeast64x64_data();
    void setImageNeedsAtLeast64x64();
    void laterOperationsAnswerNothingToDo();
    void addedFacesGetIdsAboveTheLargest_data();
    void addedFacesGetIdsAboveTheLargest();
    void addFacesRefusals();
    void replaceFaceById();
    void faceClassValue();
    void engineTakesFacesAndLeavesNoBlock();
    void everyAllocationFailureOfALifecycleIsClean();
};

// ---- Parameters --------------------------------------------------------------------

void TestFaceCore::newCoreHasEveryFeatureOff()
{
    CoreFixture f;
    BFBCore *c = f.core();
    QVERIFY(c);
    QCOMPARE(c->mode, 3);
    QCOMPARE(c->smoothingType, 1);
    QCOMPARE(c->flags, 3u);
    QCOMPARE(c->features, 0u);
    QCOMPARE(c->tuning, 15);
    QCOMPARE(c->smoothingLevel, 0);
    QCOMPARE(c->blemishLevel, 0);
    // The core borrows the allocator it is given; releasing one is the engine's business.
    QCOMPARE(c->ownsAllocator, 0);
    QCOMPARE(c->allocator, f.alloc.get());
    // The test has set nothing itself, yet the bit is already on once the engine exists, so
    // finding it set later does not prove that a later call set it.
    QCOMPARE(c->usageBits, BFB_USAGE_SET_PARAMS);
}

void TestFaceCore::fullRecordIsStored()
{
    CoreFixture f;
    BFBCore *c = f.core();
    // The record is const and local: the core must have taken over what it needs by the time
    // setParams returns.
    const BFBParams p = fullRecord();
    QCOMPARE(c->ops->setParams(c, &p), SFB_OK);
    QCOMPARE(c->features, BFB_FEATURE_ALL);
    QCOMPARE(c->mode, 2);
    QCOMPARE(c->smoothingLevel, 40);
    QCOMPARE(c->smoothingType, 2);
    QCOMPARE(c->smoothingMode, 1);
    QCOMPARE(c->toningLevel, 50);
    QCOMPARE(c->toningType, 3);
    QCOMPARE(c->toningMode, 2);
    // Toning keeps chroma first, without luma: white gives 128 and 128. Were luma stored in front,
    // the first byte would be 255.
    QCOMPARE(int(c->toningColour[0]), 128);
    QCOMPARE(int(c->toningColour[1]), 128);
    QCOMPARE(c->teethLevel, 60);
    QCOMPARE(c->eyeEnhancementLevel, 61);
    QCOMPARE(c->enlargementLevel, 62);
    QCOMPARE(c->deflashLevel, 63);
    QCOMPARE(c->slimmingLevel, 64);
    QCOMPARE(c->catchlightLevel, 65);
    QCOMPARE(c->catchlightMode, 4);
    QCOMPARE(c->blushLevel, 66);
    // Pure red, converted: Y is 19654 * 255 / 65536 = 76.5, taken as 76 since it is 76.47; Cb is
    // 128 - 43 = 85; Cr is 128 + 128 = 256, clamped to 255.
    QCOMPARE(int(c->blushColour[0]), 76);
    QCOMPARE(int(c->blushColour[1]), 85);
    QCOMPARE(int(c->blushColour[2]), 255);
    QCOMPARE(c->mascaraLevel, 67);
    QCOMPARE(c->eyeshadowStyle, 2);
    // The second eyeshadow colour of the record is white, so its luma is 255. The first is black
    // and would give 0, which tells the two entries apart.
    QCOMPARE(int(c->eyeshadowColours[1][0]), 255);
    QCOMPARE(c->lipstickLevel, 69);
    QCOMPARE(int(c->lipstickOption), 5);
    QCOMPARE(c->eyelinerLevel, 70);
    QCOMPARE(int(c->eyelinerOption), 4);
    QCOMPARE(c->liplinerLevel, 71);
    // The 9 is above the limit of 6 that the eyeliner option is clamped to.
    QCOMPARE(int(c->liplinerOption), 9); // stored unchanged
    QCOMPARE(c->lipSharpeningType, 2);
    QCOMPARE(c->eyeCirclesLevel, 73);
    QCOMPARE(c->blemishLevel, 74);
}

void TestFaceCore::recordSizes_data()
{
    // A record may be shorter than the full 200 bytes if it ends at an accepted size. Face
    // slimming starts at byte 80 and takes 8, so 80 leaves it out, 88 ends just behind it, and 84
    // would cut it in half. A size above 200 is refused rather than read as far as it is known.
    QTest::addColumn<uint>("size");
    QTest::addColumn<int>("result");
    QTest::newRow("80") << 80u << SFB_OK;
    QTest::newRow("88") << 88u << SFB_OK;
    QTest::newRow("96") << 96u << SFB_OK;
    QTest::newRow("200") << 200u << SFB_OK;
    QTest::newRow("84") << 84u << SFB_INVALID_ARGUMENT;
    QTest::newRow("0") << 0u << SFB_INVALID_ARGUMENT;
    QTest::newRow("201") << 201u << SFB_INVALID_ARGUMENT;
}

void TestFaceCore::recordSizes()
{
    QFETCH(uint, size);
    QFETCH(int, result);
    CoreFixture f;
    BFBCore *c = f.core();
    // Taken before the call, so that a refused record can be shown to have changed no setting.
    const QByteArray before = settingsOf(c);
    BFBParams p = fullRecord();
    p.header.size = size;
    QCOMPARE(c->ops->setParams(c, &p), result);
    QVERIFY(c->usageBits & BFB_USAGE_SET_PARAMS);
    if (result != SFB_OK)
        QCOMPARE(settingsOf(c), before);
    QCOMPARE(c->ops->setParams(c, nullptr), SFB_INVALID_ARGUMENT);
}

void TestFaceCore::wrongSubRecordSizeStoresNothing()
{
    CoreFixture f;
    BFBCore *c = f.core();
    const QByteArray before = settingsOf(c);
    BFBParams p = fullRecord();
    // Toning takes 20 bytes. Smoothing comes before it in the record, so if sizes were checked one
    // by one while storing, the smoothing level would already have gone from 0 to 40 when this one
    // is refused.
    p.toning.size = 16;
    QCOMPARE(c->ops->setParams(c, &p), SFB_INVALID_ARGUMENT);
    QCOMPARE(settingsOf(c), before);
    // Rebuilt so that toning is right again and the blemish size alone, 12 instead of 8, causes
    // the refusal.
    p = fullRecord();
    p.blemishRemoval.size = 12; // the last sub-record is checked before the first is stored
    QCOMPARE(c->ops->setParams(c, &p), SFB_INVALID_ARGUMENT);
    QCOMPARE(settingsOf(c), before);
}

void TestFaceCore::smoothingTypeOutOfRangeKeepsTheLevelButNotTheBit_data()
{
    QTest::addColumn<bool>("wasOn");
    QTest::newRow("bit was clear") << false;
    QTest::newRow("bit was set") << true;
}

void TestFaceCore::smoothingTypeOutOfRangeKeepsTheLevelButNotTheBit()
{
    // Smoothing is stored before its type and mode are tested, and its feature bit changes only
    // once both pass. A refused call therefore leaves the new level beside the old bit, and both
    // rows check that the bit stays as it was, clear or set.
    QFETCH(bool, wasOn);
    CoreFixture f;
    BFBCore *c = f.core();
    BFBParams p = BFB_DefaultParamsRecord();
    if (wasOn) {
        p.smoothing = {16, 30, {}, 1, 1};
        QCOMPARE(c->ops->setParams(c, &p), SFB_OK);
    }
    // Only the low byte of the type counts in the range test: 0x100 ends in 0 and is refused
    // although the whole number is not 0.
    p.smoothing = {16, 10, {}, 0x100, 1}; // low byte 0
    QCOMPARE(c->ops->setParams(c, &p), SFB_INVALID_ARGUMENT);
    QCOMPARE(c->smoothingLevel, 10);
    QCOMPARE(bool(c->features & BFB_FEATURE_SKIN_SMOOTHING), wasOn);
    p.smoothing = {16, 10, {}, 0x103, 3}; // type accepted by its low byte, mode refused
    QCOMPARE(c->ops->setParams(c, &p), SFB_INVALID_ARGUMENT);
    // The type is kept whole, with its upper byte, although the test looked at the 3 alone. The
    // mode is tested after the type has been stored, so this refusal comes too late to undo it.
    QCOMPARE(c->smoothingType, 0x103);
    QCOMPARE(bool(c->features & BFB_FEATURE_SKIN_SMOOTHING), wasOn);
}

void TestFaceCore::toningAndCatchlightRangesAreCheckedOnlyWhenOn()
{
    CoreFixture f;
    BFBCore *c = f.core();
    BFBParams p = fullRecord();
    QCOMPARE(c->ops->setParams(c, &p), SFB_OK);
    // Type 6 is out of range with the feature on. Unlike smoothing, toning is tested before it is
    // stored, so level 90 must not appear.
    p.toning = {20, 90, {}, 6, 1, {0, 0, 0}, 0};
    QCOMPARE(c->ops->setParams(c, &p), SFB_INVALID_ARGUMENT);
    QCOMPARE(c->toningLevel, 50); // nothing of toning stored
    QCOMPARE(c->toningType, 3);

    // Starts again from a valid record; the toning refused above would otherwise stop the call
    // before it reached the catchlight.
    p = fullRecord();
    p.catchlight = {12, 0, {}, 0}; // level 0: mode not tested
    QCOMPARE(c->ops->setParams(c, &p), SFB_OK);
    QCOMPARE(c->catchlightLevel, 0);
    QVERIFY(!(c->features & BFB_FEATURE_CATCHLIGHT));
    // The same mode 0 that passed at level 0 is refused as soon as the level turns the feature on.
    p.catchlight = {12, 5, {}, 0};
    QCOMPARE(c->ops->setParams(c, &p), SFB_INVALID_ARGUMENT);
    // Features before the refused one are updated, those after it are not.
    p = fullRecord();
    // Slimming is handled before the catchlight and blush after it. The refusal falls between
    // them: slimming takes its new level 0, blush keeps 66 instead of taking 1. A refused range
    // thus leaves a half-applied record, whereas a wrong size leaves none of it applied.
    p.faceSlimming.level = 0;
    p.blush.level = 1;
    p.catchlight = {12, 5, {}, 6};
    QCOMPARE(c->ops->setParams(c, &p), SFB_INVALID_ARGUMENT);
    QCOMPARE(c->slimmingLevel, 0);
    QCOMPARE(c->blushLevel, 66);
}

void TestFaceCore::optionsAreClamped_data()
{
    // An option out of range is moved to the nearest limit and does not refuse the record, as a
    // wrong toning type would. The lower limit is 1 throughout; the upper one is 6 for mascara and
    // eyeliner, 4 for the eyeshadow style and 3 for lip sharpening, so 7 becomes 6, 4, 6 and 3.
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("mascara");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("liner");
    QTest::addColumn<int>("sharpening");
    QTest::newRow("0 taken as 1") << 0 << 1 << 1 << 1 << 1;
    QTest::newRow("in range") << 3 << 3 << 3 << 3 << 3;
    QTest::newRow("7") << 7 << 6 << 4 << 6 << 3;
    QTest::newRow("9") << 9 << 6 << 4 << 6 << 3;
}

void TestFaceCore::optionsAreClamped()
{
    QFETCH(int, given);
    QFETCH(int, mascara);
    QFETCH(int, style);
    QFETCH(int, liner);
    QFETCH(int, sharpening);
    CoreFixture f;
    BFBCore *c = f.core();
    BFBParams p = fullRecord();
    // Both mascara options get the same value, because each is clamped by itself and stored in its
    // own entry.
    p.mascara.option1 = p.mascara.option2 = uint8_t(given);
    p.eyeshadow.style = uint8_t(given);
    p.eyeliner.option = uint8_t(given);
    p.lipSharpening.option = uint8_t(given);
    QCOMPARE(c->ops->setParams(c, &p), SFB_OK);
    QCOMPARE(int(c->mascaraOptions[0]), mascara);
    QCOMPARE(int(c->mascaraOptions[1]), mascara);
    QCOMPARE(c->eyeshadowStyle, style);
    QCOMPARE(int(c->eyelinerOption), liner);
    QCOMPARE(c->lipSharpeningType, sharpening);
}

void TestFaceCore::shortRecordLeavesLaterFeaturesAlone()
{
    CoreFixture f;
    BFBCore *c = f.core();
    BFBParams p = fullRecord();
    // Turns each feature on first, so that a feature the short record does not reach can be seen
    // to keep its level.
    QCOMPARE(c->ops->setParams(c, &p), SFB_OK);
    BFBParams shortRecord = BFB_DefaultParamsRecord();
    shortRecord.header.size = 80;
    shortRecord.header.mode = 9;                            // outside 1..3: the default 3 stays
    std::memset(&shortRecord.faceSlimming, 0xFF, 200 - 80); // bytes past the record are not read
    QCOMPARE(c->ops->setParams(c, &shortRecord), SFB_OK);
    // The full record had set mode 2. Finding 3 shows that a mode out of range falls back to the
    // default and does not keep the previous one.
    QCOMPARE(c->mode, 3);
    QCOMPARE(c->smoothingLevel, 0);
    QCOMPARE(c->deflashLevel, 0);
    QCOMPARE(c->slimmingLevel, 64);
    QCOMPARE(c->blemishLevel, 74);
    // The six features that fit into 80 bytes, smoothing to deflash, arrive with level 0 and lose
    // their bits, the low six (0x3F). The features behind them stay on, because a missing
    // sub-record means unchanged, not off.
    QCOMPARE(c->features, BFB_FEATURE_ALL & ~0x3Fu);

    shortRecord.header.size = 96;
    // With 96 bytes slimming is read again and must have a valid size; the bytes after it still
    // hold 0xFF. The catchlight keeps its level 65, so it is not read from a record that ends this
    // early.
    shortRecord.faceSlimming = {8, 9, {}};
    QCOMPARE(c->ops->setParams(c, &shortRecord), SFB_OK);
    QCOMPARE(c->slimmingLevel, 9);
    QCOMPARE(c->catchlightLevel, 65);
}

void TestFaceCore::configurationColours_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("cb");
    QTest::addColumn<int>("cr");
    QTest::newRow("white") << 255 << 255 << 255 << 255 << 128 << 128;
    QTest::newRow("red") << 255 << 0 << 0 << 76 << 85 << 255;
    QTest::newRow("black") << 0 << 0 << 0 << 0 << 128 << 128;
    // Cb is 128 + 127.5 rounded up to 128, which makes 256 and is clamped to 255. Cr is 128 -
    // 20.7, rounded to 107.
    QTest::newRow("blue clamps Cb") << 0 << 0 << 255 << 29 << 255 << 107;
    // Negative parts round by their size: Cb is 128 - 84.5, where 84.47 gives 84 and so 44; Cr is
    // 128 - 106.8, giving 21.
    QTest::newRow("green") << 0 << 255 << 0 << 150 << 44 << 21;
}

void TestFaceCore::configurationColours()
{
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, y);
    QFETCH(int, cb);
    QFETCH(int, cr);
    QCOMPARE(int(BFB_ColourY(uint8_t(r), uint8_t(g), uint8_t(b))), y);
    QCOMPARE(int(BFB_ColourCb(uint8_t(r), uint8_t(g), uint8_t(b))), cb);
    QCOMPARE(int(BFB_ColourCr(uint8_t(r), uint8_t(g), uint8_t(b))), cr);
}

void TestFaceCore::configurationColoursMatchTheFormula()
{
    // Rounds halves away from zero, so -2.5 becomes -3. A plain floor(v + 0.5) would give -2 and
    // disagree for negative chroma sums that end in a half.
    auto round = [](double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); };
    // The steps keep the run short, at 52 * 86 * 37 = 165464 colours. Red and green reach 255, but
    // blue stops at 252; full blue is covered by the rows of configurationColours.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                // Luma needs no clamp: the three weights add up to 65595, slightly over 65536, so
                // white comes to 255.2 and still rounds to 255.
                const double y = round((19654.0 * r + 38470.0 * g + 7471.0 * b) / 65536);
                const double cb =
                    std::clamp(round((32768.0 * b - 11059.0 * r - 21709.0 * g) / 65536) + 128, 0.0, 255.0);
                // The chroma weights cancel out for equal red, green and blue (32768 - 27439 -
                // 5329 = 0), which is why any grey gives exactly 128.
                const double cr =
                    std::clamp(round((32768.0 * r - 27439.0 * g - 5329.0 * b) / 65536) + 128, 0.0, 255.0);
                QCOMPARE(int(BFB_ColourY(uint8_t(r), uint8_t(g), uint8_t(b))), int(y));
                QCOMPARE(int(BFB_ColourCb(uint8_t(r), uint8_t(g), uint8_t(b))), int(cb));
                QCOMPARE(int(BFB_ColourCr(uint8_t(r), uint8_t(g), uint8_t(b))), int(cr));
            }
}

void TestFaceCore::faceValueWithoutAnalysis()
{
    CoreFixture f;
    BFBCore *c = f.core();
    BFBParams p = fullRecord();
    c->ops->setParams(c, &p);
    int32_t value = -1;
    // No face has been analysed yet. The call fails but still writes the value, here the full
    // feature mask, so a caller must look at the result code before using it.
    QCOMPARE(c->ops->getFaceValue(c, 1, &value), SFB_INVALID_ARGUMENT);
    QCOMPARE(uint32_t(value), BFB_FEATURE_ALL);
    QVERIFY(c->usageBits & BFB_USAGE_GET_FACE_VALUE);

    // Per-face data the analysis leaves: found by id, released with the core.
    SFBAllocator *a = f.alloc.get();
    // Must come from the core's own allocator, since the core frees this array when it is
    // destroyed.
    c->faceData = static_cast<BFBFaceData *>(a->ops->allocate(a, 2 * sizeof(BFBFaceData)));
    // Zeroed so that the pointers inside each entry are null and the core's release skips those
    // this test does not fill.
    std::memset(c->faceData, 0, 2 * sizeof(BFBFaceData));
    c->faceDataCount = 2;
    c->faceData[0].faceId = 4;
    c->faceData[1].faceId = 9;
    c->faceData[1].preparedFeatures = 0x804;
    c->faceData[1].lipTrace.limits[0] = static_cast<int32_t *>(a->ops->allocate(a, 64));
    QCOMPARE(c->ops->getFaceValue(c, 9, &value), SFB_OK);
    QCOMPARE(value, 0x804);
    // Once per-face data exists, an unknown id gives 0, not the full mask returned when there was
    // none at all.
    QCOMPARE(c->ops->getFaceValue(c, 5, &value), SFB_INVALID_ARGUMENT);
    QCOMPARE(value, 0);
}

// ---- Status ----------------------------------------------------------------------------

void TestFaceCore::freshStatus()
{
    CountingAllocator alloc;
    BFBStatus *s = nullptr;
    QCOMPARE(BFBStatus_Create(alloc.get(), &s), SFB_OK);
    // A new status has each slot at "not requested". That code is positive, so the search for any
    // positive code finds the same full mask.
    QCOMPARE(s->ops->findCode(s, SFB_NOT_REQUESTED), BFB_FEATURE_ALL);
    QCOMPARE(s->ops->findCode(s, BFB_STATUS_ANY_POSITIVE), BFB_FEATURE_ALL);
    QCOMPARE(s->ops->findCode(s, BFB_STATUS_ANY_NEGATIVE), 0u);
    s->codes[3] = -6;
    // The answer is a mask with one bit per matching slot: slot 3 gives 1 << 3, which is 8.
    QCOMPARE(s->ops->findCode(s, BFB_STATUS_ANY_NEGATIVE), 0x8u);
    QCOMPARE(s->ops->findCode(s, -6), 0x8u);
    s->ops->destroy(s);
    QCOMPARE(alloc.liveBlocks(), 0);
    // The count starts when failAt is called, so the allocation made at the top of this test does
    // not matter and the next one is refused.
    alloc.failAt(1);
    QCOMPARE(BFBStatus_Create(alloc.get(), &s), SFB_OUT_OF_MEMORY);
    // The pointer still held the status destroyed above; a failed creation must reset it, or a
    // caller might destroy that status twice.
    QVERIFY(!s);
}

void TestFaceCore::statusCodesBySlot_data()
{
    // The highest bit set picks the slot. 0x3 has bits 0 and 1 and reads slot 1, code 101; 0x10000
    // is bit 16, the last of the 17 slots. Bit 17 has no slot, and an empty mask names none, so
    // both are refused.
    QTest::addColumn<uint>("bits");
    QTest::addColumn<int>("code");
    QTest::newRow("blemish slot") << 0x10000u << 116;
    QTest::newRow("0x3 reads eye enhancement") << 0x3u << 101;
    QTest::newRow("skin smoothing") << 0x1u << 100;
    QTest::newRow("beyond the last feature") << 0x20000u << SFB_INVALID_ARGUMENT;
    QTest::newRow("empty mask") << 0u << SFB_INVALID_ARGUMENT;
}

void TestFaceCore::statusCodesBySlot()
{
    QFETCH(uint, bits);
    QFETCH(int, code);
    CountingAllocator alloc;
    BFBStatus *s = nullptr;
    QCOMPARE(BFBStatus_Create(alloc.get(), &s), SFB_OK);
    // Each slot gets 100 plus its index, so the code returned tells which slot was read.
    for (int i = 0; i < BFB_FEATURE_COUNT; ++i)
        s->codes[i] = 100 + i;
    QCOMPARE(s->ops->getCode(s, bits), code);
    s->ops->destroy(s);
}

void TestFaceCore::overallResult_data()
{
    QTest::addColumn<QList<int>>("codes"); // pairs: slot, code
    QTest::addColumn<int>("overall");
    QTest::newRow("nothing requested") << QList<int>{} << SFB_OK;
    QTest::newRow("all done") << QList<int>{0, 0, 3, 0} << SFB_OK;
    // Order of the slots does not decide: the worst code wins, with out of memory (-3) before
    // cancelled (98) and cancelled before partly done (97).
    QTest::newRow("memory beats cancel") << QList<int>{3, -3, 11, 98} << SFB_OUT_OF_MEMORY;
    QTest::newRow("cancel beats partly") << QList<int>{1, 97, 2, 98} << SFB_CANCELLED;
    QTest::newRow("partly done") << QList<int>{0, 0, 5, 97} << SFB_PARTLY_DONE;
    // A feature that failed for another reason does not fail the whole call; its code has to be
    // read from its own slot.
    QTest::newRow("other failures count as done") << QList<int>{0, -6} << SFB_OK;
}

void TestFaceCore::overallResult()
{
    QFETCH(QList<int>, codes);
    QFETCH(int, overall);
    CountingAllocator alloc;
    BFBStatus *s = nullptr;
    QCOMPARE(BFBStatus_Create(alloc.get(), &s), SFB_OK);
    // The list holds slot and code in turn. Slots it does not name stay "not requested" and do not
    // affect the overall result.
    for (int i = 0; i + 1 < codes.size(); i += 2)
        s->codes[codes[i]] = codes[i + 1];
    QCOMPARE(BFBStatus_Overall(s), overall);
    BFBStatus_Destroy(s);
}

// ---- Face records ------------------------------------------------------------------------

void TestFaceCore::eyeBoxes_data()
{
    QTest::addColumn<QPoint>("left");
    QTest::addColumn<QPoint>("right");
    QTest::addColumn<QRect>("leftBox");
    QTest::addColumn<QRect>("rightBox");
    // Each box is centred on its eye and reaches a quarter of the eye distance to each side: 40
    // pixels apart gives 10, so the left box runs from 90 to 110.
    QTest::newRow("inside") << QPoint(100, 100) << QPoint(140, 100) << QRect(90, 90, 20, 20)
                            << QRect(130, 90, 20, 20);
    // A quarter of the distance would be 10, but the left eye is 5 pixels from the edge. The
    // smaller reach is used for both eyes, so the right box shrinks to 10x10 as well.
    QTest::newRow("near the left edge")
        << QPoint(5, 100) << QPoint(45, 100) << QRect(0, 95, 10, 10) << QRect(40, 95, 10, 10);
    // Distance 0 gives empty boxes at the origin, not at the eyes, so a box without width carries
    // no position.
    QTest::newRow("coincident eyes") << QPoint(50, 50) << QPoint(50, 50) << QRect(0, 0, 0, 0)
                                     << QRect(0, 0, 0, 0);
    // The distance of 100 would allow 25, but row 997 of 1000 leaves 3, hence boxes 6 pixels wide
    // and high.
    QTest::newRow("near the bottom edge")
        << QPoint(300, 997) << QPoint(400, 997) << QRect(297, 994, 6, 6) << QRect(397, 994, 6, 6);
    // An eye at -4 makes the reach -4 and the size -8: x is -4 + 4 = 0 and y is 100 + 4 = 104.
    // Code that uses these boxes has to expect negative sizes.
    QTest::newRow("eye beyond the edge")
        << QPoint(-4, 100) << QPoint(40, 100) << QRect(0, 104, -8, -8) << QRect(44, 104, -8, -8);
}

void TestFaceCore::eyeBoxes()
{
    QFETCH(QPoint, left);
    QFETCH(QPoint, right);
    QFETCH(QRect, leftBox);
    QFETCH(QRect, rightBox);
    const SFBFaceRecord r = face(3, left.x(), left.y(), right.x(), right.y());
    BFBFace out;
    BFB_FaceFromRecord(&r, 1000, 1000, &out);
    QCOMPARE(out.size, BFB_FACE_SIZE);
    QCOMPARE(out.id, 3);
    auto q = [](const BFBRect &b) { return QRect(b.x, b.y, b.width, b.height); };
    QCOMPARE(q(out.leftEyeBox), leftBox);
    QCOMPARE(q(out.rightEyeBox), rightBox);
    QCOMPARE(q(out.mouthBox), QRect(0, 0, 0, 0));
    QVERIFY(!out.landmarks);
    QCOMPARE(out.classValueB, 0);
}

void TestFaceCore::classValuesComeFromTheAnalysisBlock()
{
    std::vector<BFBPoint> block(SFB_ANALYSIS_ENTRY_COUNT, BFBPoint{0, 0});
    // The class pair follows the last landmark, at the index given by landmarkCount, and its
    // second number is the class value.
    block[250] = {0, 4711};
    SFBFaceRecord r = face(1, 100, 100, 140, 100);
    r.analysis = block.data();
    r.landmarkCount = 250;
    r.angle = -12;
    BFBFace out;
    BFB_FaceFromRecord(&r, 500, 500, &out);
    // The core's face points at the record's analysis block, not at its editable landmarks, and
    // does not copy it, so the block must live as long as the face is used.
    QCOMPARE(out.landmarks, block.data());
    QCOMPARE(out.landmarkCount, 250u);
    QCOMPARE(out.classValueB, 4711);
    QCOMPARE(out.angle, -12);
    // A count beyond the block is carried but never used as an index.
    r.landmarkCount = 4000;
    BFB_FaceFromRecord(&r, 500, 500, &out);
    QCOMPARE(out.landmarkCount, 4000u);
    QCOMPARE(out.classValueB, 0);
}

void TestFaceCore::rescalingRoundsToNearest()
{
    BFBFace src;
    std::memset(&src, 0, sizeof src);
    src.size = BFB_FACE_SIZE;
    src.id = 7;
    src.angle = 90;
    src.secondAngle = 45;
    src.rect = {3, 5, 7, 9};
    src.leftEyeBox = {-3, 1, 3, 1};
    src.mouthBox = {10, 10, 2, 2};
    src.classValueA = 5;
    src.classValueB = 6;
    BFBFace dst;
    // Filled with a pattern that is not zero, so a field the call leaves alone can be told from
    // one it set to 0.
    std::memset(&dst, 0x11, sizeof dst);
    // The factors are in 1024ths, so 512 halves: 3 becomes 1.5 and rounds to 2, 5 becomes 3, 7
    // becomes 4 and 9 becomes 5.
    BFB_MakeCoreFace(&src, &dst, 512, 512);
    QCOMPARE(dst.rect.x, 2);
    QCOMPARE(dst.rect.y, 3);
    QCOMPARE(dst.rect.width, 4);
    QCOMPARE(dst.rect.height, 5);
    QCOMPARE(dst.leftEyeBox.x, -2); // halves away from zero
    QCOMPARE(dst.mouthBox.x, 5);
    QCOMPARE(dst.id, 7);
    QCOMPARE(dst.secondAngle, 45);
    QCOMPARE(dst.classValueB, 6);
    QCOMPARE(dst.classValueA, 0x11111111); // not written
}

void TestFaceCore::pow2Step_data()
{
    // Gives the power of two nearest to n, and at least 1. 7 is nearer to 8 than to 4, while 3 and
    // 6 lie midway and go down. The largest int is nearer to 2^31, but that does not fit, so the
    // answer stops at 2^30.
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("step");
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-5") << -5 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("3 ties low") << 3 << 2;
    QTest::newRow("6 ties low") << 6 << 4;
    QTest::newRow("7") << 7 << 8;
    QTest::newRow("1000") << 1000 << 1024;
    QTest::newRow("largest") << INT32_MAX << (1 << 30);
}

void TestFaceCore::pow2Step()
{
    QFETCH(int, n);
    QFETCH(int, step);
    QCOMPARE(BFB_Pow2Step(n), step);
}

// ---- Engine -----------------------------------------------------------------------------------

void TestFaceCore::engineOnTheDefaultAllocator()
{
    // A value that is neither null nor a real engine, so the checks below show that creation wrote
    // the pointer.
    SFBEngine *e = reinterpret_cast<SFBEngine *>(1);
    QCOMPARE(SFB_Create(&e), SFB_OK);
    QVERIFY(e && e->ops && e->core);
    QCOMPARE(e->allocator, SFB_DefaultAllocator());
    // An engine on the default allocator counts as its owner, so destroying the engine also calls
    // for the allocator's release.
    QCOMPARE(e->ownsAllocator, 1);
    QCOMPARE(e->params.header.size, 200u);
    QCOMPARE(e->params.header.flags, 3u);
    QCOMPARE(e->angle, 0);
    QCOMPARE(e->usageBits, 0u);
    QCOMPARE(e->core->mode, 3);
    QVERIFY(QByteArray(SFB_GetVersion()).endsWith(" Win32 generic v.2.4.21.0"));
    e->ops->destroy(e);

    // The default allocator: nothing for 0 bytes, room beyond the request otherwise.
    SFBAllocator *a = SFB_DefaultAllocator();
    QVERIFY(!a->ops->allocate(a, 0));
    auto *block = static_cast<uint8_t *>(a->ops->allocate(a, 5));
    QVERIFY(block);
    // Writes 16 bytes beyond the 5 asked for, relying on the extra room the default allocator adds
    // to a request.
    std::memset(block, 1, 21);
    a->ops->free(a, block);
    a->ops->free(a, nullptr);

    // A null allocator is no error: it selects the default one, ownership included, exactly as
    // SFB_Create does.
    SFBEngine *viaNull = nullptr;
    QCOMPARE(SFB_CreateWithAllocator(nullptr, &viaNull), SFB_OK);
    QCOMPARE(viaNull->allocator, SFB_DefaultAllocator());
    QCOMPARE(viaNull->ownsAllocator, 1);
    viaNull->ops->destroy(viaNull);
}

void TestFaceCore::engineOnACallersAllocator()
{
    CountingAllocator alloc;
    SFBEngine *e = nullptr;
    QCOMPARE(SFB_CreateWithAllocator(alloc.get(), &e), SFB_OK);
    QCOMPARE(e->allocator, alloc.get());
    QCOMPARE(e->ownsAllocator, 0);
    QCOMPARE(alloc.liveBlocks(), 2); // engine and core
    e->ops->destroy(e);
    QCOMPARE(alloc.liveBlocks(), 0);
    QCOMPARE(alloc.destroyCalls(), 0);
    QCOMPARE(alloc.foreignFrees(), 0);
}

void TestFaceCore::creationRefusesANullOutPointer()
{
    CountingAllocator alloc;
    QCOMPARE(SFB_CreateWithAllocator(alloc.get(), nullptr), SFB_INVALID_ARGUMENT);
    QCOMPARE(SFB_Create(nullptr), SFB_INVALID_ARGUMENT);
    // Without a place to return the engine the call must give up before allocating, since nobody
    // could release what it made.
    QCOMPARE(alloc.allocateCalls(), 0);
}

void TestFaceCore::creationFailingAnyAllocationLeavesNothing_data()
{
    // Creation takes two blocks. Refusing the first leaves nothing to undo; refusing the second
    // means the engine block already exists and has to be given back.
    QTest::addColumn<int>("failAt");
    QTest::newRow("engine") << 1;
    QTest::newRow("core") << 2;
}

void TestFaceCore::creationFailingAnyAllocationLeavesNothing()
{
    QFETCH(int, failAt);
    CountingAllocator alloc;
    alloc.failAt(failAt);
    SFBEngine *e = reinterpret_cast<SFBEngine *>(1);
    QCOMPARE(SFB_CreateWithAllocator(alloc.get(), &e), SFB_OUT_OF_MEMORY);
    QVERIFY(!e);
    QCOMPARE(alloc.liveBlocks(), 0);
    QCOMPARE(alloc.destroyCalls(), 0); // a caller's allocator is never destroyed
}

void TestFaceCore::ownedAllocatorIsDestroyedLast()
{
    CountingAllocator alloc;
    SFBEngine *e = nullptr;
    QCOMPARE(SFB_CreateWithAllocator(alloc.get(), &e), SFB_OK);
    // The allocator may go only after the last block has been returned to it, and the engine
    // itself is such a block. Destroying therefore has to read the allocator and this flag from
    // the engine before freeing it.
    e->ownsAllocator = 1; // as if the engine had made its allocator itself
    SFB_Destroy(e);
    QCOMPARE(alloc.destroyCalls(), 1);
    QCOMPARE(alloc.liveAtDestroy(), 0);
    SFB_Destroy(nullptr);
}

void TestFaceCore::rotationAngleRange_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("result");
    // The range is open at -180 and closed at 180. Both describe the same half turn, so just one
    // of them is accepted.
    QTest::newRow("-179") << -179 << SFB_OK;
    QTest::newRow("180") << 180 << SFB_OK;
    QTest::newRow("0") << 0 << SFB_OK;
    QTest::newRow("-180") << -180 << SFB_INVALID_ARGUMENT;
    QTest::newRow("181") << 181 << SFB_INVALID_ARGUMENT;
}

void TestFaceCore::rotationAngleRange()
{
    QFETCH(int, angle);
    QFETCH(int, result);
    CoreFixture f;
    SFBEngine *e = f.engine;
    // Puts a known angle in place, so a refused call can be seen to leave 33 unchanged.
    QCOMPARE(e->ops->setRotationAngle(e, 33), SFB_OK);
    // Cleared because the call above has already set the rotation bit, which would hide whether
    // the next one sets it.
    e->usageBits = 0;
    QCOMPARE(e->ops->setRotationAngle(e, angle), result);
    QCOMPARE(e->angle, result == SFB_OK ? angle : 33);
    QCOMPARE(e->usageBits, SFB_USAGE_ROTATION); // set even when refused
    QCOMPARE(e->ops->setRotationAngle(nullptr, 0), SFB_INVALID_ARGUMENT);
}

void TestFaceCore::setImageNeedsAtLeast64x64_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("reachesCore");
    QTest::newRow("64x64") << 64 << 64 << true;
    QTest::newRow("63x64") << 63 << 64 << false;
    QTest::newRow("64x63") << 64 << 63 << false;
    QTest::newRow("negative width") << -64 << 64 << false;
}

void TestFaceCore::setImageNeedsAtLeast64x64()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, reachesCore);
    CoreFixture f;
    SFBEngine *e = f.engine;
    std::vector<uint8_t> pixels;
    SFBImage img = borrowedImage(64, 64, pixels);
    // Only the descriptor changes; the buffer still holds 64x64 pixels. The sizes that are refused
    // must be refused before a pixel is read.
    img.width = w;
    img.height = h;
    const SFBResult r = e->ops->setImage(e, &img, 0);
    // Unlike setRotationAngle, which notes the call even when it refuses, a refused image leaves
    // no usage bit in the engine or in the core.
    QCOMPARE(bool(e->usageBits & SFB_USAGE_SET_IMAGE), reachesCore);
    QCOMPARE(bool(e->core->usageBits & BFB_USAGE_SET_IMAGE), reachesCore);
    QCOMPARE(r, reachesCore ? SFB_OK : SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->setImage(e, nullptr, 0), SFB_INVALID_ARGUMENT);
}

void TestFaceCore::laterOperationsAnswerNothingToDo()
{
    CoreFixture f;
    SFBEngine *e = f.engine;
    std::vector<uint8_t> pixels;
    const SFBImage img = borrowedImage(96, 64, pixels);
    // The box from face() ends at row 30 + 60 = 90, below this photo of 64 rows. processImageA and
    // processImageB refuse it for that, while applyConfigurations accepts the same face.
    SFBFaceRecord faces[1] = {face(1, 30, 30, 60, 30)};
    SFBFaceRecord *out = nullptr;
    int32_t count = -7;
    int32_t options[2] = {10, 20};
    SFBConfiguration configs[1];
    SFBConfiguration config;
    std::memset(&config, 0, sizeof config);

    // The whole-image passes are built: this face reaches below the photo.
    QCOMPARE(e->ops->processImageA(e, &img, faces, 1, options), SFB_INVALID_ARGUMENT);
    // Recommendations are built (tst_facerecommend): no face, nothing to recommend.
    QCOMPARE(e->ops->getRecommendedConfigurations(e, &img, faces, 0, configs), SFB_OK);
    // No faces is fine as a count of 0, but the pointers must still be given. applyConfigurations
    // differs: it takes a null list when the count is 0.
    QCOMPARE(e->ops->getRecommendedConfigurations(e, &img, nullptr, 0, nullptr), SFB_INVALID_ARGUMENT);
    // Apply is built: with every feature off every slot stays "not requested" and it succeeds.
    QCOMPARE(e->ops->applyConfigurations(e, &img, faces, 1, &config), SFB_OK);
    QCOMPARE(e->ops->applyConfigurations(e, &img, nullptr, 0, &config), SFB_OK);
    QCOMPARE(e->ops->processImageB(e, &img, faces, 1, options), SFB_INVALID_ARGUMENT);
    // Read before the refusals below. The two processImage calls were refused above, yet the four
    // operations tried so far leave four bits.
    QCOMPARE(e->usageBits, 0x4u | 0x10 | 0x20 | 0x80);

    // The refusals the finished operations keep.
    SFBImage small = img;
    small.width = 63;
    QCOMPARE(e->ops->detectFaces(e, &small, &out, &count), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->analyseFaces(e, &small, faces, 1), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->analyseFaces(e, &img, faces, 0), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->getRecommendedConfigurations(e, &small, faces, 1, configs), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->applyConfigurations(e, &small, faces, 1, &config), SFB_INVALID_ARGUMENT);
    // The array holds a single record, so the count of 101 has to be refused before the records
    // are read.
    QCOMPARE(e->ops->applyConfigurations(e, &img, faces, 101, &config), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->processImageA(e, &img, faces, 1, nullptr), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->exportFaces(e, 0, faces, 1, nullptr, nullptr), SFB_OK); // has no failure result
    QCOMPARE(e->ops->importFaces(e, nullptr, 0, 0, nullptr, nullptr), SFB_BAD_DATA);
    // Just the engine and its core: no working block of the calls above, finished or refused, is
    // still held.
    QCOMPARE(f.alloc.liveBlocks(), 2);
}

void TestFaceCore::addedFacesGetIdsAboveTheLargest_data()
{
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<int>("firstNewId");
    // New ids continue from the largest one present, counted from at least 0: 3 and 7 lead to 8, 9
    // and 10, while -4 and -9 lead to 1.
    QTest::newRow("empty list") << QList<int>{} << 1;
    QTest::newRow("ids 3 and 7") << QList<int>{3, 7} << 8;
    QTest::newRow("negative ids count as 0") << QList<int>{-4, -9} << 1;
}

void TestFaceCore::addedFacesGetIdsAboveTheLargest()
{
    QFETCH(QList<int>, existing);
    QFETCH(int, firstNewId);
    CoreFixture f;
    SFBEngine *e = f.engine;
    SFBAllocator *a = f.alloc.get();

    SFBFaceRecord *list = nullptr;
    int32_t count = existing.size();
    if (count > 0) {
        // The list must come from the engine's allocator, because addFaces replaces it with a
        // longer one and freeFaces releases it later.
        list = static_cast<SFBFaceRecord *>(a->ops->allocate(a, uint32_t(count * sizeof(SFBFaceRecord))));
        for (int i = 0; i < count; ++i)
            list[i] = face(existing[i], 10 + i, 10, 30 + i, 10);
        // A landmark block travels with its record.
        list[0].landmarks = static_cast<BFBPoint *>(a->ops->allocate(a, 2000));
    }
    // Remembered before the call, since addFaces may free the array that list points to.
    BFBPoint *firstBlock = count > 0 ? list[0].landmarks : nullptr;
    // The ids given here, two of them equal, are ignored. The eye positions 1, 2 and 3 identify
    // the records afterwards and show that their order is kept.
    const SFBFaceRecord added[3] = {face(99, 1, 1, 9, 1), face(99, 2, 2, 9, 2), face(0, 3, 3, 9, 3)};
    QCOMPARE(e->ops->addFaces(e, added, 3, &list, &count), SFB_OK);
    QCOMPARE(count, existing.size() + 3);
    for (int i = 0; i < existing.size(); ++i)
        QCOMPARE(list[i].id, existing[i]);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(list[existing.size() + i].id, firstNewId + i);
        QCOMPARE(list[existing.size() + i].leftEyeX, i + 1);
    }
    if (firstBlock)
        QCOMPARE(list[0].landmarks, firstBlock);
    QCOMPARE(e->usageBits, 0u);
    e->ops->freeFaces(e, list, count);
    QCOMPARE(e->usageBits, SFB_USAGE_FREE_FACES);
    // Back to engine and core: the old array went when the list grew, and freeFaces took the new
    // one together with the landmark block.
    QCOMPARE(f.alloc.liveBlocks(), 2);
}

void TestFaceCore::addFacesRefusals()
{
    CoreFixture f;
    SFBEngine *e = f.engine;
    const SFBFaceRecord added[1] = {face(0, 1, 1, 9, 1)};
    SFBFaceRecord *list = nullptr;
    int32_t count = 0;
    QCOMPARE(e->ops->addFaces(e, added, 0, &list, &count), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->addFaces(e, added, -1, &list, &count), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->addFaces(e, nullptr, 1, &list, &count), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->addFaces(e, added, 1, nullptr, &count), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->addFaces(e, added, 1, &list, nullptr), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->addFaces(nullptr, added, 1, &list, &count), SFB_INVALID_ARGUMENT);
    // A count the list cannot hold in 32-bit bytes is refused, not wrapped.
    QCOMPARE(e->ops->addFaces(e, added, INT32_MAX, &list, &count), SFB_INVALID_ARGUMENT);
    // Armed after the engine exists, so the refused allocation is that of the new list. The
    // caller's list and count must then stay as they were.
    f.alloc.failAt(1);
    QCOMPARE(e->ops->addFaces(e, added, 1, &list, &count), SFB_OUT_OF_MEMORY);
    QVERIFY(!list);
    QCOMPARE(count, 0);
}

void TestFaceCore::replaceFaceById()
{
    CoreFixture f;
    SFBEngine *e = f.engine;
    SFBFaceRecord list[3] = {face(1, 10, 10, 20, 10), face(5, 30, 30, 40, 30), face(9, 50, 50, 60, 50)};
    SFBFaceRecord replacement = face(5, 70, 71, 90, 72);
    QCOMPARE(e->ops->replaceFace(e, &replacement, list, 3), SFB_OK);
    QCOMPARE(list[1].leftEyeY, 71);
    QCOMPARE(list[0].leftEyeY, 10);
    // A copy of the raw bytes, to show that an id not found changes none of the three records.
    const QByteArray before(reinterpret_cast<const char *>(list), sizeof list);
    replacement.id = 4;
    QCOMPARE(e->ops->replaceFace(e, &replacement, list, 3), SFB_FACE_NOT_FOUND);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(list), sizeof list), before);
    QCOMPARE(e->ops->replaceFace(e, &replacement, list, 0), SFB_INVALID_ARGUMENT);
    // A negative count is treated as a list in which nothing is found, whereas a count of 0 is an
    // invalid argument. Callers see different codes for the two.
    QCOMPARE(e->ops->replaceFace(e, &replacement, list, -1), SFB_FACE_NOT_FOUND);
    QCOMPARE(e->ops->replaceFace(e, nullptr, list, 3), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->ops->replaceFace(e, &replacement, nullptr, 3), SFB_INVALID_ARGUMENT);
    QCOMPARE(e->usageBits, 0u);
}

void TestFaceCore::faceClassValue()
{
    CoreFixture f;
    SFBEngine *e = f.engine;
    SFBFaceRecord r = face(1, 10, 10, 20, 10);
    // Without an analysis block the answer is 0, so 0 cannot be told from a class value of 0.
    QCOMPARE(e->ops->getFaceClassValue(e, &r), 0);
    std::vector<BFBPoint> block(SFB_ANALYSIS_ENTRY_COUNT, BFBPoint{0, 0});
    block[250] = {0, 31};
    block[12] = {0, 12};
    r.analysis = block.data();
    r.landmarkCount = 250;
    QCOMPARE(e->ops->getFaceClassValue(e, &r), 31);
    // The index follows landmarkCount and is not fixed at 250: with 12 landmarks, entry 12 is
    // read.
    r.landmarkCount = 12;
    QCOMPARE(e->ops->getFaceClassValue(e, &r), 12);
    r.landmarkCount = 251; // the entry would lie past the block
    QCOMPARE(e->ops->getFaceClassValue(e, &r), 0);
    QCOMPARE(e->usageBits, 0u);
}

void TestFaceCore::engineTakesFacesAndLeavesNoBlock()
{
    CountingAllocator alloc;
    SFBAllocator *a = alloc.get();
    SFBEngine *e = nullptr;
    QCOMPARE(SFB_CreateWithAllocator(a, &e), SFB_OK);
    const SFBFaceRecord hand[2] = {face(0, 100, 100, 140, 100), face(0, 300, 120, 350, 118)};
    SFBFaceRecord *list = nullptr;
    int32_t count = 0;
    QCOMPARE(e->ops->addFaces(e, hand, 2, &list, &count), SFB_OK);
    // The second call has to extend the list made by the first, so the third face continues with
    // id 3.
    QCOMPARE(e->ops->addFaces(e, hand, 1, &list, &count), SFB_OK);
    QCOMPARE(count, 3);
    QCOMPARE(list[2].id, 3);
    // Blocks as the analysis will attach them.
    for (int i = 0; i < count; ++i) {
        list[i].landmarks = static_cast<BFBPoint *>(a->ops->allocate(a, 250 * sizeof(BFBPoint)));
        // One entry more than the landmarks: the class pair sits at index 250, behind the last
        // point.
        list[i].analysis = static_cast<BFBPoint *>(a->ops->allocate(a, 251 * sizeof(BFBPoint)));
        std::memset(list[i].analysis, 0, 251 * sizeof(BFBPoint));
        list[i].analysis[250].y = 20 + i;
        list[i].landmarkCount = 250;
    }
    QCOMPARE(e->ops->getFaceClassValue(e, &list[1]), 21);
    std::vector<uint8_t> pixels;
    const SFBImage img = borrowedImage(640, 480, pixels);
    SFBConfiguration config;
    std::memset(&config, 0, sizeof config);
    QCOMPARE(e->ops->setRotationAngle(e, -90), SFB_OK);
    // Applies to the first of the three faces only. With a zeroed configuration no feature is on,
    // so the call succeeds without changing the borrowed pixels' owner or the list.
    QCOMPARE(e->ops->applyConfigurations(e, &img, list, 1, &config), SFB_OK);
    // Comes before destroy, since freeing the list and its blocks needs the engine and its
    // allocator.
    e->ops->freeFaces(e, list, count);
    e->ops->destroy(e);
    QCOMPARE(alloc.liveBlocks(), 0);
    QCOMPARE(alloc.foreignFrees(), 0);
}

void TestFaceCore::everyAllocationFailureOfALifecycleIsClean()
{
    // Create, add faces twice, take a status and a working image, destroy: refuse
    // each allocation in turn and check that nothing is left behind.
    auto lifecycle = [](CountingAllocator &alloc) {
        // Returns true when each step worked. After a failed step the && chain skips the remaining
        // ones, but the clean-up below still runs.
        SFBAllocator *a = alloc.get();
        SFBEngine *e = nullptr;
        if (SFB_CreateWithAllocator(a, &e) != SFB_OK)
            return false;
        const SFBFaceRecord hand[2] = {face(0, 100, 100, 140, 100), face(0, 300, 120, 350, 118)};
        SFBFaceRecord *list = nullptr;
        int32_t count = 0;
        bool complete = e->ops->addFaces(e, hand, 2, &list, &count) == SFB_OK;
        complete = complete && e->ops->addFaces(e, hand, 1, &list, &count) == SFB_OK;
        BFBStatus *status = nullptr;
        complete = complete && BFBStatus_Create(a, &status) == SFB_OK;
        BFBStatus_Destroy(status);
        // Working images the core owns until it is destroyed.
        complete =
            complete && BFB_AllocImage(a, &e->core->scratch[0], 80, 60, SFB_FORMAT_YCBCR420_PLANAR) == SFB_OK;
        // Also reached when the first addFaces failed; the list is then null with count 0, and
        // both calls must cope with that.
        e->ops->freeFaces(e, list, count);
        e->ops->destroy(e);
        return complete;
    };
    // A run without failures first, to learn how many allocations there are to refuse.
    CountingAllocator probe;
    QVERIFY(lifecycle(probe));
    const int calls = probe.allocateCalls();
    // Guards the loop below: if the lifecycle allocated too little, the loop would pass while
    // testing almost nothing.
    QVERIFY(calls >= 8);
    QCOMPARE(probe.liveBlocks(), 0);
    for (int n = 1; n <= calls; ++n) {
        // A new allocator for each round, so counts and blocks of an earlier round cannot blur the
        // result.
        CountingAllocator alloc;
        alloc.failAt(n);
        // Each refused allocation must also be reported by some step. A failure that was swallowed
        // would let the lifecycle return true and fail here.
        QVERIFY2(!lifecycle(alloc), qPrintable(QStringLiteral("allocation %1").arg(n)));
        QVERIFY2(alloc.liveBlocks() == 0, qPrintable(QStringLiteral("allocation %1 leaves blocks").arg(n)));
        QCOMPARE(alloc.foreignFrees(), 0);
    }
}

// Runs the tests without creating an application object, so a test added here cannot rely on an
// event loop.
QTEST_APPLESS_MAIN(TestFaceCore)
#include "tst_facecore.moc"
