/*
 * Checks how ImageModel turns a preview size, a full size, an orientation and a fractional crop
 * into pixel rectangles, and which change signals it sends in which order. Each test builds its
 * own model and sizes it, because the rectangles have no pixels to refer to before setSize.
 * SignalLog turns the two signals into one ordered list of words, and take() empties that list
 * between steps. QTest runs a slot ending in _data first, then the slot of the same name once for
 * each row.
 */
#include "model/document/imagemodel.h"
#include "model/params/cropsettings.h"
#include "model/params/imageorientation.h"

#include <QtTest>

namespace
{

// Records the model's signals in the order they arrive.
struct SignalLog {
    // The connections have no context object and write through this, so the log must stay where it
    // was built and outlive the last signal. Tests declare the model first and the log after it.
    explicit SignalLog(ImageModel &model)
    {
        QObject::connect(&model, &ImageModel::requestTransformChange, [this] { events << "transform"; });
        QObject::connect(&model, &ImageModel::requestCropChange, [this] { events << "crop"; });
    }
    QStringList take()
    {
        // Emptying the list here lets each comparison see just the signals sent since the previous
        // one.
        QStringList taken = events;
        events.clear();
        return taken;
    }
    QStringList events;
};

// The angle is in degrees and the rectangle in fractions of the oriented photo; a null rectangle
// gives orientation without a crop.
CropSettings activeCrop(double angle, bool flipH, bool flipV, const QRectF &rect)
{
    CropSettings s;
    s.active = true;
    s.angle = angle;
    s.flipHorizontal = flipH;
    s.flipVertical = flipV;
    s.rect = rect;
    return s;
}

} // namespace

class TestImageModel : public QObject
{
    Q_OBJECT

  private slots:
    void pixelCropRects_data();
    void pixelCropRects();
    void noCropCoversOrientedImage_data();
    void noCropCoversOrientedImage();
    void setSizeSignalsTransformThenCrop();
    void setTransformSignalsOnlyOnChange();
    void setCropSignalsOnlyOnChange();
    void applyingCropSettingsSignalsTransformThenCropTwice();
    void inactiveSettingsResetGeometry();
    void emptySizeKeepsPreviousRects();
};

void TestImageModel::pixelCropRects_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("flipH");
    QTest::addColumn<bool>("flipV");
    QTest::addColumn<QRectF>("full");
    QTest::addColumn<QRectF>("low");

    // A 4000 x 3000 photo with a 1200 x 900 preview, cropped to (0.1, 0.2, 0.3, 0.4)
    // of the oriented photo. Mirrors do not change the oriented size.
    const QRectF upright(400, 600, 1200, 1200);
    // The same fractions on the preview: 0.1 x 1200 = 120, 0.2 x 900 = 180, 0.3 x 1200 = 360 and
    // 0.4 x 900 = 360.
    const QRectF uprightLow(120, 180, 360, 360);
    // A quarter turn swaps the sides before the fractions apply, so on 3000 x 4000 they give 300,
    // 800, 900 and 1600.
    const QRectF turned(300, 800, 900, 1600);
    const QRectF turnedLow(90, 240, 270, 480);
    for (bool flipH : {false, true}) {
        for (bool flipV : {false, true}) {
            const QString flips =
                QString(flipH ? " flipped left-right" : "") + (flipV ? " flipped top-bottom" : "");
            QTest::newRow(qPrintable("0" + flips)) << 0.0 << flipH << flipV << upright << uprightLow;
            QTest::newRow(qPrintable("90" + flips)) << 90.0 << flipH << flipV << turned << turnedLow;
            QTest::newRow(qPrintable("180" + flips)) << 180.0 << flipH << flipV << upright << uprightLow;
            QTest::newRow(qPrintable("270" + flips)) << 270.0 << flipH << flipV << turned << turnedLow;
        }
    }
}

void TestImageModel::pixelCropRects()
{
    QFETCH(double, angle);
    QFETCH(bool, flipH);
    QFETCH(bool, flipV);
    QFETCH(QRectF, full);
    QFETCH(QRectF, low);
    ImageModel model;
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    model.applyCropSettings(activeCrop(angle, flipH, flipV, QRectF(0.1, 0.2, 0.3, 0.4)));
    QVERIFY(model.hasCrop());
    QCOMPARE(model.fullResCropRect(), full);
    QCOMPARE(model.lowResCropRect(), low);

    // The normalising transform puts the oriented photo exactly at the origin.
    const QSizeF oriented = (angle == 90.0 || angle == 270.0) ? QSizeF(3000, 4000) : QSizeF(4000, 3000);
    // A bare quarter turn about the origin would put the photo at x -3000 to 0, so this also
    // checks the shift back to (0, 0).
    QCOMPARE(model.normalisingTransform().mapRect(QRectF(0, 0, 4000, 3000)), QRectF(QPointF(0, 0), oriented));
}

void TestImageModel::noCropCoversOrientedImage_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QRectF>("full");
    QTest::newRow("0") << 0.0 << QRectF(0, 0, 4000, 3000);
    QTest::newRow("90") << 90.0 << QRectF(0, 0, 3000, 4000);
    QTest::newRow("270") << 270.0 << QRectF(0, 0, 3000, 4000);
}

void TestImageModel::noCropCoversOrientedImage()
{
    QFETCH(double, angle);
    QFETCH(QRectF, full);
    ImageModel model;
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    model.applyCropSettings(activeCrop(angle, false, false, QRectF()));
    QVERIFY(!model.hasCrop());
    QCOMPARE(model.fullResCropRect(), full);
}

void TestImageModel::setSizeSignalsTransformThenCrop()
{
    ImageModel model;
    SignalLog log(model);
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    QCOMPARE(log.take(), QStringList({"transform", "crop"}));
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    QCOMPARE(log.take(), QStringList());
    // A new preview size alone is enough for both signals, although the full size stays the same.
    model.setSize(QSize(600, 450), QSize(4000, 3000));
    QCOMPARE(log.take(), QStringList({"transform", "crop"}));
    QCOMPARE(model.lowResCropRect(), QRectF(0, 0, 600, 450));
}

void TestImageModel::setTransformSignalsOnlyOnChange()
{
    ImageModel model;
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    // Attached after setSize, so the signals of the initial sizing are not in the log.
    SignalLog log(model);
    // The identity is what the model starts with, so setting it is no change.
    model.setTransform(QTransform());
    QCOMPARE(log.take(), QStringList());
    model.setTransform(QTransform().rotate(90));
    QCOMPARE(log.take(), QStringList({"transform", "crop"}));
    QCOMPARE(model.transform(), QTransform().rotate(90));
}

void TestImageModel::setCropSignalsOnlyOnChange()
{
    ImageModel model;
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    SignalLog log(model);
    model.setCrop(QRectF(0.25, 0.25, 0.5, 0.5));
    QCOMPARE(log.take(), QStringList({"crop"}));
    // A difference of 1e-14 counts as equal; an exact comparison would signal for mere rounding
    // noise.
    model.setCrop(QRectF(0.25, 0.25, 0.5, 0.5 + 1e-14));
    QCOMPARE(log.take(), QStringList());
    QCOMPARE(model.fullResCropRect(), QRectF(1000, 750, 2000, 1500));
}

void TestImageModel::applyingCropSettingsSignalsTransformThenCropTwice()
{
    ImageModel model;
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    SignalLog log(model);
    model.applyCropSettings(activeCrop(90, false, false, QRectF(0.25, 0.25, 0.5, 0.5)));
    // The new transform brings its own crop signal, and the new rectangle then adds a second one.
    QCOMPARE(log.take(), QStringList({"transform", "crop", "crop"}));
    // The fractions apply to the turned size 3000 x 4000: 0.25 x 3000 = 750 and 0.25 x 4000 =
    // 1000.
    QCOMPARE(model.fullResCropRect(), QRectF(750, 1000, 1500, 2000));
    model.applyCropSettings(activeCrop(90, false, false, QRectF(0.25, 0.25, 0.5, 0.5)));
    QCOMPARE(log.take(), QStringList());
    model.applyCropSettings(activeCrop(90, false, false, QRectF(0, 0, 0.5, 0.5)));
    QCOMPARE(log.take(), QStringList({"crop"}));
}

void TestImageModel::inactiveSettingsResetGeometry()
{
    ImageModel model;
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    model.applyCropSettings(activeCrop(90, true, false, QRectF(0.25, 0.25, 0.5, 0.5)));
    // Angle, mirror and rectangle stay set, so the reset below can come from the active flag
    // alone.
    CropSettings off = activeCrop(90, true, false, QRectF(0.25, 0.25, 0.5, 0.5));
    off.active = false;
    model.applyCropSettings(off);
    QCOMPARE(model.transform(), QTransform());
    QVERIFY(!model.hasCrop());
    QCOMPARE(model.fullResCropRect(), QRectF(0, 0, 4000, 3000));
}

void TestImageModel::emptySizeKeepsPreviousRects()
{
    ImageModel model;
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    model.setCrop(QRectF(0.5, 0.5, 0.5, 0.5));
    SignalLog log(model);
    // A default QSize is invalid and counts as empty; one empty size is enough to stop both
    // rectangles from being recomputed.
    model.setSize(QSize(), QSize(4000, 3000));
    QCOMPARE(log.take(), QStringList({"transform", "crop"}));
    model.setCrop(QRectF(0, 0, 0.5, 0.5));
    // Still the rectangle of the first crop, 0.5 x 4000 = 2000 across; the new crop would have
    // started at (0, 0).
    QCOMPARE(model.fullResCropRect(), QRectF(2000, 1500, 2000, 1500));
    QCOMPARE(model.lowResCropRect(), QRectF(600, 450, 600, 450));
}

// No application object is created; the signals arrive by direct call, so no event loop is needed.
QTEST_APPLESS_MAIN(TestImageModel)
#include "tst_imagemodel.moc"
