// Times the image loader over the real platform and plug-ins:
//  1. a 24-megapixel JPEG from ImageLoader::load to its corrected working image (level 4);
//  2. a 60 Hz burst of 120 edits on a photo with a 1200 x 800 working image: how
//     long after the last edit its render is on screen, and how many renders ran
//     at once (target: within 100 ms, never more than one running render plus one
//     follow-up);
//  3. the upgrade of a 24-megapixel photo to full resolution (levels 2 and 8).
// Usage: bench_loader [runs]

#include "base/environment.h"
#include "model/presets/preset.h"
#include "platform/facade/ivekplatform.h"
#include "platform/facade/platformfactory.h"
#include "platform/facade/qvekplatform.h"
#include "tasks/imageloader.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace
{

// What every platform's working renders did, across the program.
struct RenderLog {
    std::mutex mutex; // renders
    struct Render {
        // Nanoseconds on g_log.clock. The end is read once the log's mutex is held, so it can
        // include a short wait for another render's entry.
        qint64 start, end;
        int strength;
    };
    std::vector<Render> renders;
    // Counts every call of process under way, full-size ones included, although only working-size
    // calls get an entry in renders.
    std::atomic<int> running{0};
    // The highest value running has reached since main last set it to zero, which it does just
    // before each burst.
    std::atomic<int> mostAtOnce{0};
    // Started once in main and never restarted, so times taken from it in render threads and in
    // main can be subtracted from each other.
    QElapsedTimer clock;
};
RenderLog g_log;

// Passes every call to a real platform and logs the working renders.
class LoggingPlatform : public IVEKPlatform
{
  public:
    // Takes over the real platform: destroy() ends both, so the caller must not destroy the real
    // one itself.
    explicit LoggingPlatform(IVEKPlatform *real) : m(real) {}

    int32_t openImage(const char *a, const PlatformParams *b, int c, const float *d, QLibrary *e,
                      VEKRAWParams *f) override
    {
        return m->openImage(a, b, c, d, e, f);
    }
    int32_t openHostImage(void *a, const PlatformParams *b) override { return m->openHostImage(a, b); }
    int32_t getImage(PlatformImage *a, bool b, bool c) override { return m->getImage(a, b, c); }
    // The only call that is measured. It may run on several threads at once, which is why the
    // counters are atomic and the list has a lock.
    int32_t process(const PlatformParams *params, VEKDetector *d, bool fullSize) override
    {
        const int now = ++g_log.running;
        int most = g_log.mostAtOnce.load();
        // Raises the maximum without a lock. A failed exchange reloads most, so the loop stops
        // once another thread has stored as much or more: with now 2 and most 1 it stores 2, but
        // if a 3 got in first, most becomes 3 and nothing is written.
        while (now > most && !g_log.mostAtOnce.compare_exchange_weak(most, now)) {
        }
        const qint64 start = g_log.clock.nsecsElapsed();
        const int32_t result = m->process(params, d, fullSize);
        // Lowered before the lock is taken, so a thread waiting to write its entry does not count
        // as a running render.
        --g_log.running;
        std::lock_guard<std::mutex> lock(g_log.mutex);
        // Full-size calls stay out of the list, so the last entry is the newest finished working
        // render, which the burst check in main relies on.
        if (!fullSize)
            g_log.renders.push_back({start, g_log.clock.nsecsElapsed(), params->layers[0].strength});
        return result;
    }
    int32_t processAsync(const PlatformParams *a, PlatformProgress b, void *c) override
    {
        return m->processAsync(a, b, c);
    }
    int32_t refreshAfterImage(bool a) override { return m->refreshAfterImage(a); }
    int32_t processFile(const char *a, const char *b, const PlatformParams *c, const SaveImageOptions *d,
                        const VEKCropParams *e, const char *f, PlatformProgress g, void *h, QLibrary *i,
                        VEKRAWParams *j) override
    {
        return m->processFile(a, b, c, d, e, f, g, h, i, j);
    }
    int32_t processHostImage(void *a, const PlatformParams *b) override { return m->processHostImage(a, b); }
    std::vector<std::string> lutNames() override { return m->lutNames(); }
    int32_t getFaces(FaceList *a) override { return m->getFaces(a); }
    int32_t getEngineFaces(std::vector<FAEFaceRect> *a) override { return m->getEngineFaces(a); }
    int32_t updateFace(const VEK_FACE &a) override { return m->updateFace(a); }
    int32_t addFaces(const VEK_FACE *a, int b) override { return m->addFaces(a, b); }
    int32_t redetectFaces() override { return m->redetectFaces(); }
    int32_t histogram(uint8_t *a, const PlatformRect *b, bool c, int d) override
    {
        return m->histogram(a, b, c, d);
    }
    int32_t rawInfo(bool *a, QByteArray *b, QByteArray *c, int *d, int *e) override
    {
        return m->rawInfo(a, b, c, d, e);
    }
    int32_t loadThumbnail(const char *a, int b, PlatformImage *c, int *d, QLibrary *e) override
    {
        return m->loadThumbnail(a, b, c, d, e);
    }
    int32_t maskOverlays(PlatformImage *a, PlatformImage *b, const PlatformParams *c, int d, int e, float f,
                         int g, int h) override
    {
        return m->maskOverlays(a, b, c, d, e, f, g, h);
    }
    int32_t releaseImage(PlatformImage *a) override { return m->releaseImage(a); }
    int32_t toneCurve(uint8_t *a, const VEKParams *b, int c, int d, int e) override
    {
        return m->toneCurve(a, b, c, d, e);
    }
    int32_t imageSignature(QByteArray *a) override { return m->imageSignature(a); }
    int32_t unloadImage() override { return m->unloadImage(); }
    int32_t reloadImage(QLibrary *a, VEKRAWParams *b) override { return m->reloadImage(a, b); }
    // The real platform goes first, while m can still be reached; after the delete nothing may
    // touch this object.
    void destroy() override
    {
        m->destroy();
        delete this;
    }
    QString lastError() const override { return m->lastError(); }

  private:
    IVEKPlatform *m;
};

QString writePhoto(const QString &folder, QSize size)
{
    QImage photo(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        // Each row's address is asked for anew because QImage pads rows to a multiple of four
        // bytes, so a row may be longer than 3 * width.
        uchar *row = photo.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            // A dim gradient with some texture: something for the correction to do.
            row[3 * x] = uchar((x * 160 / size.width() + (x * y) % 23) & 0xff);
            // At 6000 x 4000 the largest values are 181 for red, 135 for green (119 + 16) and 99
            // for blue, so the mask cuts nothing off there and the gradients do not wrap.
            row[3 * x + 1] = uchar((y * 120 / size.height() + (x + y) % 17) & 0xff);
            row[3 * x + 2] = uchar(((x + y) * 90 / (size.width() + size.height()) + x % 11) & 0xff);
        }
    }
    const QString path = folder + QStringLiteral("/photo_%1x%2.jpg").arg(size.width()).arg(size.height());
    photo.save(path, "JPEG", 90);
    return path;
}

SharedVekImage makePhoto(const QString &path)
{
    // The last reference only posts the deletion; the object itself goes when the main thread
    // delivers its deferred deletes.
    SharedVekImage photo(new VekImage(path), &QObject::deleteLater);
    auto preset = QSharedPointer<Preset>::create();
    preset->layerParams(0)->ASSOn = false;
    photo->setPreset(preset, QString(), PushNoRecord);
    photo->setVisibilityStatus(VekImage::LoadingForPage);
    return photo;
}

// Handles events while it polls, so timers and signals for the main thread keep running during a
// wait. A plain blocking wait would stall the burst. Gives false when the time, two minutes by
// default, runs out.
bool waitFor(const std::function<bool()> &condition, int ms = 120000)
{
    return QTest::qWaitFor(condition, ms);
}

// Sorts its own copy. An even count takes the upper of the two middle values: 10, 20, 30, 40 gives
// 30.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Sends Qt's standard locations to test folders, away from the user's own; it has to come
    // before any of those paths is looked up.
    QStandardPaths::setTestModeEnabled(true);
    Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
    // At least one run: "0" or text that is not a number becomes 1, and no argument gives 3.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    g_log.clock.start();
    // Set before the first loader exists, so the platforms the factory makes for it come wrapped
    // in the log. A failed creation is passed on as null, not as a wrapper around nothing.
    PlatformFactory::setMaker([](int modes) -> IVEKPlatform * {
        IVEKPlatform *real = VEKPlatformCreate(
            "bench", LUMETTA_PLUGIN_DIR, qPrintable(Environment::tempFolder()),
            qPrintable(Environment::looksFolder()), (modes & QVEKPlatform::LOWRES_ONLY) != 0, false);
        return real ? new LoggingPlatform(real) : nullptr;
    });
    QTemporaryDir dir;
    // Written once and outside all timing; every run loads this same file.
    const QString big = writePhoto(dir.path(), QSize(6000, 4000));

    std::vector<double> loads, upgrades, lastOnScreen;
    int mostRenders = 0, burstRenders = 0;
    for (int run = 0; run < runs; ++run) {
        ImageLoader loader(true);
        SharedVekImage photo = makePhoto(big);

        // 1. load to level 4.
        QElapsedTimer timer;
        timer.start();
        const QFuture<void> loaded = loader.load(photo);
        // A finished future alone is not enough, as it may also have ended early; the photo's
        // status must show that the load got as far as its corrections.
        if (!waitFor([&] { return loaded.isFinished(); }) ||
            photo->loadStatus() != VekImage::CorrectionsStarted) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        loads.push_back(timer.nsecsElapsed() / 1e6);

        // 2. a burst of 120 edits at 60 Hz on the 1200 x 800 working image.
        {
            std::lock_guard<std::mutex> lock(g_log.mutex);
            // Without this, the last entry could still be a render from the load or from an
            // earlier run.
            g_log.renders.clear();
        }
        g_log.mostAtOnce = 0;
        int sent = 0;
        qint64 lastEdit = 0;
        qint64 shown = 0;
        // Edits are numbered from 0, so the last is 119 and its strength is 100 + 19 = 119. Edits
        // 19 and 69 use the same strength, so the handler also has to check that all 120 were
        // sent.
        const int finalStrength = 100 + 119 % 50;
        QObject::connect(photo.data(), &VekImage::requestImageChange, &app, [&](VekImage::ImageTypes levels) {
            // Once shown is set, later signals are ignored, so it keeps the first moment at which
            // the final strength was seen.
            if (!levels.testFlag(VekImage::CorrectedLowRes) || sent < 120 || shown)
                return;
            // Render threads may be adding entries while this handler reads the last one.
            std::lock_guard<std::mutex> lock(g_log.mutex);
            if (!g_log.renders.empty() && g_log.renders.back().strength == finalStrength)
                shown = g_log.clock.nsecsElapsed();
        });
        QTimer burst;
        // Whole milliseconds: 1000 / 60 is 16, so the burst is nominally 62.5 Hz and its 120 edits
        // take about 1.9 seconds.
        burst.setInterval(1000 / 60);
        QObject::connect(&burst, &QTimer::timeout, &app, [&] {
            // Starts from the photo's current settings, so strength is the only value changed. It
            // runs from 100 to 149 and starts over, so no edit repeats the one before it.
            VEKParams params = *photo->preset()->layerParams(0);
            params.strength = 100 + sent % 50;
            photo->setCorrectionParams(params, QStringLiteral("settings"), PushMerge);
            // Counted after the edit is handed over, so lastEdit leaves out the time spent inside
            // setCorrectionParams.
            if (++sent == 120) {
                lastEdit = g_log.clock.nsecsElapsed();
                burst.stop();
            }
        });
        burst.start();
        if (!waitFor([&] { return shown != 0; })) {
            std::fprintf(stderr, "the burst's last edit never showed\n");
            return 1;
        }
        lastOnScreen.push_back((shown - lastEdit) / 1e6);
        // The maximum covers all runs, while burstRenders below is overwritten and ends up
        // describing the last run only.
        mostRenders = std::max(mostRenders, g_log.mostAtOnce.load());
        {
            std::lock_guard<std::mutex> lock(g_log.mutex);
            burstRenders = int(g_log.renders.size());
        }

        // 3. the upgrade to full resolution.
        timer.restart();
        photo->setShouldComputeFullRes(true);
        // Both full-size images must be there; the uncorrected one alone would stop the clock
        // before the correction is done.
        if (!waitFor([&] {
                return photo->availableImages().testFlag(VekImage::UncorrectedFullRes) &&
                       photo->availableImages().testFlag(VekImage::CorrectedFullRes);
            })) {
            std::fprintf(stderr, "the upgrade failed\n");
            return 1;
        }
        upgrades.push_back(timer.nsecsElapsed() / 1e6);

        const QFuture<void> unloaded = loader.unload(photo);
        waitFor([&] { return unloaded.isFinished(); });
        // No time limit: work left on the global pool would otherwise compete with the next run
        // and distort its times.
        QThreadPool::globalInstance()->waitForDone(-1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::printf("cores: %d, runs: %d\n", QThread::idealThreadCount(), runs);
    std::printf("24 MP JPEG, load to corrected working image: %.0f ms (median)\n", median(loads));
    std::printf("60 Hz burst of 120 edits, last edit on screen after: %.1f ms (median; target 100)\n",
                median(lastOnScreen));
    std::printf(
        "  working renders in the last burst: %d for 120 edits; most running at once: %d (target 1)\n",
        burstRenders, mostRenders);
    std::printf("24 MP upgrade to full resolution (levels 2 and 8): %.0f ms (median)\n", median(upgrades));
    // Missed targets are only printed; the exit code is 1 only when a step fails or times out.
    return 0;
}
