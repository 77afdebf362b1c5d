/*
 * Applies entries of the shared preset list to fresh or altered parameters, checks what ends up in
 * the layers and masks, and checks that findVignettePreset can name the entry again from those
 * values alone. Slots ending in _data fill a table, and QtTest runs the slot of the same name once
 * for each row. No slot depends on another having run, because each one that needs parameters
 * builds its own and the list is only read.
 */
#include "model/presets/vignettepreset.h"

#include <QtTest>

#include <cmath>

class TestVignettePresets : public QObject
{
    Q_OBJECT

  private slots:
    void listHasTwelveEntriesInOrder();
    void everyEntryIsRecognisedAfterApplying_data();
    void everyEntryIsRecognisedAfterApplying();
    void changedFeatherOrLayerThreeMaskIsNotRecognised();
    void resetVignetteKeepsLayerZeroAndResetsTheRest();
    void unknownNameChangesNothing();
    void maskSizes_data();
    void maskSizes();
    void mapRangeMapsLinearly();
};

void TestVignettePresets::listHasTwelveEntriesInOrder()
{
    const QList<VignettePreset> &list = vignettePresets();
    QCOMPARE(list.size(), 12);
    QCOMPARE(list.first().name, QString("Heavy Portrait Vignette"));
    QCOMPARE(list.at(6).name, QString("Blue Sky Field Gradient"));
    QCOMPARE(list.last().name, QString("Reset Linear Gradient"));
    QCOMPARE(&vignettePresets(), &list); // built once
}

void TestVignettePresets::everyEntryIsRecognisedAfterApplying_data()
{
    QTest::addColumn<int>("entry");
    // The count is written out here, so it has to follow the list: at(i) needs an index below the
    // size, and a longer list would leave its last entries untested.
    for (int i = 0; i < 12; ++i)
        QTest::newRow(qPrintable(vignettePresets().at(i).name)) << i;
}

void TestVignettePresets::everyEntryIsRecognisedAfterApplying()
{
    QFETCH(int, entry);
    const QList<VignettePreset> &list = vignettePresets();
    QVEKParams params;
    params.layerParams(0).TCC = 42; // a custom correction in layer 0 must not matter
    params.layerParams(0).bGroupColor = true;
    QVERIFY(applyVignettePreset(list, params, list.at(entry).name));
    QVERIFY(params.layersEnabled());
    // Applying an entry leaves layer 0 to the caller, so the 42 is still there, and the lookup
    // below has to succeed in spite of it.
    QCOMPARE(params.layerParams(0).TCC, 42);
    QCOMPARE(params.layerParams(1).bGroupFinishing, true);
    QCOMPARE(params.layerParams(2).bGroupFinishing, true);
    QCOMPARE(params.layerParams(1).lxOpacity, 100);
    // The lookup gets the parameters but not the name, so two entries that it cannot tell apart
    // would show up here as a wrong name.
    const VignettePreset *found = findVignettePreset(list, params);
    QVERIFY(found);
    QCOMPARE(found->name, list.at(entry).name);
}

void TestVignettePresets::changedFeatherOrLayerThreeMaskIsNotRecognised()
{
    const QList<VignettePreset> &list = vignettePresets();
    for (const VignettePreset &entry : list) {
        QVEKParams params;
        entry.apply(params);
        // Every variant starts from a new copy of the applied parameters, so a lookup result can
        // be traced to the change made in that copy.
        QVEKParams feathered = params;
        // A step of 0.01 has to lie outside whatever rounding tolerance the lookup allows for
        // feather.
        feathered.layerMask(2).feather += 0.01f;
        QVERIFY2(!findVignettePreset(list, feathered), qPrintable(entry.name));
        QVEKParams finishing = params;
        // Layer 3 counts towards a match too: switching on a mask there must break it although
        // layers 1 and 2 are unchanged.
        finishing.layerMask(3).type = MASK_ALL;
        QVERIFY2(!findVignettePreset(list, finishing), qPrintable(entry.name));
        // The blend of the two masks is not part of what an entry reproduces.
        QVEKParams blended = params;
        blended.layerMask(1).transparency = 0.4f;
        blended.layerMask(2).transparency = 0.4f;
        const VignettePreset *stillFound = findVignettePreset(list, blended);
        QVERIFY2(stillFound && stillFound->name == entry.name, qPrintable(entry.name));
    }
}

void TestVignettePresets::resetVignetteKeepsLayerZeroAndResetsTheRest()
{
    QVEKParams params;
    // The parameters start with values the preset must either keep (77 in layer 0) or clear (40,
    // MASK_ALL and 12 degrees), so the zeros found later were written by the preset and are not
    // just defaults.
    params.layerParams(0).strength = 77;
    params.layerParams(0).ASSOn = false;
    params.layerParams(3).iFinishExposure = 40;
    params.layerMask(3).type = MASK_ALL;
    params.cropParams().angle = 12.0f;
    QVERIFY(applyVignettePreset(vignettePresets(), params, "Reset Vignette"));
    QCOMPARE(params.layerParams(0).strength, 77);
    QCOMPARE(params.layerMask(1).type, int(MASK_RADIAL));
    QCOMPARE(params.layerMask(2).type, int(MASK_RADIAL));
    // Both layers carry a radial mask, so the invert flag is what distinguishes the two masks
    // here.
    QVERIFY(!params.layerMask(1).invert);
    QVERIFY(params.layerMask(2).invert);
    for (int layer = 1; layer <= 2; ++layer) {
        const VEKParams &b = params.layerParams(layer);
        QVERIFY(b.bGroupFinishing);
        QVERIFY(!b.bFinishTemp && !b.bFinishExposure && !b.bFinishContrast && !b.bFinishSaturation);
        QCOMPARE(b.strength, 0);
    }
    QVERIFY(params.layersEnabled());
    QCOMPARE(params.layerMask(3).type, int(MASK_NONE));
    QCOMPARE(params.layerParams(3).iFinishExposure, 0);
    // The reset reaches beyond the layers: the crop angle of 12 is cleared as well.
    QCOMPARE(params.cropParams().angle, 0.0f);
}

void TestVignettePresets::unknownNameChangesNothing()
{
    QVEKParams params;
    const QVEKParams before = params;
    // Names are matched with regard to case. The list holds "Reset Vignette", so this spelling
    // must return false and leave the parameters equal to the copy taken before.
    QVERIFY(!applyVignettePreset(vignettePresets(), params, "reset vignette"));
    QVERIFY(params == before);
    QVERIFY(!params.layersEnabled());
}

void TestVignettePresets::maskSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type1");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("feather");
    // A size of 165 on a scale of 0 to 200 is mapped to the range 0.1 to 2.0, giving 165 x 1.9 /
    // 200 + 0.1 = 1.6675. Divided by the square root of 2 this is 1.1791, for width and height
    // alike.
    const double portrait = (165 * 1.9 / 200 + 0.1) / std::sqrt(2.0);
    QTest::newRow("heavy portrait") << "Heavy Portrait Vignette" << int(MASK_RADIAL) << portrait << portrait
                                    << 0.8;
    QTest::newRow("light portrait") << "Light Portrait Vignette" << int(MASK_RADIAL) << portrait << portrait
                                    << 0.8;
    QTest::newRow("brighten edges") << "Brighten Edges Vignette" << int(MASK_RADIAL) << 0.99237 << 1.28047
                                    << 0.75;
    // For the gradients type1 describes layer 1 only; maskSizes expects the opposite edge,
    // MASK_BOTTOM, in layer 2 with the same height and feather.
    QTest::newRow("shadow floor") << "Shadow Floor Gradient" << int(MASK_TOP) << 0.0 << 0.075 << 1.0;
    QTest::newRow("reset linear") << "Reset Linear Gradient" << int(MASK_TOP) << 0.0 << 0.5 << 0.4;
    QTest::newRow("amber field") << "Amber Field Gradient" << int(MASK_TOP) << 0.0 << 0.5 << 0.5;
}

void TestVignettePresets::maskSizes()
{
    QFETCH(QString, name);
    QFETCH(int, type1);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, feather);
    QVEKParams params;
    QVERIFY(applyVignettePreset(vignettePresets(), params, name));
    QVERIFY(std::abs(1.1791 - (165 * 1.9 / 200 + 0.1) / std::sqrt(2.0)) < 1e-4);
    for (int layer = 1; layer <= 2; ++layer) {
        const VEKLayerMask &m = params.layerMask(layer);
        // The || binds tighter than the ?:, so layer 1 always expects type1, and layer 2 expects
        // it only for radial masks.
        QCOMPARE(m.type, layer == 1 || type1 == MASK_RADIAL ? type1 : int(MASK_BOTTOM));
        // The expected sizes are partly rounded to five decimals, hence the tolerance. On failure
        // the message shows the actual size with eight digits.
        QVERIFY2(std::abs(m.width - width) < 1e-4, qPrintable(QString::number(m.width, 'g', 8)));
        QVERIFY2(std::abs(m.height - height) < 1e-4, qPrintable(QString::number(m.height, 'g', 8)));
        QVERIFY(std::abs(m.feather - feather) < 1e-6);
        QCOMPARE(m.centerX, 0.5f);
        QCOMPARE(m.centerY, 0.5f);
        QCOMPARE(m.transparency, 0.0f);
        QCOMPARE(m.radius, 0.0f);
        QCOMPARE(m.angle, 0.0f);
    }
}

void TestVignettePresets::mapRangeMapsLinearly()
{
    // The arguments are low input, low output, high input, high output and value: (1.05 - 0.1) /
    // (2.0 - 0.1) = 0.5, and half of 0 to 200 is 100.
    QCOMPARE(mapRange(0.1f, 0.0f, 2.0f, 200.0f, 1.05f), 100.0f);
    QCOMPARE(mapRange(0.0f, 0.0f, 1.0f, 100.0f, 0.25f), 25.0f);
}

QTEST_GUILESS_MAIN(TestVignettePresets)
#include "tst_vignettepresets.moc"
