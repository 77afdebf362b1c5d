/*
 * Checks how layer and mask records turn into a LayerApplySet. Each test changes a few fields on
 * default records, and convert() wraps them in a view, fills a ParamSet from it and passes that to
 * LayerApplyConversion. Nothing is kept between conversions, so a test can change a record and
 * convert again.
 */
#include "model/params/platformparams.h"
#include "model/params/vekcropparams.h"
#include "model/params/veklayermask.h"
#include "model/params/vekparams.h"
#include "platform/apply/layerapplyset.h"
#include "platform/apply/paramset.h"

#include <QtTest>

class LayerApplySetTest : public QObject
{
    Q_OBJECT

  private:
    // The array references fix the size at four, which has to agree with layerCount and with the
    // size given to ParamSet.
    static LayerApplySet convert(const VEKParams (&layers)[4], const VEKLayerMask (&masks)[4])
    {
        VEKCropParams crop;
        PlatformParams view;
        view.layerCount = 4;
        view.layers = layers;
        view.masks = masks;
        view.crop = &crop;
        ParamSet set(4);
        set.fill(view);
        return LayerApplyConversion::fromParamSet(set);
    }

  private slots:
    void finishingFollowsItsGroup()
    {
        VEKParams layers[4];
        VEKLayerMask masks[4];
        layers[0].bGroupFinishing = true;
        layers[0].bFinishSaturation = true;
        layers[0].iFinishSaturation = -30;
        layers[0].bFinishContrast = true;
        layers[0].iFinishContrast = 25;
        LayerApplySet set = convert(layers, masks);
        // Finishing saturation arrives among the colour values, while finishing contrast arrives
        // among the finishing tones.
        QVERIFY(set.layers[0].colourOn[LayerApplyBlock::Saturation]);
        QCOMPARE(set.layers[0].colourValue[LayerApplyBlock::Saturation], -30);
        QVERIFY(set.layers[0].finishing.on[FinishingTone::Contrast]);
        QCOMPARE(set.layers[0].finishing.value[FinishingTone::Contrast], 25);
        // Both finishing switches stay set, so the group switch alone must turn the two results
        // off.
        layers[0].bGroupFinishing = false;
        set = convert(layers, masks);
        QVERIFY(!set.layers[0].colourOn[LayerApplyBlock::Saturation]);
        QVERIFY(!set.layers[0].finishing.on[FinishingTone::Contrast]);
    }

    void lutsOpacityAndMasksCarryOver()
    {
        VEKParams layers[4];
        VEKLayerMask masks[4];
        layers[0].bGroupLooks = true;
        layers[0].boutLUT = true;
        layers[0].outLUT = guidFromHex(QByteArray("00112233445566778899aabbccddeeff"));
        layers[0].iOutLUTstrength = 60;
        layers[0].lxOpacity = 40;
        masks[2].type = MASK_RADIAL;
        masks[2].width = 0.3f;
        const LayerApplySet set = convert(layers, masks);
        QCOMPARE(guidToHex(set.layers[0].outputLut), QByteArray("00112233445566778899aabbccddeeff"));
        QCOMPARE(set.layers[0].outputStrength, 60);
        QCOMPARE(set.layers[0].opacity, 40);
        QCOMPARE(set.masks[2].type, int(MASK_RADIAL));
        QCOMPARE(set.masks[2].width, 0.3f);
        // Index 1 was left as constructed, so the radial mask at index 2 must not spill over.
        QCOMPARE(set.masks[1].type, int(MASK_NONE));
    }
};

QTEST_GUILESS_MAIN(LayerApplySetTest)
#include "tst_layerapplyset.moc"
