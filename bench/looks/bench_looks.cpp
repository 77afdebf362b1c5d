// Times reading a looks folder at start-up: 1,000 ".cube" files in 50 folders,
// half the folders described by a "localize.xml"; then, with the real platform
// and the shipped looks, one look job on a 1200 x 800 photo and a group of 30
// looks rendered after its section is expanded.
// Usage: bench_looks [runs]   (targets: LooksLibrary::load under 100 ms, a look
// job under 20 ms, a group of 30 under 1 s)

#include "base/environment.h"
#include "model/document/vekdetector.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"
#include "platform/looks/lut3d.h"
#include "platform/looks/lutlibrary.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/lookslibrary.h"
#include "ui/presets/looksmodel.h"
#include "ui/presets/shippedlooks.h"
#include "ui/presets/thumbnailprocessor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

void makeFolder(const QString &root)
{
    for (int f = 0; f < 50; ++f) {
        const QString folder = QStringLiteral("%1/Group %2").arg(root).arg(f);
        QDir().mkpath(folder);
        QByteArray xml =
            "<looks><group><names><name lang=\"en\">Group " + QByteArray::number(f) + "</name></names>";
        for (int l = 0; l < 20; ++l) {
            const QString name = QStringLiteral("Look %1.cube").arg(l);
            QFile file(folder + QLatin1Char('/') + name);
            file.open(QIODevice::WriteOnly);
            file.write("LUT_3D_SIZE 2\n");
            xml += "<look><names><name lang=\"en\">Look " + QByteArray::number(l) +
                   "</name></names><filename>" + name.toUtf8() + "</filename><order>" +
                   QByteArray::number(l) + "</order></look>";
        }
        if (f % 2) {
            QFile file(folder + QStringLiteral("/localize.xml"));
            file.open(QIODevice::WriteOnly);
            file.write(xml + "</group></looks>");
        }
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Look jobs with the real platform over a 1200 x 800 photo; false when a target is missed.
bool lookJobs(const QString &work, int runs)
{
    Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
    Environment::setAppNameUtf8("Lumetta");
    // The platform finds its looks in the shared looks folder: put it in the bench's own folder.
    qputenv("XDG_DATA_HOME", (work + QStringLiteral("/data")).toUtf8());
    const QString looksRoot = Environment::looksFolder();
    if (!installShippedLooks(QStringLiteral(LUMETTA_PLUGIN_DIR "/lut"), looksRoot)) {
        std::printf("no shipped looks\n");
        return false;
    }
    const QString photo = work + QStringLiteral("/photo.jpg");
    QImage(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/coffee.png"))
        .scaled(1200, 800)
        .save(photo, "JPG", 92);
    LooksLibrary library(looksRoot + QStringLiteral("/Output"));
    library.load(QString());
    QList<Look *> looks;
    for (LookGroup *group : library.allGroups())
        looks += group->looks();

    // The look's own share of a job: its table applied to 1200 x 800 pixels.
    {
        LutLibrary luts(QString(), looksRoot);
        luts.scanLuts(false);
        const Lut3DHandle table = luts.findLutById(guidFromHex(looks.first()->id()), false);
        QImage pixels = QImage(photo).convertToFormat(QImage::Format_RGB32);
        LutImage view;
        view.pixels = pixels.bits();
        view.stride = size_t(pixels.bytesPerLine());
        view.width = pixels.width();
        view.height = pixels.height();
        view.alpha = true;
        // In turns with the scalar path, which gives the same levels, so the
        // vector path's gain shows whatever else the machine is doing.
        std::vector<double> applies, scalar;
        for (int i = 0; table && i < runs * 4; ++i) {
            for (const bool vector : {true, false}) {
                useLutVectorUnits(vector);
                QElapsedTimer timer;
                timer.start();
                applyLut3D(table.get(), view, LutInterpolation::Tetrahedral, 100);
                (vector ? applies : scalar).push_back(timer.nsecsElapsed() / 1e6);
            }
        }
        useLutVectorUnits(true);
        if (!applies.empty())
            std::printf(
                "look table alone on 1200 x 800: median %.1f ms (the scalar path in turns: %.1f ms)\n",
                median(applies), median(scalar));
    }

    // One job on the thumbnail platform, as a render task runs it.
    QVEKPlatform *platform = new QVEKPlatform(QVEKPlatform::LOWRES_ONLY | QVEKPlatform::LOWRES_PRECALC);
    bool ok = platform->isValid() && platform->openImage(photo, 1200, nullptr, nullptr, nullptr, {}) == 0;
    std::vector<double> jobs;
    for (int i = 0; ok && i < runs * 4; ++i) {
        const ThumbnailInfo job = LooksModel::jobFor(looks.at(i % looks.size()));
        VEKDetector detector;
        QElapsedTimer timer;
        timer.start();
        QImage image;
        ok = platform->process(job.params.data(), &detector, false) == 0 &&
             platform->image(image, false, false) == 0;
        jobs.push_back(timer.nsecsElapsed() / 1e6);
    }
    delete platform;
    if (!ok) {
        std::printf("the platform could not render a look\n");
        qDeleteAll(library.allGroups());
        return false;
    }
    std::printf("look job at 1200 x 800: median %.1f ms (target < 20 ms)\n", median(jobs));

    // A group of 30 looks, rendered from the moment its section opens.
    auto *group = new LookGroup(QStringLiteral("Thirty"));
    for (int i = 0; i < 30; ++i) {
        Look *copy = new Look(*looks.at(i % looks.size()));
        group->addLook(copy);
    }
    std::vector<double> groups;
    for (int run = 0; run < runs; ++run) {
        LooksModel model;
        model.setLookGroups({group});
        group->collapse();
        model.generateThumbnails(photo, nullptr);
        QElapsedTimer wait;
        wait.start();
        while (model.thumbnailProcessor()->sourceImage().isNull() &&
               wait.elapsed() < 30000) // the photo loads
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        auto loading = [&] {
            int n = 0;
            for (Look *look : group->looks())
                n += look->isLoading() ? 1 : 0;
            return n;
        };
        QElapsedTimer timer;
        timer.start();
        group->expand();
        while (loading() > 0 && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        groups.push_back(timer.nsecsElapsed() / 1e6);
        model.setLookGroups({});
    }
    std::printf("group of 30 looks rendered after expanding: median %.0f ms (target < 1000 ms)\n",
                median(groups));
    delete group;
    qDeleteAll(library.allGroups());
    return median(jobs) < 20.0 && median(groups) < 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString root = dir.filePath("Output");
    makeFolder(root);
    std::vector<double> times;
    int looks = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        LooksLibrary library(root);
        library.load(QString());
        times.push_back(timer.nsecsElapsed() / 1e6);
        looks = 0;
        for (LookGroup *group : library.allGroups())
            looks += group->looks().size();
        qDeleteAll(library.allGroups());
    }
    std::sort(times.begin(), times.end());
    std::printf("LooksLibrary::load, %d looks: median %.1f ms (best %.1f, worst %.1f) over %d runs (target < "
                "100 ms)\n",
                looks, times[times.size() / 2], times.front(), times.back(), runs);
    const bool loadOk = times[times.size() / 2] < 100.0;
    const bool jobsOk = lookJobs(dir.path(), runs);
    return loadOk && jobsOk ? 0 : 1;
}
