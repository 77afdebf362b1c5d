#include "model/params/vekrawparams.h"

#include <QTest>

#include <functional>

using Change = std::function<void(VEKRAWParams &)>;
Q_DECLARE_METATYPE(Change)

class TestVekRawParams : public QObject
{
    Q_OBJECT

  private slots:
    void applicationDefaults()
    {
        const auto p = makeDefaultRawParams();
        QCOMPARE(p->valid, false);
        QCOMPARE(p->lensCorrection, true);
        QCOMPARE(p->exposureOn, true);
        QCOMPARE(p->highlightRange, 25);
        QCOMPARE(p->fillRange, 0.25);
        QCOMPARE(p->sharpen, 3);
        QCOMPARE(p->whiteBalanceMode, 0);
        QCOMPARE(p->profile, 1);
        QCOMPARE(p->temperature, 6500);
        QCOMPARE(p->outputDepth, 0);
        QCOMPARE(p->previewDevelop, false);
    }

    // The wrapper's defaults are its own: settings valid, every switch off.
    // A photo's defaults that are not valid develop as the wrapper's defaults at
    // the photo's output depth.
    void wrapperDefaultsAreTheirOwn()
    {
        const VEKRAWParams wrapper = defaultRawSettings();
        QCOMPARE(wrapper.valid, true);
        QCOMPARE(wrapper.exposureOn, false);
        QCOMPARE(wrapper.highlightsOn, false);
        QCOMPARE(wrapper.fillLightOn, false);
        QCOMPARE(wrapper.whiteBalanceOn, false);
        QCOMPARE(wrapper.temperature, 6500);

        auto photo = makeDefaultRawParams();
        photo->outputDepth = 1;
        photo->exposure = 2.0f;
        const VEKRAWParams merged = mergeRawSettings(*photo);
        QVERIFY(rawParamsEqual(merged, wrapper));
        QCOMPARE(merged.exposure, 0.0f);
        QCOMPARE(merged.outputDepth, 1);
    }

    void equality_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("equal");
        QTest::newRow("exposure") << 0 << Change([](VEKRAWParams &p) { p.exposure = 0.5f; }) << false;
        QTest::newRow("blacks") << 0 << Change([](VEKRAWParams &p) { p.blacks = 1e-9; }) << false;
        QTest::newRow("preview develop")
            << 0 << Change([](VEKRAWParams &p) { p.previewDevelop = true; }) << false;
        QTest::newRow("output depth") << 0 << Change([](VEKRAWParams &p) { p.outputDepth = 1; }) << true;
        QTest::newRow("custom pair, mode 0")
            << 0 << Change([](VEKRAWParams &p) { p.customWhiteBalance[0] = 9; }) << true;
        QTest::newRow("custom pair, mode 128")
            << 128 << Change([](VEKRAWParams &p) { p.customWhiteBalance[1] = 9; }) << false;
        QTest::newRow("temperature, mode 128")
            << 128 << Change([](VEKRAWParams &p) { p.temperature = 5000; }) << true;
        QTest::newRow("temperature, mode 129")
            << 129 << Change([](VEKRAWParams &p) { p.temperature = 5000; }) << false;
        QTest::newRow("tint, mode 129") << 129 << Change([](VEKRAWParams &p) { p.tint = 3; }) << false;
    }
    void equality()
    {
        QFETCH(int, mode);
        QFETCH(Change, change);
        QFETCH(bool, equal);
        VEKRAWParams a;
        setDefaultRawParams(a);
        a.whiteBalanceMode = mode;
        VEKRAWParams b = a;
        change(b);
        QCOMPARE(rawParamsEqual(a, b), equal);
        QCOMPARE(rawParamsDiffer(a, b), !equal);
    }
};

QTEST_GUILESS_MAIN(TestVekRawParams)
#include "tst_vekrawparams.moc"
