/*
 * Pins the shared default records, the zoom steps and the tooltip rule to exact values, so that a
 * changed constant shows up as a failed test.
 */
#include "base/sharedconstants.h"
#include "model/params/staticdefaults.h"

#include <QtTest>

class TestStaticDefaults : public QObject
{
    Q_OBJECT

  private slots:
    void defaultBlockIsTheDefaults();
    void defaultMaskIsInactiveAndCentred();
    void zoomStepsAscendThroughActualSize();
    void toolTipRuleKeepsItsOrder();
};

void TestStaticDefaults::defaultBlockIsTheDefaults()
{
    const VEKParams &p = defaultCorrectionParams();
    // Compares addresses, not contents: two calls must return the same shared object, not two
    // equal copies.
    QCOMPARE(&p, &defaultCorrectionParams());
    QVERIFY(paramsEqual(p, defaultParams()));
    QVERIFY(p.bGroupTone && p.bGroupDetails && p.bGroupEyes && p.bGroupSkin);
}

void TestStaticDefaults::defaultMaskIsInactiveAndCentred()
{
    const VEKLayerMask &m = defaultLayerMask();
    QCOMPARE(m.type, int(MASK_NONE));
    QCOMPARE(m.centerX, 0.5f);
    QCOMPARE(m.centerY, 0.5f);
    QCOMPARE(m.width, 0.0f);
    QCOMPARE(m.height, 0.0f);
    QCOMPARE(m.radius, 0.0f);
    QCOMPARE(m.feather, 0.5f);
    QCOMPARE(m.angle, 0.0f);
    QCOMPARE(m.transparency, 0.0f);
    QVERIFY(!m.invert);
}

void TestStaticDefaults::zoomStepsAscendThroughActualSize()
{
    const auto &steps = SharedConstants::kZoomSteps;
    QCOMPARE(steps.front(), 0.05);
    QCOMPARE(steps.back(), 3.0);
    // is_sorted accepts equal neighbours and adjacent_find looks for them, so only the two checks
    // together prove strictly ascending steps.
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));
    QVERIFY(std::adjacent_find(steps.begin(), steps.end()) == steps.end());
    QVERIFY(std::find(steps.begin(), steps.end(), 1.0) != steps.end());
}

void TestStaticDefaults::toolTipRuleKeepsItsOrder()
{
    const QString sheet = QString::fromLatin1(SharedConstants::kToolTipStyleSheet);
    QVERIFY(sheet.startsWith("QToolTip {"));
    int at = 0;
    for (const char *property :
         {"width: 300px", "color: rgba(0,0,0,255)", "background-color: rgba(70,210,242,255)",
          "font-family: \"Open Sans\"", "font-size: 11px", "padding: 3px"}) {
        const int next = sheet.indexOf(QLatin1String(property), at);
        // indexOf gives -1 for a missing property, which is below at. Since at moves past each
        // match, a property that stands only earlier in the sheet fails as well.
        QVERIFY2(next >= at, property);
        at = next + 1;
    }
}

QTEST_APPLESS_MAIN(TestStaticDefaults)
#include "tst_staticdefaults.moc"
