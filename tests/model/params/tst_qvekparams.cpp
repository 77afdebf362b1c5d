/*
 * Checks QVEKParams, a set of layers that each have a parameter block and a mask, plus a layer
 * switch and a crop record. A layer is active when its mask type is not MASK_NONE, and that count
 * decides whether the crop takes part in comparisons. The cases also cover copying, swapping
 * layers and toEngineBundle(), which hands out pointers into the object and may change its masks
 * on the way.
 */
#include "model/params/qvekparams.h"

#include <QtTest>

class TestQVekParams : public QObject
{
    Q_OBJECT

  private slots:
    void newObjectHasOnlyLayerZeroActive();
    void fromParamsCopiesLayerZero();
    void cropCountsOnlyWithMoreThanOneActiveLayer();
    void equalityComparesLayersMasksAndSwitch();
    void maskEquality_data();
    void maskEquality();
    void cropParamsEquality();
    void engineBundleClearsDisabledGradientLayers();
    void engineBundleKeepsEnabledGradientLayers();
    void copyFromKeepsCropAssignmentCopiesIt();
    void copiesAreIndependent();
    void swapLayersExchangesBlocksNotMasks();
    void finishingEnabledReadsLayerThree();
};

// Layers 1 to 3 exist from the start with default blocks and centred masks, but MASK_NONE keeps
// them inactive. Layer 0 has MASK_ALL, hence a count of 1.
void TestQVekParams::newObjectHasOnlyLayerZeroActive()
{
    const QVEKParams p;
    QCOMPARE(p.layerCount(), 4);
    QCOMPARE(p.activeLayerCount(), 1);
    QVERIFY(!p.layersEnabled());
    QCOMPARE(p.layerMask(0).type, int(MASK_ALL));
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(p.layerMask(i).type, int(MASK_NONE));
        QCOMPARE(p.layerMask(i).centerX, 0.5f);
        QCOMPARE(p.layerMask(i).centerY, 0.5f);
        QCOMPARE(p.layerMask(i).feather, 0.5f);
        QVERIFY(paramsEqual(p.layerParams(i), defaultParams()));
    }
    QCOMPARE(p.cropParams(), VEKCropParams());
    QCOMPARE(p.cropParams().width, 1.0f);
    QVERIFY(!p.finishingEnabled());
    QCOMPARE(QVEKParams(0).layerCount(), 1); // never without layer 0
}

// The block goes into layer 0 alone; layer 1 keeps the default TCC of 0.
void TestQVekParams::fromParamsCopiesLayerZero()
{
    VEKParams block = defaultParams();
    block.TCC = 77;
    const QVEKParams p = QVEKParams::fromParams(block);
    QCOMPARE(p.layerCount(), 4);
    QCOMPARE(p.layerParams(0).TCC, 77);
    QCOMPARE(p.layerParams(1).TCC, 0);
}

// The two objects differ in the crop angle throughout. With layer 0 alone active they still count
// as equal; giving layer 3 a mask in both raises the count to 2, and the same angle difference now
// makes them unequal.
void TestQVekParams::cropCountsOnlyWithMoreThanOneActiveLayer()
{
    QVEKParams a;
    QVEKParams b;
    b.cropParams().angle = 90.0f;
    QVERIFY(a == b);
    a.layerMask(3).type = MASK_ALL;
    b.layerMask(3).type = MASK_ALL;
    QCOMPARE(a.activeLayerCount(), 2);
    QVERIFY(a != b);
}

// other is set back to base before each further check, so a result comes from one kind of
// difference at a time.
void TestQVekParams::equalityComparesLayersMasksAndSwitch()
{
    const QVEKParams base;
    QVEKParams other;
    // Layer 2 is inactive here, yet its block is compared all the same.
    other.layerParams(2).iFinishTemp = 5;
    QVERIFY(base != other);

    other = base;
    other.setLayersEnabled(true);
    QVERIFY(base != other);

    other = base;
    other.layerMask(0).feather = 0.2f;
    QVERIFY(base != other);

    other = base;
    other.layerParams(0).bNeutralDensity = true; // its group is off in both
    other.layerParams(0).noiseReserved = 0;      // never compared
    QVERIFY(base == other);

    // A different number of layers is enough to make two default objects unequal.
    QVERIFY(QVEKParams(4) != QVEKParams(3));
}

// With MASK_NONE the geometry has no effect, so leftover values must not make two masks differ.
// With the other types it counts.
void TestQVekParams::maskEquality_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("equalWithOtherGeometry");
    QTest::newRow("none ignores geometry") << int(MASK_NONE) << true;
    QTest::newRow("all compares geometry") << int(MASK_ALL) << false;
    QTest::newRow("radial compares geometry") << int(MASK_RADIAL) << false;
}

// Changes transparency, centre and inversion one after the other, each from a fresh copy of a, so
// that a field left out of the comparison would show up.
void TestQVekParams::maskEquality()
{
    QFETCH(int, type);
    QFETCH(bool, equalWithOtherGeometry);
    VEKLayerMask a;
    a.type = type;
    VEKLayerMask b = a;
    QVERIFY(a == b);
    b.transparency = 0.4f;
    QCOMPARE(a == b, equalWithOtherGeometry);
    b = a;
    b.centerX = 0.1f;
    QCOMPARE(a == b, equalWithOtherGeometry);
    b = a;
    b.invert = true;
    QCOMPARE(a == b, equalWithOtherGeometry);
    b = a;
    // MASK_TOP is none of the types in the table, so this differs in every row, even for
    // MASK_NONE.
    b.type = MASK_TOP;
    QVERIFY(a != b);
}

void TestQVekParams::cropParamsEquality()
{
    VEKCropParams a;
    VEKCropParams b;
    QVERIFY(a == b);
    b.flipVertical = true;
    QVERIFY(a != b);
    b = a;
    b.centerY = 0.25f;
    QVERIFY(a != b);
}

// While the layer switch is off, toEngineBundle() sets the masks of layers 1 and 2 to MASK_NONE in
// the object itself, not just in the bundle. Layer 3 does not depend on the switch. Call it on a
// copy if the masks are still needed.
void TestQVekParams::engineBundleClearsDisabledGradientLayers()
{
    QVEKParams p;
    p.layerMask(1).type = MASK_TOP;
    p.layerMask(2).type = MASK_BOTTOM;
    p.layerMask(3).type = MASK_ALL;
    PlatformParams bundle;
    // A leftover count that the call must reset to 0 along with the null faces pointer.
    bundle.faceCount = 3;
    p.toEngineBundle(bundle);
    QCOMPARE(p.layerMask(1).type, int(MASK_NONE));
    QCOMPARE(p.layerMask(2).type, int(MASK_NONE));
    QCOMPARE(p.layerMask(3).type, int(MASK_ALL));
    QCOMPARE(bundle.layerCount, 4);
    // The bundle points into p and owns nothing, so p has to outlive it, and later changes to p
    // show through it.
    QCOMPARE(bundle.layers, &p.layerParams(0));
    QCOMPARE(bundle.masks, &p.layerMask(0));
    QCOMPARE(bundle.crop, &p.cropParams());
    QVERIFY(!bundle.faces);
    QCOMPARE(bundle.faceCount, 0);
}

void TestQVekParams::engineBundleKeepsEnabledGradientLayers()
{
    QVEKParams p;
    p.setLayersEnabled(true);
    p.layerMask(1).type = MASK_RADIAL;
    PlatformParams bundle;
    p.toEngineBundle(bundle);
    QCOMPARE(p.layerMask(1).type, int(MASK_RADIAL));
    // Layer 0 and the radial layer 1.
    QCOMPARE(p.activeLayerCount(), 2);
}

// copyFrom() takes over blocks, masks and switch but leaves the target's crop, here the default
// centre of 0.5. Assignment takes the crop too. Choose between them by whether the target should
// keep its own framing.
void TestQVekParams::copyFromKeepsCropAssignmentCopiesIt()
{
    QVEKParams source;
    source.cropParams().centerX = 0.3f;
    source.layerParams(0).TCC = 12;
    source.layerMask(2).type = MASK_RADIAL;
    source.setLayersEnabled(true);

    QVEKParams target;
    target.copyFrom(source);
    QCOMPARE(target.layerParams(0).TCC, 12);
    QCOMPARE(target.layerMask(2).type, int(MASK_RADIAL));
    QVERIFY(target.layersEnabled());
    QCOMPARE(target.cropParams().centerX, 0.5f);

    target.copyFrom(target); // self: nothing
    QCOMPARE(target.layerParams(0).TCC, 12);

    QVEKParams assigned;
    assigned = source;
    QCOMPARE(assigned.cropParams().centerX, 0.3f);
    // Layer 2 has a mask, so two layers are active and this comparison includes the crop.
    QVERIFY(assigned == source);
}

// Changes the copy and looks at the source: blocks and masks must not be shared between the two.
void TestQVekParams::copiesAreIndependent()
{
    QVEKParams source;
    QVEKParams copy(source);
    copy.layerParams(0).TCC = 99;
    copy.layerMask(1).type = MASK_TOP;
    QCOMPARE(source.layerParams(0).TCC, 0);
    QCOMPARE(source.layerMask(1).type, int(MASK_NONE));
}

// A mask belongs to the position and not to the block, so after the swap the settings apply to the
// other area. The same index twice, or one beyond the last layer, changes nothing.
void TestQVekParams::swapLayersExchangesBlocksNotMasks()
{
    QVEKParams p;
    p.layerParams(1).iFinishTemp = 10;
    p.layerParams(2).iFinishTemp = 20;
    p.layerMask(1).type = MASK_TOP;
    p.layerMask(2).type = MASK_BOTTOM;
    p.swapLayers(1, 2);
    QCOMPARE(p.layerParams(1).iFinishTemp, 20);
    QCOMPARE(p.layerParams(2).iFinishTemp, 10);
    QCOMPARE(p.layerMask(1).type, int(MASK_TOP));
    QCOMPARE(p.layerMask(2).type, int(MASK_BOTTOM));
    p.swapLayers(1, 1);
    p.swapLayers(1, 9); // out of range: nothing
    QCOMPARE(p.layerParams(1).iFinishTemp, 20);
}

// The flag in layer 0 has no influence. A set of two layers has no layer 3 and must answer false
// instead of reading past its end.
void TestQVekParams::finishingEnabledReadsLayerThree()
{
    QVEKParams p;
    p.layerParams(0).bGroupFinishing = true;
    QVERIFY(!p.finishingEnabled());
    p.layerParams(3).bGroupFinishing = true;
    QVERIFY(p.finishingEnabled());
    QVERIFY(!QVEKParams(2).finishingEnabled());
}

// Plain values need no application object, so the appless variant is enough.
QTEST_APPLESS_MAIN(TestQVekParams)
#include "tst_qvekparams.moc"
