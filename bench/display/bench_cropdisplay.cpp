// Frame times of the crop and graduated-filter tools over the single image area:
// a 6000 x 4000 photo with a 1200 x 800 preview in a 1920 x 1080 area at fit.
// - a crop corner dragged with the golden spiral guide, one move and one full
//   repaint of the overlay (and the photo beneath it) a frame;
// - a graduated filter's Size slider dragged, from the step that announces the
//   mask change to the mask overlay shown in the area, the window's wiring
//   (changed to the photo's parameters, maskChanging to its showMask) stood in
//   for here. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_cropdisplay

#include "benchphoto.h"
#include "model/params/qvekparams.h"
#include "model/presets/preset.h"
#include "platform/facade/qvekplatform.h"
#include "resources/styleresources.h"
#include "testphoto.h"
#include "ui/display/cropoverlay.h"
#include "ui/display/imageitem.h"
#include "ui/display/singleimagearea.h"
#include "ui/panels/graduatedfilterwidget.h"
#include "ui/panels/sliderwrapper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kFrames = 60;

void report(const char *what, std::vector<double> ms, double target)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("%-62s median %7.2f ms  worst %7.2f ms  (target %.0f ms: %s)\n", what, median, ms.back(),
                target, ms.back() <= target ? "met" : (median <= target ? "median met" : "MISSED"));
}

void mouse(QWidget *target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

std::vector<double> cornerDrag(CropOverlay &overlay)
{
    const QRectF start = overlay.geometryModel().cropArea();
    mouse(&overlay, QEvent::MouseButtonPress, start.bottomRight(), Qt::LeftButton);
    std::vector<double> times;
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double t = double(i) / kFrames;
        const QPointF at = start.bottomRight() - QPointF(600 * t, 200 * t);
        mouse(&overlay, QEvent::MouseMove, at, Qt::LeftButton);
        // The overlay asks for the repaint of what changed; the paint runs here.
        QCoreApplication::processEvents();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    mouse(&overlay, QEvent::MouseButtonRelease, overlay.geometryModel().cropArea().bottomRight(),
          Qt::NoButton);
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerStyleResources();

    const QSize full(6000, 4000), preview(1200, 800);
    const QImage previewImage = photoOfSize(preview);
    TestPhoto photo;
    photo.load(full, preview, previewImage, previewImage);

    SingleImageArea area;
    area.resize(1920, 1080);
    area.show();
    app.processEvents();
    // The mask overlays come from the real platform plug-ins.
    const QTemporaryDir temp;
    area.setMaskPlatformFactory([&temp] {
        return new QVEKPlatform("bench", QStringLiteral(LUMETTA_PLUGIN_DIR), temp.path(), QString(), 0);
    });
    area.setVekImage(photo.document);
    area.setZoomMode(AbstractImageArea::ZoomFit);
    app.processEvents();

    {
        std::vector<double> plain;
        for (int i = 0; i < kFrames; ++i) {
            QElapsedTimer clock;
            clock.start();
            area.viewport()->repaint();
            plain.push_back(clock.nsecsElapsed() / 1e6);
        }
        report("for comparison: a full repaint of the area alone", plain, 8);
        auto *overlay = new CropOverlay(&area);
        overlay->setOverlayStyle(CropOverlay::GoldenSpiral);
        overlay->show();
        overlay->setMaxCropSize(QSizeF(full));
        overlay->setAspectRatio(1.5);
        app.processEvents();
        report("crop corner drag, 1920 x 1080, golden spiral", cornerDrag(*overlay), 8);
        delete overlay;
    }

    GraduatedFilterWidget panel;
    panel.resize(342, 899);
    panel.show();
    QVEKParams start;
    start.setLayersEnabled(true);
    panel.setParams(&start);
    // The window's part: store the panel's parameters on the photo, show the mask while it moves.
    QObject::connect(&panel, &GenericToolWidget::changed, &panel, [&](bool moving) {
        QVEKParams params;
        if (const QSharedPointer<Preset> preset = photo.document->preset())
            if (const QVEKParams *own = preset->params())
                params = *own;
        panel.fillParams(&params);
        photo.document->setCorrectionParamsGF(params, QStringLiteral("settings"),
                                              moving ? PushMerge : PushRecord);
    });
    QObject::connect(&panel, &GraduatedFilterWidget::maskChanging, photo.document.data(),
                     &VekImage::showMask);
    auto *size = panel.findChild<SliderWrapper *>(QStringLiteral("sizeSlider"));
    ImageItem *item = area.correctedItem();
    size->setSliderDown(true);
    std::vector<double> times;
    for (int i = 0; i < 30; ++i) {
        const QImage before = item->maskImages().isEmpty() ? QImage() : item->maskImages().first();
        QElapsedTimer clock;
        clock.start();
        size->triggerAction(i % 2 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderMove);
        size->setSliderPosition(100 + (i % 10) * 5);
        // Until the new mask is on the item and the area has painted it.
        while (clock.elapsed() < 2000) {
            app.processEvents(QEventLoop::AllEvents, 5);
            const QList<QImage> shown = item->maskImages();
            if (!shown.isEmpty() && shown.first().cacheKey() != before.cacheKey())
                break;
        }
        area.viewport()->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    size->setSliderDown(false);
    if (qEnvironmentVariableIsSet("BENCH_DEBUG")) {
        QVEKPlatform probe("bench", QStringLiteral(LUMETTA_PLUGIN_DIR), temp.path(), QString(), 0);
        QImage a, b;
        QVEKParams copy = panel.workingCopy();
        const int r = probe.maskOverlays(a, b, 1, 2, full, &copy);
        std::printf("probe valid %d result %d %dx%d error %s\n", int(probe.isValid()), r, a.width(),
                    a.height(), qPrintable(probe.lastError()));
        std::printf("masks on item: %d, first %dx%d, layers %d, mask1 type %d\n",
                    int(item->maskImages().size()),
                    item->maskImages().isEmpty() ? 0 : item->maskImages().first().width(),
                    item->maskImages().isEmpty() ? 0 : item->maskImages().first().height(),
                    int(panel.workingCopy().layersEnabled()), panel.workingCopy().layerMask(1).type);
    }
    report("graduated filter Size step to the mask on screen", times, 50);
    return 0;
}
