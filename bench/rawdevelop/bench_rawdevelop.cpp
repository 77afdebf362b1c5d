// Times an exposure step in the RAW editor's panel to the re-developed preview,
// as the RAW editor window drives it: the panel announces the change, the
// window copies the photo's record with the preview develop asked for, lets the
// panel fill it, and the photo develops again through the real platform and
// RAW engine; the step ends when the new preview can be had.
// Usage: bench_rawdevelop [steps] [extra RAW file...]
// Target: under 500 ms a step on 8 cores, on a 24-megapixel DNG (and on an
// installed sample camera RAW file when there is one). Also times the RAW
// check that runs in a process of its own before a file's first open
// (target: at most 30 ms).

#include "model/params/vekrawparams.h"
#include "platform/facade/ivekplatform.h"
#include "platform/facade/qvekplatform.h"
#include "platform/photoio/rawprobe.h"
#include "tests/platform/fixturewriter.h"
#include "ui/panels/rawwidget.h"
#include "ui/panels/sliderwrapper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// A textured scene, so the develop works on something like a photo.
void scene(int x, int y, uint8_t rgb[3])
{
    const int checker = ((x / 97) + (y / 61)) & 1;
    rgb[0] = uint8_t((x * 255 / 6000) ^ (checker * 40));
    rgb[1] = uint8_t((y * 255 / 4000) ^ ((x * 7) & 31));
    rgb[2] = uint8_t(((x + y) * 255 / 10000) + checker * 30);
}

struct Figures {
    double median = 0, best = 0, worst = 0;
};

Figures summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    Figures f;
    if (times.empty())
        return f;
    f.best = times.front();
    f.worst = times.back();
    f.median = times[times.size() / 2];
    return f;
}

// One photo: open it as the RAW editor would, then time `steps` exposure steps.
bool run(const QString &path, QLibrary *raw, const QString &plugins, const QString &temp, int steps)
{
    QVEKPlatform platform("Lumetta", plugins, temp, temp, 0);
    if (!platform.isValid()) {
        std::fprintf(stderr, "no platform: %s\n", qPrintable(platform.lastError()));
        return false;
    }
    auto record = makeDefaultRawParams();
    record->valid = true;
    record->previewDevelop = true;
    float factor = 1.0f;
    QElapsedTimer timer;
    timer.start();
    if (platform.openImage(path, 1200, &factor, raw, record.data(), {}) != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(platform.lastError()));
        return false;
    }
    const double firstOpen = timer.nsecsElapsed() / 1e6;
    bool rawFile = false;
    QByteArray camera, lens;
    int width = 0, height = 0;
    platform.rawInfo(&rawFile, &camera, &lens, &width, &height);

    RAWWidget panel;
    panel.setRawInfo(rawFile, QString::fromUtf8(camera), QString::fromUtf8(lens));
    panel.setRawParams(record);
    QImage preview;
    std::vector<double> developTimes;
    bool failed = false;
    QObject::connect(&panel, &RAWWidget::changed, &panel, [&] {
        // What the RAW editor window does on changed.
        auto copy = QSharedPointer<VEKRAWParams>::create(*record);
        copy->previewDevelop = true;
        panel.fillRawParams(copy);
        QElapsedTimer develop;
        develop.start();
        failed |= platform.openImage(path, 1200, &factor, raw, copy.data(), {}) != 0;
        failed |= platform.image(preview, true, false) != 0;
        developTimes.push_back(develop.nsecsElapsed() / 1e6);
        record = copy;
        panel.setRawParams(record);
        panel.applyRawTintTemperature(record);
    });

    auto *slider = panel.findChild<SliderWrapper *>(QStringLiteral("RawExposureSlider"));
    std::vector<double> stepTimes;
    for (int i = 0; i < steps && !failed; ++i) {
        const int position = (i % 2) ? 0 : 50;
        QElapsedTimer step;
        step.start();
        static_cast<QAbstractSlider *>(slider)->setValue(position);
        stepTimes.push_back(step.nsecsElapsed() / 1e6);
    }
    if (failed || preview.isNull()) {
        std::fprintf(stderr, "%s: a develop failed: %s\n", qPrintable(path),
                     qPrintable(platform.lastError()));
        return false;
    }
    const Figures s = summarise(stepTimes), d = summarise(developTimes);
    std::printf("%s: %d x %d, camera \"%s\", preview %d x %d\n", qPrintable(QFileInfo(path).fileName()),
                width, height, camera.constData(), preview.width(), preview.height());
    std::printf("  first open with the preview develop: %.0f ms\n", firstOpen);
    // What the isolation costs: the checker's run, paid once per file before
    // its first open (the verdict is remembered while the file is unchanged).
    std::vector<double> checkTimes;
    const QString checker = RawProbe::checkerBeside(raw->fileName());
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer check;
        check.start();
        if (RawProbe::run(checker, path) != RawProbe::Verdict::Known) {
            std::fprintf(stderr, "%s: the RAW checker does not know it\n", qPrintable(path));
            return false;
        }
        checkTimes.push_back(check.nsecsElapsed() / 1e6);
    }
    const Figures c = summarise(checkTimes);
    std::printf("  of which the RAW check in a process of its own: median %.1f ms, best %.1f, worst %.1f "
                "(target at most 30 ms: %s)\n",
                c.median, c.best, c.worst, c.median <= 30 ? "met" : "MISSED");
    std::printf("  exposure step to preview: median %.0f ms, best %.0f, worst %.0f (%zu steps)\n", s.median,
                s.best, s.worst, stepTimes.size());
    std::printf("  of which the develop and preview: median %.0f ms\n", d.median);
    std::printf("  target under 500 ms: %s\n", s.median < 500 ? "met" : "MISSED");
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    QTemporaryDir dir;
    // A plug-in folder of our own: the platform installs its profiles there.
    const QString plugins = dir.filePath(QStringLiteral("plugins"));
    QDir().mkpath(plugins);
    for (const QFileInfo &entry : QDir(QStringLiteral(LUMETTA_PLUGIN_DIR))
                                      .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != QLatin1String("supportfiles"))
            QFile::link(entry.absoluteFilePath(), QDir(plugins).filePath(entry.fileName()));
    }
    QLibrary *raw = VEKPlatformLoadRawLibrary(LUMETTA_PLUGIN_DIR "/zendlesdk", L"", L"", nullptr);
    if (!raw) {
        std::fprintf(stderr, "the RAW engine did not load from %s\n", LUMETTA_PLUGIN_DIR);
        return 1;
    }
    QStringList files{dir.filePath(QStringLiteral("scene-24mp.dng"))};
    QElapsedTimer written;
    written.start();
    if (!FixtureWriter::writeDng(files.first(), 6000, 4000, scene, "Lumetta", "Bench Body")) {
        std::fprintf(stderr, "could not write the DNG\n");
        return 1;
    }
    std::printf("wrote a 6000 x 4000 DNG in %.0f ms\n", written.nsecsElapsed() / 1e6);
    const QString sample = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");
    if (QFileInfo::exists(sample))
        files << sample;
    for (int i = 2; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    bool ok = true;
    for (const QString &file : files)
        ok &= run(file, raw, plugins, dir.filePath(QStringLiteral("temp")), steps);
    VEKPlatformUnloadRawLibrary(raw);
    return ok ? 0 : 1;
}
