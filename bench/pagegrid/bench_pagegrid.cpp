// A zoom-locked pan over a 3 x 2 page grid of 6000 x 4000 photos (1200 x 800
// previews), clipping display on: each step pans the current cell, the lock
// carries the region to the five others, and the whole grid repaints. The time
// of a step is measured until the repaint is done, against the target of one
// frame (16 ms); one clipping-mask build is timed beside it, so a step that
// rebuilt masks would show.
// Usage: build/bin/bench_pagegrid [steps]   (NOCLIP=1: clipping display off)

#include "resources/styleresources.h"
#include "testphoto.h"
#include "ui/display/clippingmasks.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/mainwindow/pageitemwidget.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerStyleResources();
    const int steps = argc > 1 ? std::max(1, atoi(argv[1])) : 120;

    const QSize full(6000, 4000), preview(1200, 800);
    QImage previewImage(preview, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < preview.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(previewImage.scanLine(y));
        for (int x = 0; x < preview.width(); ++x)
            row[x] = qRgba(x % 256, y % 256, (x + y) % 256, 255);
    }
    QImage fullImage = previewImage.scaled(full); // shared by the six photos
    std::vector<std::unique_ptr<TestPhoto>> photos;
    QList<SharedVekImage> shown;
    for (int i = 0; i < 6; ++i) {
        auto photo = std::make_unique<TestPhoto>();
        photo->load(full, preview, previewImage, previewImage, fullImage, fullImage);
        // Corrected, as the loader leaves a shown photo: no waiting indicator
        // spins over the cells (it would repaint with every step).
        photo->document->setLoadStatus(VekImage::CorrectionsStarted);
        shown << photo->document;
        photos.push_back(std::move(photo));
    }

    // NOCLIP=1 in the environment measures without the clipping display.
    const bool clipping = qEnvironmentVariableIsEmpty("NOCLIP");
    PageGridView grid;
    grid.resize(1920, 1080);
    grid.displayImages(shown, 3, 2);
    grid.setCurrentImage(shown.at(0));
    for (ImageArea *area : grid.imageAreas())
        area->setWhitesBlacksClipping(clipping, clipping);
    grid.show();
    QApplication::processEvents();
    grid.setZoomLocked(true);
    ImageArea *current = grid.currentCell()->imageArea();
    current->setShownRegion(QRectF(1000, 1000, 600, 340));
    QApplication::processEvents();
    grid.repaint();

    std::vector<double> times, syncTimes;
    for (int i = 0; i < steps; ++i) {
        const QRectF region = current->shownRegion();
        const double dx = (i / 30) % 2 == 0 ? 24 : -24;
        QElapsedTimer clock;
        clock.start();
        current->setShownRegion(region.translated(dx, 12));
        syncTimes.push_back(clock.nsecsElapsed() / 1e6);
        grid.repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(syncTimes.begin(), syncTimes.end());
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];

    QElapsedTimer maskClock;
    maskClock.start();
    const ClippingMasks masks = ClippingMasks::build(previewImage);
    const double maskMs = maskClock.nsecsElapsed() / 1e6;
    (void)masks;

    std::printf(
        "zoom-locked pan step, 3 x 2 grid of 6000 x 4000 photos, 1920 x 1080, clipping %s (%d steps):\n"
        "  median %.2f ms, 95th percentile %.2f ms, longest %.2f ms (target: 16 ms)\n"
        "  of it carrying the region to the six cells: median %.2f ms, longest %.2f ms\n"
        "  one clipping-mask build of a 1200 x 800 preview: %.2f ms\n",
        clipping ? "on" : "off", steps, median, p95, times.back(), syncTimes[syncTimes.size() / 2],
        syncTimes.back(), maskMs);
    return 0;
}
