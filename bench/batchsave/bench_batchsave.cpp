// Saves 20 photos of 24 megapixels with VekSaveFilesTask through the real
// platform: all in one run (the saves run side by side on the pool) against the
// same saves one after another, the peak memory of the run, and how long a
// working-resolution render asked for in the middle of the run waits for a
// pool thread.
// Targets (8 cores): the run under 60 % of the one-after-another time, peak
// memory under 3 GB. Usage: bench_batchsave [photos]

#include "base/environment.h"
#include "model/document/vekdetector.h"
#include "model/presets/preset.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/executor.h"
#include "tasks/veksavefilestask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace
{

long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

QList<SharedVekImage> photosIn(const QString &folder, int count, const QString &master)
{
    QDir().mkpath(folder);
    QList<SharedVekImage> photos;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        QFile::copy(master, path);
        SharedVekImage photo(new VekImage(path), &QObject::deleteLater);
        photo->setPreset(QSharedPointer<Preset>::create(), QString(), PushNoRecord);
        photos << photo;
    }
    return photos;
}

// Runs one task to its end; false when something was not saved.
bool runTask(const QList<SharedVekImage> &photos, const std::function<void()> &midRun = {})
{
    QSharedPointer<VekSaveFilesTask> task(new VekSaveFilesTask(photos, SaveDialogOptions(), false, false),
                                          &QObject::deleteLater);
    bool done = false;
    int failed = 0;
    QObject::connect(task.data(), &SaveFilesTask::saveFinished, task.data(),
                     [&](const QList<SharedVekImage> &, const QList<QString> &, int f) {
                         done = true;
                         failed = f;
                     });
    if (midRun)
        QTimer::singleShot(2000, task.data(), midRun);
    task->start();
    return QTest::qWaitFor([&] { return done; }, 30 * 60 * 1000) && failed == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    const QString master = dir.filePath(QStringLiteral("master.jpg"));
    {
        QImage photo(6000, 4000, QImage::Format_RGB888);
        for (int y = 0; y < photo.height(); ++y) {
            uchar *row = photo.scanLine(y);
            for (int x = 0; x < photo.width(); ++x) {
                row[3 * x] = uchar((x * 200 / photo.width() + (x * y) % 19) & 0xff);
                row[3 * x + 1] = uchar((y * 160 / photo.height() + (x + y) % 13) & 0xff);
                row[3 * x + 2] = uchar(((x ^ y) % 97) & 0xff);
            }
        }
        photo.save(master, "JPEG", 90);
    }
    const long rssBefore = peakRssKb();

    // A working-resolution render asked for mid-run, as an edit would start it.
    QVEKPlatform preview(QVEKPlatform::LOWRES_ONLY);
    preview.openImage(master, 1200, nullptr, nullptr, nullptr, {});
    std::atomic<qint64> previewWaitedNs{-1};
    QElapsedTimer previewClock;
    auto askPreview = [&] {
        previewClock.start();
        Executor::run(2000, [&] {
            previewWaitedNs = previewClock.nsecsElapsed();
            QVEKParams params;
            VEKDetector detector;
            preview.process(&params, &detector, false);
        });
    };

    QElapsedTimer timer;
    timer.start();
    const bool together =
        runTask(photosIn(dir.filePath(QStringLiteral("together")), count, master), askPreview);
    const double togetherMs = timer.nsecsElapsed() / 1e6;
    QThreadPool::globalInstance()->waitForDone(-1);
    const long peak = peakRssKb();

    timer.restart();
    bool oneByOne = true;
    for (const SharedVekImage &photo : photosIn(dir.filePath(QStringLiteral("single")), count, master))
        oneByOne = runTask({photo}) && oneByOne;
    const double oneByOneMs = timer.nsecsElapsed() / 1e6;

    std::printf("cores: %d, photos: %d of 24 MP\n", QThread::idealThreadCount(), count);
    std::printf("one run: %.0f ms%s; one after another: %.0f ms%s; ratio %.0f %% (target under 60 %%)\n",
                togetherMs, together ? "" : " (failures)", oneByOneMs, oneByOne ? "" : " (failures)",
                100.0 * togetherMs / oneByOneMs);
    std::printf("peak memory of the run: %.0f MB (target under 3072 MB; %.0f MB before it)\n", peak / 1024.0,
                rssBefore / 1024.0);
    std::printf("a preview render asked for mid-run waited %.0f ms for a pool thread\n",
                previewWaitedNs.load() / 1e6);
    return together && oneByOne ? 0 : 1;
}
