// Frame times of the single image area: a 6000 x 4000 photo with a 1200 x 800
// preview in a 1920 x 1080 area, panned at fit, 100 % and 300 %, the split
// swept, clipping masks off and on; and the time of one clipping-mask rebuild.
// Every frame is a full repaint of the viewport (the worst case of a pan, which
// the view otherwise scrolls and repaints only in part). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_display

#include "resources/styleresources.h"
#include "testphoto.h"
#include "ui/display/clippingmasks.h"
#include "ui/display/singleimagearea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kFrames = 60;

QImage photoOfSize(QSize size)
{
    QImage source(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"));
    if (source.isNull()) {
        source = QImage(600, 400, QImage::Format_RGB32);
        source.fill(Qt::gray);
    }
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

QImage negativeOf(QImage image)
{
    image.invertPixels();
    return image;
}

struct Figures {
    double median = 0;
    double worst = 0;
};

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
    const double step = std::max(4.0, region.width() / kFrames);
    QPointF centre(region.center());
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer clock;
        clock.start();
        centre.rx() += (i < kFrames / 2 ? step : -step);
        area.centerOnImagePoint(centre);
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
        area.setSplitterPosition(region.left() + region.width() * i / (kFrames - 1));
        area.viewport()->repaint();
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

    for (bool masks : {false, true}) {
        area.setWhitesBlacksClipping(masks, masks);
        const char *suffix = masks ? ", masks on" : ", masks off";
        area.setZoomMode(AbstractImageArea::ZoomFit);
        area.centerPreviewSlider();
        report(
            qPrintable(QStringLiteral("pan at fit (%1)%2").arg(double(area.zoom()), 0, 'f', 3).arg(suffix)),
            pan(area));
        report(qPrintable(QStringLiteral("split sweep at fit%1").arg(suffix)), sweep(area));
        area.setZoom(1.0f);
        area.centerOnImagePoint(QPointF(3000, 2000));
        report(qPrintable(QStringLiteral("pan at 100 %%1").arg(suffix)), pan(area));
        area.setZoom(3.0f);
        area.centerOnImagePoint(QPointF(3000, 2000));
        report(qPrintable(QStringLiteral("pan at 300 %%1").arg(suffix)), pan(area));
    }

    std::vector<double> rebuilds;
    const QImage corrected = negativeOf(previewOriginal);
    ClippingMasks masks;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer clock;
        clock.start();
        masks.rebuild(corrected);
        rebuilds.push_back(clock.nsecsElapsed() / 1e6);
        if (masks.whites.isNull())
            return 1;
    }
    report("clipping mask rebuild, 1200 x 800", summarise(rebuilds));
    return 0;
}
