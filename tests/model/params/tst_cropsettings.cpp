/*
 * Checks the crop settings a user edits, their conversion to the engine's VEKCropParams, and the
 * ImageOrientation built from them. Comparison works with a relative tolerance, conversion turns
 * the rectangle about the middle of a unit square into a centre and a size, and orientation
 * combines two flip flags with an angle. The order of flips and rotation matters throughout,
 * because a flip toggled after a rotation can land on the other axis.
 */
#include "model/params/cropsettings.h"
#include "model/params/imageorientation.h"

#include <QtTest>

class TestCropSettings : public QObject
{
    Q_OBJECT

  private slots:
    void equalityUsesRelativeTolerance_data();
    void equalityUsesRelativeTolerance();
    void inactiveConvertsToNeutralRecord();
    void toCropParams_data();
    void toCropParams();
    void toggleFollowsWhatTheUserSees_data();
    void toggleFollowsWhatTheUserSees();
    void rotationWrapsOnce();
    void fromCropSettingsKeepsFlagsAndAngle();
    void transformMirrorsThenRotates();
};

// The tolerance scales with the values, so 1e-13 on a size of 1 passes and 1e-9 does not. Next to
// 0 there is nothing to scale by, and even 1e-20 counts as different. In the 1e-300 row the sum
// 1e-300 + 1 rounds to exactly 1.0, so both heights are the same number.
void TestCropSettings::equalityUsesRelativeTolerance_data()
{
    QTest::addColumn<QRectF>("a");
    QTest::addColumn<QRectF>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("1e-13 on a size of 1") << QRectF(0, 0, 1, 1) << QRectF(0, 0, 1 + 1e-13, 1) << true;
    QTest::newRow("1e-9 on a size of 1") << QRectF(0, 0, 1, 1) << QRectF(0, 0, 1 + 1e-9, 1) << false;
    QTest::newRow("zero against 1e-20") << QRectF(0, 0, 1, 1) << QRectF(1e-20, 0, 1, 1) << false;
    QTest::newRow("zero against 1e-300") << QRectF(0, 0.5, 1, 1) << QRectF(0, 0.5, 1, 1e-300 + 1) << true;
    QTest::newRow("null rectangles") << QRectF() << QRectF() << true;
}

// The other fields of x and y keep their defaults, so the result of == rests on the rectangle
// alone.
void TestCropSettings::equalityUsesRelativeTolerance()
{
    QFETCH(QRectF, a);
    QFETCH(QRectF, b);
    QFETCH(bool, equal);
    QCOMPARE(rectsFuzzyEqual(a, b), equal);
    QCOMPARE(rectsDiffer(a, b), !equal);
    CropSettings x;
    x.rect = a;
    CropSettings y;
    y.rect = b;
    QCOMPARE(x == y, equal);
    QCOMPARE(x != y, !equal);
    QVERIFY(!fuzzyEqual(0.0, 1e-300));
}

// While active is false, flip, angle and rectangle stay stored but do not reach the engine: the
// result equals a default record. Equality still looks at active, so switching the crop on counts
// as a change.
void TestCropSettings::inactiveConvertsToNeutralRecord()
{
    CropSettings s;
    s.flipHorizontal = true;
    s.angle = 90;
    s.rect = QRectF(0.1, 0.1, 0.2, 0.2);
    QCOMPARE(s.toCropParams(), VEKCropParams());
    CropSettings other = s;
    other.active = true;
    QVERIFY(s != other);
}

// At 90 degrees the rectangle's centre (0.25, 0.5) lies 0.25 left of the middle. The turn moves it
// to 0.25 below the middle, giving (0.5, 0.75), and swaps width and height to 1 by 0.5. -90 must
// give the same centre and size as 270.
void TestCropSettings::toCropParams_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("0") << 0.0 << QRectF(0.1, 0.2, 0.3, 0.4) << QPointF(0.25, 0.4) << QSizeF(0.3, 0.4);
    QTest::newRow("90") << 90.0 << QRectF(0, 0, 0.5, 1) << QPointF(0.5, 0.75) << QSizeF(1, 0.5);
    QTest::newRow("180") << 180.0 << QRectF(0.1, 0.2, 0.3, 0.4) << QPointF(0.75, 0.6) << QSizeF(0.3, 0.4);
    QTest::newRow("270") << 270.0 << QRectF(0, 0, 0.5, 1) << QPointF(0.5, 0.25) << QSizeF(1, 0.5);
    QTest::newRow("-90") << -90.0 << QRectF(0, 0, 0.5, 1) << QPointF(0.5, 0.25) << QSizeF(1, 0.5);
    // A square turned by 45 degrees bounds the whole unit square and more: clipped.
    QTest::newRow("45 clipped") << 45.0 << QRectF(0, 0, 1, 1) << QPointF(0.5, 0.5) << QSizeF(1, 1);
    QTest::newRow("whole photo at 90") << 90.0 << QRectF(0, 0, 1, 1) << QPointF(0.5, 0.5) << QSizeF(1, 1);
}

void TestCropSettings::toCropParams()
{
    QFETCH(double, angle);
    QFETCH(QRectF, rect);
    QFETCH(QPointF, center);
    QFETCH(QSizeF, size);
    CropSettings s;
    s.active = true;
    // Set in all rows, which shows that a flip is passed on as a flag and does not mirror the
    // centre.
    s.flipVertical = true;
    s.angle = angle;
    s.rect = rect;
    const VEKCropParams p = s.toCropParams();
    QVERIFY(!p.flipHorizontal);
    QVERIFY(p.flipVertical);
    // The angle goes through unwrapped: -90 stays -90 and does not become 270.
    QCOMPARE(p.angle, float(angle));
    // The record holds floats while the table holds doubles, so 0.4 cannot match exactly.
    QVERIFY(qAbs(p.centerX - center.x()) < 1e-6);
    QVERIFY(qAbs(p.centerY - center.y()) < 1e-6);
    QVERIFY(qAbs(p.width - size.width()) < 1e-6);
    QVERIFY(qAbs(p.height - size.height()) < 1e-6);
}

// After a turn by 90 degrees, left and right on screen are top and bottom of the photo. A
// horizontal toggle there has to change the vertical flag. At 0 and 180 the axes coincide.
void TestCropSettings::toggleFollowsWhatTheUserSees_data()
{
    QTest::addColumn<float>("rotation");
    QTest::addColumn<bool>("horizontalTogglesVertical");
    QTest::newRow("0") << 0.0f << false;
    QTest::newRow("90") << 90.0f << true;
    QTest::newRow("180") << 180.0f << false;
    QTest::newRow("270") << 270.0f << false;
}

void TestCropSettings::toggleFollowsWhatTheUserSees()
{
    QFETCH(float, rotation);
    QFETCH(bool, horizontalTogglesVertical);
    ImageOrientation o;
    o.rotate(rotation);
    o.toggleHorizontalFlip();
    QCOMPARE(o.isFlippedVertically(), horizontalTogglesVertical);
    QCOMPARE(o.isFlippedHorizontally(), !horizontalTogglesVertical);
    // Toggling again at the same rotation reaches the same flag and clears it, which leaves a
    // clean start for the vertical case.
    o.toggleHorizontalFlip();
    QVERIFY(!o.isFlippedVertically());
    QVERIFY(!o.isFlippedHorizontally());
    o.toggleVerticalFlip();
    QCOMPARE(o.isFlippedHorizontally(), horizontalTogglesVertical);
    QCOMPARE(o.isFlippedVertically(), !horizontalTogglesVertical);
}

// 270 + 90 = 360 becomes 0, and 0 - 360 becomes 0 too. A negative angle within one turn is kept,
// so rotation() can return -90 and callers must not expect 0 to 360.
void TestCropSettings::rotationWrapsOnce()
{
    ImageOrientation o;
    o.rotate(270);
    o.rotate(90);
    QCOMPARE(o.rotation(), 0.0f);
    o.rotate(-360);
    QCOMPARE(o.rotation(), 0.0f);
    o.rotate(-90);
    QCOMPARE(o.rotation(), -90.0f);
}

void TestCropSettings::fromCropSettingsKeepsFlagsAndAngle()
{
    CropSettings s;
    s.active = true;
    // 450 - 360 = 90.
    s.angle = 450;
    s.flipHorizontal = true;
    ImageOrientation o = ImageOrientation::fromCropSettings(s);
    QCOMPARE(o.rotation(), 90.0f);
    QVERIFY(o.isFlippedHorizontally());
    QVERIFY(!o.isFlippedVertically());
    s.angle = 90;
    s.flipHorizontal = false;
    s.flipVertical = true;
    o = ImageOrientation::fromCropSettings(s);
    QVERIFY(o.isFlippedVertically()); // flags are set before the rotation, so not redirected
    QVERIFY(!o.isFlippedHorizontally());
}

// Traces (2, 1): mirrored to (-2, 1), then turned to (-1, -2). The other order would give (1, 2),
// so the point tells the two apart.
void TestCropSettings::transformMirrorsThenRotates()
{
    ImageOrientation o;
    o.toggleHorizontalFlip();
    o.rotate(90);
    // Mirror (x, y) -> (-x, y), then turn clockwise on screen (x, y) -> (-y, x).
    QCOMPARE(o.transform().map(QPointF(2, 1)), QPointF(-1, -2));
    QCOMPARE(ImageOrientation().transform(), QTransform());
}

QTEST_APPLESS_MAIN(TestCropSettings)
#include "tst_cropsettings.moc"
