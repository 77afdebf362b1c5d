// Under a real X server: the single image area shows a real photo split before
// and after, and the whites clipping warning, as a person sees them. The grabs
// are written under the build folder for a person to look at.

#include "../testphoto.h"
#include "resources/styleresources.h"
#include "ui/display/doubleimagearea.h"
#include "ui/display/imagearea.h"
#include "ui/display/imagenavigator.h"
#include "ui/display/singleimagearea.h"
#include "ui/display/splitview.h"
#include "ui/display/splitviewmodel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QScreen>
#include <QtTest>

namespace
{

// Takes the window's pixels from the screen rather than rendering the widget again, so the picture
// includes what the X server really shows. The wait runs the event loop for 300 ms to let pending
// paints arrive. RGB32 drops the alpha, so that pixels compare by colour alone.
QImage grabOf(QWidget &widget, const QString &name)
{
    QTest::qWait(300);
    const QImage grab =
        widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QStringLiteral(LUMETTA_GRAB_DIR));
    grab.save(QStringLiteral(LUMETTA_GRAB_DIR "/%1.png").arg(name));
    return grab;
}

// The largest difference in any one channel, from 0 to 255, with alpha left out. For example (63,
// 169, 245) against white gives 192, from red.
int distance(QRgb a, QRgb b)
{
    return qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

// The share of sample points in the view's columns [from, to) whose colour on
// screen is within reach of the photo's pixel under them.
double matching(const QImage &grab, const SingleImageArea &area, const QImage &photo, int from, int to)
{
    // Samples on a coarse grid, leaving out 40 rows at the top and bottom. Scene units are photo
    // pixels here, so a mapped point can be looked up in the photo directly; points off the photo
    // or on its outermost pixels are not counted.
    int tested = 0, close = 0;
    for (int y = 40; y < grab.height() - 40; y += 17) {
        for (int x = from; x < to; x += 13) {
            const QPointF scene = area.mapToScene(QPoint(x, y));
            const QPoint p = scene.toPoint();
            if (!photo.rect().adjusted(1, 1, -1, -1).contains(p))
                continue;
            ++tested;
            if (distance(grab.pixel(x, y), photo.pixel(p)) <= 24)
                ++close;
        }
    }
    // With no sample on the photo the result is 0.0, so a "more than 0.9" check fails instead of
    // passing on nothing. A "less than 0.3" check would pass, which is why each of those follows a
    // "more than 0.9" check over the same area.
    return tested ? double(close) / tested : 0.0;
}

} // namespace

class TestDisplayScreen : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test of the class, so on another platform no grab
        // is attempted.
        registerStyleResources();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X server (ctest runs this under xvfb-run)");
    }

    void splitShowsBeforeAndAfterAndWhitesClipping()
    {
        QImage original(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"));
        QVERIFY(!original.isNull());
        original = original.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        QImage negative = original;
        // The inverted photo plays the corrected one. It differs strongly from the original nearly
        // everywhere, so a swapped or missing half cannot match by chance.
        negative.invertPixels();
        // A patch clipped at the top, right of the centre, in the corrected photo.
        const QRect patch(420, 60, 80, 60);
        // bottom() and right() of a QRect are the last pixels inside it, hence <=: rows 60 to 119
        // and columns 420 to 499 turn opaque white. This has to be done before the images are
        // loaded into the document.
        for (int y = patch.top(); y <= patch.bottom(); ++y)
            for (int x = patch.left(); x <= patch.right(); ++x)
                negative.setPixel(x, y, 0xFFFFFFFFu);

        TestPhoto photo;
        photo.load(original.size(), original.size(), original, negative);
        SingleImageArea area;
        area.resize(800, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.setVekImage(photo.document);
        area.centerPreviewSlider();
        // The splitter's place is a scene coordinate, not a view column, so it is mapped below to
        // find where the line is on screen.
        QCOMPARE(area.splitterPosition(), 300.0);

        const QImage split = grabOf(area, QStringLiteral("display-split"));
        const int line = area.mapFromScene(QPointF(300, 200)).x();
        const QImage originalRgb = original.convertToFormat(QImage::Format_RGB32);
        const QImage negativeRgb = negative.convertToFormat(QImage::Format_RGB32);
        // Three columns on either side of the line are left out, as they may hold the line itself.
        QVERIFY2(matching(split, area, originalRgb, 0, line - 3) > 0.9,
                 "left of the line is not the original");
        QVERIFY2(matching(split, area, negativeRgb, line + 3, split.width()) > 0.9,
                 "right of the line is not the correction");
        // The counter-check: the left half must not look like the correction too, which would make
        // the two matches above worthless.
        QVERIFY(matching(split, area, negativeRgb, 0, line - 3) < 0.3);
        // The line itself in its blue, one device pixel wide where the view
        // rounds the splitter's place.
        int nearest = 255;
        // Takes the best of three neighbouring columns, since the mapped place may be one pixel
        // off the painted line.
        for (int x = line - 1; x <= line + 1; ++x)
            nearest = qMin(nearest, distance(split.pixel(x, 100), qRgb(63, 169, 245)));
        QVERIFY(nearest < 40);

        // The patch's centre is (460, 90) in the photo, right of the split at 300 and so in the
        // corrected half.
        const QPoint patchCentre = area.mapFromScene(QRectF(patch).center());
        // White before the warning is switched on and red after it, at the same pixel, so the
        // change can only come from the warning.
        QVERIFY(distance(split.pixel(patchCentre), qRgb(255, 255, 255)) < 8);
        area.setWhitesBlacksClipping(true, false);
        // Samples inside the patch are red now and count as misses in the comparison below, within
        // what its 0.85 allows.
        const QImage clipped = grabOf(area, QStringLiteral("display-whites-clipping"));
        QVERIFY(distance(clipped.pixel(patchCentre), qRgb(255, 0, 0)) < 8);
        // Only what is clipped turns red.
        QVERIFY(matching(clipped, area, negativeRgb, line + 3, clipped.width()) > 0.85);
    }

    void sideBySideWithNavigator()
    {
        QImage original(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"));
        QVERIFY(!original.isNull());
        original = original.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        QImage negative = original;
        negative.invertPixels();
        TestPhoto photo;
        photo.load(original.size(), original.size(), original, negative);
        photo.document->setLoadStatus(VekImage::CorrectionsStarted);

        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        // Without margins and spacing the navigator takes 300 of the 1100 px and the image area
        // gets the remaining 800.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *area = new ImageArea;
        auto *navigator = new ImageNavigator;
        navigator->setFixedSize(300, 200);
        layout->addWidget(area, 1);
        layout->addWidget(navigator, 0, Qt::AlignTop);
        window.resize(1100, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Comes before areaWidget() is asked for, as the cast below only succeeds while the double
        // view is the current one.
        area->setViewMode(ImageArea::DoubleView);
        area->setVekImage(photo.document);
        navigator->setImageArea(area, false);
        navigator->setImage(photo.document);
        QTest::qWait(100);

        auto *sides = qobject_cast<DoubleImageArea *>(area->areaWidget());
        QVERIFY(sides);
        const QImage shot = grabOf(window, QStringLiteral("display-side-by-side"));
        const QImage originalRgb = original.convertToFormat(QImage::Format_RGB32);
        const QImage negativeRgb = negative.convertToFormat(QImage::Format_RGB32);
        // Each side's samples, in window pixels, against the photo under them.
        auto sideMatches = [&](SingleImageArea *side, const QImage &expected) {
            // The grab shows the whole window while matching() counts from the view's own corner.
            // Cutting out the viewport makes both use the same coordinates.
            const QPoint offset = side->viewport()->mapTo(&window, QPoint(0, 0));
            const QImage part = shot.copy(QRect(offset, side->viewport()->size()));
            return matching(part, *side, expected, 0, part.width());
        };
        QVERIFY2(sideMatches(sides->left(), originalRgb) > 0.9, "the left side is not the photo");
        QVERIFY2(sideMatches(sides->right(), negativeRgb) > 0.9, "the right side is not the correction");
        QVERIFY(sideMatches(sides->right(), originalRgb) < 0.3);

        area->setZoom(2.0f);
        QTest::qWait(100);
        const QImage zoomed = grabOf(window, QStringLiteral("display-side-by-side-200"));
        // The zoom was set on the ImageArea, so this shows that it reached the side view.
        QCOMPARE(sides->right()->zoom(), 2.0f);
        // The navigator outlines the shown region in red.
        const QRectF outline = navigator->viewToImage().inverted().mapRect(area->shownRegion());
        const QPoint origin = navigator->mapTo(&window, QPoint(0, 0));
        int red = 0;
        // Walks along the outline's top edge in steps of 3, staying 2 px clear of the corners.
        // More than half of width / 3 samples must be red: for a width of 150 that means more than
        // 25 of 49, so a few pixels lost to rounding do no harm.
        for (int x = int(outline.left()) + 2; x < int(outline.right()) - 2; x += 3) {
            const QRgb top = zoomed.pixel(origin + QPoint(x, int(outline.top())));
            if (distance(top, qRgb(255, 0, 0)) < 40)
                ++red;
        }
        QVERIFY2(red > int(outline.width() / 3) / 2, qPrintable(QString::number(red)));
    }
};

QTEST_MAIN(TestDisplayScreen)
#include "tst_displayscreen.moc"
