/*
 * Tests the RAW develop settings: their defaults, their comparison and the table that reaches
 * fields by name. Settings are built by the default functions, changed in a few places and then
 * compared or read back through the table. The tests share no state, and the data-driven ones take
 * their rows from the _data slot that Qt Test runs before the slot of the same name.
 */
#include "model/params/vekrawparams.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using Change = std::function<void(VEKRAWParams &)>;
// Qt Test keeps column values as QVariant, so the function type must be known to the meta-type
// system before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Change)

class TestVekRawParams : public QObject
{
    Q_OBJECT

  private slots:
    void applicationDefaults()
    {
        // These are the values a photo starts with; valid is false here, which is what makes
        // mergeRawSettings set such a block aside in the next test.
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
        // The photo's block is not valid, so its exposure of 2 is dropped and 0 comes back, while
        // outputDepth 1 is carried over.
        const VEKRAWParams merged = mergeRawSettings(*photo);
        // Equality leaves outputDepth out, so this says nothing about the depth, which needs its
        // own check below.
        QVERIFY(rawParamsEqual(merged, wrapper));
        QCOMPARE(merged.exposure, 0.0f);
        QCOMPARE(merged.outputDepth, 1);
    }

    void equality_data()
    {
        // mode is the white balance mode of both blocks. The rows show the custom pair counting in
        // mode 128 but not in 0, and temperature counting in 129 but not in 128.
        QTest::addColumn<int>("mode");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("equal");
        QTest::newRow("exposure") << 0 << Change([](VEKRAWParams &p) { p.exposure = 0.5f; }) << false;
        // A tolerance in the comparison could swallow a value this small, and the row would fail.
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
        // b starts as a copy, so the one change made to it is the sole cause of a difference.
        VEKRAWParams b = a;
        change(b);
        QCOMPARE(rawParamsEqual(a, b), equal);
        QCOMPARE(rawParamsDiffer(a, b), !equal);
    }

    // The RAW editor's controls take their ranges from the table: a slider
    // position and the stored value map into each other.
    void rangesMapStoredAndShownValues_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        QTest::newRow("exposure 1.5 EV") << QByteArray("exposure") << 1.5 << 150 << -3 << 3;
        // 0.29f widens to about 0.28999999, so times 100 it is just under 29 and truncation would
        // show 28; shownValue has to round.
        QTest::newRow("exposure 0.29 EV as float")
            << QByteArray("exposure") << double(0.29f) << 29 << -3 << 3;
        QTest::newRow("exposure -0.37 EV") << QByteArray("exposure") << -0.37 << -37 << -3 << 3;
        // lo and hi are compared after a cast to int, which is why a range that reaches 2.5 is
        // listed with 2.
        QTest::newRow("fill light at its end") << QByteArray("fillLight") << 2.5 << 100 << 0 << 2;
        QTest::newRow("fill light 0.1") << QByteArray("fillLight") << 0.1 << 4 << 0 << 2;
        QTest::newRow("highlights") << QByteArray("highlights") << 100.0 << 100 << 0 << 100;
        QTest::newRow("tint") << QByteArray("tint") << -150.0 << -150 << -150 << 150;
        QTest::newRow("temperature") << QByteArray("temperature") << 6500.0 << 6500 << 1500 << 10000;
    }
    void rangesMapStoredAndShownValues()
    {
        QFETCH(QByteArray, field);
        QFETCH(double, stored);
        QFETCH(int, shown);
        QFETCH(int, lo);
        QFETCH(int, hi);
        const VekRawFieldInfo *info = vekRawParamsField(field.constData());
        QVERIFY(info);
        QVERIFY(info->range.ranged);
        QCOMPARE(int(info->range.lo), lo);
        QCOMPARE(int(info->range.hi), hi);
        QCOMPARE(info->range.shownValue(stored), shown);
        // The tolerance absorbs float storage: 0.29 and 0.29f differ by about 8e-9.
        QVERIFY2(std::abs(info->range.storedValue(shown) - stored) < 1e-6,
                 qPrintable(QString::number(info->range.storedValue(shown), 'g', 17)));
    }

    void fillSliderStepIsAFortieth()
    {
        // One slider step is 1/40, so 3 / 40 = 0.075 and 100 / 40 = 2.5.
        const VekRawFieldInfo *fill = vekRawParamsField("fillLight");
        QVERIFY(fill);
        QCOMPARE(fill->range.storedValue(3), 0.075);
        QCOMPARE(fill->range.storedValue(100), 2.5);
    }

    void fieldsReadAndWriteByName()
    {
        VEKRAWParams p;
        setDefaultRawParams(p);
        QCOMPARE(vekRawParamsField("temperature")->number(p), 6500.0);
        QCOMPARE(vekRawParamsField("lensCorrection")->number(p), 1.0);
        // setNumber converts to the type of the field: 41.6 rounds to 42, 1.0 becomes true, and
        // 1e12 is clamped to the largest int32_t instead of overflowing.
        vekRawParamsField("highlights")->setNumber(p, 41.6);
        vekRawParamsField("exposure")->setNumber(p, -0.37);
        vekRawParamsField("fillLight")->setNumber(p, 0.1);
        vekRawParamsField("valid")->setNumber(p, 1.0);
        vekRawParamsField("tint")->setNumber(p, 1e12);
        QCOMPARE(p.highlights, 42);
        QCOMPARE(p.exposure, -0.37f);
        QCOMPARE(p.fillLight, 0.1);
        QCOMPARE(p.valid, true);
        QCOMPARE(p.tint, std::numeric_limits<int32_t>::max());
        // The custom pair is no number: writing leaves it, reading gives 0.
        p.customWhiteBalance = {7, 9};
        vekRawParamsField("customWhiteBalance")->setNumber(p, 3.0);
        QCOMPARE(p.customWhiteBalance[0], 7);
        QCOMPARE(vekRawParamsField("customWhiteBalance")->number(p), 0.0);
        // A name without a table entry and a null name both give null, while blacks has an entry
        // but no slider range.
        QVERIFY(!vekRawParamsField("groupEnabled"));
        QVERIFY(!vekRawParamsField(nullptr));
        QVERIFY(!vekRawParamsField("blacks")->range.ranged);
    }
};

QTEST_GUILESS_MAIN(TestVekRawParams)
#include "tst_vekrawparams.moc"
