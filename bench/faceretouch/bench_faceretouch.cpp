// bench_faceretouch: one step of the SKIN panel's smoothing slider end to end,
// as the main window runs it: the panel's changed, fillParams into a copy of the
// photo's parameters, and the platform's preview apply with skin smoothing on
// the photo's face. The photo is the astronaut portrait enlarged to 2400 x 2400,
// so the preview is 1200 pixels; its face is found by the face kit. Target: a
// step under 100 ms.
// Usage: bench_faceretouch [steps]

#include "model/document/vekdetector.h"
#include "model/params/qvekparams.h"
#include "platform/facade/qvekplatform.h"
#include "ui/panels/skinwidget.h"
#include "ui/panels/sliderwrapper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The plug-in folder without its RAW support files, as the platform tests use it.
bool linkPlugins(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QFileInfo &entry : QDir(QStringLiteral(LUMETTA_PLUGIN_DIR))
                                      .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.fileName() != QLatin1String("supportfiles") &&
            !QFile::link(entry.absoluteFilePath(), QDir(folder).filePath(entry.fileName())))
            return false;
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir dir;
    const QString plugins = dir.filePath(QStringLiteral("plugins"));
    if (!dir.isValid() || !linkPlugins(plugins)) {
        std::fprintf(stderr, "bench_faceretouch: cannot prepare the plug-in folder\n");
        return 1;
    }
    const QImage source(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
    const QString photo = dir.filePath(QStringLiteral("portrait.png"));
    if (source.isNull() ||
        !source.scaled(2400, 2400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(photo)) {
        std::fprintf(stderr, "bench_faceretouch: cannot write the portrait\n");
        return 1;
    }

    QVEKPlatform platform("Lumetta", plugins, dir.filePath(QStringLiteral("temp")),
                          dir.filePath(QStringLiteral("looks")), 0);
    if (!platform.isValid() || platform.openImage(photo, 1200, nullptr, nullptr, nullptr, {}) != 0) {
        std::fprintf(stderr, "bench_faceretouch: the platform cannot open the portrait\n");
        return 1;
    }
    QList<VEK_FACE> faces;
    platform.getFaces(&faces);

    QVEKParams photoParams;
    VEKParams &block = photoParams.layerParams(0);
    block.bGroupSkin = true;
    block.fbSmoothOn = true;
    block.fbSmooth = 30;
    VEKDetector detector;
    // The first apply analyses the photo; the steps after it are what a drag costs.
    platform.process(&photoParams, &detector, false);

    SkinWidget skin;
    skin.setParams(&photoParams);
    int applied = 0;
    int failed = 0;
    QObject::connect(&skin, &GenericToolWidget::changed, &skin, [&](bool) {
        QVEKParams copy = photoParams;
        skin.fillParams(&copy);
        failed += platform.process(&copy, &detector, false) != 0;
        photoParams = copy;
        ++applied;
    });
    auto *slider = skin.findChild<SliderWrapper *>(QStringLiteral("smoothSlider"));
    std::vector<double> times;
    for (int i = 0; i < steps; ++i) {
        const int before = applied;
        const auto t0 = Clock::now();
        slider->triggerAction(i % 2 ? QAbstractSlider::SliderSingleStepSub
                                    : QAbstractSlider::SliderSingleStepAdd);
        // The slider's and the spin box's notifications are queued: run the loop
        // until the step has been applied (both arrive; the second applies again).
        while (applied < before + 1)
            QCoreApplication::processEvents();
        times.push_back(msSince(t0));
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    QImage out;
    platform.image(out, false, false);
    std::printf("bench_faceretouch: preview %d x %d, %d face(s) found, %d steps, %d failed applies\n",
                out.width(), out.height(), int(faces.size()), steps, failed);
    std::printf(
        "  SKIN smoothing step (changed, fillParams, preview apply): median %.1f ms, best %.1f ms, worst "
        "%.1f ms (target < 100 ms)\n",
        times[times.size() / 2], times.front(), times.back());
    return failed == 0 ? 0 : 1;
}
