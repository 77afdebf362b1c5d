/*
 * Checks the crop tool at three levels: the pure geometry, the widget on top of it and the dialog
 * for a custom ratio. The geometry tests drive CropGeometry directly, giving it a photo and host
 * size first and then a press, move and release or a wheel step, and compare the resulting
 * rectangle in host pixels. The widget tests send real Qt events to a CropOverlay, then read its
 * geometry model or the painted pixels. Rectangles go into the model normalised to the photo (0 to
 * 1), so pixel values in the tables are converted on the way in.
 */
#include "resources/styleresources.h"
#include "ui/display/cropcustomaspectratiodialog.h"
#include "ui/display/cropgeometry.h"
#include "ui/display/cropoverlay.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace
{

// A 400 x 300 photo in a 405 x 305 host: the frame is (2.5, 2.5, 400, 300).
const QSizeF kPhoto(400, 300);
// Five pixels more than the photo each way, so the photo is shown at scale 1 and lengths in the
// tables are both host and photo pixels.
const QSizeF kHost(405, 305);
const QRectF kFrame(2.5, 2.5, 400, 300);

// Turns host pixels into fractions of the frame. For example (102.5, 102.5, 200, 100) becomes
// (0.25, 1/3, 0.5, 1/3), as 100 / 400 = 0.25 and 100 / 300 = 1/3.
QRectF normalizedOf(const QRectF &px)
{
    return CropGeometry::toNormalizedRect(px, kFrame);
}

// The tolerance is absolute and applies to each of the four numbers. Its unit is that of the
// rectangles: pixels for crop areas, fractions of the photo for normalised ones.
bool rectNear(const QRectF &a, const QRectF &b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

QString text(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Counts the wheel events that reach the host beneath the overlay.
class WheelCounter : public QWidget
{
  public:
    int wheels = 0;

  protected:
    // Qt hands a wheel event that a child ignores on to its parent, so a count above zero means
    // the overlay left one unaccepted.
    void wheelEvent(QWheelEvent *) override { ++wheels; }
};

} // namespace

// Lets the enum travel through QVariant, which QTest's data columns use. The macro has to stand
// outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(CropGeometry::Gesture)

class TestCropOverlay : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { registerStyleResources(); }

    // setMaxCropSize() returns whether anything changed. The first call also selects the whole
    // photo.
    void frameFitsThePhotoWithTheAllowance()
    {
        CropGeometry g;
        QVERIFY(g.setMaxCropSize(kPhoto, kHost));
        QCOMPARE(g.imageFrame(), kFrame);
        QCOMPARE(g.cropArea(), kFrame);
        QCOMPARE(g.cropRect(), QRectF(0, 0, 1, 1));
        QVERIFY(!g.setMaxCropSize(kPhoto, kHost)); // the same size: nothing
    }

    // One drag per row: a start rectangle, the press point, a single move and the rectangle
    // expected after release, all in host pixels. The gesture column is what the press alone must
    // decide.
    void gestures_data()
    {
        QTest::addColumn<double>("lockedRatio"); // 0: unlocked
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<CropGeometry::Gesture>("gesture");
        QTest::addColumn<QRectF>("expected");

        // Spans 102.5 to 302.5 across and 102.5 to 202.5 down, with its centre at (202.5, 152.5).
        const QRectF r(102.5, 102.5, 200, 100);
        using G = CropGeometry::Gesture;
        QTest::newRow("outside: new rectangle, dragged up-left it flips")
            << 0.0 << r << QPointF(352.5, 52.5) << QPointF(332.5, 22.5) << G::Resizing
            << QRectF(332.5, 22.5, 20, 30);
        // The press at (-50, 400) is pulled to the frame's corner (2.5, 302.5), and the drag to
        // (52.5, 252.5) then spans 50 x 50.
        QTest::newRow("outside the frame: starts at the clamped point")
            << 0.0 << r << QPointF(-50, 400) << QPointF(52.5, 252.5) << G::Resizing
            << QRectF(2.5, 252.5, 50, 50);
        // The edge moves by the mouse's travel and does not jump to it: 20 px to the right takes
        // the edge from 302.5 to 322.5. The 7.5 px of downward travel does not count for a side
        // edge.
        QTest::newRow("10 px inside the right edge resizes")
            << 0.0 << r << QPointF(292.5, 152.5) << QPointF(312.5, 160) << G::Resizing
            << QRectF(102.5, 102.5, 220, 100);
        QTest::newRow("free resize is clamped to the frame")
            << 0.0 << r << QPointF(292.5, 152.5) << QPointF(900, 152.5) << G::Resizing
            << QRectF(102.5, 102.5, 300, 100);
        // Each axis stops by itself: the left side at 402.5 - 200 = 202.5 and the top at 2.5, with
        // the size unchanged.
        QTest::newRow("middle moves and stops at the frame")
            << 0.0 << r << QPointF(202.5, 152.5) << QPointF(600, 0) << G::Moving
            << QRectF(202.5, 2.5, 200, 100);
        // The press is 12.5 px from the left edge and 17.5 px from the right one, yet the left
        // edge stays and the 10 px of travel widens the square to 40.
        QTest::newRow("30 px square: near the left edge takes the right one")
            << 0.0 << QRectF(102.5, 102.5, 30, 30) << QPointF(115, 117.5) << QPointF(125, 117.5)
            << G::Resizing << QRectF(102.5, 102.5, 40, 30);
        QTest::newRow("30 px square: its middle cannot move it")
            << 0.0 << QRectF(102.5, 102.5, 30, 30) << QPointF(117.5, 117.5) << QPointF(217.5, 117.5)
            << G::Resizing << QRectF(102.5, 102.5, 130, 30);
        // From the anchor (102.5, 102.5) there are 300 px to the right side and 200 px to the
        // bottom. At ratio 2 the width runs out first, which gives 300 x 150.
        QTest::newRow("locked corner out of the frame stops on the diagonal")
            << 2.0 << r << QPointF(302.5, 202.5) << QPointF(1000, 1000) << G::CornerDragging
            << QRectF(102.5, 102.5, 300, 150);
        QTest::newRow("locked top-left corner anchors the bottom-right")
            << 2.0 << r << QPointF(102.5, 102.5) << QPointF(142.5, 122.5) << G::CornerDragging
            << QRectF(142.5, 122.5, 160, 80);
        // The width grows to 250, so the height becomes 125, spread evenly about y = 152.5: the
        // top is 152.5 - 62.5 = 90.
        QTest::newRow("locked right edge keeps its centre line")
            << 2.0 << r << QPointF(302.5, 152.5) << QPointF(352.5, 152.5) << G::EdgeDragging
            << QRectF(102.5, 90, 250, 125);
        // The drag asks for 300 x 150, but the centre line at y = 37.5 has only 35 px above it.
        // The height is therefore held to 70 and the width to 140.
        QTest::newRow("locked edge against the top fits the frame")
            << 2.0 << QRectF(102.5, 12.5, 100, 50) << QPointF(202.5, 37.5) << QPointF(402.5, 37.5)
            << G::EdgeDragging << QRectF(102.5, 2.5, 140, 70);
        // From the anchor (352.6, 252.6) the mouse is (39.9, 39.9) away. Projected onto the 2 : 1
        // diagonal this gives a height of (2 * 39.9 + 39.9) / 5 = 23.94 and a width of 47.88.
        QTest::newRow("locked: new rectangle from a press outside")
            << 2.0 << r << QPointF(352.5, 252.5) << QPointF(392.5, 292.5) << G::CornerDragging
            << QRectF(352.6, 252.6, 47.88, 23.94); // grown to 0.1 x 0.1, anchored at its far corner
    }

    void gestures()
    {
        QFETCH(double, lockedRatio);
        QFETCH(QRectF, start);
        QFETCH(QPointF, press);
        QFETCH(QPointF, to);
        QFETCH(CropGeometry::Gesture, gesture);
        QFETCH(QRectF, expected);
        CropGeometry g;
        // The frame must exist before a rectangle is set, since normalised values only become
        // pixels through it. The ratio comes before the rectangle because locking it can refit the
        // current crop.
        g.setMaxCropSize(kPhoto, kHost);
        if (lockedRatio > 0)
            g.setAspectRatio(lockedRatio);
        g.setCropRect(normalizedOf(start));
        g.press(press);
        // Has to be read between press and release, as release() sets the gesture back to None.
        QCOMPARE(g.gesture(), gesture);
        g.move(to);
        g.release();
        QCOMPARE(g.gesture(), CropGeometry::Gesture::None);
        QVERIFY2(rectNear(g.cropArea(), expected), qPrintable(text(g.cropArea())));
        // Checked without a tolerance: rounding in a locked drag must not leave the result even
        // slightly outside the frame.
        QVERIFY(kFrame.contains(g.cropArea()));
        if (lockedRatio > 0)
            QCOMPARE(g.cropArea().width() / g.cropArea().height(), lockedRatio);
    }

    void lockedCornerHasTheExactRatioAfterRelease()
    {
        // An awkward ratio and a drag that leaves the frame sideways.
        CropGeometry g;
        g.setMaxCropSize(kPhoto, kHost);
        // Refits the whole-photo crop to 400 x 285.71, centred, so its top is at about 9.64 and
        // its bottom at about 295.36.
        g.setAspectRatio(7.0 / 5.0);
        // Dragged from the top-left corner out past the top; the diagonal leaves
        // the frame through its left edge.
        g.press(g.cropArea().topLeft());
        QCOMPARE(g.gesture(), CropGeometry::Gesture::CornerDragging);
        // Going up from the bottom-right anchor, the height has 292.86 px to spare but ratio 1.4
        // uses up the 400 px of width at 285.71. The left side is thus the limit, although the
        // mouse went much further past the top.
        g.move(QPointF(-100, -300));
        QVERIFY(std::abs(g.cropArea().left() - 2.5) < 1e-9);
        QCOMPARE(g.cropArea().bottomRight(), QPointF(402.5, 302.5 - (300 - 400 / 1.4) / 2));
        g.release();
        QVERIFY(kFrame.contains(g.cropArea()));
        QVERIFY(std::abs(g.cropArea().width() / g.cropArea().height() - 1.4) < 1e-12);
    }

    // With no press there is no gesture and no start point to measure from, so a move must not
    // change the rectangle.
    void movesWithoutPressAreIgnored()
    {
        CropGeometry g;
        g.setMaxCropSize(kPhoto, kHost);
        g.move(QPointF(10, 10));
        QCOMPARE(g.cropArea(), kFrame);
    }

    void wheel_data()
    {
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QRectF>("expected");
        // The factor for one notch of 120, about 1.0773: a 200 px width becomes about 215.5.
        const double f = 120 / 1553.28 + 1;
        QTest::newRow("a notch grows about the mouse")
            << QRectF(102.5, 102.5, 200, 100) << QPointF(202.5, 152.5) << 120 << true
            << QRectF(202.5 - 100 * f, 152.5 - 50 * f, 200 * f, 100 * f);
        // The step is linear in delta, so backwards the factor is 1 - 120 / 1553.28 = 2 - f and
        // not 1 / f. A notch forward and one back therefore end slightly smaller than the start.
        QTest::newRow("backwards shrinks")
            << QRectF(102.5, 102.5, 200, 100) << QPointF(202.5, 152.5) << -120 << true
            << QRectF(202.5 - 100 * (2 - f), 152.5 - 50 * (2 - f), 200 * (2 - f), 100 * (2 - f));
        // A factor of about 1.77 would put the left side near -64.8. The height would still fit,
        // but the rectangle is neither clamped nor partly scaled: wheel() returns false and
        // nothing changes.
        QTest::newRow("would leave the frame: refused whole")
            << QRectF(12.5, 102.5, 200, 100) << QPointF(112.5, 152.5) << 1200 << false
            << QRectF(12.5, 102.5, 200, 100);
        QTest::newRow("off the rectangle: ignored") << QRectF(102.5, 102.5, 200, 100) << QPointF(350, 250)
                                                    << 120 << false << QRectF(102.5, 102.5, 200, 100);
    }

    void wheel()
    {
        QFETCH(QRectF, start);
        QFETCH(QPointF, at);
        QFETCH(int, delta);
        QFETCH(bool, taken);
        QFETCH(QRectF, expected);
        CropGeometry g;
        g.setMaxCropSize(kPhoto, kHost);
        g.clearAspectRatio();
        g.setCropRect(normalizedOf(start));
        QCOMPARE(g.wheel(at, delta), taken);
        QVERIFY2(rectNear(g.cropArea(), expected), qPrintable(text(g.cropArea())));
    }

    void wheelKeepsALockedRatio()
    {
        CropGeometry g;
        g.setMaxCropSize(kPhoto, kHost);
        g.setAspectRatio(2.0);
        // The crop locked to 2 already spans the full 400 px of width, so only a backward step has
        // room to act.
        QVERIFY(g.wheel(g.cropArea().center(), -120));
        QCOMPARE(g.cropArea().width() / g.cropArea().height(), 2.0);
    }

    void hostResizeKeepsTheNormalisedPlace()
    {
        CropGeometry g;
        g.setMaxCropSize(kPhoto, kHost);
        const QRectF n(0.25, 0.125, 0.5, 0.5);
        g.setCropRect(n);
        // Only the host changes here, not the photo. The crop goes from (102.5, 40, 200, 150) to
        // (202.5, 77.5, 400, 300) in pixels while its normalised place stays the same.
        g.layout(QSizeF(805, 605));
        QCOMPARE(g.imageFrame(), QRectF(2.5, 2.5, 800, 600));
        QVERIFY(rectNear(g.cropRect(), n, 1e-12));
    }

    void anotherShapeRefits_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QRectF>("expected");
        // 300 x 400 fits as 225 x 300; ratio 2 gives the centred 225 x 112.5.
        QTest::newRow("locked to 2") << true << QRectF(0, 0.3125, 1, 0.375);
        QTest::newRow("unlocked") << false << QRectF(0, 0, 1, 1);
    }

    void anotherShapeRefits()
    {
        QFETCH(bool, locked);
        QFETCH(QRectF, expected);
        CropGeometry g;
        g.setMaxCropSize(kPhoto, kHost);
        g.setAspectRatio(2.0);
        if (!locked)
            g.clearAspectRatio();
        g.setCropRect(QRectF(0.1, 0.1, 0.3, 0.2)); // 120 x 60 pixels: ratio 2
        // A photo of another shape drops the crop just set, in both rows. What takes its place
        // depends only on the lock: the largest centred rectangle of that ratio, or the whole
        // photo.
        g.setMaxCropSize(QSizeF(300, 400), kHost);
        QVERIFY2(rectNear(g.cropRect(), expected, 1e-12), qPrintable(text(g.cropRect())));
    }

    void setAspectRatioKeepsOrRefits()
    {
        CropGeometry g;
        g.setMaxCropSize(kPhoto, kHost);
        g.setCropRect(normalizedOf(QRectF(12.5, 22.5, 150, 100)));
        QVERIFY(!g.setAspectRatio(1.5)); // already 3 : 2
        QCOMPARE(g.cropArea(), QRectF(12.5, 22.5, 150, 100));
        // A ratio that does not match discards the old place and takes the largest centred fit:
        // 300 x 300 with its left side at 2.5 + (400 - 300) / 2 = 52.5.
        QVERIFY(g.setAspectRatio(1.0));
        QCOMPARE(g.cropArea(), QRectF(52.5, 2.5, 300, 300));
        g.resetCrop(); // whole photo, its own ratio
        QCOMPARE(g.cropRect(), QRectF(0, 0, 1, 1));
        QVERIFY(g.aspectLocked());
        QCOMPARE(g.aspectRatio(), 4.0 / 3.0);
    }

    // A photo without size shrinks the frame to a point at the host's centre, (405 / 2, 305 / 2).
    // Normalising by a width of zero would give no usable number, so the crop has to be a null
    // rectangle, and a drag must not give it a size.
    void emptyPhotoGivesAPointFrame()
    {
        CropGeometry g;
        g.setMaxCropSize(QSizeF(0, 0), kHost);
        QCOMPARE(g.imageFrame(), QRectF(202.5, 152.5, 0, 0));
        QVERIFY(g.cropRect().isNull());
        g.clearAspectRatio();
        g.press(QPointF(10, 10));
        g.move(QPointF(300, 300));
        g.release();
        QCOMPARE(g.cropArea(), QRectF(202.5, 152.5, 0, 0));
        QVERIFY(g.cropRect().isNull());
    }

    void overlayCoversItsHostAndTakesTheMouse()
    {
        WheelCounter host;
        host.resize(kHost.toSize());
        // The host owns the overlay as its child and deletes it, so there is no delete here.
        auto *overlay = new CropOverlay(&host);
        host.show();
        overlay->show();
        overlay->setMaxCropSize(kPhoto);
        QCOMPARE(overlay->size(), kHost.toSize());
        QCOMPARE(overlay->cropRect(), QRectF(0, 0, 1, 1));
        overlay->clearAspectRatio();

        // A drag on the widget draws a new rectangle.
        overlay->setCropRect(normalizedOf(QRectF(102.5, 102.5, 200, 100)));
        QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(352, 52));
        // Built by hand so that the event reports the left button as held: a move event names no
        // button of its own, but its buttons must contain the one being dragged with.
        QMouseEvent drag(QEvent::MouseMove, QPointF(392, 92), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(overlay, &drag);
        QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(392, 92));
        QVERIFY2(rectNear(overlay->geometryModel().cropArea(), QRectF(352, 52, 40, 40)),
                 qPrintable(text(overlay->geometryModel().cropArea())));

        // Wheel events never reach the host, not even refused ones.
        for (const QPointF at : {QPointF(372, 72), QPointF(10, 10)}) {
            QWheelEvent wheel(at, overlay->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(overlay, &wheel);
        }
        QCOMPARE(host.wheels, 0);

        // The host grows: the overlay follows at its next paint.
        host.resize(805, 605);
        // grab() renders the widget at once, so the paint happens here without waiting for the
        // event loop.
        overlay->grab();
        QCOMPARE(overlay->size(), QSize(805, 605));
        QCOMPARE(overlay->geometryModel().imageFrame(), QRectF(2.5, 2.5, 800, 600));
    }

    void overlayPaintsShadeFrameAndGuides_data()
    {
        QTest::addColumn<int>("style");
        // Styles 0 to 3 have a guide; 7 stands for a value the overlay does not know.
        for (int style : {0, 1, 2, 3, 7})
            QTest::addRow("style %d", style) << style;
    }

    void overlayPaintsShadeFrameAndGuides()
    {
        QFETCH(int, style);
        QWidget host;
        host.resize(kHost.toSize());
        QPalette white;
        // A plain white, filled host makes every expected colour below computable.
        white.setColor(QPalette::Window, Qt::white);
        host.setPalette(white);
        host.setAutoFillBackground(true);
        auto *overlay = new CropOverlay(&host);
        overlay->show();
        overlay->setMaxCropSize(kPhoto);
        overlay->setOverlayStyle(style);
        overlay->clearAspectRatio();
        // Whole pixel values, unlike the halves used elsewhere, so the frame line covers one pixel
        // row instead of being spread over two.
        overlay->setCropRect(normalizedOf(QRectF(102, 102, 200, 100)));
        const QImage shot = host.grab().toImage();
        // Outside the rectangle within the frame: white at half brightness.
        QVERIFY(qAbs(qGray(shot.pixel(40, 250)) - 128) <= 2);
        // Outside the frame nothing is painted.
        QCOMPARE(shot.pixel(1, 1), qRgb(255, 255, 255));
        // The frame line, with the black one just outside it.
        QCOMPARE(shot.pixel(160, 102), qRgb(240, 240, 240));
        QCOMPARE(shot.pixel(160, 101), qRgb(0, 0, 0));
        // A guide draws lines inside the rectangle, away from the handles; an
        // unknown style draws none.
        int dark = 0;
        // The scan keeps 13 px away from each side of the rectangle. Its inside is not shaded, so
        // without a guide every pixel here stays white.
        for (int y = 115; y < 190; ++y)
            for (int x = 115; x < 290; ++x)
                dark += qGray(shot.pixel(x, y)) < 200;
        if (style <= 3)
            QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
        else
            QCOMPARE(dark, 0);
    }

    // The ratio is read even when OK stays disabled, so the two columns are separate: 1 x 1000
    // reports 0.001 and is still refused.
    void dialogAcceptsOnlyUsableRatios_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("ratio");
        QTest::newRow("3 x 2") << "C"
                               << "3"
                               << "2" << true << 1.5;
        QTest::newRow("1 x 1000 is below 0.01") << "C"
                                                << "1"
                                                << "1000" << false << 0.001;
        QTest::newRow("1 x 100 is the lower end") << "C"
                                                  << "1"
                                                  << "100" << true << 0.01;
        QTest::newRow("9999 x 10 is the upper end") << "C"
                                                    << "9999"
                                                    << "10" << true << 999.9;
        // Unreadable input sets the whole ratio to 1.0, not just the missing side: 3 with an empty
        // height does not give 3 / 1.
        QTest::newRow("empty height: unreadable reads as 1") << "C"
                                                             << "3"
                                                             << "" << false << 1.0;
        QTest::newRow("zero") << "C"
                              << "0"
                              << "2" << false << 0.0;
        QTest::newRow("not a number") << "C"
                                      << "x"
                                      << "2" << false << 1.0;
        QTest::newRow("German decimal comma") << "de_DE"
                                              << "1,5"
                                              << "1" << true << 1.5;
    }

    void dialogAcceptsOnlyUsableRatios()
    {
        QFETCH(QString, locale);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(bool, ok);
        QFETCH(double, ratio);
        const QLocale before;
        // A changed default only affects QLocale objects made afterwards, so the dialog has to be
        // constructed between the two calls. Restoring it straight away means that a failed check
        // below cannot pass the German locale on to later tests.
        QLocale::setDefault(QLocale(locale));
        CropCustomAspectRatioDialog dialog;
        QLocale::setDefault(before);
        // The widgets are looked up by object name; after a rename findChild() would return null
        // here.
        auto *okButton = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
        QVERIFY(!okButton->isEnabled());
        // setText() emits textChanged but not textEdited, so OK can only follow if the dialog
        // reacts to changes made by code as well.
        dialog.findChild<QLineEdit *>("aspectRatioWidthLineEdit")->setText(width);
        dialog.findChild<QLineEdit *>("aspectRatioHeightLineEdit")->setText(height);
        QCOMPARE(okButton->isEnabled(), ok);
        QCOMPARE(dialog.aspectRatio(), ratio);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Enter Custom Aspect Ratio"));
    }
};

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestCropOverlay)
#include "tst_cropoverlay.moc"
