// Frame times of the single image area: a 6000 x 4000 photo with a 1200 x 800
// preview in a 1920 x 1080 area, panned at fit, 100 % and 300 %, the split
// swept, clipping masks off and on; and the time of one clipping-mask rebuild.
// Every frame is a full repaint of the viewport (the worst case of a pan, which
// the view otherwise scrolls and repaints only in part). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_display

#include "benchphoto.h"
#include "model/document/imagemodel.h"
#include "platform/facade/qvekplatform.h"
#include "resources/styleresources.h"
#include "testphoto.h"
#include "ui/display/clippingmasks.h"
#include "ui/display/doubleimagearea.h"
#include "ui/display/histogram.h"
#include "ui/display/imagearea.h"
#include "ui/display/imagenavigator.h"
#include "ui/display/singleimagearea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// pan() and panSideBySide() go out for the first half of these frames and back for the second, so
// an even count brings them back to where they began.
constexpr int kFrames = 60;

// The image comes by value and Qt detaches it on the first write, so the caller's original stays
// as it was.
QImage negativeOf(QImage image)
{
    image.invertPixels();
    return image;
}

struct Figures {
    double median = 0;
    double worst = 0;
};

// Sorts its own copy of the times. There must be at least one: an empty vector has no back(). With
// 60 times the median is ms[30], the upper of the two middle ones.
Figures summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Pans across the middle of the photo, one full repaint a frame.
Figures pan(SingleImageArea &area)
{
    std::vector<double> times;
    const QRectF region = area.shownRegion();
    // A sixtieth of the shown width a frame, but no less than 4: a region 1920 wide moves by 32,
    // one 120 wide by 4 rather than 2.
    const double step = std::max(4.0, region.width() / kFrames);
    QPointF centre(region.center());
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer clock;
        clock.start();
        // The centre is summed up here and not read back from the area, so 30 steps out and 30
        // back cancel whatever the area makes of a centre near the photo's edge.
        centre.rx() += (i < kFrames / 2 ? step : -step);
        area.centerOnImagePoint(centre);
        // repaint() paints before it returns, where update() would only queue the paint and leave
        // it out of the time.
        area.viewport()->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return summarise(times);
}

Figures sweep(SingleImageArea &area)
{
    std::vector<double> times;
    const QRectF region = area.shownRegion();
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Divided by kFrames - 1 so that both ends are reached: frame 0 is the left edge, frame 59
        // the right. The width is a double and is multiplied first, so no step is lost to integer
        // division.
        area.setSplitterPosition(region.left() + region.width() * i / (kFrames - 1));
        area.viewport()->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return summarise(times);
}

// Pans the side-by-side view: the left area moves, the right follows; both repaint.
Figures panSideBySide(ImageArea &area, SingleImageArea *left, SingleImageArea *right)
{
    std::vector<double> times;
    QPointF centre(area.shownRegion().center());
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer clock;
        clock.start();
        centre.rx() += (i < kFrames / 2 ? 20.0 : -20.0);
        area.centerOnImagePoint(centre);
        // Both halves are painted within one timing, so each figure is the cost of the pair.
        left->viewport()->repaint();
        right->viewport()->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return summarise(times);
}

// One drag step in the navigator: the area follows, the navigator redraws.
Figures navigatorDrag(ImageNavigator &navigator)
{
    std::vector<double> times;
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Runs from x = 40 in steps of 4 and wraps before the right margin: at a width of 300 the
        // remainder is taken by 220, so frame 54 is at 256 and frame 55 is back at 40. The
        // navigator must be wider than 80, or the divisor is zero or negative.
        const QPointF at(40 + (i * 4) % (navigator.width() - 80), navigator.height() / 2.0);
        // Qt describes a drag this way: no button caused the event, but the left one is held. The
        // press that begins the drag is sent by main().
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&navigator, &move);
        navigator.repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return summarise(times);
}

void report(const char *what, const Figures &f)
{
    std::printf("%-44s median %6.2f ms  worst %6.2f ms\n", what, f.median, f.worst);
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform plug-in as it is constructed, so this has to come first. A
    // value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerStyleResources();

    const QSize full(6000, 4000), preview(1200, 800);
    const QImage previewOriginal = photoOfSize(preview);
    const QImage fullOriginal = photoOfSize(full);
    TestPhoto photo;
    photo.load(full, preview, previewOriginal, negativeOf(previewOriginal), fullOriginal,
               negativeOf(fullOriginal));

    SingleImageArea area;
    area.resize(1920, 1080);
    area.show();
    app.processEvents();
    area.setVekImage(photo.document);
    area.centerPreviewSlider();

    // Each pass sets fit zoom and the split anew, as the pass before ended at 300 % with the split
    // last put at the right edge by the sweep.
    for (bool masks : {false, true}) {
        area.setWhitesBlacksClipping(masks, masks);
        const char *suffix = masks ? ", masks on" : ", masks off";
        area.setZoomMode(AbstractImageArea::ZoomFit);
        area.centerPreviewSlider();
        // The string behind qPrintable lives until the whole statement ends, so the label is still
        // there when report() prints it after the pan.
        report(
            qPrintable(QStringLiteral("pan at fit (%1)%2").arg(double(area.zoom()), 0, 'f', 3).arg(suffix)),
            pan(area));
        report(qPrintable(QStringLiteral("split sweep at fit%1").arg(suffix)), sweep(area));
        area.setZoom(1.0f);
        area.centerOnImagePoint(QPointF(3000, 2000));
        // In QString::arg only %1 is a place marker, so the first percent sign stays: "pan at 100
        // %, masks off". report() passes the label as an argument of printf, not as its format, so
        // that sign does no harm there.
        report(qPrintable(QStringLiteral("pan at 100 %%1").arg(suffix)), pan(area));
        area.setZoom(3.0f);
        area.centerOnImagePoint(QPointF(3000, 2000));
        report(qPrintable(QStringLiteral("pan at 300 %%1").arg(suffix)), pan(area));
    }

    std::vector<double> rebuilds;
    // Made once outside the clock, so that the inversion is not counted as part of a rebuild.
    const QImage corrected = negativeOf(previewOriginal);
    ClippingMasks masks;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer clock;
        clock.start();
        masks.rebuild(corrected);
        rebuilds.push_back(clock.nsecsElapsed() / 1e6);
        // A rebuild that leaves no mask ends the bench with 1, rather than reporting the time of
        // work that was not done. The check comes after the clock is read.
        if (masks.whites.isNull())
            return 1;
    }
    report("clipping mask rebuild, 1200 x 800", summarise(rebuilds));

    {
        ImageArea sideBySide;
        sideBySide.resize(1920, 1080);
        sideBySide.show();
        sideBySide.setViewMode(ImageArea::DoubleView);
        // Set before the document is handed over, so the view meets it already in this state.
        photo.document->setLoadStatus(VekImage::CorrectionsStarted);
        sideBySide.setVekImage(photo.document);
        app.processEvents();
        // The double view has to be set before this: qobject_cast gives null for a widget of
        // another class, and left() and right() are called on the result.
        auto *sides = qobject_cast<DoubleImageArea *>(sideBySide.areaWidget());
        sideBySide.setZoom(1.0f);
        report("side-by-side pan at 100 %, both areas",
               panSideBySide(sideBySide, sides->left(), sides->right()));

        // Declared after the area it is given, so it is destroyed before it.
        ImageNavigator navigator;
        navigator.resize(300, 200);
        navigator.show();
        navigator.setImageArea(&sideBySide, false);
        navigator.setImage(photo.document);
        app.processEvents();
        navigator.repaint();
        // The middle of the 300 x 200 navigator, at the height the moves of navigatorDrag() then
        // keep to.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(150, 100), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&navigator, &press);
        report("navigator drag step (area and navigator)", navigatorDrag(navigator));
    }

    // The histogram counts through the real platform, over a real 1200 x 800 photo.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.png"));
    // The platform opens photos by path, so the image goes to a file first; the folder is deleted
    // with everything in it when main() returns.
    previewOriginal.save(path);
    QVEKPlatform platform("bench", QStringLiteral(LUMETTA_PLUGIN_DIR), folder.path(), QString(), 0);
    float factor = 1.0f;
    // openImage is reached only on a valid platform, and 0 means it succeeded. Otherwise the
    // histogram is skipped with a message and the bench still ends with 0, its other figures being
    // printed already.
    if (platform.isValid() && platform.openImage(path, 1200, &factor, nullptr, nullptr, {}) == 0) {
        Histogram histogram;
        histogram.resize(300, 100);
        std::vector<double> updates;
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer clock;
            clock.start();
            histogram.updateHistogram(&platform, false, nullptr);
            updates.push_back(clock.nsecsElapsed() / 1e6);
        }
        report("histogram update, 1200 x 800", summarise(updates));
    } else {
        std::printf("histogram update: skipped (no platform over %s)\n", LUMETTA_PLUGIN_DIR);
    }
    return 0;
}
